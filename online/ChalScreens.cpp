/*
 * Links the challenge screens to the application and runs the information popups. The
 * application's challenges and new-game functions are reached through one file-wide g_hooks, so
 * ChalScreensSetHooks has to run before the two forwarding calls have an effect. ChalScreens
 * creates both screen controllers, hands the viewer to the main screen, and registers and deletes
 * them.
 */
#include "ChalScreens.h"

#include <new>

#include "EngDebug.h"
#include "MWin.h"
#include "MWinScreens.h"

namespace
{
ChalScreensHooks g_hooks = {nullptr, nullptr};

// The pages about challenges; the first is the caller's.
const char* g_info_first = nullptr;
// Pages 1 to 3 are entries 0 to 2, as page 0 is g_info_first.
const char* const k_info_rest[] = {
    "In challenge games, then deck is shuffled in a fixed manner for that particular daily, weekly or monthly game, "
    "and no cutting of the deck is performed.\n\nThis means that for any particular challenge game, the same hands "
    "are dealt for both you and the computer, and the same starter card gets turned up, as it does for other real "
    "players elsewhere.",
    "After you complete the challenge set of games, your final scores will be submitted online to see how you "
    "compare with other players.\n\nAt this point you can also view and comment on other players games, and other "
    "people will be able to view and comment on your game also.\n\nAll players games and comments can also be "
    "viewed online by pressing the \"View\" button.",
    "For challenge games, muggins is turned on, and the computer plays at the \"Normal\" level."};

void ShowInfoPage(MWin* mwin, int page)
{
    if (!mwin || page < 0 || page > 3) return;
    const char* text = page == 0 ? g_info_first : k_info_rest[page - 1];
    if (page == 3)
    {
        mwin->PopupMessage(text);
        return;
    }
    mwin->PopupSetButtonTexts("Next", nullptr);
    // The lambda captures nothing, so the next page number travels in the context pointer: closing
    // page 1 shows page 2, which is k_info_rest[1].
    mwin->PopupMessageCB(
        nullptr, text, [](MWin* window, char, void* next) { ShowInfoPage(window, (int)(intptr_t)next); },
        (void*)(intptr_t)(page + 1));
}
} // namespace

void ChalScreensSetHooks(const ChalScreensHooks* hooks)
{
    // Null puts back empty hooks, so later calls do nothing instead of using old functions.
    g_hooks = hooks ? *hooks : ChalScreensHooks{nullptr, nullptr};
}

Challenges* ChalScreensGetChallenges(GameRegistry* game)
{
    return game && g_hooks.get_challenges ? g_hooks.get_challenges(game) : nullptr;
}

void ChalScreensStartNewGame(GameRegistry* game, EngUInt32 seed)
{
    if (game && g_hooks.start_new_game) g_hooks.start_new_game(game, seed);
}

void ChalScreensShowInfo(MWin* mwin, const char* first_text)
{
    g_info_first = first_text;
    ShowInfoPage(mwin, 0);
}

// ---------------------------------------------------------------- the group

ChalScreens::ChalScreens(MWinScreens* screens) : m_screens(screens)
{
    DebugAssert(screens != nullptr, ENG_FN, "No screens");
    m_main = new (std::nothrow) ChalMainCC();
    DebugAssert(m_main != nullptr, ENG_FN, "No memory (ChalMainCC)");
    m_games = new (std::nothrow) ChalGamesCC();
    DebugAssert(m_games != nullptr, ENG_FN, "No memory (ChalGamesCC)");
    if (m_main) m_main->SetGamesCC(m_games);
}

ChalScreens::~ChalScreens()
{
    // m_main holds a pointer to m_games, so it goes first and never outlives the viewer.
    delete m_main;
    delete m_games;
}

bool ChalScreens::AddAllToScreens()
{
    // Two separate results: joining the calls with && would skip the viewer when the main screen
    // fails.
    const bool main = m_main && m_main->AddToScreens(m_screens, CHAL_SCREEN_MAIN);
    const bool games = m_games && m_games->AddToScreens(m_screens, CHAL_SCREEN_GAMES);
    return main && games;
}

void ChalScreens::ClearPointers()
{
    if (m_main) m_main->ClearPointers();
    if (m_games) m_games->ClearPointers();
}

bool ChalScreens::GraphicsCreated()
{
    return true;
}
