// The viewer of one player's challenge games: the games of the period chosen
// and a replay on a small table with play, pause and position controls. The
// games list carries no moves, so the replay is the program's sample game.
#include <cstdio>
#include <cstring>
#include <new>

#include "Cameras.h"
#include "ChalScreens.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngList.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngWindow.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinScrollbar.h"
#include "MWinTabPanel.h"
#include "Replay.h"
#include "UserInfoRecords.h"

namespace
{
// The window's key codes of the keys the replay answers.
const int k_key_space = 0x20;
const int k_key_left = 0x25;
const int k_key_right = 0x27;
// StartingCB switches the scene to the replay camera and DoneCB switches it back to the table
// camera, so a change to one number has to suit both places.
const int k_table_camera = 10;
const int k_replay_camera = 11;

// Fills in the trailing layout values that plain rows share. A row that needs other values there,
// as the title and the status line do, is written out in full instead.
#define CHGM_ROW(member, id, kind, texbut, caption, x, y, w, h)                                                        \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, 1, 0, 0, 0, 0, 0, 0, nullptr    \
    }

// clang-format off
const _ScreenRow k_rows[] = {
    CHGM_ROW(CHGM_FRAME1, "Frame1", MWIN_BUTTON_PUSH, "Back1", "", 60, 5, 520, 470),
    {CHGM_TITLE, "Title", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "CHALLENGES - VIEW GAMES", 65, 10, 265, 25, "Main", 1, 1,
     1, 0.75f, 1.3f, 1.42f, 0, 0, 0, 0, 0, 0, 0, nullptr},
    CHGM_ROW(CHGM_GAMES, "Games", MWIN_BUTTON_TAB_PANEL, "Black", "", 70, 45, 500, 110),
    CHGM_ROW(CHGM_PLAY, "Play", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Play", 70, 435, 65, 30),
    CHGM_ROW(CHGM_REPLAY_POS, "ReplayPos", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "Pos:", 145, 435, 295, 30),
    CHGM_ROW(CHGM_INFO, "Info", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Info", 470, 10, 45, 30),
    CHGM_ROW(CHGM_DONE, "Done", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Done", 525, 10, 45, 30),
    CHGM_ROW(CHGM_REPLAY_SPEED, "ReplaySpeed", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "Play Speed: 5", 450,
             435, 120, 30),
    CHGM_ROW(CHGM_REPLAY_BG, "ReplayBg", MWIN_BUTTON_STATIC, "Black", "", 70, 165, 500, 265),
    {CHGM_STATUS, "Status", MWIN_BUTTON_STATIC, "Back1", "-", 195, 284, 250, 30, "Main", 1, 1, 1, 0.7f, 1, 1.1f, 1, 1, 1,
     1, 1, 0.8f, 0, nullptr},
    CHGM_ROW(CHGM_COMP_SCORE, "CompScore", MWIN_BUTTON_STATIC, "Back2", "-", 80, 175, 40, 30),
    CHGM_ROW(CHGM_USER_SCORE, "UserScore", MWIN_BUTTON_STATIC, "Back2", "-", 80, 390, 40, 30),
    CHGM_ROW(CHGM_RUN_COUNT, "RunCount", MWIN_BUTTON_STATIC, "Back2", "-", 460, 284, 35, 30),
};
// clang-format on
#undef CHGM_ROW

// The row count comes from the array itself, so a row can be added or removed without touching a
// number here.
const _ScreenTable k_normal = {0, 0, 640, 480, k_rows, (int)(sizeof(k_rows) / sizeof(k_rows[0]))};
const _ScreenDef k_def = {"ChalGames",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_NONE",
                          "",
                          {&k_normal, nullptr, nullptr, nullptr, nullptr},
                          CHGM_NUM_MEMBERS};

// The order has to match the column cases of GetGamesCellText, and the size has to match the
// column count given to SetEntryCallback in StartingCB.
const char* const k_headings[5] = {"Name", "Game", "User Score", "Comp Score", "Game Time"};

// A fresh press of the key: taken once, then forgotten.
bool TakeKeyPress(MWin* mwin, int key)
{
    return mwin && mwin->TakeKeyPress(key);
}

// Sixteen bytes are enough for any 32-bit int: the longest, -2147483648, takes eleven characters
// and the terminator. A missing button is skipped, so callers can pass the result of GetButton
// straight in.
void SetNumberText(MWinButton* button, int value)
{
    if (!button) return;
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    button->SetText(text);
}
} // namespace

ChalGamesCollectionController::ChalGamesCollectionController()
    : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* ChalGamesCollectionController::GetDef()
{
    return &k_def;
}

char ChalGamesCollectionController::AddToScreens(MWinScreens* screens, EngUInt32 id)
{
    if (!screens) return 0;
    SetScreensVar(screens);
    return screens->AddScreen(id, this);
}

ChalGamesCC::ChalGamesCC()
{
    // The allocation gives null on failure instead of throwing, which is why the methods that use
    // m_matches test it first.
    m_matches = new (std::nothrow) EngIndexedList();
}

ChalGamesCC::~ChalGamesCC()
{
    // The replay is already null if DoneCB has run, and deleting null does nothing.
    delete m_replay;
    delete m_matches;
}

// Has to run before the screen is opened, because StartingCB reads these three values. A null date
// keeps the one set before. The standing is a row of the standings list and is stored unchecked
// here; StartingCB compares it with the list's size.
void ChalGamesCC::SetListing(_ChallengeRange range, const _EngMiscDate* date, int standing)
{
    m_range_type = range;
    if (date) m_date = *date;
    m_standing_num = standing;
}

int ChalGamesCC::GetNumMatches() const
{
    return m_matches ? m_matches->GetNumEntries() : 0;
}

// Goes from a table row to a game in two steps: m_matches holds positions in the full games list.
// If the player's games stand at 2, 5 and 7, row 1 gives 5, and game 5 is returned. The stored
// position is checked again, since the full list can be fetched anew and have a different length.
// A row or position out of range gives null.
_ChallengeEntry* ChalGamesCC::MatchedGame(int row) const
{
    if (!m_challenges_p || !m_matches || row < 0 || row >= m_matches->GetNumEntries()) return nullptr;
    const int* index = (const int*)m_matches->GetEntryData(row, nullptr);
    return index && *index >= 0 && *index < m_challenges_p->GetNumGames() ? m_challenges_p->GetGame(*index) : nullptr;
}

// ---------------------------------------------------------------- start

void ChalGamesCC::StartingCB(void*)
{
    m_challenges_p = ChalScreensGetChallenges(m_game);
    DebugAssert(m_challenges_p != nullptr, ENG_FN, "No m_challenges_p");
    m_challenges_info_p = m_challenges_p ? m_challenges_p->GetChoices() : nullptr;
    DebugAssert(m_challenges_info_p != nullptr, ENG_FN, "No m_challenges_info_p");
    if (!m_challenges_p || !m_matches) return;

    // Refuses a row that the standings list does not have, including the -1 that DoneCB leaves
    // behind, and returns to the previous screen before anything is fetched.
    if (m_standing_num < 0 || m_standing_num >= m_challenges_p->GetNumStandings())
    {
        DebugError(ENG_FN, "Invalid standing num %d.", m_standing_num);
        if (m_screens) m_screens->GoBack();
        return;
    }
    // The standing is copied: the games list is fetched before it is compared.
    const _ChallengeStanding standing = *m_challenges_p->GetStanding(m_standing_num);
    m_challenges_p->GetGamesListFromServer(m_range_type, &m_date);
    // Positions kept from an earlier opening refer to the list as it was before the fetch, so they
    // are dropped before the new ones are added.
    m_matches->RemoveAllEntries();
    for (int i = 0; i < m_challenges_p->GetNumGames(); i++)
    {
        const _ChallengeEntry* game = m_challenges_p->GetGame(i);
        // The player is recognised by exact name, so a difference in case alone is enough to leave
        // a game out.
        if (!game || strcmp(game->Name, standing.Name) != 0) continue;
        // The position is stored rather than the pointer, and MatchedGame reads it back as an int,
        // so the type has to stay the same in both.
        m_matches->Add(&i, (int)sizeof(i));
        DebugNote("%d: %s, %d, %d, %d", i, game->Name, (int)game->GameNumber, (int)game->UserScore,
                  (int)game->ComputerScore);
    }
    // With nothing to show, the screen is left before a replay is created or the camera is
    // changed, so there is nothing for DoneCB to undo.
    if (m_matches->GetNumEntries() == 0)
    {
        if (m_screens) m_screens->GoBack();
        if (m_mwinp) m_mwinp->PopupMessage("Sorry - no games were found on the server for this listing.");
        return;
    }
    if (MWinTabPanel* panel = GetTabPanel(CHGM_GAMES))
    {
        // GetGamesCellText is static and finds its screen through this context, so it is set
        // before the callback is registered. Without it the cells would show "?".
        panel->SetContext(this);
        panel->SetPreferencesValues(1, 1, 0, 1, 0, 0, 0.0f);
        panel->SetEntryCallback(m_matches->GetNumEntries(), 5, -1, GetGamesCellText);
    }
    if (MWinButton* done = GetButton(CHGM_DONE)) done->SetEscapeButtonForParentWindow();
    if (Cribbage* cribbage = m_game ? m_game->GetCribbage(1) : nullptr) cribbage->BoardSetupLayout();

    // A replay that still exists is kept as it is, with its position. DoneCB deletes it, so
    // opening the screen after Done builds a new one.
    if (!m_replay)
    {
        m_replay = new (std::nothrow) Replay(m_game, GetButton(CHGM_STATUS), UpdateReplayTexts, this);
        if (m_replay)
        {
            // Loaded before the scrollbar is set up, because the number of frames decides the
            // range.
            m_replay->LoadSampleReplay();
            if (MWinHorzScrollbar* position = GetHorzScrollbar(CHGM_REPLAY_POS))
            {
                const int frames = m_replay->GetNumFrames();
                // The scrollbar counts from 1 while frames count from 0: 40 frames give the range
                // 1 to 40, and an empty replay gives 0 to 0.
                position->SetRangeInt(frames > 0 ? 1 : 0, frames, 0, 0);
                position->SetAutoTextFloat(1, 0, 1, 1.0f, 0);
            }
            m_replay->SetFrameInterval(1.0);
            // PlayCB is a toggle, so this starts the replay provided the new one is not already
            // playing. It also brings the button's caption and the scrollbar up to date.
            PlayCB();
        }
    }
    // The user's presets for the replay camera are handed over before that camera is selected
    // below, and the scene settings are applied last.
    if (_UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr)
        CamerasSetDefaultOptions(options->CameraPresets, k_replay_camera);
    if (Cameras* cameras = m_game ? m_game->GetCameras(1) : nullptr) cameras->SetCamera(k_replay_camera);
    if (m_game) m_game->ApplySceneSettings();
}

// ---------------------------------------------------------------- the replay

void ChalGamesCC::PlayCB()
{
    if (!m_challenges_p)
    {
        DebugError(ENG_FN, "No m_challenges_p");
        return;
    }
    if (!m_replay) return;
    const int frames = m_replay->GetNumFrames();
    // A press while playing pauses and returns here, before the rewind below, so the current frame
    // is kept even if it is the last one.
    if (frames > 0 && m_replay->IsPlaying())
    {
        m_replay->SetPlaying(false);
        UpdateReplayTexts(m_replay, nullptr, this);
        return;
    }
    if (frames > 0) m_replay->SetPlaying(true);
    // At the end the replay starts again from its first frame.
    if (frames <= 0 || m_replay->GetCurrentFrameIndex() >= frames - 1) m_replay->GotoFrame(0);
    // No frame is passed, so only the button's caption and the scrollbar position are refreshed;
    // the scores and the run count stay as they were.
    UpdateReplayTexts(m_replay, nullptr, this);
}

// Serves both as the callback given to the Replay in StartingCB and as a direct call from PlayCB.
// The screen comes in through the user pointer, as the function is static. The frame may be null.
void ChalGamesCC::UpdateReplayTexts(Replay* replay, _ReplayFrame* frame, void* user)
{
    ChalGamesCC* screen = static_cast<ChalGamesCC*>(user);
    if (!screen || !replay) return;
    const bool playing = replay->GetNumFrames() > 0 && replay->IsPlaying();
    if (MWinButton* play = screen->GetButton(CHGM_PLAY)) play->SetText(playing ? "Pause" : "Play");
    if (frame)
    {
        SetNumberText(screen->GetButton(CHGM_USER_SCORE), frame->Scores[0]);
        SetNumberText(screen->GetButton(CHGM_COMP_SCORE), frame->Scores[1]);
        if (MWinButton* run_count = screen->GetButton(CHGM_RUN_COUNT))
        {
            // The count is shown only while there are cards in the run and their count is above
            // zero. Otherwise the box is hidden, so that an old number does not stay on the table.
            if (frame->NumRunCards > 0 && frame->Count > 0)
            {
                SetNumberText(run_count, frame->Count);
                run_count->Show();
            }
            else
                run_count->Hide();
        }
    }
    // Frame 0 is shown as position 1. No notification is asked for, so that a scrollbar merely
    // following the replay does not lead back into PosCB and another seek.
    if (MWinHorzScrollbar* position = screen->GetHorzScrollbar(CHGM_REPLAY_POS))
        position->SetPosInt(replay->GetNumFrames() > 0 ? replay->GetCurrentFrameIndex() + 1 : 1, MWIN_NOTIFY_NEVER);
}

void ChalGamesCC::PosCB(_MWinButtonCallbackInfo*)
{
    if (!m_challenges_p)
    {
        DebugError(ENG_FN, "No m_challenges_p");
        return;
    }
    MWinHorzScrollbar* position = GetHorzScrollbar(CHGM_REPLAY_POS);
    if (!m_replay || !position) return;
    // Rounds to the nearest position and then turns it into a frame index: 11.6 becomes 12 and
    // selects frame 11.
    const int p = (int)(position->GetPos() + 0.5);
    m_replay->GotoFrame(p - 1);
}

void ChalGamesCC::TickCB()
{
    if (!m_replay) return;
    // The step is not limited here: Left on frame 0 asks for frame -1, so the bounds are left to
    // GotoFrame. The keys are handled before the replay's own Tick, so a seek or a pause is
    // already in force when it advances.
    if (TakeKeyPress(m_mwinp, k_key_left)) m_replay->GotoFrame(m_replay->GetCurrentFrameIndex() - 1);
    if (TakeKeyPress(m_mwinp, k_key_right)) m_replay->GotoFrame(m_replay->GetCurrentFrameIndex() + 1);
    if (TakeKeyPress(m_mwinp, k_key_space)) PlayCB();
    m_replay->Tick();
}

void ChalGamesCC::RenderCB(_MWinRenderStage stage)
{
    // Drawing at this one stage keeps the replay underneath any popup. The rectangle is filled in
    // by GetDrawnArea and is used only if that call succeeds.
    if (stage != MWIN_RENDER_BEFORE_POPUPS || !m_replay) return;
    MWinButton* area = GetButton(CHGM_REPLAY_BG);
    _Dimension drawn;
    if (area && area->GetDrawnArea(&drawn)) m_replay->Render(&drawn);
}

// ---------------------------------------------------------------- buttons

char ChalGamesCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    // Returns 1 for a button that is handled here and 0 for others. A click in the games table
    // counts as handled although nothing has to be done for it.
    if (!button) return 0;
    if (button == GetButton(CHGM_DONE))
        DoneCB();
    else if (button == GetButton(CHGM_GAMES))
        ;
    else if (button == GetButton(CHGM_INFO))
        InfoCB();
    else if (button == GetButton(CHGM_PLAY))
        PlayCB();
    else if (button == GetButton(CHGM_REPLAY_POS))
        PosCB(info);
    else
        return 0;
    return 1;
}

// Undoes what StartingCB set up, and leaves the screen last. The standing becomes -1, so the
// screen cannot be started again until SetListing has named a new row.
void ChalGamesCC::DoneCB()
{
    if (Cameras* cameras = m_game ? m_game->GetCameras(1) : nullptr) cameras->SetCamera(k_table_camera);
    if (m_game) m_game->ApplySceneSettings();
    m_standing_num = -1;
    if (m_matches) m_matches->RemoveAllEntries();
    delete m_replay;
    // TickCB, RenderCB and StartingCB test this pointer, so it must not keep the address of the
    // deleted replay.
    m_replay = nullptr;
    if (m_screens) m_screens->GoBack();
}

void ChalGamesCC::InfoCB()
{
    ChalScreensShowInfo(m_mwinp, "ChalGames test your Cribbage skills against other real players by getting you to "
                                 "play the exact same set of games against the computer as other players across the "
                                 "world.");
}

// Supplies the text of one cell; a row below zero asks for the heading. The cells share the buffer
// m_cell_text, so a returned text holds only until the next cell is asked for and must be used
// before then.
const char* ChalGamesCC::GetGamesCellText(int row, int column, MWinTabPanel* panel)
{
    ChalGamesCC* screen = panel ? static_cast<ChalGamesCC*>(panel->GetContext(1)) : nullptr;
    if (!screen) return "?";
    if (row < 0) return column >= 0 && column < 5 ? k_headings[column] : "?";
    const _ChallengeEntry* game = screen->MatchedGame(row);
    if (!game) return "?";
    char* text = screen->m_cell_text;
    const int size = (int)sizeof(screen->m_cell_text);
    switch (column)
    {
    case 0:
        snprintf(text, (size_t)size, "%s", game->Name);
        break;
    case 1:
        snprintf(text, (size_t)size, "%d", (int)game->GameNumber);
        break;
    case 2:
        snprintf(text, (size_t)size, "%d", (int)game->UserScore);
        break;
    case 3:
        snprintf(text, (size_t)size, "%d", (int)game->ComputerScore);
        break;
    case 4:
        EngMiscGetTimeStringFromSeconds(game->GameTime, 1, text, size);
        break;
    default:
        return "?";
    }
    return text;
}
