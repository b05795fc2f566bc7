/*
 * Owns the five controllers of the network screens, creates them together and registers each under
 * its screen id. A failed allocation leaves a null pointer, which the later steps test for, and
 * AddAllToScreens reports it. A separate function decides from the current screen whether the
 * player may log in now.
 */
#include "MpScreens.h"

#include <new>

#include "EngDebug.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinScreens.h"

namespace
{
// A template, as the controllers are of different classes. It skips one that was not created and
// deletes nothing.
template <typename T> void Clear(T* controller)
{
    if (controller) controller->ClearPointers();
}
} // namespace

MpScreens::MpScreens(MWinScreens* screens)
    : m_screens(screens), m_options(nullptr), m_select(nullptr), m_network(nullptr), m_direct_server(nullptr),
      m_direct_client(nullptr)
{
    DebugAssert(screens != nullptr, ENG_FN, "%s", "No screens");
    m_options = new (std::nothrow) MpOptionsCC(screens);
    DebugAssert(m_options != nullptr, ENG_FN, "%s", "No memory (MpOptionsCC)");
    m_select = new (std::nothrow) MpSelectCC();
    DebugAssert(m_select != nullptr, ENG_FN, "%s", "No memory (MpSelectCC)");
    // This controller's constructor takes no screens, so they are handed over afterwards.
    if (m_select && screens) m_select->SetScreensVar(screens);
    m_network = new (std::nothrow) NetworkCC(screens);
    DebugAssert(m_network != nullptr, ENG_FN, "%s", "No memory (NetworkCC)");
    m_direct_server = new (std::nothrow) DirectServerCC(screens);
    DebugAssert(m_direct_server != nullptr, ENG_FN, "%s", "No memory (DirectServerCC)");
    m_direct_client = new (std::nothrow) DirectClientCC(screens);
    DebugAssert(m_direct_client != nullptr, ENG_FN, "%s", "No memory (DirectClientCC)");
}

MpScreens::~MpScreens()
{
    // The direct connections end before any screen goes.
    if (m_direct_server) m_direct_server->DestroyServer();
    if (m_direct_client) m_direct_client->DestroyClient();
    delete m_options;
    m_options = nullptr;
    delete m_select;
    m_select = nullptr;
    delete m_network;
    m_network = nullptr;
    delete m_direct_server;
    m_direct_server = nullptr;
    delete m_direct_client;
    m_direct_client = nullptr;
}

char MpScreens::AddAllToScreens()
{
    if (!m_screens) return 0;
    const struct
    {
        EngUInt32 id;
        MWinCollectionController* controller;
    } screens[] = {{MP_SCREEN_OPTIONS, m_options},
                   {MP_SCREEN_SELECT, m_select},
                   {MP_SCREEN_NETWORK, m_network},
                   {MP_SCREEN_DIRECT_SERVER, m_direct_server},
                   {MP_SCREEN_DIRECT_CLIENT, m_direct_client}};
    char ok = 1;
    // One failure does not end the loop: the remaining screens are still added, and the result is
    // 0 if any was missing or refused.
    for (const auto& screen : screens)
        if (!screen.controller || !m_screens->AddScreen(screen.id, screen.controller)) ok = 0;
    return ok;
}

void MpScreens::ClearPointers()
{
    Clear(m_options);
    Clear(m_select);
    Clear(m_network);
    Clear(m_direct_server);
    Clear(m_direct_client);
}

MpOptionsCC* MpScreens::GetMpOptionsCC()
{
    DebugAssert(m_options != nullptr, ENG_FN, "%s", "");
    return m_options;
}

// The order of the tests matters. With the window off, login is allowed; on the network screen it
// is allowed even under a popup. Elsewhere a popup forbids it, and so do the select screen and
// both direct connection screens.
char MpScreensCanUserLoginNow(GameRegistry* game)
{
    MWin* mwin = game ? game->GetMWin(1) : nullptr;
    MWinScreens* screens = mwin ? mwin->PeekScreens() : nullptr;
    if (!screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return 0;
    }
    if (!mwin->IsOn()) return 1;
    const EngUInt32 current = screens->GetCurrentScreen();
    if (current == MP_SCREEN_NETWORK) return 1;
    if (mwin->IsPopupOn()) return 0;
    if (current == MP_SCREEN_SELECT || current == MP_SCREEN_DIRECT_SERVER || current == MP_SCREEN_DIRECT_CLIENT)
        return 0;
    return 1;
}
