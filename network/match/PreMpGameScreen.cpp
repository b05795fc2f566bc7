/*
 * Runs the screen on which two players meet before a networked cribbage match, and holds the match
 * record that carries games won, skunks and the last loser from one game to the next.
 * SetupCallbacks gives the session a set of static functions with this object as their context, so
 * it has to come first; through them the session opens the screen, hands over buttons, exchanges
 * settings and the record, and starts the game. StartGame builds the transport between session and
 * game, and EndMatch takes it down. GameFinished updates the record on the host, while the other
 * side waits for the host's copy.
 */
#include "PreMpGameScreen.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "AccountRecord.h"
#include "CribMpSession.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "EngRandom.h"
#include "GenClass.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "Mp.h"
#include "MpPreGameControl.h"
#include "NetworkGame.h"
#include "NetworkRegistry.h"
#include "Stats.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
// Fills in the columns that the rows below have in common. The bg argument is used twice, once as
// a flag and once as the value itself: 0.649f gives 1 and 0.649f, while 0 gives 0 and 0.
#define PREMP_ROW(member, id, kind, texbut, caption, x, y, w, h, a, sx, sy, align, bg)                                 \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, a, sx, sy, align, bg ? 1 : 0, 1, 1, 1, bg, 0,  \
            nullptr                                                                                                    \
    }
#define NONE "MWIN_TEXBUT_NONE"
#define DEF "MWIN_TEXBUT_DEFAULT"
const _MWinButtonType PUSH = MWIN_BUTTON_PUSH;
const _MWinButtonType STATIC = MWIN_BUTTON_STATIC;
const _MWinButtonType PANEL = MWIN_BUTTON_TAB_PANEL;

// The lower panel is player 1's, the upper one player 0's.
// clang-format off
const _ScreenRow k_rows[] = {
    PREMP_ROW(PREMP_FRAME_YOU, "FrameYou", PUSH, "Back1", " ", 95, 170, 450, 146, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_PLAYER2, "Player2", PANEL, NONE, "", 100, 185, 280, 85, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_P2_GAME_LENGTH_TEXT, "P2GameLengthText", STATIC, NONE, "Game Length:", 395, 180, 145, 15, 0.7f, 1,
              1, 1, 0.649f),
    PREMP_ROW(PREMP_P2_GAME_LENGTH, "P2GameLength", PUSH, DEF, "unset", 395, 200, 145, 21, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_P2_WINS_TEXT, "P2WinsText", PUSH, NONE, "Games:", 190, 280, 94.02f, 24, 0.7f, 1, 1, 2, 0.649f),
    PREMP_ROW(PREMP_P2_WINS, "P2Wins", PUSH, NONE, "0", 285, 280, 54.74f, 24, 0.8f, 1.6f, 1.74f, 0, 0),
    PREMP_ROW(PREMP_FRAME_OPP, "FrameOpp", PUSH, "Back1", " ", 95, 10, 450, 146, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_PLAYER1, "Player1", PANEL, NONE, "", 100, 25, 280, 85, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_P1_GAME_LENGTH_TEXT, "P1GameLengthText", STATIC, NONE, "Game Length:", 395, 20, 145, 15, 0.7f, 1, 1,
              1, 0.649f),
    PREMP_ROW(PREMP_P1_GAME_LENGTH, "P1GameLength", PUSH, DEF, "unset", 395, 40, 145, 21, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_P1_WINS_TEXT, "P1WinsText", PUSH, NONE, "Games:", 190, 120, 94.02f, 24, 0.7f, 1, 1, 2, 0.649f),
    PREMP_ROW(PREMP_P1_WINS, "P1Wins", PUSH, NONE, "0", 285, 120, 54.74f, 24, 0.8f, 1.6f, 1.74f, 0, 0),
    PREMP_ROW(PREMP_START, "Start", PUSH, DEF, "Start Game", 239, 365, 162, 41, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_CHAT_INFO, "ChatInfo", STATIC, NONE, "Press the spacebar now and during play to chat.", 183, 420,
              275, 20, 0.7f, 0.9f, 0.95f, 1, 0.695f),
    PREMP_ROW(PREMP_STATUS, "Status", PUSH, NONE, " Status: Initialising...", 91.5f, 325, 457, 27, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_P2_MUGGINS_TEXT, "P2MugginsText", STATIC, NONE, "Muggins:", 395, 225, 145, 15, 0.7f, 1, 1, 1,
              0.649f),
    PREMP_ROW(PREMP_P2_MUGGINS, "P2Muggins", PUSH, DEF, "unset", 395, 245, 145, 21, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_P1_MUGGINS_TEXT, "P1MugginsText", STATIC, NONE, "Muggins:", 395, 65, 145, 15, 0.7f, 1, 1, 1,
              0.649f),
    PREMP_ROW(PREMP_P1_MUGGINS, "P1Muggins", PUSH, DEF, "unset", 395, 85, 145, 21, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_P1_SKUNKS_TEXT, "P1SkunksText", PUSH, NONE, "Skunks:", 345, 120, 59.02f, 24, 0.7f, 1, 1, 2, 0.649f),
    PREMP_ROW(PREMP_P1_SKUNKS, "P1Skunks", PUSH, NONE, "0", 405, 120, 45, 24, 0.75f, 1.3f, 1.42f, 0, 0),
    PREMP_ROW(PREMP_P2_SKUNKS_TEXT, "P2SkunksText", PUSH, NONE, "Skunks:", 345, 280, 59.02f, 24, 0.7f, 1, 1, 2, 0.649f),
    PREMP_ROW(PREMP_P2_SKUNKS, "P2Skunks", PUSH, NONE, "0", 405, 280, 45, 24, 0.75f, 1.3f, 1.42f, 0, 0),
    PREMP_ROW(PREMP_SKUNKS, "Skunks", PUSH, DEF, "Skunks", 5, 5, 80, 30, 0.7f, 1, 1, 1, 0),
    PREMP_ROW(PREMP_STATS, "Stats", PUSH, DEF, "Statistics", 555, 5, 80, 30, 0.7f, 1, 1, 1, 0),
};
// clang-format on
#undef NONE
#undef DEF

// A lambda lets the fields be set by name. k_normal keeps the address of the result, so the window
// has to live as long as the table does. The button captioned "Quit" is the window's hide button,
// which ButtonsCallback sends to QuitCB.
const _ScreenWindow k_window = []
{
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Network Game -  Pre-Game Setup";
    w.bg_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_texbut = "MWIN_TEXBUT_NONE";
    w.font = "Main";
    w.hide_caption = "Quit";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_a = 0.7f;
    w.title_align = 1;
    return w;
}();
// The row count comes from the array itself, so a row added to k_rows is counted without a second
// edit.
const _ScreenTable k_normal = {0, 30, 640, 450, k_rows, (int)(sizeof(k_rows) / sizeof(k_rows[0])), &k_window};
const _ScreenDef k_def = {"PreMpGame",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_DEFAULT",
                          "MWIN_TEXBUT_DEFAULT",
                          {&k_normal, nullptr, nullptr, nullptr, nullptr},
                          PREMP_NUM_MEMBERS};

// Indexed by the length setting: 0 is a game to 121, 1 a game to 61. A saved game stores its
// length flag the other way round, which is why the code that reads it takes 1 minus the flag.
const char* const k_length_captions[2] = {"121", "61"};
// Indexed by the muggins setting, 0 for off and 1 for on. The saved game's flag has the same sense
// and needs no turning round.
const char* const k_muggins_captions[2] = {"Off", "On"};

// While this is null, StatsCB answers with its "no statistics" popup even for an opponent who has
// some.
PreMpGameShowStatsHook g_show_stats = nullptr;
// When set, this session takes the place of the one found through the registry, for the whole
// class.
MpPreGameControl* g_test_session = nullptr;

// The target must hold MP_GAME_VARS_NAME_SIZE bytes. Clearing it first leaves no remains of an
// older name behind the terminator, and a null source gives an empty name.
void CopyName(char* to, const char* from)
{
    // The record's name field is zero-filled and keeps a longer name's start.
    memset(to, 0, MP_GAME_VARS_NAME_SIZE);
    if (from) snprintf(to, MP_GAME_VARS_NAME_SIZE, "%s", from);
}

// Reads the high byte first, whatever the machine's own order. The bytes 1 and 2 give 258, and 255
// with 255 gives -1 through the cast to a signed type.
EngInt16 ReadNetworkInt16(const EngUInt8* p)
{
    return (EngInt16)(EngUInt16)((p[0] << 8) | p[1]);
}

// A name of the resumed match's record, which may lack its terminator.
void ResumeName(const EngUInt8* data, int offset, char out[MP_GAME_VARS_NAME_SIZE])
{
    // The whole field is copied and its last byte then overwritten, so a name that fills the field
    // loses its last character but is safe to hand to strcmp and to the log.
    memcpy(out, data + offset, MP_GAME_VARS_NAME_SIZE);
    out[MP_GAME_VARS_NAME_SIZE - 1] = 0;
}

// Stands in for the callback that the session's leave and suspend calls take, where this class has
// nothing to do.
void NoPump(void*) {}
} // namespace

// The hook stays in place until it is set again; null takes it away.
void PreMpGameSetShowStatsHook(PreMpGameShowStatsHook hook)
{
    g_show_stats = hook;
}

// Null brings back the lookup through the registry.
void PreMpGameSetSessionForTests(MpPreGameControl* session)
{
    g_test_session = session;
}

// The quiet lookup: a missing session comes back as null with no log entry. The test session is
// looked at first, so it is found even without a registry. Methods that cannot work without a
// session go through Session() instead, which logs.
MpPreGameControl* PreMpGameSession(GameRegistry* game)
{
    if (g_test_session) return g_test_session;
    Mp* mp = game ? NetworkView(game)->GetMp(1) : nullptr;
    return mp ? mp->GetMpPreGameControl(1) : nullptr;
}

PreMpGameCollectionController::PreMpGameCollectionController()
    : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* PreMpGameCollectionController::GetDef()
{
    return &k_def;
}

char PreMpGameCollectionController::CreateCollection(MWin* mwin)
{
    if (!AddTitledPageWithRows(mwin))
    {
        DebugError(ENG_FN, "Could not create collection <PreMpGame>");
        return 0;
    }
    return 1;
}

// The record has to be put into its unset state here, because all zeros would name player 0 as
// first cutter and last loser.
PreMpGameCC::PreMpGameCC(MWinScreens* screens)
{
    if (screens) SetScreensVar(screens);
    ResetVars();
}

// With a null session EndMatch does not touch the session's callbacks; it only ends the game's
// side and frees the transport.
PreMpGameCC::~PreMpGameCC()
{
    EndMatch(nullptr);
}

// Puts the object back to having no match. The two player fields need a mark of their own for "not
// set", since 0 is a real player number. Set becomes 0, which makes the next outgoing record start
// from a fresh score, and with m_cribbage gone GetCribbage asks the registry again.
void PreMpGameCC::ResetVars()
{
    m_cribbage = nullptr;
    memset(m_players, 0, sizeof(m_players));
    memset(&m_vars, 0, sizeof(m_vars));
    m_vars.FirstCutter = MP_GAME_VARS_NOT_SET;
    m_vars.LastLoser = MP_GAME_VARS_NOT_SET;
}

// m_players holds copies of the screen's button pointers, so they are dropped together with the
// base's own. The match record is left as it is, which keeps the score when the players come back
// to this screen.
void PreMpGameCC::ClearPointers()
{
    ScreenLayoutController::ClearPointers();
    memset(m_players, 0, sizeof(m_players));
    // The session outlives the screen (a look at the statistics, the table).
    if (MpPreGameControl* session = PreMpGameSession(m_game)) session->PreGameScreenEnded();
}

Mp* PreMpGameCC::GetMp()
{
    return m_game ? NetworkView(m_game)->GetMp(1) : nullptr;
}

// Prefers the object that SetupCallbacks stored. Before that call, and after ResetVars, it falls
// back to the registry.
Cribbage* PreMpGameCC::GetCribbage()
{
    if (m_cribbage) return m_cribbage;
    return m_game ? m_game->GetCribbage(1) : nullptr;
}

MWin* PreMpGameCC::Mwin()
{
    return m_game ? m_game->GetMWin(1) : nullptr;
}

// Takes the caller's name so that the log shows which method lacked its session rather than this
// helper.
MpPreGameControl* PreMpGameCC::Session(const char* caller)
{
    MpPreGameControl* session = PreMpGameSession(m_game);
    if (!session) DebugErrorCode(caller, ENG_RESULT_NSTP);
    return session;
}

// A null result doubles as the answer "this is a new match", and the callers branch on it. The
// optional format flag is cleared before the first return, so the caller can read it whatever
// happens.
const EngUInt8* PreMpGameCC::ResumeData(MpPreGameControl* session, char* network_format)
{
    if (network_format) *network_format = 0;
    if (!session || !session->IsResuming()) return nullptr;
    char format = 0;
    const void* data = session->GetResumeGameData(PRE_MP_SAVED_GAME_SIZE, &format, 1);
    if (network_format) *network_format = format;
    return (const EngUInt8*)data;
}

// The game is taken down before the transport is freed, because StartGame gave it a bare pointer
// to that transport; the other order would leave it pointing at freed memory. The record in m_vars
// is not touched, so the score survives the end of a game. Pass null to leave the session's
// message callbacks alone.
void PreMpGameCC::EndMatch(MpPreGameControl* session)
{
    Cribbage* cribbage = GetCribbage();
    if (cribbage) cribbage->MpDestroyGame();
    if (session) session->SetupUserMessageCallbacks(nullptr, nullptr, nullptr);
    m_transport.reset();
}

// ---------------------------------------------------------------------------
// Setting up and the screen.

bool PreMpGameCC::SetupCallbacks(MpPreGameControl* session)
{
    // The cribbage object, the account and the session are checked before anything is stored or
    // registered, so a failed call leaves both this object and the session as they were.
    DebugNoteWithCaller(ENG_FN, ".");
    Cribbage* cribbage = m_game ? m_game->GetCribbage(1) : nullptr;
    if (!cribbage)
    {
        DebugError(ENG_FN, "No cribbage.");
        return false;
    }
    UserClass* user = PlayersView(m_game)->GetUser(1);
    if (!user || !user->GetAccount(1))
    {
        DebugError(ENG_FN, "No account.");
        return false;
    }
    if (!session)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    m_cribbage = cribbage;
    // The functions are static and get this object back through the context pointer, so it must
    // outlive their registration. The session may call them in an order of its own, which is why
    // they check their arguments themselves.
    session->SetupScreenCallbacks(InitAndStartScreen, SetPlayerButtons, UpdateButtons, ClearPlayerButtons,
                                  GetOrFillServerVarsInNetworkFormat, FillPlayerSettings, StartGame, ReturnToScreenCB,
                                  GraphicsBeingCreatedOrDestroyedCB, LocalPlayerWaitedOnCB,
                                  GameEndedFromPlayerLeavingCB, nullptr, DisconnectedFromGameCB, this);
    if (_UserOptions* options = m_game->GetUserOptions(1))
    {
        // Percentages; a byte past 127 is a value that was never set.
        _MpOptions& net = options->NetworkOptions;
        // The signed cast catches both cases in one test: 0 is below 1, and 200 reads as -56, so
        // either becomes 75. Values from 1 to 127 are kept.
        if ((EngInt8)net.ChatSize < 1) net.ChatSize = 75;
        if ((EngInt8)net.ChatAlpha < 1) net.ChatAlpha = 100;
        // The session gets the addresses of the bytes in the user's options, not their values, so
        // the defaults have to be filled in beforehand.
        session->SetChatDisplayVars(&net.ChatSize, &net.ChatAlpha);
    }
    return true;
}

bool PreMpGameCC::InitAndStartScreen(MpPreGameControl* session, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    DebugNoteWithCaller(ENG_FN, ".");
    if (!self || !session)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // The screen is about to be built anew, so old button pointers are dropped; SetPlayerButtons
    // supplies the new ones. ResetVars is no substitute for these lines, because it would also
    // forget the m_cribbage that SetupCallbacks stored.
    memset(self->m_players, 0, sizeof(self->m_players));
    // A new match starts from an empty record.
    memset(&self->m_vars, 0, sizeof(self->m_vars));
    self->m_vars.FirstCutter = MP_GAME_VARS_NOT_SET;
    self->m_vars.LastLoser = MP_GAME_VARS_NOT_SET;
    session->SetLogFlags(1, 1, 0, 1);
    if (NetworkGame* network = NetworkGameOf(self->m_game)) network->SetSettingUpOrPlayingMultiplayerGameVar(1);
    DebugAssert(self->m_screens != nullptr, ENG_FN, "No screens");
    if (self->m_screens) self->m_screens->GotoScreen(PRE_MP_GAME_SCREEN_ID, nullptr);
    return true;
}

// The counterpart of PreGameScreenEnded in ClearPointers: the session is told both when the screen
// comes and when it goes.
void PreMpGameCC::StartingCB(void*)
{
    MpPreGameControl* session = Session(ENG_FN);
    if (session) session->PreGameScreenStarted();
}

void PreMpGameCC::TickCB()
{
    // Uses the quiet lookup, since a screen without a session would otherwise log an error at each
    // tick.
    MpPreGameControl* session = PreMpGameSession(m_game);
    if (!session) return;
    session->OnTickCB();
    // A side whose report was answered before the other's came in asks for
    // the new levels again once every player's details are in: every
    // program is back at the match then, so every report has gone out.
    if (session->HaveAllDetails())
        if (Mp* mp = GetMp()) mp->ResendGameReportForLevels();
}

void PreMpGameCC::RenderCB(_MWinRenderStage) {}

// Ties the session's player numbers to the screen's members. Player numbers start at 0 and member
// names at 1, so player 0 gets the PREMP_PLAYER1 panel and the P1 buttons, and player 1 the P2
// ones.
void PreMpGameCC::SetPlayerButtons(MpPreGameControl* session, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    if (!self || !session)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    session->SetScreenButtons(self->GetButton(PREMP_START), self->GetButton(PREMP_STATUS));
    if (_MpPgPlayerButtons* p0 = session->GetPlayerButtons(0)) p0->tabPanel = self->GetTabPanel(PREMP_PLAYER1);
    if (_MpPgPlayerButtons* p1 = session->GetPlayerButtons(1)) p1->tabPanel = self->GetTabPanel(PREMP_PLAYER2);
    memset(self->m_players, 0, sizeof(self->m_players));
    // The order in the braces is that of the struct's fields: length, muggins, games, skunks.
    // Changing one without the other would put values on the wrong buttons.
    self->m_players[0] = {self->GetButton(PREMP_P1_GAME_LENGTH), self->GetButton(PREMP_P1_MUGGINS),
                          self->GetButton(PREMP_P1_WINS), self->GetButton(PREMP_P1_SKUNKS)};
    self->m_players[1] = {self->GetButton(PREMP_P2_GAME_LENGTH), self->GetButton(PREMP_P2_MUGGINS),
                          self->GetButton(PREMP_P2_WINS), self->GetButton(PREMP_P2_SKUNKS)};
}

// After this UpdateButtons finds null pointers and draws nothing, until SetPlayerButtons runs
// again.
void PreMpGameCC::ClearPlayerButtons(MpPreGameControl* session, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    if (!self || !session)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    memset(self->m_players, 0, sizeof(self->m_players));
}

// Redraws both players' rows from the session's settings and the match record. It can be called at
// any time: a slot whose settings are not complete is hidden, and a button that does not exist is
// passed over.
void PreMpGameCC::UpdateButtons(MpPreGameControl* session, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    if (!self || !session) return;
    const EngUInt8* resume = self->ResumeData(session);
    const int local = session->GetLocalPlayerNum();
    for (int slot = 0; slot < PRE_MP_GAME_SLOTS; slot++)
    {
        PlayerButtons& b = self->m_players[slot];
        MWinButton* buttons[4] = {b.length, b.muggins, b.games, b.skunks};
        // The slot is checked against the number of players first, so no settings are asked for a
        // player who has not joined. Two bytes are needed, the length and then muggins, as
        // FillPlayerSettings writes them.
        _MpPgPlayerSettings* settings = slot < session->GetNumPlayers() ? session->GetPlayerSettings(slot) : nullptr;
        if (!settings || settings->state < MPPG_DETAILS_COMPLETE || !settings->data || settings->size < 2)
        {
            for (MWinButton* button : buttons)
                if (button) button->Hide();
            continue;
        }
        int length = settings->data[0];
        int muggins = settings->data[1];
        // Both values index two-entry caption arrays further down, so anything but 0 or 1 has to
        // be stopped here. The session's own copy is put back to 121 and Off and its state to 0,
        // so the bad bytes are not met again at the next redraw.
        if (length < 0 || length > 1 || muggins < 0 || muggins > 1)
        {
            DebugError(ENG_FN, "Bad settings for player %d.", slot);
            length = muggins = 0;
            settings->data[0] = settings->data[1] = 0;
            settings->state = 0;
        }
        if (resume)
        {
            // A resumed match keeps the rules it was begun with, whatever the settings say. A
            // saved length flag of 1 gives 0, shown as "121"; a flag of 0 gives 1, shown as "61".
            length = 1 - (resume[PRE_MP_SAVED_GAME_LENGTH] ? 1 : 0);
            muggins = resume[PRE_MP_SAVED_GAME_MUGGINS] ? 1 : 0;
        }
        // A player may change just their own row, and nobody may change the rules of a match that
        // is being resumed.
        const bool choice = slot == local && !resume;
        const int values[2] = {length, muggins};
        const char* const* captions[2] = {k_length_captions, k_muggins_captions};
        for (int i = 0; i < 2; i++)
        {
            MWinButton* button = buttons[i];
            if (!button) continue;
            button->SetTextAlign(MWIN_TEXT_ALIGN_CENTRE);
            if (choice)
            {
                button->SetType(MWIN_BUTTON_CHOICE);
                button->ChoiceSetStrings(2, (const char**)captions[i]);
                // The selection is set without its callback, because that path leads to
                // GameLengthCB or MugginsCB, which store the option and announce a change. A mere
                // redraw must do neither.
                button->ChoiceSetSelNoCallback(values[i]);
                button->SetBackTexButToDefault();
            }
            else
            {
                // The type is more than looks: GameLengthCB and MugginsCB turn away a button that
                // is not a choice, so a press on this row changes nothing.
                button->SetType(MWIN_BUTTON_STATIC);
                button->SetText(captions[i][values[i]]);
                button->SetBackTexButToTexBut("Black");
            }
            button->Show();
            // Once the start state has left 0, the settings can no longer be changed from the
            // screen.
            if (session->GetStartState() == 0)
                button->Activate();
            else
                button->Deactivate();
        }
        if (b.games)
        {
            // The record has room for CRIB_MP_MAX_PLAYERS players, while the loop runs over the
            // screen's slots, so a slot past the record shows 0 instead of reading beyond the
            // array.
            b.games->SetTextF("%d", slot < CRIB_MP_MAX_PLAYERS ? self->m_vars.GamesWon[slot] : 0);
            b.games->Show();
        }
        if (b.skunks)
        {
            b.skunks->SetTextF("%d", slot < CRIB_MP_MAX_PLAYERS ? self->m_vars.Skunks[slot] : 0);
            b.skunks->Show();
        }
    }
}

// Serves two kinds of call. With a null buffer it just reports the size needed and succeeds; with
// a buffer it checks the room offered, sets the size to what is used and writes the settings
// bytes.
bool PreMpGameCC::FillPlayerSettings(MpPreGameControl* session, void* buffer, EngUInt32* size, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    if (!session)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (session->GetLocalPlayerNum() < 0)
    {
        DebugError(ENG_FN, "No local player.");
        return false;
    }
    if (size)
    {
        if (buffer && *size < PRE_MP_GAME_SETTINGS_SIZE)
        {
            DebugError(ENG_FN, "Bad size %d.", (int)*size);
            return false;
        }
        *size = PRE_MP_GAME_SETTINGS_SIZE;
    }
    if (!buffer) return true;
    _UserOptions* options = self && self->m_game ? self->m_game->GetUserOptions(1) : nullptr;
    const EngUInt8* resume = self ? self->ResumeData(session) : nullptr;
    // The saved rules are written into the user's options before the bytes are taken from there,
    // so what is sent matches what UpdateButtons shows. The options keep these values after the
    // match.
    if (options && resume)
    {
        options->NetworkOptions.NetGameLength = (EngUInt8)(1 - (resume[PRE_MP_SAVED_GAME_LENGTH] ? 1 : 0));
        options->NetworkOptions.NetMuggins = resume[PRE_MP_SAVED_GAME_MUGGINS] ? 1 : 0;
    }
    EngUInt8* bytes = (EngUInt8*)buffer;
    // Byte 0 is the length and byte 1 muggins, the order in which UpdateButtons reads them.
    // Without options both are 0, a game to 121 with muggins off.
    bytes[0] = options ? options->NetworkOptions.NetGameLength : 0;
    bytes[1] = options ? options->NetworkOptions.NetMuggins : 0;
    return true;
}

// The player number says whose row the button stands in. A press counts only on a live choice in
// the local player's own row; the other player's row and a resumed match's labels are turned away.
void PreMpGameCC::GameLengthCB(MWinButton* button, int player)
{
    MpPreGameControl* session = Session(ENG_FN);
    if (!session || !button || button->GetType() != MWIN_BUTTON_CHOICE || player != session->GetLocalPlayerNum())
        return;
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    // The option is stored before the session hears of the change, because FillPlayerSettings
    // reads the settings from the options when the session asks for them.
    options->NetworkOptions.NetGameLength = (EngUInt8)button->ChoiceGetSel();
    session->LocalPlayerSettingsUpdated(1);
}

// Works as GameLengthCB does, with the same checks and the same order of storing first and telling
// the session afterwards.
void PreMpGameCC::MugginsCB(MWinButton* button, int player)
{
    MpPreGameControl* session = Session(ENG_FN);
    if (!session || !button || button->GetType() != MWIN_BUTTON_CHOICE || player != session->GetLocalPlayerNum())
        return;
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    options->NetworkOptions.NetMuggins = (EngUInt8)button->ChoiceGetSel();
    session->LocalPlayerSettingsUpdated(1);
}

void PreMpGameCC::GraphicsBeingCreatedOrDestroyedCB(MpPreGameControl*, char created, void*)
{
    DebugNoteWithCaller(ENG_FN, "%d.", (int)created);
}

// The session's inactivity watch in a game never starts: the game keeps its own clocks.
bool PreMpGameCC::LocalPlayerWaitedOnCB(MpPreGameControl*, char, void*)
{
    return false;
}

// Returns 1 for a press that was dealt with and 0 for a button that is not known here. The chat
// and quit buttons are not in k_rows; they belong to the window, which is asked to recognise them.
char PreMpGameCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // With null turned away here, a member whose button is missing can't match by comparing null
    // with null.
    if (!button) return 0;
    MWinWindow* window = GetWindow();
    if (button == GetButton(PREMP_START))
        StartCB();
    else if (button == GetButton(PREMP_P1_GAME_LENGTH))
        GameLengthCB(button, 0);
    else if (button == GetButton(PREMP_P1_MUGGINS))
        MugginsCB(button, 0);
    else if (button == GetButton(PREMP_P2_GAME_LENGTH))
        GameLengthCB(button, 1);
    else if (button == GetButton(PREMP_P2_MUGGINS))
        MugginsCB(button, 1);
    else if (button == GetButton(PREMP_SKUNKS))
        SkunksCB();
    else if (button == GetButton(PREMP_STATS))
        StatsCB();
    else if (window && window->IsExtraButton(button))
        ChatCB();
    else if (window && window->IsHideButton(button))
        QuitCB();
    else
        return 0;
    return 1;
}

// The press goes no further than the session. The game itself begins in StartGame, which the
// session holds as a callback.
void PreMpGameCC::StartCB()
{
    if (MpPreGameControl* session = Session(ENG_FN)) session->OnStartCB();
}

void PreMpGameCC::ChatCB()
{
    if (MpPreGameControl* session = Session(ENG_FN)) session->StartChatExternal_Mobile();
}

void PreMpGameCC::SkunksCB()
{
    MWin* mwin = Mwin();
    if (!mwin || mwin->IsPopupOn()) return;
    // The 30 points in this text are the limit that GameFinished tests, and the extra game is the
    // one it adds, so the two have to change together.
    mwin->PopupMessage("If the winner wins by more than 30 points, the loser has been \"skunked\", and the winner is "
                       "awarded an extra game.\n\n\t\t\t\t\t\t   This factor is included in the \"Games Won\" "
                       "statistic in the statistics screen also.");
}

void PreMpGameCC::StatsCB()
{
    MpPreGameControl* session = Session(ENG_FN);
    MWin* mwin = Mwin();
    if (!session || !mwin) return;
    // The opponent's id and name are needed for the lookup, and they are there once the details
    // are in.
    if (!session->HaveAllDetails())
    {
        mwin->PopupMessage("Please wait until players are ready.");
        return;
    }
    const int host = session->GetServerPlayerNum();
    // Works for two players, numbered 0 and 1. If this side hosts as player 0, the opponent is 1 -
    // 0 = 1; otherwise the opponent is the host.
    const int opponent = session->IsHosting() ? 1 - host : host;
    _MpPgPlayerDetails* details = session->GetPlayerDetails(opponent);
    Stats* stats = m_game ? m_game->GetStats(1) : nullptr;
    bool exists = false;
    if (details && stats)
    {
        // The list of opponents is loaded just for this question and freed straight after. The
        // answer is kept as a plain bool, so nothing points into the list once it has gone.
        stats->LoadOpps();
        exists = stats->DoesOppExist(details->userId, details->name) != 0;
        stats->FreeOpps();
    }
    if (exists && g_show_stats)
    {
        g_show_stats(m_game, details->userId, details->name);
        return;
    }
    mwin->PopupMessage("No statistics exist for this opponent yet.");
}

// ---------------------------------------------------------------------------
// The match record.

bool PreMpGameCC::GetOrFillServerVarsInNetworkFormat(MpPreGameControl* session, char mode, void** data, EngUInt32* size,
                                                     void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    // Mode 0 takes a received record from *data into m_vars. Mode 1 brings m_vars up to date and
    // hands out a new block ready to be sent. In both modes the size pointer is required: it is
    // checked in the first and set in the second.
    if (mode > 1 || mode < 0 || !self || !session || !size || !data)
    {
        DebugError(ENG_FN, "Bad parameters.");
        return false;
    }
    _MpGameVars& vars = self->m_vars;
    if (mode == 0)
    {
        // The size must match exactly, since the record has a fixed layout and a shorter block
        // could not be read to its end.
        if (*size != MP_GAME_VARS_SIZE || !*data)
        {
            DebugError(ENG_FN, "Bad size %d.", (int)*size);
            return false;
        }
        // The reader ends both names inside their 20 bytes, whatever the peer sent.
        MpGameVarsRead(*data, *size, &vars);
        DebugNoteWithCaller(ENG_FN, "Fill SV: [%d,%s,%s] [%d %d vs %d %d]", (int)vars.Set, vars.ServerName,
                            vars.ClientName, vars.GamesWon[0], vars.Skunks[0], vars.GamesWon[1], vars.Skunks[1]);
        if (!vars.Set || !vars.ServerName[0] || !vars.ClientName[0])
            DebugError(ENG_FN, "Bad incoming vars [%d,%s,%s].", (int)vars.Set, vars.ServerName, vars.ClientName);
        return true;
    }

    // The record names both players, so both must be complete and have a name. This is checked
    // before the first change, and a refusal leaves the record as it was.
    for (int player = 0; player < 2; player++)
    {
        _MpPgPlayerDetails* details = session->GetPlayerDetails(player);
        if (!details)
        {
            DebugError(ENG_FN, "Player %d not ready.", player);
            return false;
        }
        if (details->state < MPPG_DETAILS_COMPLETE || !details->name[0])
        {
            DebugError(ENG_FN, "Player %d [%d %s] not ready.", player, (int)details->state, details->name);
            return false;
        }
    }
    // Player 0 goes into the server field and player 1 into the client field. The names are
    // written at each call, while the score below is started just once for a match.
    CopyName(vars.ServerName, session->GetPlayerDetails(0)->name);
    CopyName(vars.ClientName, session->GetPlayerDetails(1)->name);
    // Set is 0 after InitAndStartScreen or ResetVars, so the score starts at nothing for a new
    // match. In later games of the same match it is 1 and the running score is kept.
    if (!vars.Set)
    {
        DebugNoteWithCaller(ENG_FN, "Settings up server vars.");
        memset(vars.GamesWon, 0, sizeof(vars.GamesWon));
        memset(vars.Skunks, 0, sizeof(vars.Skunks));
        vars.LastLoser = MP_GAME_VARS_NOT_SET;
        // The engine's generator is seeded at start; the C library's is not.
        vars.FirstCutter = session->IsHosting() ? (EngUInt8)(EngRandomNext() & 1) : (EngUInt8)MP_GAME_VARS_NOT_SET;
        vars.Set = 1;
    }
    char network_format = 0;
    // For a resumed match, the saved score and deal replace what was set up above, so play goes on
    // from where the match stood.
    if (const EngUInt8* resume = self->ResumeData(session, &network_format))
    {
        if (!network_format) DebugError(ENG_FN, "Expecting network format.");
        vars.FirstCutter = resume[PRE_MP_SAVED_GAME_FIRST_CUTTER];
        vars.LastLoser = resume[PRE_MP_SAVED_GAME_LAST_LOSER];
        for (int i = 0; i < CRIB_MP_MAX_PLAYERS; i++)
        {
            // The saved numbers take two bytes for each player, so player 0's is at the offset
            // itself and player 1's two bytes further on.
            vars.GamesWon[i] = ReadNetworkInt16(resume + PRE_MP_SAVED_GAME_GAMES_WON + 2 * i);
            vars.Skunks[i] = ReadNetworkInt16(resume + PRE_MP_SAVED_GAME_SKUNKS + 2 * i);
        }
        char name[MP_GAME_VARS_NAME_SIZE];
        ResumeName(resume, PRE_MP_SAVED_GAME_SERVER_NAME, name);
        // A difference in names is logged and no more: the record keeps the names of the players
        // who are here now.
        if (strcmp(name, vars.ServerName) != 0)
            DebugError(ENG_FN, "Server names not the same [%s,%s].", name, vars.ServerName);
        ResumeName(resume, PRE_MP_SAVED_GAME_CLIENT_NAME, name);
        if (strcmp(name, vars.ClientName) != 0)
            DebugError(ENG_FN, "Client names not the same [%s,%s].", name, vars.ClientName);
    }
    *size = MP_GAME_VARS_SIZE;
    // The block passes to the caller through *data; this class keeps no pointer to it and does not
    // free it. On failure *data is left untouched.
    EngUInt8* block = (EngUInt8*)EngMalloc(MP_GAME_VARS_SIZE, ENG_FN, 1);
    if (!block) return false;
    MpGameVarsWrite(&vars, block);
    DebugNoteWithCaller(ENG_FN, "Get SV: [%d,%s,%s] [%d %d vs %d %d]", (int)vars.Set, vars.ServerName, vars.ClientName,
                        vars.GamesWon[0], vars.Skunks[0], vars.GamesWon[1], vars.Skunks[1]);
    *data = block;
    return true;
}

// Both the winner and the scores go by player number, not by local and opponent. The host counts
// the result into the match record; the other side does not count, but both report the game and
// delete the saved one.
void PreMpGameCC::GameFinished(char winner, const EngInt16 scores[2])
{
    DebugNoteWithCaller(ENG_FN, "Game finished [winner: %d]", (int)winner);
    MpPreGameControl* session = Session(ENG_FN);
    if (!session || session->GetLocalPlayerNum() < 0 || !scores || winner < 0 || winner > 1)
    {
        if (session) DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    if (session->IsHosting())
    {
        const int loser = 1 - winner;
        m_vars.GamesWon[(int)winner]++;
        // A skunk needs a lead of more than 30. At 121 to 90 the test is 121 > 120, so the winner
        // gets one skunk and two games in all; at 121 to 91 it is 121 > 121, and the win counts as
        // one game.
        if (scores[(int)winner] > scores[loser] + 30)
        {
            m_vars.Skunks[(int)winner]++;
            m_vars.GamesWon[(int)winner]++;
        }
        // From the second game on, the deal follows from who lost, so this mark and LastLoser have
        // to be set together.
        m_vars.FirstCutter = MP_GAME_VARS_LAST_LOSER_DEALS;
        m_vars.LastLoser = (EngUInt8)loser;
        DebugNoteWithCaller(ENG_FN, "[%d %d vs %d %d]", m_vars.GamesWon[0], m_vars.Skunks[0], m_vars.GamesWon[1],
                            m_vars.Skunks[1]);
        if (_MpPgPlayerDetails* details = session->GetPlayerDetails(winner))
        {
            char text[128];
            snprintf(text, sizeof(text), "%s has won the game by %d to %d.", details->name, scores[(int)winner],
                     scores[loser]);
            session->SendChatTextToAllPlayers(1, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, text);
            SubmitGame();
        }
    }
    else
    {
        // Marks the local record as out of date. The new score comes from the host, whose record
        // replaces this one through mode 0 of GetOrFillServerVarsInNetworkFormat.
        m_vars.Set = 0;
        // The game is over here only once the host's game-over has come, so
        // both scores are known: the service counts a rated game when both
        // players' programs have reported it alike, each with its own
        // player's credential. The host sends the match's chat.
        SubmitGame(false);
    }
    DeleteSavedGame();
}

// ---------------------------------------------------------------------------
// The game report.

void PreMpGameCC::SubmitGame(bool withChat)
{
    MpPreGameControl* session = Session(ENG_FN);
    if (!session) return;
    // Other kinds of match end without a report, and that is no error, so nothing is logged.
    if (session->GetNumPlayers() != 2 || !session->IsCompetitiveOrCasualGame()) return;
    Mp* mp = GetMp();
    if (!mp)
    {
        DebugError(ENG_FN, "No mp");
        return;
    }
    mp->NetworkGameHasBeenFinished();
    // A failed report is logged, and shown to the player unless another popup is already up. It
    // does not hold back the chat texts below.
    if (!DoSubmitGameToServer())
    {
        DebugError(ENG_FN, "Could not submit games to server.");
        MWin* mwin = Mwin();
        if (mwin && !mwin->IsPopupOn()) mwin->PopupShowForTime("ERROR", "Could not submit games results.", 2.0, 0);
    }
    if (withChat) DoSubmitGameChatTextsToServer();
}

char PreMpGameCC::DoSubmitGameToServer()
{
    MpPreGameControl* session = Session(ENG_FN);
    if (!session) return 0;
    const int local = session->GetLocalPlayerNum();
    if (local < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    Mp* mp = GetMp();
    if (!mp)
    {
        DebugError(ENG_FN, "No mp.");
        return 0;
    }
    Cribbage* cribbage = GetCribbage();
    _Gen* gen = m_game ? m_game->GetGen() : nullptr;
    _GameVars* vars = m_game ? m_game->GetGameVars() : nullptr;
    if (!cribbage || !gen || !vars)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    char rules[32];
    // Two digits, the long game flag and then muggins: a long game without muggins is "10".
    snprintf(rules, sizeof(rules), "%d%d", (int)gen->LongGame, (int)gen->Muggins);
    // Each flag must print as a single digit. A value of 10 or a negative one would make the text
    // longer, and its digits could no longer be told apart.
    if (strlen(rules) != 2)
    {
        DebugError(ENG_FN, "Rules problem.");
        return 0;
    }
    EngInt16 scores[MPPG_MAX_PLAYERS] = {};
    // The game keeps the local player's score at index 0, while the report goes by player number.
    // If the local player is number 1, Scores[0] goes to scores[1] and Scores[1] to scores[0], so
    // both programs report the same order.
    for (int i = 0; i < session->GetNumPlayers() && i < MPPG_MAX_PLAYERS; i++)
        scores[i] = (EngInt16)(i == local ? vars->Scores[0] : vars->Scores[1]);
    return mp->SubmitGameToServer(rules, scores, 0, 0, 0) ? 1 : 0;
}

char PreMpGameCC::DoSubmitGameChatTextsToServer()
{
    Mp* mp = GetMp();
    if (!mp)
    {
        DebugError(ENG_FN, "No Mp.");
        return 0;
    }
    // The match's chat goes with the report only when there is something to read.
    return mp->SubmitGameChatTextsToServer(6, 0, 0) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Starting, returning, leaving.

bool PreMpGameCC::StartGame(MpPreGameControl* session, void* context)
{
    // Builds a match in steps that depend on each other: end the old game, register a new
    // transport, hand over the record, then start. A failure at any step takes down what was built
    // and returns false.
    PreMpGameCC* self = (PreMpGameCC*)context;
    if (!session || !self)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    Cribbage* cribbage = self->GetCribbage();
    if (!cribbage || !self->m_game)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // An earlier game may still hold a pointer to the old transport, which the next line frees, so
    // it has to let go first.
    self->EndMatch(nullptr);
    // The nothrow form gives null when memory runs out, which the next test treats like a failed
    // registration.
    self->m_transport.reset(new (std::nothrow) CribMpSession(session, cribbage));
    if (!self->m_transport || !self->m_transport->Register())
    {
        self->m_transport.reset();
        return false;
    }
    // The match record, made here or received from the host, sets up the first deal.
    cribbage->MpSetPreGameRecord(&self->m_vars);
    // The game gets a bare pointer; m_transport stays the owner, and EndMatch must run before it
    // is replaced.
    if (!cribbage->MpSetupAndStartGame(self->m_transport.get()))
    {
        // The session is passed here, unlike above, so that its user message callbacks are cleared
        // along with the failed game.
        self->EndMatch(session);
        return false;
    }
    session->SetLogFlags(1, 1, 0, 1);
    cribbage->MpSetMatchRecords(self);
    // The match begins at the table.
    NetworkView(self->m_game)->StartNewNetworkGame();
    return true;
}

// Brings the players back to this screen after a game, with the session still open and the score
// in m_vars kept for the next one. The session calls it as a callback, and ReturnToPreGameScreen
// and GameEndedFromPlayerLeavingCB call it directly.
void PreMpGameCC::ReturnToScreenCB(MpPreGameControl* session, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    if (!session || !self)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    DebugNoteWithCaller(ENG_FN, "Returning to mp pmg screen...");
    self->DeleteSavedGame();
    // The game is detached before the session is reset, so it no longer takes the session's
    // messages when the session gets ready for another round.
    self->EndMatch(session);
    session->ResetForRestartingAfterGameEnd();
    if (self->m_game) self->m_game->SetScreenMode(GAME_MODE_MENUS);
    MWinScreens* screens = self->m_screens;
    if (!screens) return;
    // Screens that are already showing just change over, and stay put if this one is current. At
    // the table they are off and have to be started.
    if (screens->IsOn())
    {
        if (screens->GetCurrentScreen() != PRE_MP_GAME_SCREEN_ID) screens->GotoScreen(PRE_MP_GAME_SCREEN_ID, nullptr);
    }
    else
        screens->StartScreen(PRE_MP_GAME_SCREEN_ID, -1);
}

void PreMpGameCC::ReturnToPreGameScreen()
{
    MpPreGameControl* session = Session(ENG_FN);
    if (!session) return;
    // A game that is still running is logged, but it is ended and left all the same.
    if (m_game && !m_game->IsGameOver()) DebugError(ENG_FN, "Game is not over.");
    ReturnToScreenCB(session, this);
}

void PreMpGameCC::PauseGame()
{
    DebugNoteWithCaller(ENG_FN, ".");
    if (m_screens) m_screens->StartScreen(PAUSED_MP_GAME_SCREEN_ID, -1);
}

// Decides what a departure means for the game in progress. On this screen there is no game to end.
// Past that test, each way out goes through ReturnToScreenCB, so the player does not stay at a
// table without an opponent. The match record is not changed here, even when the game is awarded.
void PreMpGameCC::GameEndedFromPlayerLeavingCB(MpPreGameControl* session, int player, int reason, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    DebugNoteWithCaller(ENG_FN, "%d %d.", player, reason);
    if (!self || !session || !session->IsSetup())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    MWinScreens* screens = self->m_screens;
    if (screens && screens->IsOn() && screens->GetCurrentScreen() == PRE_MP_GAME_SCREEN_ID)
    {
        DebugNoteWithCaller(ENG_FN, "Left in pre game screen.");
        return;
    }
    Cribbage* cribbage = self->GetCribbage();
    if (!cribbage || !cribbage->MpIsNetworkGame())
    {
        DebugError(ENG_FN, "Left, but no mp game setup.");
        ReturnToScreenCB(session, context);
        return;
    }
    // A finished game has its result already, so a departure now must not award it a second time.
    if (self->m_game && self->m_game->IsGameOver())
    {
        DebugNoteTypedWithCaller(DEBUG_NOTE_TYPE_2, ENG_FN, "Wanring: Game is already over.");
        ReturnToScreenCB(session, context);
        return;
    }
    const int local = session->GetLocalPlayerNum();
    if (local != 0 && local != 1)
    {
        DebugError(ENG_FN, "Bad player num %d.", local);
        ReturnToScreenCB(session, context);
        return;
    }
    // A player who leaves gets no award for it, and neither does one whose opponent left by
    // agreement, which is the next case.
    if (player == local)
    {
        DebugError(ENG_FN, "Our own player left.");
        ReturnToScreenCB(session, context);
        return;
    }
    if (reason == MPPG_LEFT_AGREED)
    {
        DebugError(ENG_FN, "LEft from agreement.");
        ReturnToScreenCB(session, context);
        return;
    }
    char message[128];
    bool awarded = false;
    _GameVars* vars = self->m_game ? self->m_game->GetGameVars() : nullptr;
    // An award needs a game that has got far enough, and a local player who is strictly ahead.
    // Scores[0] is the local player: 50 to 45 is awarded, 45 to 45 is not.
    if (vars && cribbage->HasSomeoneReachedAThird())
    {
        const _MpPgPlayerDetails* own = session->GetPlayerDetails(local);
        const _MpPgPlayerDetails* opp = session->GetPlayerDetails(1 - local);
        DebugNoteWithCaller(ENG_FN, "LPN: %d  HUMAN:%s(%d)  OPP:%s(%d)", local, own ? own->name : "", vars->Scores[0],
                            opp ? opp->name : "", vars->Scores[1]);
        awarded = vars->Scores[0] > vars->Scores[1];
        snprintf(message, sizeof(message), "%s",
                 awarded ? "You have been awarded the game!"
                         : "Since you were not winning, rankings are not affected.");
    }
    else
        snprintf(message, sizeof(message),
                 "Since the game is still in its initial stages,\nrankings are not affected.");
    DebugNoteWithCaller(ENG_FN, "Left => [%s]", message);
    if (MWin* mwin = self->Mwin()) mwin->PopupShowForTime("Your opponent has gone.", message, awarded ? 3.0 : 4.0, 0);
    // The report reads the scores and rules from the game, so it has to go before the game is
    // destroyed.
    if (awarded) self->SubmitGame();
    cribbage->MpDestroyGame();
    ReturnToScreenCB(session, context);
}

void PreMpGameCC::DisconnectedFromGameCB(MpPreGameControl* session, int reason, const char* text, void* context)
{
    PreMpGameCC* self = (PreMpGameCC*)context;
    if (!session || !self)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    if (text)
        DebugNoteWithCaller(ENG_FN, "Disconnected [r:%d] [%s]", reason, text);
    else
        DebugNoteWithCaller(ENG_FN, "Disconnected [r:%d]", reason);
    // Fetched now because ResetVars forgets m_cribbage, and the object is still needed after that.
    Cribbage* cribbage = self->GetCribbage();
    // The game lets go of the session's messages before the session ends.
    self->EndMatch(session);
    session->Exit();
    self->ResetVars();
    if (cribbage) cribbage->MpSetGameEnded();
    GameRegistry* game = self->m_game;
    if (game) game->ReturnToMainMenu();
    MWin* mwin = self->Mwin();
    // The message goes up last, after the change to the main menu. A null or empty text means
    // there is nothing to tell, and no popup is shown.
    if (mwin && text && text[0]) mwin->PopupMessage(text);
}

void PreMpGameCC::QuitCB()
{
    MpPreGameControl* session = Session(ENG_FN);
    if (!session) return;
    MWin* mwin = Mwin();
    // The question is put just when somebody would be left behind; otherwise quitting goes ahead
    // as if it had been confirmed.
    if (mwin && session->AreOtherPlayersStillIn())
    {
        // The popup answers later and gets this object as its user pointer, so the object has to
        // live until then.
        mwin->PopupOkCancel(
            nullptr,
            "Are you sure you want to quit the game?\n\nThe network connection will be terminated if "
            "you continue.",
            [](MWin*, char result, void* user) { ((PreMpGameCC*)user)->AfterQuitPopup(result); }, this);
        return;
    }
    AfterQuitPopup(1);
}

void PreMpGameCC::AfterQuitPopup(char result)
{
    // The session is looked up again, since it may have ended while the question was on the
    // screen. A result of 1 is the only one that leaves.
    MpPreGameControl* session = Session(ENG_FN);
    if (!session || result != 1) return;
    session->LocalPlayerLeft(MPPG_LEFT_QUIT_BEFORE_GAME, 1, NoPump, this);
}

// Ends the match from outside, without a question or a change of screen. It may be called with no
// session: the lookup is the quiet one, and EndMatch still takes down the game and the transport.
void PreMpGameCC::LeaveMatch()
{
    MpPreGameControl* session = PreMpGameSession(m_game);
    // The game lets go of the session's messages before the session ends.
    EndMatch(session);
    // A session that was not set up has nothing to leave, so Exit is held back.
    if (session && session->IsSetup()) session->Exit();
    ResetVars();
}

// Passes the state on to the session, which is the one to deal with it; nothing is remembered
// here.
void PreMpGameCC::SetLocalPlayerSuspended(char suspended)
{
    MpPreGameControl* session = Session(ENG_FN);
    if (session) session->LocalPlayerSuspendedOrResumed(suspended, 1, NoPump, this);
}
