/*
 * Binds the controls for the table's lighting to the player's light options and passes changes on
 * to the scene. StartingCB registers the option fields with the sliders, choices and colour
 * control, so those write the values themselves, and the button callback only has to bring the
 * page and the scene into step afterwards. UpdateButtons is the common end of these paths: it
 * settles the colour, greys the rows that do not apply and applies the lights. The bound fields
 * live in the user options, which therefore have to outlast the bindings.
 */
#include "LightsScreen.h"

#include "Cameras.h"
#include "CamerasScreen.h"
#include "EngLanguages.h"
#include "MWinColour.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"
#include "ModulesPages.h"
#include "OptionDefaults.h"
#include "OptionsScreen.h"
#include "PlayersRegistry.h"
#include "UserInfoRecords.h"

namespace
{
typedef LightsCollectionController L;

#define LIGHT_ROW(m, id, kind, texbut, caption, x, y, w, h, token)                                                     \
    {                                                                                                                  \
        L::m, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, 1, 0, 0, 0, 0, 0, 0, token        \
    }
// clang-format off
const _ScreenRow k_light_rows[] = {
    LIGHT_ROW(M_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 20, 105, 290, 270, nullptr),
    LIGHT_ROW(M_AMBIENT_LEVEL_TEXT, "AmbientLevelText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Ambient Light Level",
              55, 109, 219, 18, "Lights_AmbientLevelText"),
    LIGHT_ROW(M_AMBIENT_LEVEL, "AmbientLevel", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", " ", 38, 126, 250,
              21, nullptr),
    LIGHT_ROW(M_SYSTEM_TEXT, "SystemText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Light System", 55, 147, 219, 18,
              "Lights_SystemText"),
    LIGHT_ROW(M_SYSTEM, "System", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 38, 166, 250, 21, nullptr),
    LIGHT_ROW(M_COLOUR_SET_TEXT, "ColourSetText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Light Colour", 55, 188, 219,
              18, "Lights_ColourSetText"),
    LIGHT_ROW(M_COLOUR_SET, "ColourSet", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 38, 207, 250, 21, nullptr),
    LIGHT_ROW(M_CUSTOM_COLOUR, "CustomColour", MWIN_BUTTON_COLOUR, "MWIN_TEXBUT_NONE", " ", 38, 230.37f, 250, 53,
              nullptr),
    LIGHT_ROW(M_POS_SET_TEXT, "PosSetText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Light Position", 55, 284, 219, 18,
              "Lights_PosSetText"),
    LIGHT_ROW(M_POS_SET, "PosSet", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 38, 303, 250, 21, nullptr),
    LIGHT_ROW(M_HEIGHT_TEXT, "HeightText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Light Height", 55, 325, 219, 18,
              "Lights_HeightText"),
    LIGHT_ROW(M_HEIGHT, "Height", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", " ", 38, 342, 250, 21, nullptr),
    LIGHT_ROW(M_RENDER_BG, "RenderBg", MWIN_BUTTON_PUSH, "Back3", "", 330, 105, 290, 270, nullptr),
};
// clang-format on
#undef LIGHT_ROW
// The table takes M_NUM as its row count, so the enum and k_light_rows have to grow together.
const _ScreenTable k_lights_normal = {0, 0, 640, 480, k_light_rows, L::M_NUM};
const _ScreenDef k_lights_def = {"Lights",
                                 "MainWin",
                                 0,
                                 "MWIN_TEXBUT_NONE",
                                 "MWIN_TEXBUT_NONE",
                                 "",
                                 {&k_lights_normal, nullptr, nullptr, nullptr, nullptr},
                                 L::M_NUM};

// These counts size the text tables, limit the choices and bound the stored values. The last
// colour set, index 4, has to remain the custom one, because CustomColourCB selects it as the
// count less one.
#define LIGHTS_NUM_SYSTEMS 2
#define LIGHTS_NUM_COLOUR_SETS 5
#define LIGHTS_NUM_POSITIONS 9

// A sub-text of a list token, or the English one when the token is missing.
const char* ListText(const char* token, int entry, const char* const* english, int count)
{
    // The range is checked before the token is looked up, so the English table is not read outside
    // its bounds. With 5 colour sets, entry 4 gives "Custom" or its translation and entry 5 gives
    // an empty string.
    if (entry < 0 || entry >= count) return "";
    return EngLanguagesDoesTokenSubTextExist(token, entry) ? EngLanguagesGetString(token, entry) : english[entry];
}

// A choice bound to a byte of the options; a stored value outside the list
// is taken back to its first entry so that the choice shows one.
void BindChoice(MWinButton* choice, int count, MWinButtonEntryStringCB texts, void* user, EngUInt8* field)
{
    if (!choice) return;
    choice->ChoiceSetStringsCallback(count, texts, user);
    // The field is unsigned, so only the upper end needs a test: a stored 7 in a list of 5 becomes
    // 0. This comes before the registration, so the choice is bound to a value it can show.
    if (*field >= count) *field = 0;
    // The cast from unsigned to plain char does no harm to the value, as the longest list has 9
    // entries.
    choice->ChoiceRegisterCharVariable((char*)field, MWIN_NOTIFY_NEVER);
}
} // namespace

const char* LightsControlGetSystemListStringsCB(int entry, MWinButton*, void*)
{
    static const char* const english[LIGHTS_NUM_SYSTEMS] = {"One Directional Light", "One Point Light"};
    return ListText("Lights_SystemList", entry, english, LIGHTS_NUM_SYSTEMS);
}

const char* LightsControlGetColourListStringsCB(int entry, MWinButton*, void*)
{
    static const char* const english[LIGHTS_NUM_COLOUR_SETS] = {"White", "Warm", "Cool", "Rose", "Custom"};
    return ListText("Lights_ColList", entry, english, LIGHTS_NUM_COLOUR_SETS);
}

const char* LightsControlGetPosListStringsCB(int entry, MWinButton*, void*)
{
    // The letters are the same in every language, so no token is looked up. Entry 0 is "A" and
    // entry 8 is "I".
    static const char* const letters[LIGHTS_NUM_POSITIONS] = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
    return entry >= 0 && entry < LIGHTS_NUM_POSITIONS ? letters[entry] : "";
}

LightsCollectionController::LightsCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_lights_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

// Binds the controls first, then settles the frame and the position of the buttons, and finishes
// with UpdateButtons, which needs the choices to hold their stored values. Without options nothing
// is bound.
void LightsCC::StartingCB(void*)
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    _LightOptions& light = options->LightOptions;
    if (MWinHorzScrollbar* ambient = GetHorzScrollbar(M_AMBIENT_LEVEL))
    {
        // The slider works directly in the units of the option, so its range is also the range the
        // player can store: 0 to 0.6 here, and 5 to 50 for the height below.
        ambient->SetRange(0.0f, 0.6f, 0.0f, 0.0f);
        ambient->RegisterFloatVariable(&light.AmbientLevel, 1, MWIN_NOTIFY_NEVER);
    }
    BindChoice(GetButton(M_SYSTEM), LIGHTS_NUM_SYSTEMS, LightsControlGetSystemListStringsCB, this, &light.System);
    BindChoice(GetButton(M_COLOUR_SET), LIGHTS_NUM_COLOUR_SETS, LightsControlGetColourListStringsCB, this,
               &light.ColourSet);
    if (MWinColour* colour = GetColourButton(M_CUSTOM_COLOUR)) colour->RegisterColourVariable(light.CustomColour);
    BindChoice(GetButton(M_POS_SET), LIGHTS_NUM_POSITIONS, LightsControlGetPosListStringsCB, this, &light.PosSet);
    if (MWinHorzScrollbar* height = GetHorzScrollbar(M_HEIGHT))
    {
        height->SetRange(5.0f, 50.0f, 0.0f, 0.0f);
        height->RegisterFloatVariable(&light.Height, 1, MWIN_NOTIFY_NEVER);
    }
    const bool menus = ModulesInMenus(m_game);
    // In the menus the lights are applied, the camera is set and the scene settings follow.
    // Elsewhere there is no preview, so its frame is laid over the background and hidden: both
    // then span 20 to 310 instead of reaching out to 620. This is done before the buttons are
    // moved below.
    if (menus)
    {
        PlayersView(m_game)->ApplyLightsAndBackground();
        if (Cameras* cameras = m_game->GetCameras(1)) cameras->SetCamera(-1);
        m_game->ApplySceneSettings();
    }
    else if (MWinButton* frame = RenderBg())
    {
        if (Bg()) frame->SetAreaP(Bg()->GetAreaP());
        frame->Hide();
    }
    // A page outside a collection is placed by the options' shared routine, while one inside a
    // collection centres the buttons of its own window.
    if (!GetCollection())
        OptionsControlMoveButtons(m_game, Bg());
    else if (MWinWindow* window = GetWindow())
        window->CenterAllButtons(1, 0);
    // The cameras page draws the preview, so it is told to refresh its viewport once the buttons
    // have their final places. The cast gives null, and the step is skipped, if that page is not a
    // CamerasCC.
    if (menus)
        if (CamerasCC* cameras = dynamic_cast<CamerasCC*>(ModulesOptionsPage(m_screens, OPTIONS_PAGE_CAMERAS)))
            cameras->UpdatePreviewViewport();
    UpdateButtons();
}

void LightsCC::UpdateButtons()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    // The selected set goes into the options first and the colour control is reloaded from them
    // afterwards. In the other order the control would go on showing the colour of the previous
    // set.
    if (MWinButton* set = GetButton(M_COLOUR_SET))
        LightsSetupMainColourInOptions((char)set->ChoiceGetSel(), &options->LightOptions);
    if (MWinColour* colour = GetColourButton(M_CUSTOM_COLOUR)) colour->UpdateFromRegisteredVariable(MWIN_NOTIFY_NEVER);
    MWinButton* system = GetButton(M_SYSTEM);
    // Entry 0 is the directional light and entry 1 the point light. A missing choice counts as
    // directional, so the position and height rows are greyed.
    const bool point = system && system->ChoiceGetSel() != 0;
    // A directional light has no place: its rows stay in view, greyed.
    for (int member : {M_POS_SET_TEXT, M_POS_SET, M_HEIGHT_TEXT, M_HEIGHT})
        if (MWinButton* b = GetButton(member))
        {
            if (point)
                b->Activate();
            else
                b->Deactivate();
        }
    ApplyLights();
}

void LightsCC::ApplyLights()
{
    if (m_game) PlayersView(m_game)->ApplyLightsAndBackground();
}

// The set has to be switched before UpdateButtons runs, since that passes the selected set to
// LightsSetupMainColourInOptions. With "Warm" still selected, the colour just dragged would be
// replaced.
void LightsCC::CustomColourCB()
{
    // The dragged colour is the player's own: the set says so without
    // writing one of its colours over it.
    if (MWinButton* set = GetButton(M_COLOUR_SET)) set->ChoiceSetSel(LIGHTS_NUM_COLOUR_SETS - 1, MWIN_NOTIFY_NEVER);
    ApplyLights();
    UpdateButtons();
}

// The slider has already written its value through the registered float, so there is nothing to
// read from it here.
void LightsCC::SliderCB()
{
    ApplyLights();
    UpdateButtons();
}

void LightsCC::BackCB()
{
    if (m_game) PlayersView(m_game)->DoneWithScreen();
}

// Returns 1 for a control that was dealt with and 0 for the rest, such as the captions and the
// background. The null test comes first because GetButton may give null for a missing control,
// which would otherwise match a null button.
char LightsCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    if (button == GetButton(M_SYSTEM) || button == GetButton(M_COLOUR_SET) || button == GetButton(M_POS_SET))
    {
        UpdateButtons();
        return 1;
    }
    if (button == GetButton(M_AMBIENT_LEVEL) || button == GetButton(M_HEIGHT))
    {
        SliderCB();
        return 1;
    }
    if (button == GetButton(M_CUSTOM_COLOUR))
    {
        CustomColourCB();
        return 1;
    }
    MWinWindow* window = GetWindow();
    if (window && button == window->GetHideButton())
    {
        BackCB();
        return 1;
    }
    return 0;
}
