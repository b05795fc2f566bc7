// The profile of the player's network account: details, level, recent games.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Account.h"
#include "AccountAvatar.h"
#include "AccountScreens.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngMiscDate.h"
#include "EngTexture.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinButtonStates.h"
#include "MWinScreens.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "Mp.h"
#include "MpSystem.h"
#include "OnlineRegistry.h"
#include "UserClass.h"
#include "Various.h"

namespace
{
// Holds the values most rows share. Disconnect and Games are written out in full because they need
// 0.9f and 0.95f where this puts 1 and 1.1f.
#define PRO_ROW(member, id, kind, caption, x, y, w, h, align)                                                          \
    {                                                                                                                  \
        member, id, kind, "MWIN_TEXBUT_DEFAULT", caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, align, 0, 0, 0,  \
            0, 0, 0, nullptr                                                                                           \
    }

// clang-format off
const _ScreenRow k_profile_rows[] = {
    PRO_ROW(ACCPRO_PROFILE_BG, "ProfileBg", MWIN_BUTTON_FRAME, "Your Details", 5, 10, 365, 165, 0),
    PRO_ROW(ACCPRO_INFO, "Info", MWIN_BUTTON_TAB_PANEL, "", 15, 45, 265, 85, 1),
    PRO_ROW(ACCPRO_AVATAR, "Avatar", MWIN_BUTTON_STATIC, "", 290, 45, 70, 85, 1),
    PRO_ROW(ACCPRO_CHANGE, "Change", MWIN_BUTTON_PUSH, "Change", 290, 140, 70, 25, 1),
    PRO_ROW(ACCPRO_VERIFY, "Verify", MWIN_BUTTON_PUSH, "Verify", 95, 140, 70, 25, 1),
    {ACCPRO_DISCONNECT, "Disconnect", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Disconnect", 15, 140, 70, 25, "Main", 1,
     1, 1, 0.7f, 0.9f, 0.95f, 1, 0, 0, 0, 0, 0, 0, nullptr},
    PRO_ROW(ACCPRO_GAMES_BG, "GamesBg", MWIN_BUTTON_FRAME, "Recent Games Played", 5, 185, 630, 265, 0),
    {ACCPRO_GAMES, "Games", MWIN_BUTTON_TAB_PANEL, "MWIN_TEXBUT_DEFAULT", "", 15, 220, 610, 220, "Main", 1, 1, 1, 0.7f,
     0.9f, 0.95f, 1, 0, 0, 0, 0, 0, 0, nullptr},
    PRO_ROW(ACCPRO_RANKING_BG, "RankingBg", MWIN_BUTTON_FRAME, "Your Level", 385, 10, 245, 165, 0),
    PRO_ROW(ACCPRO_RANKINGS, "Rankings", MWIN_BUTTON_TAB_PANEL, "", 395, 50, 225, 115, 1),
    PRO_ROW(ACCPRO_RANKINGS_INFO, "RankingsInfo", MWIN_BUTTON_PUSH, "?", 605, 15, 20, 20, 1),
    PRO_ROW(ACCPRO_RANKINGS_UPDATE, "RankingsUpdate", MWIN_BUTTON_PUSH, "Update", 540, 15, 55, 20, 1),
};
// clang-format on
#undef PRO_ROW

// Filled by a lambda that runs once at start-up, so the fields can be set by name and the object
// can still be const. The hide button captioned "Back" reaches ButtonsCallback like the others and
// is recognised there by IsHideButtonOfParentWindow.
const _ScreenWindow k_profile_window = []
{
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Brindlewood Network Account Profile";
    w.bg_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_texbut = "MWIN_TEXBUT_NONE";
    w.font = "Main";
    w.hide_caption = "Back";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_a = 0.7f;
    w.title_scale_y = 1.1f;
    w.title_align = 1;
    return w;
}();
// The row count is taken from the array, so a row added above is counted without a change here.
const _ScreenTable k_profile_normal = {
    0, 30, 640, 480, k_profile_rows, (int)(sizeof(k_profile_rows) / sizeof(k_profile_rows[0])), &k_profile_window};
// One of the five table slots is filled. What differs between layouts, column widths and the
// length of the e-mail text, is set by UpdateScreen instead.
const _ScreenDef k_profile_def = {"AccProfile",
                                  "MainWin",
                                  0,
                                  "MWIN_TEXBUT_NONE",
                                  "MWIN_TEXBUT_DEFAULT",
                                  "MWIN_TEXBUT_DEFAULT",
                                  {&k_profile_normal, nullptr, nullptr, nullptr, nullptr},
                                  ACCPRO_NUM_MEMBERS};

// The colour callbacks return pointers to these constants, so they must outlive every draw. In the
// games list the strong shade of a pair marks the local player and the faint one the opponents.
const _ColourRGBA k_label = {1, 1, 1, 0.5f};
const _ColourRGBA k_value = {1, 1, 1, 1};
const _ColourRGBA k_win_faint = {0.498f, 1, 0.498f, 0.5f};
const _ColourRGBA k_win = {0.498f, 1, 0.498f, 1};
const _ColourRGBA k_placed_faint = {1, 0.9255f, 0.8902f, 0.5f};
const _ColourRGBA k_placed = {1, 0.9255f, 0.8902f, 0.8f};
const _ColourRGBA k_loss_faint = {1, 0.2824f, 0.2353f, 0.5f};
const _ColourRGBA k_loss = {1, 0.2824f, 0.2353f, 1};
const _ColourRGBA k_flagged = {0.8f, 0.5208f, 0.5616f, 0.3f};

// The player columns the recent games panel shows (the account's fifth
// module setting).
int PlayerColumns()
{
    // Falls back to two players when there are no settings yet or the count is not above 0. Four
    // players give 2 * 4 + 1 = 9 columns, which is as many as FillGamesCB has headings for.
    const _AccountGlobals* globals = AccountGetGlobals();
    return globals && globals->RatedGameTypes > 0 ? globals->RatedGameTypes : 2;
}
} // namespace

AccProfileCollectionController::AccProfileCollectionController()
    : ScreenLayoutController(&k_profile_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* AccProfileCollectionController::GetDef()
{
    return &k_profile_def;
}

char AccProfileCollectionController::CreateCollection(MWin* mwin)
{
    return AddTitledPageWithRows(mwin) ? 1 : 0;
}

char AccProfileCollectionController::AddToScreens(MWinScreens* screens, EngUInt32 id)
{
    if (!screens) return 0;
    SetScreensVar(screens);
    return screens->AddScreen(id, this);
}

// ---------------------------------------------------------------- start and update

void AccProfileCC::StartingCB(void*)
{
    // The account found here is the source of everything the screen shows. Without one, Ready
    // answers false and the cell callbacks return null.
    UserClass* user = m_game ? PlayersView(m_game)->GetUser(1) : nullptr;
    m_account = user ? user->GetAccount(1) : nullptr;
    DebugAssert(m_account != nullptr, ENG_FN, "No account");
    if (!m_account) return;
    m_details = m_account->GetDetails();
    DebugAssert(m_details != nullptr, ENG_FN, "No account options");
    // With one rated type there is nothing to choose, so the account is pointed at it, with no
    // room, before its current rating is read on the next line.
    if (MpSystemAreOnlyCompetitiveGamesRated()) m_account->SetCurrentRoomAndGameType("", MPS_GAME_TYPE_COMPETITIVE);
    m_rating = m_account->GetCurrentRating(0);
    // The screen opens only for a set-up account, so this refresh waits for
    // an account that is verified but not yet set up here.
    if (!m_info_refreshed && m_details->Verified && m_details->Setup == 0 && m_account->GetUserInfoFromServer())
        m_info_refreshed = true;
    // The year and the date order are worked out once per opening, because FormatDate needs them
    // for each date cell drawn.
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    m_this_year = (int)today.year;
    m_month_first = !strcmp(m_details->CountryCode, "US");
    UpdateScreen();
    m_account->AddGameToNetUsersDbIfNeeded();
}

// The longest e-mail text the info panel shows in a layout, counting the three dots of a shortened
// one. 0 means no limit.
int AccProfileCC::EmailLimitForLayout(int layout)
{
    switch (layout)
    {
    case 1:
    case 3:
        return 16;
    case 2:
    case 4:
        return 20;
    default:
        return 0;
    }
}

// The game type the ratings on screen belong to, or 0 when there is none. If competitive games
// alone are rated, no network game is needed to know it; otherwise the network game must exist,
// give its details and be of one of the two rated kinds. UpdateScreen makes the ranking and games
// members inactive on 0.
int AccProfileCC::RatedGameType()
{
    if (MpSystemAreOnlyCompetitiveGamesRated()) return MPS_GAME_TYPE_COMPETITIVE;
    Mp* mp = m_game ? NetworkView(m_game)->GetMp(1) : nullptr;
    EngUInt8 type = 0;
    if (mp &&
        mp->GetDetails(&type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr) &&
        (type == MPS_GAME_TYPE_COMPETITIVE || type == MPS_GAME_TYPE_CASUAL))
        return type;
    return 0;
}

// Sets up every panel again from the account's present state, so it can be called repeatedly. Call
// it after changing the details or the rating: opening, a successful verification and a ranking
// update all end here. It also gives each panel its context, without which the static cell
// callbacks cannot find the screen.
void AccProfileCC::UpdateScreen()
{
    MWinTabPanel* info = GetTabPanel(ACCPRO_INFO);
    if (!m_details || !info) return;
    // The entry is read afresh: the account's list may have moved it.
    m_rating = m_account->GetCurrentRating(0);
    const bool setup = IsSetUp();
    const int layout = m_mwinp ? m_mwinp->GetCurrentLayout() : 0;

    info->SetRenderPreferencesValues(0, 0, 0, 0, 1, -1, -1, 1, 0.6f, 1, 1);
    info->SetContext(this);
    // A set-up account gets three rows of label and value; otherwise the panel has one cell, for
    // the "not connected" text. The row and column counts here have to agree with what FillInfoCB
    // answers.
    if (setup)
    {
        info->SetPreferencesValues(0, 0, 0, 0, 0, 0, 0);
        info->SetRenderPreferencesValues(0, 0, 0, 0, 1, -1, -1, 1, 0.9f, 1, 1);
        info->SetEntryCallback(3, 2, -1, FillInfoCB);
        info->SetEntryColourCallback(GetInfoTextColourCB);
        info->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_RIGHT);
        info->SetColumnTextAlign(1, MWIN_TEXT_ALIGN_LEFT);
        info->SetColumnWidthPercentage(0, layout == 3 ? 40 : 30);
    }
    else
    {
        info->SetPreferencesValues(0, 0, 0, 0, 0, 0, 0);
        info->SetRenderPreferencesValues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        info->SetEntryCallback(1, 1, -1, FillInfoCB);
        info->SetEntryColourCallback(GetInfoTextColourCB);
    }

    // Needs a user name, since that is what VerifyCB sends to the server.
    MWinButtonSetShown(GetButton(ACCPRO_VERIFY), m_details->UserName[0] && !m_details->Verified);

    // A player loaded after the graphics were made has no avatar texture yet;
    // it is made the way the player chose to show the picture.
    EngTexture* avatar_texture = m_account->GetAvatarTexture();
    if (!avatar_texture || !avatar_texture->IsCreated()) m_account->RecreateGraphics(m_account->GetAvatarBlendType());
    if (MWinButton* avatar = GetButton(ACCPRO_AVATAR))
    {
        // Asked for again because RecreateGraphics may just have made the texture, and the pointer
        // read above could be null or out of date.
        avatar_texture = m_account->GetAvatarTexture();
        if (setup && m_details->AvatarExtension[0] && m_account->GetAvatarFilename() && avatar_texture &&
            avatar_texture->IsCreated())
        {
            // Drawn over the panel by its own alpha, so hidden parts show the panel.
            avatar->PictureAttachTextureToButton(avatar_texture, 0);
            avatar->SetBackTexButToNone();
        }
        else
        {
            // Takes away a picture attached by an earlier update, for instance when the avatar is
            // no longer there.
            avatar->PictureClear();
            avatar->SetBackTexButToTexBut("Back4");
        }
    }

    MWinTabPanel* rankings = GetTabPanel(ACCPRO_RANKINGS);
    const bool ratings = Account_AreRatingsAvailable();
    if (ratings && rankings)
    {
        rankings->SetContext(this);
        // Without a rating there is a single row, where FillRankingsCB explains why; with one
        // there are five, from level to lost.
        rankings->SetEntryCallback(m_rating ? 5 : 1, 2, -1, FillRankingsCB);
        rankings->SetPreferencesValues(0, 1, 0, 1, 0, 0, 0);
        rankings->SetEntryColourCallback(GetRankingsTextColourCB);
        rankings->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_RIGHT);
        rankings->SetColumnTextAlign(1, MWIN_TEXT_ALIGN_LEFT);
        rankings->SetColumnWidthPercentage(0, 40);
    }
    for (int member : {ACCPRO_RANKING_BG, ACCPRO_RANKINGS, ACCPRO_RANKINGS_INFO, ACCPRO_RANKINGS_UPDATE})
        MWinButtonSetShown(GetButton(member), ratings);

    MWinTabPanel* games = GetTabPanel(ACCPRO_GAMES);
    const bool stored = Account_AreNetGamesStored();
    if (stored && games)
    {
        const int players = PlayerColumns();
        games->SetContext(this);
        games->SetPreferencesValues(1, 1, 0, 1, 0, 0, 0);
        // Column 0 is the date and each player adds a name and a score column, so two players make
        // 5 columns. No rating means no rows, though the headings can still be asked for as a
        // negative row.
        games->SetEntryCallback(m_rating ? (int)m_rating->GameCount : 0, 2 * players + 1, -1, FillGamesCB);
        games->SetEntryColourCallback(GetGamesTextColourCB);
        games->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_LEFT);
        // The widths are percentages. Four players take 12 + 4 * (16 + 6) = 100, so a wider name
        // column would no longer fit; two players take 15 + 2 * 22 = 59. Layout 2 narrows the
        // names to 12.
        games->SetColumnWidthPercentage(0, players == 2 ? 15 : 12);
        for (int i = 0; i < players; i++)
        {
            games->SetColumnTextAlign(2 * i + 1, MWIN_TEXT_ALIGN_LEFT);
            games->SetColumnTextAlign(2 * i + 2, MWIN_TEXT_ALIGN_LEFT);
            games->SetColumnWidthPercentage(2 * i + 1, layout == 2 ? 12 : 16);
            games->SetColumnWidthPercentage(2 * i + 2, 6);
        }
    }
    MWinButtonSetShown(GetButton(ACCPRO_GAMES_BG), stored);
    MWinButtonSetShown(games, stored);

    // The text is prepared here and kept in the member, so FillInfoCB can return it for each draw
    // without building it again.
    m_email_shown[0] = 0;
    if (setup)
    {
        // An address of 20 characters is shown whole at a limit of 20, but at 16 it becomes its
        // first 13 characters and three dots. The test for more than 3 keeps the precision
        // positive and lets the limit 0 pass the address through.
        const int limit = EmailLimitForLayout(layout);
        const char* email = m_details->Email;
        if (limit > 3 && (int)strlen(email) > limit)
            snprintf(m_email_shown, sizeof(m_email_shown), "%.*s...", limit - 3, email);
        else
            EngSafeStrcpy(m_email_shown, email, sizeof(m_email_shown));
    }

    const int rated = RatedGameType();
    for (int member : {ACCPRO_RANKINGS_UPDATE, ACCPRO_RANKINGS, ACCPRO_GAMES})
        MWinButtonSetActive(GetButton(member), rated != 0);
    // The titles name the game type just when casual games are rated too, as there is otherwise
    // one type to show. With no rated type they keep the text they had.
    if (rated && MpSystemAreCasualGamesRated())
    {
        const char* type = MpSystem_GetGameTypeAsString(rated, true);
        char title[64];
        snprintf(title, sizeof(title), "Your Level%s", type);
        if (MWinButton* frame = GetButton(ACCPRO_RANKING_BG)) frame->SetText(title);
        snprintf(title, sizeof(title), "Games Played%s", type);
        if (MWinButton* frame = GetButton(ACCPRO_GAMES_BG)) frame->SetText(title);
    }
}

// ---------------------------------------------------------------- cells

AccProfileCC* AccProfileCC::FromPanel(MWinTabPanel* panel)
{
    return panel ? static_cast<AccProfileCC*>(panel->GetContext(1)) : nullptr;
}

// The common guard of the cell callbacks. The info panel passes false for need_setup because it
// has something to say without a set-up account; rankings and games pass true and stay empty.
bool AccProfileCC::Ready(MWinTabPanel*, bool need_setup)
{
    if (!m_details || !m_account) return false;
    return !need_setup || IsSetUp();
}

// Asked for every cell of every frame: the account's own check would log
// each time it says no.
bool AccProfileCC::IsSetUp() const
{
    return m_details && m_details->UserName[0] && m_details->Setup == 1;
}

// Writes into the one buffer m_text, cutting off what does not fit. The result is good until the
// next call or the next date cell, which uses the same buffer, so the panel must be done with one
// text before it asks for another.
const char* AccProfileCC::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(m_text, sizeof(m_text), format, args);
    va_end(args);
    return m_text;
}

const char* AccProfileCC::FillInfoCB(int row, int column, MWinTabPanel* panel)
{
    if (!panel)
    {
        DebugError(ENG_FN, "No button");
        return nullptr;
    }
    AccProfileCC* screen = FromPanel(panel);
    if (!screen || !screen->Ready(panel, false))
    {
        DebugError(ENG_FN, "No account options.");
        return nullptr;
    }
    // A negative row asks for a heading, and this panel has none.
    if (row < 0) return nullptr;
    if (!screen->IsSetUp()) return row == 0 && column == 0 ? "( Not Connected. )" : nullptr;
    // In the order of the cases below; a new row needs a label, a case, a higher row check and a
    // higher row count in UpdateScreen.
    static const char* const labels[] = {"Name:", "Email:", "Country:"};
    if (row > 2) return nullptr;
    if (column == 0) return labels[row];
    if (column != 1) return nullptr;
    switch (row)
    {
    case 0:
        return screen->m_details->UserName;
    case 1:
        return screen->m_email_shown;
    default:
        return screen->m_account->GetCountryName();
    }
}

const _ColourRGBA* AccProfileCC::GetInfoTextColourCB(int, int column, MWinTabPanel* panel)
{
    if (!panel)
    {
        DebugError(ENG_FN, "No button");
        return nullptr;
    }
    AccProfileCC* screen = FromPanel(panel);
    if (!screen || !screen->Ready(panel, false))
    {
        DebugError(ENG_FN, "No account options.");
        return nullptr;
    }
    if (!screen->IsSetUp() || column == 0) return &k_label;
    return &k_value;
}

// Gives the text of one ranking cell. Level and games played are plain numbers; won, placed and
// lost set count and share the percentage formatting at the end.
const char* AccProfileCC::FillRankingsCB(int row, int column, MWinTabPanel* panel)
{
    AccProfileCC* screen = FromPanel(panel);
    if (!screen || !screen->Ready(panel, true) || row < 0) return nullptr;
    const _AccountRating* rating = screen->m_rating;
    if (!rating)
    {
        if (row != 0 || column != 0) return nullptr;
        Mp* mp = screen->m_game ? NetworkView(screen->m_game)->GetMp(1) : nullptr;
        // No rating can mean two things: the player is in a rated kind of game but has no entry
        // yet, or there is no such game.
        return mp && mp->IsGameTypeCompetitiveOrCasual() ? "( Not Ranked Yet )" : "(Not logged in)";
    }
    static const char* const labels[] = {"Level:", "Played:", "Won:", "Placed:", "Lost:"};
    if (row > 4) return nullptr;
    if (column == 0) return labels[row];
    if (column != 1) return nullptr;
    const EngUInt32 played = rating->GamesPlayed;
    EngUInt32 count = 0;
    switch (row)
    {
    case 0:
        return screen->Format("%u", (unsigned)rating->Level);
    case 1:
        return screen->Format("%u", (unsigned)played);
    case 2:
        count = rating->GamesWon;
        break;
    case 3:
        // Placed is what is neither won nor lost; a refresh may leave the
        // counts out of step, which must not wrap round.
        count = rating->GamesWon + rating->GamesLost <= played ? played - rating->GamesWon - rating->GamesLost : 0;
        break;
    default:
        count = rating->GamesLost;
        break;
    }
    // Without a game played there is no percentage, and the division below would be by zero.
    if (played == 0) return screen->Format("%u", (unsigned)count);
    // Worked out in double, so count * 100 cannot overflow 32 bits. 3 of 10 reads "3 (30.0%)".
    return screen->Format("%u (%.1f%%)", (unsigned)count, (double)count * 100.0 / (double)played);
}

const _ColourRGBA* AccProfileCC::GetRankingsTextColourCB(int row, int column, MWinTabPanel* panel)
{
    AccProfileCC* screen = FromPanel(panel);
    if (!screen || !screen->Ready(panel, true)) return nullptr;
    if (column == 0) return &k_label;
    // The row numbers are those of the labels in FillRankingsCB and have to move with them.
    switch (row)
    {
    case 2:
        return &k_win;
    case 3:
        return &k_placed;
    case 4:
        return &k_loss;
    default:
        return &k_value;
    }
}

// Turns a stored year-month-day into the short form for the games list, leaving out the current
// year. "2019-03-07" gives "7/3" during 2019 and "7/3/19" in a later year, or "3/7" and "3/7/19"
// with the month first.
void AccProfileCC::FormatDate(const char* stored, int this_year, bool month_first, char* out, int size)
{
    if (!out || size <= 0) return;
    int year = 0, month = 0, day = 0;
    // All three numbers must be read. Any other text is shown unchanged, and null becomes an empty
    // text.
    if (!stored || sscanf(stored, "%d-%d-%d", &year, &month, &day) != 3)
    {
        EngSafeStrcpy(out, stored ? stored : "", size);
        return;
    }
    const int first = month_first ? month : day, second = month_first ? day : month;
    if (year == this_year)
        snprintf(out, (size_t)size, "%d/%d", first, second);
    else
        snprintf(out, (size_t)size, "%d/%d/%d", first, second, year % 1000);
}

const char* AccProfileCC::FillGamesCB(int row, int column, MWinTabPanel* panel)
{
    AccProfileCC* screen = FromPanel(panel);
    if (!screen || !screen->Ready(panel, true)) return nullptr;
    if (row < 0)
    {
        // One heading per player stands over the name column; the score column beside it has null.
        // The nine entries cover the date and four players.
        static const char* const headings[] = {"Date",     "Player 1", nullptr,    "Player 2", nullptr,
                                               "Player 3", nullptr,    "Player 4", nullptr};
        return column >= 0 && column < 9 ? headings[column] : nullptr;
    }
    const _AccountRating* rating = screen->m_rating;
    // The count comes with the rating while the array has a fixed size, so the row is held against
    // both before it is used as an index.
    if (!rating || row >= (int)rating->GameCount || row >= ACCOUNT_MAX_NET_GAMES) return nullptr;
    const _AccountNetGame& game = rating->Games[row];
    if (column == 0)
    {
        FormatDate(game.Date, screen->m_this_year, screen->m_month_first, screen->m_text, sizeof(screen->m_text));
        return screen->m_text;
    }
    // Columns 1 and 2 belong to player 0, columns 3 and 4 to player 1. Column 4 gives (4 - 1) / 2
    // = 1 and is even, so it is player 1's score. The next line rejects negative columns and
    // players beyond the array before the index is used.
    const int player = (column - 1) / 2;
    if (column < 1 || player >= ACCOUNT_MAX_NET_GAME_PLAYERS) return nullptr;
    if (column % 2 == 1) return game.Players[player].Name;
    return screen->Format("%d", (int)game.Players[player].Score);
}

const _ColourRGBA* AccProfileCC::GetGamesTextColourCB(int row, int column, MWinTabPanel* panel)
{
    AccProfileCC* screen = FromPanel(panel);
    if (!screen || !screen->Ready(panel, true)) return nullptr;
    const _AccountRating* rating = screen->m_rating;
    if (!rating || row < 0 || row >= (int)rating->GameCount || row >= ACCOUNT_MAX_NET_GAMES || column < 1)
        return nullptr;
    const int player = (column - 1) / 2;
    if (player >= ACCOUNT_MAX_NET_GAME_PLAYERS) return nullptr;
    const _AccountNetGamePlayer& who = rating->Games[row].Players[player];
    const bool own = who.IsLocal != 0;
    // The order of the tests matters: a flagged player gets the flagged colour whatever the scores
    // say, and one marked both first and last, as in a draw, is shown as a winner. Whoever matches
    // none of them is placed.
    if (who.Flagged) return &k_flagged;
    if (who.FirstUnflaggedScore) return own ? &k_win : &k_win_faint;
    if (who.LastUnflaggedScore) return own ? &k_loss : &k_loss_faint;
    return own ? &k_placed : &k_placed_faint;
}

// ---------------------------------------------------------------- actions

char AccProfileCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // Answers 1 for a button this screen handles and 0 for a foreign one; the window's extra
    // button gets 1 without any action. As the button is not null here, it cannot match a member
    // whose button was never made.
    if (!button) return 0;
    if (button == GetButton(ACCPRO_CHANGE))
        ChangeCB();
    else if (button == GetButton(ACCPRO_VERIFY))
        VerifyCB();
    else if (button == GetButton(ACCPRO_DISCONNECT))
        DisconnectCB();
    else if (button == GetButton(ACCPRO_RANKINGS_INFO))
        AccProfileCC_RankingsInfoCB(m_mwinp);
    else if (button == GetButton(ACCPRO_RANKINGS_UPDATE))
        UpdateRankingsCB();
    else if (button->IsHideButtonOfParentWindow())
        BackCB();
    else if (GetWindow() && button == GetWindow()->GetExtraButton())
        return 1;
    else
        return 0;
    return 1;
}

// Also the last step of disconnecting. The e-mail text is emptied first, so it does not stay in
// the object after the screen is left.
void AccProfileCC::BackCB()
{
    m_email_shown[0] = 0;
    if (m_screens) m_screens->GoBack();
}

void AccProfileCC::ChangeCB()
{
    if (!m_account || !IsSetUp())
    {
        if (m_mwinp) m_mwinp->PopupMessage("Connect or Register first");
        return;
    }
    // The parameter is a constant passed in the pointer argument, not the address of an object.
    if (m_screens) m_screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)ACCREG_CHANGE_PARAMETER);
}

void AccProfileCC::VerifyCB()
{
    if (!m_account || !m_details || !m_mwinp) return;
    // Shown before the request, because the request blocks and nothing else on the screen would
    // tell the player that it is running.
    m_mwinp->PopupShowNow(nullptr, "Connecting...");
    char status = 0;
    if (!Account_GetStatusOnServerAndSendEmailIfNotVerified(m_details->UserName, &status,
                                                            Account_GetAvatarCredential(m_details)))
    {
        m_mwinp->PopupError("Problem contacting the server");
        return;
    }
    // The request itself has already made the server mail the activation message again for an
    // unconfirmed account; the popup explains where to look and offers another one.
    if (status <= 0)
    {
        m_mwinp->PopupSetButtonTexts("Re-send email", "Ok");
        m_mwinp->PopupSetWideButtons();
        m_mwinp->PopupOkCancel(
            nullptr,
            "An email was sent to you when you registered with information of how to verify your "
            "account.\n\nIf you cannot find the email check your mail program's \"Spam\", \"Junk\" "
            "or \"Bulk\" folders.",
            [](MWin*, char result, void* user)
            {
                if (user) static_cast<AccProfileCC*>(user)->AfterVerifyPopupCB(result);
            },
            this);
        return;
    }
    // Set before the update, which hides the Verify button on the strength of it.
    m_details->Verified = 1;
    UpdateScreen();
}

void AccProfileCC::AfterVerifyPopupCB(char result)
{
    // 1 is the first button, "Re-send email". Any other answer just closes the popup.
    if (result != 1 || !m_account || !m_mwinp) return;
    m_mwinp->PopupShowNow(nullptr, "Contacting server...");
    if (m_account->ReSendActivationEmail(m_mwinp, 1))
        m_mwinp->PopupShowForTime(nullptr, "The activation email was re-sent.", 2.0, 0);
}

void AccProfileCC::DisconnectCB()
{
    if (!m_mwinp) return;
    m_mwinp->PopupOkCancel(
        nullptr, "This will limit some of the game's features.\n\nContinue?",
        [](MWin*, char result, void* user)
        {
            if (user) static_cast<AccProfileCC*>(user)->AfterDisconnectPopupCB(result);
        },
        this);
}

void AccProfileCC::AfterDisconnectPopupCB(char result)
{
    // Nothing is removed unless the player agrees. The screen is left afterwards in every case,
    // since the profile it was showing is that of the removed account.
    if (result != 1) return;
    if (m_account) m_account->RemoveFromComputer();
    BackCB();
}

void AccProfileCC::UpdateRankingsCB()
{
    if (!m_account) return;
    if (m_mwinp) m_mwinp->PopupShowNow(nullptr, "Contacting server ... ");
    const bool updated = m_account->UpdateCurrentRatingFromServer();
    // Run after a failure too, so the panels match whatever the account now holds. The error popup
    // comes last, over the refreshed screen.
    UpdateScreen();
    // The figures shown are not the server's: the player is told why.
    if (!updated && m_mwinp) m_mwinp->PopupError("Problem contacting the server");
}

void AccProfileCC_RankingsInfoCB(MWin* mwin)
{
    if (!mwin)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    // A popup already showing would be disturbed by this one, so the call is refused and logged.
    if (!mwin->IsOn() || mwin->IsPopupOn())
    {
        DebugErrorCode(ENG_FN, ENG_FOURCC('N', 'C', 'A', 'C'));
        return;
    }
    // Sets the captions for the popup opened next, so it has to come before that call. "Ok" is put
    // first, which makes it the answer 1.
    mwin->PopupSetButtonTexts("Ok", "More Info...");
    mwin->PopupOkCancel(
        MpSystemAreCasualGamesRated() ? nullptr : "Competitive Games Rankings",
        "Your online level is updated after each online game you play, and is calculated based on "
        "your result and also on the level(s) of your opponent(s).\n\nFor the first few games you play "
        "online your level will change quite a bit.\n\nYour level may also decline after periods of "
        "inactivity. System wide level changes may also be made from time to time on the server if "
        "deemed necessary.",
        [](MWin* window, char result, void*) { AccProfileCC_AfterRankingsInfoPopupCB(window, result); }, nullptr);
}

void AccProfileCC_AfterRankingsInfoPopupCB(MWin* mwin, char result)
{
    // The reverse of the other popups here: 1 is the plain "Ok" and ends the matter, while any
    // other result opens the rankings page on the web site.
    if (result == 1) return;
    VariousGoOnlineToWebSitePage(mwin, nullptr, "network/rankings", 1, 0, 1, 0);
}
