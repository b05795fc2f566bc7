/*
 * Wraps a text given as bytes or as UTF-16 and keeps a converted copy in the other form. The
 * constructors store the caller's pointer and convert at once, unless the text is empty or the
 * flag forbids it; the getters only choose between pointer, copy and an empty static string. A
 * byte text is handed back by its own pointer, so it must outlive its use through the object. The
 * destructor frees the copies made here.
 */
#include "EngUnicode.h"

#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "PlatCodePage.h"

namespace
{
const char k_empty_ascii[1] = {0};
const char16_t k_empty_unicode[1] = {0};
} // namespace

EngUnicode::EngUnicode(const char* text, char keep_only)
{
    source_ascii = text;
    keep_only_8bit = keep_only ? 1 : 0;
    if (!text || !text[0] || keep_only) return;
    int length = (int)strlen(text);
    // Room for the terminator and one more cell, because the converter refuses a result that
    // reaches the size. "abc" gets 5 cells, or 10 bytes.
    EngUInt32 cells = (EngUInt32)length + 2;
    unicode_copy = (char16_t*)EngMalloc(cells * sizeof(char16_t), ENG_FN, 0);
    if (!unicode_copy)
    {
        DebugError(ENG_FN, "No memory (A2U)");
        return;
    }
    owns_unicode_copy = 1;
    if (!EngUnicodeConvertAnsiStrToUnicode(text, unicode_copy, (int)cells))
    {
        DebugError(ENG_FN, "Could not convert string to unicode");
        EngFree(unicode_copy, 0, ENG_FN);
        unicode_copy = nullptr;
        owns_unicode_copy = 0;
    }
}

EngUnicode::EngUnicode(const char16_t* text, char keep_only)
{
    if (keep_only) DebugError(ENG_FN, "Should never be called with only flag set");
    source_unicode = text;
    if (!text || !text[0]) return;
    // A first call without a buffer only measures; the 1 is for the terminator.
    int needed = PlatUtf16ToUtf8(text, -1, nullptr, 0) + 1;
    ascii_copy = (char*)EngMalloc((EngUInt32)needed, ENG_FN, 0);
    if (!ascii_copy)
    {
        DebugError(ENG_FN, "No memory (U2A)");
        return;
    }
    owns_ascii_copy = 1;
    if (!EngUnicodeConvertUnicodeStrToAnsi(text, ascii_copy, needed))
    {
        DebugError(ENG_FN, "Could not convert string to ascii");
        EngFree(ascii_copy, 0, ENG_FN);
        ascii_copy = nullptr;
        owns_ascii_copy = 0;
    }
}

EngUnicode::~EngUnicode()
{
    if (owns_unicode_copy) EngFree(unicode_copy, 0, ENG_FN);
    if (owns_ascii_copy) EngFree(ascii_copy, 0, ENG_FN);
}

const char* EngUnicode::GetAsciiString(char allow_null, char report)
{
    if (keep_only_8bit)
    {
        if (source_ascii) return source_ascii;
        if (allow_null) return nullptr;
        if (report) DebugError(ENG_FN, "No string (NCN)");
        return k_empty_ascii;
    }
    if (source_ascii && source_ascii[0]) return source_ascii;
    if (ascii_copy) return ascii_copy;
    // An empty source is returned as it is, even when null is allowed; null stands for no byte
    // text at all.
    if (source_ascii) return source_ascii;
    if (allow_null) return nullptr;
    if (report) DebugError(ENG_FN, "No string");
    return k_empty_ascii;
}

const char* EngUnicode::GetString(char allow_null, char report)
{
    return GetAsciiString(allow_null, report);
}

const char16_t* EngUnicode::GetUnicodeString(char allow_null, char report)
{
    if (unicode_copy) return unicode_copy;
    if (allow_null) return nullptr;
    if (report) DebugError(ENG_FN, "No string");
    return k_empty_unicode;
}

bool EngUnicodeConvertAnsiStrToUnicode(const char* text, char16_t* buffer, int size)
{
    if (!text || !buffer || size <= 0) return false;
    int needed = PlatAnsiToUtf16(text, -1, buffer, size);
    if (needed >= size)
    {
        // Keep as much as fits rather than nothing; the caller learns it was cut.
        PlatAnsiToUtf16(text, size - 1, buffer, size);
        // The last cell is kept for the terminator: a size of 5 holds at most 4 units.
        buffer[size - 1] = 0;
        return false;
    }
    buffer[size - 1] = 0;
    return true;
}

bool EngUnicodeConvertUnicodeStrToAnsi(const char16_t* text, char* buffer, int size)
{
    if (!text || !buffer || size <= 0) return false;
    int needed = PlatUtf16ToUtf8(text, -1, buffer, size) + 1;
    if (needed > size)
    {
        DebugError(ENG_FN, "%d > %d.", needed, size);
        // Nothing is kept here, unlike the other direction: 5 bytes need a size of 6, and a size
        // of 5 leaves an empty string.
        buffer[0] = 0;
        return false;
    }
    return true;
}

// Compares at most count bytes and folds only A to Z. "Deal" against "dot" matches at d, then e is
// below o, giving -1. A null on either side, or on both, also gives -1, and a count of 0 gives 0.
int EngUnicodeCompareNoCase(const char* a, const char* b, int count)
{
    if (!a || !b) return -1;
    for (int i = 0; i < count; i++)
    {
        char ca = a[i];
        char cb = b[i];
        if (ca >= 'A' && ca <= 'Z') ca = (char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = (char)(cb - 'A' + 'a');
        if (ca < cb) return -1;
        if (ca > cb) return 1;
        // Both texts ended here: the bytes beyond are not theirs to read.
        if (ca == 0) return 0;
    }
    return 0;
}
