/*
 * Lays out the display page as a table of rows and ties the rows' controls to fields of the
 * player's options, so that a control writes its field itself. StartingCB does the binding each
 * time the page starts. ButtonsCallback then runs after a change and does only what the new value
 * needs at once, such as rebuilding the board's graphics or moving the menu button areas. The
 * battery rows go through ApplyBatteryOptions, which also works on the global battery_gauge and on
 * a warning flag that outlives the page object.
 */
#include "DisplayScreen.h"

#include <cstdio>

#include "BatteryGauge.h"
#include "Cribbage.h"
#include "GameMisc.h"
#include "GameTime.h"
#include "GenClass.h"
#include "MWin.h"
#include "MWinScrollbar.h"
#include "OptionsScreen.h"
#include "PlayersRegistry.h"
#include "UserInfoRecords.h"

namespace
{
typedef DisplayCollectionController D;

// The general row: the other row macros for shown rows fill in some of its arguments. The last
// value is the hidden flag, 0 here and 1 in DISPLAY_HIDDEN.
#define DISPLAY_ROW(m, id, kind, texbut, caption, x, y, w, h, align)                                                   \
    {                                                                                                                  \
        D::m, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, align, 0, 0, 0, 0, 0, 0           \
    }
// Labels span x 80 to 290 and the controls 295 to 560, which leaves a gap of 5. The two alignment
// rows keep the same outer edges but split at 245 and 250, so a change of width here has to be
// made there too.
#define DISPLAY_LABEL(m, id, caption, y)                                                                               \
    DISPLAY_ROW(m, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", caption, 80, y, 210, 20, 2)
#define DISPLAY_CHOICE(m, id, y) DISPLAY_ROW(m, id, MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 295, y, 265, 20, 1)
#define DISPLAY_SLIDER(m, id, caption, y)                                                                              \
    DISPLAY_ROW(m, id, MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", caption, 295, y, 265, 20, 1)
// Rows that stay in the table, and so keep their member numbers and pointers, but start out
// hidden. Nothing in StartingCB binds them to an option.
#define DISPLAY_HIDDEN(m, id, kind, texbut, caption, y, w, align)                                                      \
    {                                                                                                                  \
        D::m, id, kind, texbut, caption, 15, y, w, 32, "Main", 1, 1, 1, 0.7f, 1, 1.1f, align, 0, 0, 0, 0, 0, 1         \
    }

// clang-format off
const _ScreenRow k_display_rows[] = {
    DISPLAY_ROW(M_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 70, 60, 500, 375, 1),
    DISPLAY_LABEL(M_PEGS_TYPE_TEXT, "PegsTypeText", "Pegs Type", 70),
    DISPLAY_CHOICE(M_PEGS_TYPE, "PegsType", 70),
    // The alignments' four names take a wider choice, its label the rest.
    DISPLAY_ROW(M_HAND_ALIGN_TEXT, "HandAlignText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Hand Cards Alignment", 80, 100,
                165, 20, 2),
    DISPLAY_ROW(M_HAND_ALIGN, "HandAlign", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 250, 100, 310, 20, 1),
    DISPLAY_ROW(M_PLAY_ALIGN_TEXT, "PlayAlignText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Play Cards Alignment", 80, 125,
                165, 20, 2),
    DISPLAY_ROW(M_PLAY_ALIGN, "PlayAlign", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 250, 125, 310, 20, 1),
    DISPLAY_LABEL(M_SHOW_TIME_TEXT, "ShowTimeText", "Game Time", 160),
    DISPLAY_CHOICE(M_SHOW_TIME, "ShowTime", 160),
    DISPLAY_LABEL(M_TIME_FORMAT_TEXT, "TimeFormatText", "Game Time Format", 185),
    DISPLAY_CHOICE(M_TIME_FORMAT, "TimeFormat", 185),
    DISPLAY_LABEL(M_SHOW_CLOCK_TEXT, "ShowClockText", "Clock", 210),
    DISPLAY_CHOICE(M_SHOW_CLOCK, "ShowClock", 210),
    DISPLAY_LABEL(M_HIDE_MENU_TEXT, "HideMenuText", "Auto Hide Menu Button", 235),
    DISPLAY_CHOICE(M_HIDE_MENU, "HideMenu", 235),
    DISPLAY_LABEL(M_SCORES_TIME_BLEND_TEXT, "ScoresTimeBlendText", "Transparency", 260),
    DISPLAY_SLIDER(M_SCORES_TIME_BLEND, "ScoresTimeBlend", " ", 260),
    DISPLAY_LABEL(M_SHOW_KEYS_TEXT, "ShowKeysText", "Card and Count Keys", 295),
    DISPLAY_CHOICE(M_SHOW_KEYS, "ShowKeys", 295),
    DISPLAY_LABEL(M_SHOW_BATTERY_TEXT, "ShowBatteryText", "Show Battery Indicator", 330),
    DISPLAY_ROW(M_SHOW_BATTERY, "ShowBattery", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Row 1", 295, 330, 265, 20, 1),
    DISPLAY_LABEL(M_BATTERY_POS_TEXT, "BatteryPosText", "Battery Indicator Position", 355),
    DISPLAY_CHOICE(M_BATTERY_POS, "BatteryPos", 355),
    DISPLAY_LABEL(M_FLASH_BATTERY_TEXT, "FlashBatteryText", "Flash Indicator When Less Than", 380),
    DISPLAY_SLIDER(M_FLASH_BATTERY, "FlashBattery", " N %", 380),
    DISPLAY_LABEL(M_BATTERY_TRANS_TEXT, "BatteryTransText", "Battery Indicator Transparency", 405),
    DISPLAY_SLIDER(M_BATTERY_TRANS, "BatteryTrans", " ", 405),
    DISPLAY_HIDDEN(M_SHOW_PICS, "ShowPics", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 5, 25, 1),
    DISPLAY_HIDDEN(M_SHOW_PICS_TEXT, "ShowPicsText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Player Pictures", 5, 35, 2),
    DISPLAY_HIDDEN(M_OWN_PIC_POS, "OwnPicPos", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 10, 25, 1),
    DISPLAY_HIDDEN(M_OWN_PIC_TEXT, "OwnPicText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Your Picture Position", 10, 35,
                   2),
};
// clang-format on
#undef DISPLAY_HIDDEN
#undef DISPLAY_SLIDER
#undef DISPLAY_CHOICE
#undef DISPLAY_LABEL
#undef DISPLAY_ROW
const _ScreenTable k_display_normal = {0, 0, 640, 480, k_display_rows, D::M_NUM};
// Of the five table places only the first is filled. The member count must equal both the number
// of rows and the size given to ScreenPointers in the header, 31 now: a new row means changing the
// enum, the table and that size together.
const _ScreenDef k_display_def = {"Display",
                                  "MainWin",
                                  0,
                                  "MWIN_TEXBUT_NONE",
                                  "MWIN_TEXBUT_NONE",
                                  "",
                                  {&k_display_normal, nullptr, nullptr, nullptr, nullptr},
                                  D::M_NUM};

// The position of a text is the value stored in the option, so 0 is Metal and 2 is Plastic.
// Reordering this list, or the ones below, would change the meaning of options already saved.
const char* const k_pegs_types[] = {"Metal", "Wood", "Plastic"};
const char* const k_off_on[] = {"Off", "On"};
const char* const k_time_formats[] = {"Seconds", "Minutes"};
const char* const k_battery_shows[] = {"When Draining",
                                       "When Draining and Less Than 50%",
                                       "When Draining and Less Than 25%",
                                       "Always",
                                       "Never (Flash Only)",
                                       "Never"};
const char* const k_battery_positions[] = {"Bottom", "Top", "Left", "Right"};
// The index of the last text, "Never", in k_battery_shows. ApplyBatteryOptions takes each smaller
// value as an indicator that can show, "Never (Flash Only)" at 4 included, so this must follow the
// list if texts are added.
#define BATTERY_NEVER 5

// Shown once a run at most.
bool g_battery_warning_shown = false;

// Gives a choice its texts and the option byte it reads and writes. The field's address is handed
// over, so the options must stay in place while the page can use them. A row without a button is
// passed over.
void Bind(MWinButton* choice, int count, const char* const* texts, EngUInt8* field)
{
    if (!choice) return;
    choice->ChoiceSetStrings(count, (const char**)texts);
    choice->ChoiceRegisterCharVariable((char*)field, MWIN_NOTIFY_NEVER);
}

// Turns the value into the slider's caption, 25 into "25 %", in place of the table's " N %". The
// largest byte gives "255 %", well within the 16 characters.
void WriteFlashCaption(MWinButton* slider, EngUInt8 value)
{
    char caption[16];
    snprintf(caption, sizeof caption, "%d %%", (int)value);
    if (slider) slider->SetCaption(caption);
}
} // namespace

// The flag belongs to the program and not to a DisplayCC, so making a new page object would not
// clear it.
void DisplayResetBatteryWarningForTests()
{
    g_battery_warning_shown = false;
}

// ScreenPointers comes first among the base classes, so the pointers whose addresses are passed
// here already exist when ScreenLayoutController is constructed. Without screens the object is
// still built, just not attached to any.
DisplayCollectionController::DisplayCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_display_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

// Binds the rows to the options of the current player. Without a game or options it leaves the
// page unbound and the remembered battery value at -1.
void DisplayCC::StartingCB(void*)
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    // Taken once, before the list below can change the option, and kept when the page starts
    // again. If the first start finds 5 and the player then picks 3, this stays 5, which is what
    // the slow-polling warning compares with. The signed type leaves room for -1 as "not taken
    // yet".
    if (m_show_battery == -1) m_show_battery = (signed char)options->ShowBattery;
    // The choice has three materials: anything else shows as the first.
    if (options->PegsType >= 3) options->PegsType = 0;
    Bind(GetButton(M_PEGS_TYPE), 3, k_pegs_types, &options->PegsType);
    Bind(GetButton(M_SHOW_TIME), 2, k_off_on, &options->ShowTime);
    Bind(GetButton(M_TIME_FORMAT), 2, k_time_formats, &options->TimeFormat);
    Bind(GetButton(M_SHOW_CLOCK), 2, k_off_on, &options->ShowClock);
    Bind(GetButton(M_HIDE_MENU), 2, k_off_on, &options->HideMenu);
    const struct
    {
        int member;
        EngUInt8* field;
    } aligns[] = {{M_HAND_ALIGN, &options->HandAlign}, {M_PLAY_ALIGN, &options->PlayAlign}};
    // Both alignment rows share the same four texts, which come from the language entry and not
    // from an array in this code.
    for (const auto& align : aligns)
        if (MWinButton* choice = GetButton(align.member))
        {
            choice->ChoiceSetStringsLanguageToken(4, "Display_CardAlignList");
            // Four names in a row: "Slightly Untidy" fits its quarter a
            // little narrower than the screen's other texts.
            choice->SetTextScale(0.85f, 1.1f);
            choice->ChoiceRegisterCharVariable((char*)align.field, MWIN_NOTIFY_NEVER);
        }
    Bind(GetButton(M_SHOW_KEYS), 2, k_off_on, &options->ShowKeys);
    Bind(GetButton(M_BATTERY_POS), 4, k_battery_positions, &options->BatteryPos);
    if (MWinButton* list = GetButton(M_SHOW_BATTERY))
    {
        // The count must match k_battery_shows, as the list is given only a bare pointer. The same
        // holds for the counts passed to Bind.
        list->ListSetStrings(6, (const char**)k_battery_shows);
        list->ListRegisterCharVariable((char*)&options->ShowBattery);
    }
    if (MWinHorzScrollbar* blend = GetHorzScrollbar(M_SCORES_TIME_BLEND))
    {
        // The lower end is 0.1 and not 0, so the slider cannot bring the blend down to nothing.
        blend->SetRange(0.1f, 1.0f, 0.0f, 0.0f);
        blend->RegisterFloatVariable(&options->ScoresTimeBlend, 1, MWIN_NOTIFY_NEVER);
    }
    if (MWinHorzScrollbar* flash = GetHorzScrollbar(M_FLASH_BATTERY))
    {
        // The value is registered through a char pointer. Both this range and the 0 to 100 of the
        // transparency end below 127, so they fit whether char is signed or not.
        flash->SetRangeInt(1, 95, 0, 0);
        flash->RegisterCharVariable((char*)&options->FlashBattery, MWIN_NOTIFY_NEVER);
        // The callback writes the caption only after a change, so the first one has to be set
        // here.
        WriteFlashCaption(flash, options->FlashBattery);
    }
    if (MWinHorzScrollbar* trans = GetHorzScrollbar(M_BATTERY_TRANS))
    {
        trans->SetRangeInt(0, 100, 0, 0);
        trans->RegisterCharVariable((char*)&options->BatteryTrans, MWIN_NOTIFY_NEVER);
    }
    // Brings the time format row into line with the loaded option before the player touches
    // anything.
    ShowTimeChanged();
    OptionsControlMoveButtons(m_game, Bg());
}

// Used both at the start and after a click. The format row can be used only while the game time is
// on; without options it is deactivated. The menu button areas are set up again in either case.
void DisplayCC::ShowTimeChanged()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (MWinButton* format = GetButton(M_TIME_FORMAT))
    {
        if (options && options->ShowTime)
            format->Activate();
        else
            format->Deactivate();
    }
    if (GameMisc* misc = m_game ? PlayersView(m_game)->GetGameMisc(1) : nullptr) misc->SetupMenuButtonAreas();
}

// By the time this runs the bound option already holds the new value, so the branches read the
// options and not the button. Returns 1 for a row handled here, also when there was nothing to do,
// and 0 for a null button, no game or any other row.
char DisplayCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    if (!button || !m_game) return 0;
    _UserOptions* options = m_game->GetUserOptions(1);
    GameMisc* misc = PlayersView(m_game)->GetGameMisc(1);
    if (button == GetButton(M_SHOW_TIME))
        ShowTimeChanged();
    else if (button == GetButton(M_TIME_FORMAT))
    {
        // The new format shows while the clock stays stopped.
        if (GameTime* time = m_game->GetGameTime(1))
        {
            time->Unpause();
            time->Update(1);
            time->Pause();
        }
    }
    else if (button == GetButton(M_SHOW_CLOCK))
    {
        if (misc) misc->SetupMenuButtonAreas();
    }
    else if (button == GetButton(M_HIDE_MENU))
    {
        // Once hiding is switched off the button is shown right away, before the areas are set up.
        // Switching it on needs only the areas.
        if (misc && options && !options->HideMenu) misc->ShowMenuButton(1);
        if (misc) misc->SetupMenuButtonAreas();
    }
    else if (button == GetButton(M_HAND_ALIGN) || button == GetButton(M_PLAY_ALIGN))
    {
        if (GenClass* gen_class = m_game->GetGenClass()) gen_class->UpdateCardAdjustments();
    }
    else if (button == GetButton(M_SHOW_BATTERY))
        ApplyBatteryOptions(info, false);
    else if (button == GetButton(M_BATTERY_POS) || button == GetButton(M_BATTERY_TRANS))
        ApplyBatteryOptions(nullptr, false);
    else if (button == GetButton(M_FLASH_BATTERY))
    {
        if (options) WriteFlashCaption(button, options->FlashBattery);
    }
    else if (button == GetButton(M_PEGS_TYPE))
    {
        if (Cribbage* cribbage = m_game->GetCribbage(1))
        {
            // The old board graphics go first, then the board is created again with the new
            // PegsType in the options.
            cribbage->BoardDestroyGraphics();
            cribbage->BoardCreateGraphics(-1);
        }
    }
    else if (button == GetButton(M_SCORES_TIME_BLEND) || button == GetButton(M_SHOW_KEYS))
        ; // read where they are drawn
    else
        return 0;
    return 1;
}

// Can be called without a click: the position and transparency rows pass a null info and false, so
// they move or fade the gauge but cannot bring up the warning. Only a list event or after_load
// counts as a request.
void DisplayCC::ApplyBatteryOptions(_MWinButtonCallbackInfo* info, bool after_load)
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    GameMiscPlaceBatteryGauge(options->BatteryPos);
    // A percentage becomes an alpha: 25 gives 0.25 and 100 gives 1. Dividing by a float matters,
    // since whole-number division would give 0 for everything below 100.
    battery_gauge.Colour.a = options->BatteryTrans / 100.0f;
    const bool asked = (info && info->list_event != 0) || after_load;
    // Needs a remembered 5 and a present value of 0 to 4. A player whose page first started with 3
    // is not warned, even after going to "Never" and back, because the remembered value does not
    // move. Before the page has started it is -1, so no warning comes then either.
    if (!g_battery_warning_shown && asked && m_show_battery == BATTERY_NEVER && options->ShowBattery < BATTERY_NEVER)
    {
        if (MWin* mwin = m_game->GetMWin(1))
            mwin->PopupMessageTitled(nullptr, "Note on some systems the battery polling system can be slow,\nso if you "
                                              "notice the game being delayed every 15 seconds,\nset this option to "
                                              "\"Never\".");
        g_battery_warning_shown = true;
    }
    // Done on each call with options, whether or not the warning was shown.
    if (GameMisc* misc = PlayersView(m_game)->GetGameMisc(1)) misc->ResetBatteryPollTime();
}
