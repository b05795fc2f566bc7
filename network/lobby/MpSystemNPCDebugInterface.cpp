/*
 * Joins the prefix to the separator once, in the constructor, and puts it before each later note;
 * with no name or no memory the notes go out bare.
 */
#include "MpSystemNPCDebugInterface.h"

#include <cstdlib>
#include <cstring>

#include "EngDebug.h"

MpSystemNPCDebugInterface::MpSystemNPCDebugInterface(const char* name) : m_prefix(nullptr)
{
    if (!name || !name[0]) return;
    size_t length = strlen(name);
    // Room for the three characters of the separator and its final zero: "abc" takes 7 bytes.
    m_prefix = (char*)malloc(length + 4);
    if (!m_prefix) return;
    memcpy(m_prefix, name, length);
    memcpy(m_prefix + length, " > ", 4);
}

MpSystemNPCDebugInterface::~MpSystemNPCDebugInterface()
{
    free(m_prefix);
}

void MpSystemNPCDebugInterface::OnClientMessage(const char* message)
{
    if (!message) return;
    if (m_prefix)
        DebugNote("%s: %s", m_prefix, message);
    else
        DebugNote("%s", message);
}
