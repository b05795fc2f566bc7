/*
 * Finds countries by position, code or name in one table, draws their flags from a single texture
 * sheet, and runs the screen where the player picks a country. The position in the table is what
 * the parts share: codes and names are turned into it, and a flag's cell on the sheet is found
 * from it. CountrySetup belongs before the first loading of the flags, because it decides which
 * sheet is read. The screen loads the sheet when it starts; going on from it stores the chosen
 * code, frees the sheet if the settings ask for it, and then calls the callback or, without one,
 * goes back a screen.
 */
#include "Country.h"

#include <cmath>
#include <cstring>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "EngTexture.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "PlatLocale.h"

namespace
{
// The included rows give code, name, cell, while the struct starts with the name, so the macro
// swaps the first two. Too few rows would still compile and leave blank entries at the end, which
// the searches would walk into.
const _CountryEntry k_countries[COUNTRY_NUM_COUNTRIES] = {
#define COUNTRY_ROW(code, name, cell) {name, code, cell},
#include "CountryTable.h"
#undef COUNTRY_ROW
};

const char* const k_unknown_name = "(Unknown Country)";
const char* const k_unknown_code = "??";
const char* const k_small_sheet = "Data\\Common\\CountryFlags512.png";
const char* const k_large_sheet = "Data\\Common\\CountryFlags1024.png";

// The -1 marks the sheet as not chosen yet, which CountryGetFlagsFilename reports.
_CountrySettings g_settings = {-1, 0, nullptr, nullptr, 0, 0};
char g_chosen_code[COUNTRY_CHOSEN_CODE_SIZE] = {};

bool IsEmpty(const char* text)
{
    return !text || !text[0];
}

// The comparison is exact, so "gb" does not find "GB". The caller must rule out null first.
int FindCode(const char* code)
{
    for (int i = 0; i < COUNTRY_NUM_COUNTRIES; i++)
        if (strcmp(k_countries[i].code, code) == 0) return i;
    return -1;
}
} // namespace

// The sheet choice counts at the next loading, as CountryCreateGraphics keeps a sheet that is
// already there. The context is kept as a bare pointer and must stay valid for as long as the
// callback may be called.
void CountrySetup(char large_sheet, char free_graphics_on_continue, CountryContinueCB callback, void* context,
                  float top_offset, float bottom_offset)
{
    g_settings.large_sheet = large_sheet;
    g_settings.free_graphics_on_continue = free_graphics_on_continue;
    g_settings.callback = callback;
    g_settings.context = context;
    g_settings.top_offset = top_offset;
    g_settings.bottom_offset = bottom_offset;
}

// Changes the callback and its context together and leaves the sheet and offsets as CountrySetup
// made them.
void CountrySetContinueCallback(CountryContinueCB callback, void* context)
{
    g_settings.callback = callback;
    g_settings.context = context;
}

const _CountrySettings* CountryGetSettings()
{
    return &g_settings;
}

char* CountryGetChosenCode()
{
    // This is the buffer itself and not a copy: it is empty until a country has been confirmed,
    // and the next confirmation overwrites it.
    return g_chosen_code;
}

const char* CountryGetFlagsFilename()
{
    if (g_settings.large_sheet < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        // Settling on the small sheet here means the missing setup is reported once and not at
        // each call.
        g_settings.large_sheet = 0;
    }
    return g_settings.large_sheet ? k_large_sheet : k_small_sheet;
}

EngTexture* CountryGetFlagsTexture()
{
    // Lives for the whole run; only its graphics come and go with the device.
    static EngTexture flags("Country Flags");
    return &flags;
}

bool CountryCreateGraphics()
{
    EngTexture* flags = CountryGetFlagsTexture();
    // Makes repeated calls cheap, which matters because the screen calls this at every start.
    if (flags->IsCreated()) return true;
    const char* file = CountryGetFlagsFilename();
    if (!EngFileExists(file, 0))
    {
        DebugError(ENG_FN, "Flags texture file does not exist <%s>", file);
        return false;
    }
    return flags->LoadFromFile(file, 1, 2, 0) != 0;
}

void CountryDestroyGraphics()
{
    CountryGetFlagsTexture()->Destroy();
}

int CountryGetNumCountries()
{
    return COUNTRY_NUM_COUNTRIES;
}

const _CountryEntry* CountryGetEntry(int position)
{
    return position >= 0 && position < COUNTRY_NUM_COUNTRIES ? &k_countries[position] : nullptr;
}

const char* CountryGetCountryNameFromNum(int position)
{
    const _CountryEntry* entry = CountryGetEntry(position);
    return entry ? entry->name : k_unknown_name;
}

const char* CountryGetCountryCodeFromNum(int position)
{
    const _CountryEntry* entry = CountryGetEntry(position);
    return entry ? entry->code : k_unknown_code;
}

const char* CountryGetCountryNameFromCode(const char* code)
{
    if (IsEmpty(code))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return k_unknown_name;
    }
    // "UK" is answered from the "GB" row before the table is searched. The second call cannot come
    // back here, as its code is no longer "UK".
    if (strcmp(code, "UK") == 0) return CountryGetCountryNameFromCode("GB");
    const int position = FindCode(code);
    if (position < 0)
    {
        DebugError(ENG_FN, "Code [%s] not found.", code);
        return k_unknown_name;
    }
    return k_countries[position].name;
}

int CountryGetCountryNumFromCode(const char* code, char use_gb)
{
    if (IsEmpty(code))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return -1;
    }
    // COUNTRY_UK_POS has a flag cell of its own, which CountryGetFlagTextureCoordinates handles
    // apart from the table. A caller that needs a real row, such as one to select in the list,
    // passes use_gb to get the "GB" entry.
    if (strcmp(code, "UK") == 0) return use_gb ? CountryGetCountryNumFromCode("GB", use_gb) : COUNTRY_UK_POS;
    const int position = FindCode(code);
    if (position < 0) DebugError(ENG_FN, "Code [%s] not found.", code);
    return position;
}

int CountryGetCountryNumFromName(const char* name)
{
    if (IsEmpty(name))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return -1;
    }
    // The name is taken as England's, which ends after one further call. An input of "United
    // Kingdom" therefore never reaches the search below.
    if (strcmp(name, "United Kingdom") == 0) return CountryGetCountryNumFromName("England");
    for (int i = 0; i < COUNTRY_NUM_COUNTRIES; i++)
        if (strcmp(k_countries[i].name, name) == 0) return i;
    DebugError(ENG_FN, "Name [%s] not found.", name);
    return -1;
}

int CountryGetLocalCountryPos()
{
    // The locale's country code stands in for the system's home-location
    // setting; a United Kingdom locale means England, as a player there
    // would pick.
    char code[3];
    if (PlatGetLocaleCountryCode(code))
    {
        // Asks for the real "GB" row, because the country screen uses the result as a row of its
        // list. A code that is not in the table is logged by the lookup and again below.
        const int position = CountryGetCountryNumFromCode(code, 1);
        if (position >= 0) return position;
    }
    DebugError(ENG_FN, "Could not get local country pos");
    return -1;
}

const char* CountryGetLocalCountryCode()
{
    return CountryGetCountryCodeFromNum(CountryGetLocalCountryPos());
}

bool CountryGetFlagTextureCoordinates(int position, _Dimension* out)
{
    if (!out) return false;
    int cell;
    if (position >= 0 && position < COUNTRY_NUM_COUNTRIES)
        cell = k_countries[position].cell;
    else if (position == COUNTRY_UK_POS)
        cell = COUNTRY_UK_CELL;
    else
        return false;
    // The sheet is a grid of 16 x 16 cells, so 255 is the last one. Like the other refusals, this
    // leaves out untouched.
    if (cell > 255) return false;
    out->x = (float)(cell % 16) / 16.0f;
    out->y = (float)(cell / 16) / 16.0f;
    // Here w and h hold the right and bottom edges, not sizes. Cell 37 is column 5 of row 2: x
    // 0.3125, y 0.125, w 0.375, h 0.1875.
    out->w = out->x + 1.0f / 16.0f;
    out->h = out->y + 1.0f / 16.0f;
    return true;
}

namespace
{
// One flags sheet serves every flag drawn: each draw sets the colour it
// needs, and a draw with an alpha of its own puts the sheet back to opaque,
// so that no fading flag leaves its alpha to the next one drawn.
bool DrawFlag(int position, const _Dimension* area, float alpha)
{
    EngTexture* flags = CountryGetFlagsTexture();
    _Dimension cell;
    // The cell is looked up as the last test, so it is filled in whenever the drawing below is
    // reached.
    if (!area || position > COUNTRY_UK_POS || !flags->IsCreated() || !CountryGetFlagTextureCoordinates(position, &cell))
        return false;
    flags->PositionRatioedFromDimension(area);
    flags->DrawWithTextureCoordinatesFromDimensionAndColour(&cell, 1, 1, 1, alpha);
    // An opaque draw has just set this same colour itself, so only the others need to put it back.
    if (alpha != 1) flags->SetColour(1, 1, 1, 1);
    return true;
}
} // namespace

bool CountryDrawFlag(int position, const _Dimension* area)
{
    return DrawFlag(position, area, 1);
}

bool CountryDrawFlagWithAlpha(int position, const _Dimension* area, float alpha)
{
    return DrawFlag(position, area, alpha);
}

void CountryResetFlagColour()
{
    CountryGetFlagsTexture()->SetColour(1, 1, 1, 1);
}

void CountryGetFlagSizeOnButton(float* width, float* height_change, float* margin)
{
    // The flag grows with the screen's scale but does not shrink below 25: a factor of 2 gives 50,
    // one of 0.5 still gives 25. The height change and margin are not scaled. Any of the three
    // outputs may be null.
    const float scale = EngScreenScaleFactor < 1 ? 1 : EngScreenScaleFactor;
    if (width) *width = 25 * scale;
    if (height_change) *height_change = -4;
    if (margin) *margin = 5;
}

void CountryGetFlagAreaOnRightSideOfButton(const _Dimension* button, _Dimension* out)
{
    float width, height_change, margin;
    CountryGetFlagSizeOnButton(&width, &height_change, &margin);
    // The flag lies inside the button's right edge. For a button at 100, 50 of 200 x 30 and a
    // scale of 1, it is at 270, 52.5 with 25 x 26. Both pointers must be set.
    out->x = button->x + button->w - width - margin;
    out->y = button->y + 2.5f;
    out->w = width;
    out->h = button->h + height_change;
}

void CountryDrawFlagOnRightSideOfButton(int position, const _Dimension* button)
{
    if (!button)
    {
        DebugError(ENG_FN, "No dimension.");
        return;
    }
    if (position < 0)
    {
        DebugError(ENG_FN, "ERROR: CountryDrawFlagOnRightSideOfButton: Invalid cnum %d.", position);
        return;
    }
    _Dimension area;
    CountryGetFlagAreaOnRightSideOfButton(button, &area);
    CountryDrawFlag(position, &area);
}

void CountryDrawFlagRightOfButton(int position, const _Dimension* button)
{
    if (!button || position < 0) return;
    float width, height_change, margin;
    CountryGetFlagSizeOnButton(&width, &height_change, &margin);
    // The flag lies outside the button here: the same button at 100 with width 200 puts it at x
    // 305. Unlike the function above, a missing button or a negative position is passed over
    // without a log entry.
    const _Dimension area = {button->x + button->w + margin, button->y + 2.5f, width, button->h + height_change};
    CountryDrawFlag(position, &area);
}

// ---------------------------------------------------------------------------
// The country screen.

namespace
{
#define COUNTRY_ROW_STYLE(scale_y, r, g, b, a) "Main", r, g, b, a, 1, scale_y, 1, 0, 0, 0, 0, 0, 0
// clang-format off
const _ScreenRow k_country_rows[] = {
    {COUNTRY_TITLE, "Title", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "SELECT YOUR COUNTRY", 189, 18, 262, 18, "Main", 1,
     1, 1, 0.75f, 1.3f, 1.42f, 1, 0, 0, 0, 0, 0, 0, "Country_Title"},
    {COUNTRY_CONTINUE, "Continue", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Continue", 250, 425, 140, 35,
     COUNTRY_ROW_STYLE(1.1f, 1, 1, 1, 0.7f), "Common_ButtonContinue"},
    {COUNTRY_COUNTRY, "Country", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", " unset", 169.5f, 50, 301, 323,
     COUNTRY_ROW_STYLE(1.1f, 1, 1, 1, 0.7f), nullptr},
    {COUNTRY_NOTE, "Note", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Your country is displayed in network games.", 40,
     380, 560, 33, COUNTRY_ROW_STYLE(1.1f, 1, 1, 1, 0.7f), "Country_Note"},
};
// clang-format on
#undef COUNTRY_ROW_STYLE

const _ScreenTable k_country_normal = {0, 0, 640, 480, k_country_rows, COUNTRY_NUM_MEMBERS};
const _ScreenDef k_country_def = {"Country",
                                  "MainWin",
                                  0,
                                  "MWIN_TEXBUT_NONE",
                                  "MWIN_TEXBUT_NONE",
                                  "",
                                  {&k_country_normal, nullptr, nullptr, nullptr, nullptr},
                                  COUNTRY_NUM_MEMBERS};

// The flags beside the list's rows, by layout: width, height, extra height.
const float k_flag_w[SCREEN_NUM_LAYOUTS] = {20, 70, 40, 45, 30};
const float k_flag_h[SCREEN_NUM_LAYOUTS] = {10, 35, 40, 22, 30};
const float k_flag_e[SCREEN_NUM_LAYOUTS] = {2, 4, 4, 4, 4};

const char* CountryListRowText(int entry, MWinButton*, void*)
{
    // Entries past the last country get an empty text, where the name lookup alone would show
    // "(Unknown Country)" in the list.
    return entry < COUNTRY_NUM_COUNTRIES ? CountryGetCountryNameFromNum(entry) : "";
}
} // namespace

CountryCollectionController::CountryCollectionController()
    : ScreenLayoutController(&k_country_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* CountryCollectionController::GetDef()
{
    return &k_country_def;
}

CountryCC::CountryCC(MWinScreens* screens)
{
    if (screens) SetScreensVar(screens);
}

void CountryCC::StartingCB(void*)
{
    MWinButton* list = GetButton(COUNTRY_COUNTRY);
    if (list)
    {
        list->PanelAllowNoSelection();
        list->PanelSetStringsCallback(COUNTRY_NUM_COUNTRIES, -1, CountryListRowText, this);
        const int own = CountryGetLocalCountryPos();
        // When the local country is unknown, own is -1 and no row starts out selected, which the
        // first call above allows. CountryControlContinueCB then asks for a choice.
        list->PanelSetPos(own, 0, 0);
        if (own >= 0) list->PanelScrollToPos();
    }
    // The places are taken once, before any offset is applied. Reading them at each start would
    // add the offsets again: with a top offset of 20 the title would go from 18 to 38 and then to
    // 58.
    if (!m_places_taken)
    {
        m_places_taken = 1;
        for (int i = 0; i < COUNTRY_NUM_MEMBERS; i++)
            if (MWinButton* button = GetButton(i))
            {
                m_place_y[i] = button->GetAreaP()->y;
                m_place_h[i] = button->GetAreaP()->h;
            }
    }
    const float top = g_settings.top_offset, bottom = g_settings.bottom_offset;
    if (top != 0 || bottom != 0)
    {
        auto place = [this](int member, float y, float h)
        {
            if (MWinButton* button = GetButton(member))
            {
                const _Dimension* area = button->GetAreaP();
                button->SetArea(area->x, y, area->w, h);
            }
        };
        place(COUNTRY_TITLE, m_place_y[COUNTRY_TITLE] + top, m_place_h[COUNTRY_TITLE]);
        // The list gives up the height that the other rows need. With offsets of 20 and 30 it goes
        // from 50 to 70 and from 323 to 273 high, so it ends at 343; the note moves from 380 to
        // 350, which keeps the gap of 7.
        place(COUNTRY_COUNTRY, m_place_y[COUNTRY_COUNTRY] + top, m_place_h[COUNTRY_COUNTRY] - top - bottom);
        place(COUNTRY_NOTE, m_place_y[COUNTRY_NOTE] - bottom, m_place_h[COUNTRY_NOTE]);
        place(COUNTRY_CONTINUE, m_place_y[COUNTRY_CONTINUE] - bottom, m_place_h[COUNTRY_CONTINUE]);
    }
    CountryCreateGraphics();
    if (MWinButton* note = GetButton(COUNTRY_NOTE)) note->Hide();
}

void CountryCC::RenderCB(_MWinRenderStage stage)
{
    MWinButton* list = GetButton(COUNTRY_COUNTRY);
    if ((int)stage != 1 || !list || !list->IsShown() || !CountryGetFlagsTexture()->IsCreated()) return;
    int layout = m_mwinp ? m_mwinp->GetCurrentLayout() : 0;
    // The flag sizes below are indexed by layout, so an unknown one takes the first entry.
    if (layout < 0 || layout >= SCREEN_NUM_LAYOUTS) layout = 0;
    const float w = k_flag_w[layout], h = k_flag_h[layout], e = k_flag_e[layout];
    _Dimension drawn;
    if (!list->GetDrawnArea(&drawn)) return;
    EngDevice* device = eng_main_device;
    if (!device) return;
    // The windows have been drawn and their 2-D set-up undone by now: the
    // flags need it again, with blending for their transparent edges.
    const bool prepared = device->PrepareFor2DIfNeededAlt(1);
    const bool z_suspended = device->SuspendZBufferIfOn();
    char blend_on = 0;
    int source = 0, destination = 0;
    // The blending is read before it is changed, and the end of the method undoes the steps in
    // reverse order. A return added between here and there would leave the device changed for
    // whatever is drawn next.
    device->GetBlendingState(&blend_on, &source, &destination);
    device->EnableBlendingType(0);
    // The flags stand left of the rows, outside the list, so the clip is
    // widened to take them in.
    device->TurnOnCrop(drawn.x - 1.5f * w, drawn.y, drawn.w + 1.5f * w, drawn.h);
    for (int n = 0; n < list->PanelGetNumDisplayed(); n++)
    {
        const int entry = list->PanelGetNthDisplayedEntry(n);
        _Dimension row;
        if (entry < 0 || entry >= COUNTRY_NUM_COUNTRIES || !list->PanelGetNthDisplayedEntryDimension(n, &row)) continue;
        // The extra height is added after the limit. In the first layout a row 18 high gives 10 +
        // 2 = 12, centred 3 below the row's top; a row 8 high gives 10 and stands out by 1 above
        // and below.
        const float flag_h = std::fmin(h, row.h) + e;
        const _Dimension flag = {row.x - w - 1, row.y + (row.h - flag_h) / 2, w, flag_h};
        CountryDrawFlag(entry, &flag);
    }
    device->TurnOffCrop();
    device->SetBlendingState(blend_on, source, destination);
    if (z_suspended) device->ResumeZBuffer();
    if (prepared) device->RestoreAfter2D();
}

char CountryCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    if (!button) return 0;
    if (button == GetButton(COUNTRY_COUNTRY))
    {
        // Panel event 1 does the same as the Continue button. Other events need no storing,
        // because the selection is read from the list when the player goes on.
        if (info && info->panel_event == 1) CountryControlContinueCB(m_mwinp, this);
        return 1;
    }
    if (button == GetButton(COUNTRY_CONTINUE))
    {
        CountryControlContinueCB(m_mwinp, this);
        return 1;
    }
    return 0;
}

void CountryControlContinueCB(MWin* mwin, CountryCC* controller)
{
    DebugAssert(mwin != nullptr, ENG_FN, "No mwin");
    DebugAssert(controller != nullptr, ENG_FN, "No controller");
    MWinButton* list = controller->GetCountryList();
    if (!list)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    const int selected = list->PanelGetPos();
    // Without a valid selection the screen stays open, and the code chosen earlier, if there was
    // one, is kept.
    if (selected < 0 || selected >= COUNTRY_NUM_COUNTRIES)
    {
        mwin->PopupMessage(
            EngLanguagesGetStringOrDefault("Country_PleaseSelectACountryFirst", "Please select a country first"));
        return;
    }
    // Stored before the callback runs, so that the callback can read it through
    // CountryGetChosenCode.
    EngSafeStrcpy(g_chosen_code, CountryGetCountryCodeFromNum(selected), sizeof(g_chosen_code));
    // Freed before the callback too; a callback that draws flags has to load the sheet again with
    // CountryCreateGraphics.
    if (g_settings.free_graphics_on_continue > 0) CountryDestroyGraphics();
    // A callback takes the place of going back, so leaving the screen is then its own task.
    if (g_settings.callback)
        g_settings.callback(g_settings.context);
    else if (MWinScreens* screens = controller->GetScreens())
        screens->GoBack();
}
