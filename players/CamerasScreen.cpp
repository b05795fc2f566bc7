/*
 * Builds the camera presets page from a row table and ties its sliders to the floats of the preset
 * in use, so that moving a slider changes the player's options directly. The slider's notice then
 * reaches ButtonsCallback, which gives the other sliders new ranges and has the camera set again.
 * UpdateButtons is the common refresh: it shows the chosen camera, lays out the side row, binds
 * the sliders and, in the menus, applies the scene and works out the viewport that RenderCB draws
 * through. The table k_slider_ranges links a slider's member number to its value in the preset,
 * and the range, binding and callback code all go through it.
 */
#include "CamerasScreen.h"

#include <algorithm>

#include "Cameras.h"
#include "EngDevice.h"
#include "EngWindow.h"
#include "GameLayoutValues.h"
#include "GameRegistry.h"
#include "LightsScreen.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"
#include "ModulesPages.h"
#include "OptionsScreen.h"
#include "PlayersRegistry.h"
#include "UserInfoRecords.h"

namespace
{
typedef CamerasCollectionController C;

// Fills in what the push, choice and slider rows have in common. The caption row is written out in
// full because it differs in those fields: 0.75 for 0.7, and 0 for the 1 after the two scales.
#define CAM_ROW(m, id, kind, texbut, caption, x, y, w, h, sx, sy, token)                                               \
    {                                                                                                                  \
        C::m, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, 1, 0, 0, 0, 0, 0, 0, token         \
    }
// clang-format off
const _ScreenRow k_camera_rows[] = {
    CAM_ROW(M_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", " ", 15, 105, 300, 305, 1, 1.1f, nullptr),
    {C::M_CAMERA_TEXT, "CameraText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "CAMERA", 20, 110, 78, 20, "Main", 1, 1, 1,
     0.75f, 1.3f, 1.42f, 0, 0, 0, 0, 0, 0, 0, "Cameras_CameraText"},
    CAM_ROW(M_CURRENT, "Current", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 25, 140, 280, 25, 1, 1.1f, nullptr),
    CAM_ROW(M_RESTORE, "Restore", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Default", 240, 110, 65, 25, 0.9f, 0.95f,
            "Cameras_Restore"),
    CAM_ROW(M_FROM_X, "FromX", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "Look From X", 25, 185, 210, 25,
            0.9f, 0.95f, "Cameras_FromX"),
    CAM_ROW(M_CENTER_FROM_X, "CenterFromX", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Center", 240, 185, 65, 25, 0.9f,
            0.95f, nullptr),
    CAM_ROW(M_FROM_Y, "FromY", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "Look From Y", 25, 215, 210, 25,
            0.9f, 0.95f, "Cameras_FromY"),
    CAM_ROW(M_FROM_Z, "FromZ", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "Look From Z", 25, 245, 210, 25,
            0.9f, 0.95f, "Cameras_FromZ"),
    CAM_ROW(M_SIDE, "Side", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "Side", 318.45f, 0, 91.51f, 25, 1,
            1.1f, nullptr),
    CAM_ROW(M_CENTER_SIDE, "CenterSide", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Center", 412.41f, 0, 40.99f, 25, 1,
            1.1f, nullptr),
    CAM_ROW(M_DISTANCE, "Distance", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "Distance", 25, 280, 210, 25,
            0.9f, 0.95f, "Cameras_Distance"),
    CAM_ROW(M_HEIGHT, "Height", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "Height", 25, 310, 210, 25, 0.9f,
            0.95f, "Cameras_Height"),
    CAM_ROW(M_FOV, "Fov", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "Field of View", 25, 345, 210, 25, 0.9f,
            0.95f, "Cameras_Fov"),
    CAM_ROW(M_FOV_DEFAULT, "FovDefault", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Default", 240, 345, 65, 25, 0.9f,
            0.95f, "Cameras_FovDefault"),
    CAM_ROW(M_ASPECT, "Aspect", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "Aspect", 25, 375, 210, 25, 0.9f,
            0.95f, "Cameras_Aspect"),
    CAM_ROW(M_ASPECT_DEFAULT, "AspectDefault", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Default", 240, 375, 65, 25,
            0.9f, 0.95f, "Cameras_AspectDefault"),
    CAM_ROW(M_RENDER_BG, "RenderBg", MWIN_BUTTON_PUSH, "Back3", "", 330, 105, 290, 270, 1, 1.1f, nullptr),
};
// clang-format on
#undef CAM_ROW
// M_NUM is 17 and has to agree with the rows above and with ScreenPointers<17> in the class, so a
// new member means a change in all three.
const _ScreenTable k_cameras_normal = {0, 0, 640, 480, k_camera_rows, C::M_NUM};
const _ScreenDef k_cameras_def = {"Cameras",
                                  "MainWin",
                                  0,
                                  "MWIN_TEXBUT_NONE",
                                  "MWIN_TEXBUT_NONE",
                                  "",
                                  {&k_cameras_normal, nullptr, nullptr, nullptr, nullptr},
                                  C::M_NUM};

// Slider ranges: minimum, maximum, big step, small step, and the preset value
// each slider moves. Within these a slider stops where the table would stop
// being usable.
struct SliderRange
{
    int member;
    float min, max, big, small;
    // The value's number as CamerasPresetValue and CamerasUsableRange take it, 0 to 7. It is not
    // the member number: M_DISTANCE is member 10 but value 4.
    int value;
};
// clang-format off
const SliderRange k_slider_ranges[] = {
    {C::M_FROM_X, -100, 100, 10, 0.1f, 0},   {C::M_FROM_Y, -20, 70, 10, 0.1f, 1},
    {C::M_FROM_Z, -100, 200, 10, 0.1f, 2},   {C::M_SIDE, -100, 100, 10, 0.1f, 3},
    {C::M_DISTANCE, 0.0001f, 100, 1, 0.1f, 4}, {C::M_HEIGHT, 10, 300, 1, 0.1f, 5},
    {C::M_FOV, 30, 120, 1, 0.1f, 6},         {C::M_ASPECT, 0.3333f, 3, 0.1f, 0.01f, 7},
};
// clang-format on

float* PresetField(_CameraPreset* preset, int member)
{
    // Goes from member to value number through the range table, so M_FROM_Z gives value 2. A
    // member without a range row gives null; the centring code in ButtonsCallback writes through
    // the result at once, so its sliders must have a row here.
    for (const SliderRange& range : k_slider_ranges)
        if (range.member == member) return CamerasPresetValue(preset, range.value);
    return nullptr;
}

// The texts run one ahead of the stored index: CurrentCamera 0 is shown as "1". If the constant
// grows, names must be added too, or the new entries are null.
const char* const k_camera_names[CAMERAS_NUM_PLAYER_CAMERAS] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
} // namespace

const char* CamerasControlGetCameraListStringsCB(int entry, MWinButton*, void*)
{
    return entry >= 0 && entry < CAMERAS_NUM_PLAYER_CAMERAS ? k_camera_names[entry] : "-";
}

// A frame at 330, 105 of 290 x 270 on a 1280 x 960 screen is first drawn in to 334, 109 and 282 x
// 262, then scaled by two to 668, 218 and 564 x 524.
void CamerasPreviewViewportFromFrame(const _Dimension* frame, int screen_width, int screen_height,
                                     const _EngViewport* current, _EngViewport* out)
{
    if (!frame || !out) return;
    // The casts come before the scaling, so part units are dropped early: x 10.9 becomes 14, then
    // 28 on a screen 1280 wide. Below, the product is taken before the division, because 14 / 640
    // in whole numbers would be 0.
    int x = (int)(frame->x + 4), y = (int)(frame->y + 4);
    int w = (int)(frame->w - 8), h = (int)(frame->h - 8);
    x = x * screen_width / 640;
    w = w * screen_width / 640;
    y = y * screen_height / 480;
    h = h * screen_height / 480;
    // Without a current viewport the result stays in whole-screen pixels. The size tests also keep
    // the divisions below from dividing by zero.
    const bool boxed =
        current && screen_width > 0 && screen_height > 0 &&
        (current->x != 0 || current->y != 0 || current->width != screen_width || current->height != screen_height);
    if (boxed)
    {
        // With a viewport of 960 x 960 at 160, 0 on that 1280 x 960 screen, x 668 becomes 501 +
        // 160 = 661 and the width 564 becomes 423, while y and height stay as they are.
        x = x * current->width / screen_width + current->x;
        y = y * current->height / screen_height + current->y;
        w = w * current->width / screen_width;
        h = h * current->height / screen_height;
    }
    *out = {x, y, w, h, 0.0f, 1.0f};
}

CamerasCollectionController::CamerasCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_cameras_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

CamerasCC::CamerasCC(MWinScreens* screens) : CamerasCollectionController(screens)
{
    // RenderCB tests the preview's size, so the viewport needs defined values before
    // UpdatePreviewViewport has first filled it.
    EngDeviceInitViewportStruct(&m_preview);
}

_CameraPreset* CamerasCC::CurrentPreset()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return nullptr;
    if (options->CurrentCamera < 0 || options->CurrentCamera >= CAMERAS_NUM_PLAYER_CAMERAS) options->CurrentCamera = 0;
    return &options->CameraPresets[options->CurrentCamera];
}

void CamerasCC::ApplyCamera()
{
    // A preset in hand also proves that m_game is set, which is why it is used here without a test
    // of its own.
    if (CurrentPreset())
        if (Cameras* cameras = m_game->GetCameras(1)) cameras->SetCamera(-1);
}

void CamerasCC::StartingCB(void*)
{
    // The width is read before UpdateButtons, since LayOutSideRows gives it to the buttons on the
    // right, this one included.
    if (MWinButton* center = GetButton(M_CENTER_FROM_X)) m_center_width = center->GetAreaP()->w;
    UpdateButtons();
}

void CamerasCC::LayOutSideRows()
{
    MWinButton* from_y = GetButton(M_FROM_Y);
    MWinButton* current = Current();
    if (!from_y || !current) return;
    // Both areas are copied because the loop below moves the From Y slider itself, and the later
    // rows still need its first place.
    const _Dimension a = *from_y->GetAreaP();
    const _Dimension c = *current->GetAreaP();
    // With the places of the row table, r is 25 + 210 + 5 = 240 and the first row starts at 140 +
    // 25 + 10 = 175. The steps then put Side at 309, Field of View at 343 and Aspect at 368.
    const float r = a.x + a.w + 5;
    float y = c.y + c.h + 10;
    // Each row: the slider, the button on its right (or none), the step down.
    const struct
    {
        int slider, right;
        bool a_column;
        float step;
    } rows[] = {{M_FROM_X, M_CENTER_FROM_X, false, 25},
                {M_FROM_Y, -1, false, 25},
                {M_FROM_Z, -1, false, 34},
                {M_DISTANCE, -1, false, 25},
                {M_HEIGHT, -1, false, 25},
                {M_SIDE, M_CENTER_SIDE, true, 34},
                {M_FOV, M_FOV_DEFAULT, true, 25},
                {M_ASPECT, M_ASPECT_DEFAULT, true, 0}};
    for (const auto& row : rows)
    {
        if (MWinButton* slider = GetButton(row.slider))
        {
            const _Dimension* s = slider->GetAreaP();
            // Rows marked a_column take From Y's left edge and width. Side needs this, as its own
            // row in the table lies at x 318.45, outside the column.
            slider->SetArea(row.a_column ? a.x : s->x, y, row.a_column ? a.w : s->w, 22);
        }
        // Rows without a button ask for member -1 and rely on getting null for it.
        if (MWinButton* right = GetButton(row.right)) right->SetArea(r, y + 1, m_center_width, 20);
        y += row.step;
    }
}

void CamerasCC::UpdateButtons()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    // Fetched before the choice is set: it takes a stored camera outside 0-9 back to 0 in the same
    // options that ChoiceSetSel reads below.
    _CameraPreset* preset = CurrentPreset();
    if (MWinButton* current = Current())
    {
        current->ChoiceSetStringsCallback(CAMERAS_NUM_PLAYER_CAMERAS, CamerasControlGetCameraListStringsCB, this);
        // Set without a notice, because ButtonsCallback answers a change of this choice by calling
        // UpdateButtons again.
        if (options) current->ChoiceSetSel(options->CurrentCamera, MWIN_NOTIFY_NEVER);
    }
    MWinButton* side = GetButton(M_SIDE);
    MWinButton* center_side = GetButton(M_CENTER_SIDE);
    if (m_side_enabled && side)
    {
        side->Show();
        if (center_side) center_side->Show();
        LayOutSideRows();
    }
    else
    {
        if (side) side->Hide();
        if (center_side) center_side->Hide();
    }
    if (MWinButton* b = GetButton(M_FOV_DEFAULT)) b->Hide();
    if (MWinButton* b = GetButton(M_ASPECT_DEFAULT)) b->Hide();
    // The sliders are bound anew on each update. After a change of camera they would otherwise
    // still move the floats of the one before.
    if (preset) SetupSliders(preset);
    const bool menus = ModulesInMenus(m_game);
    if (menus)
    {
        PlayersView(m_game)->ApplyLightsAndBackground();
        ApplyCamera();
        m_game->ApplySceneSettings();
    }
    else if (MWinButton* frame = RenderBg())
    {
        // At the table there is no preview. The hidden frame takes the background's area, so that
        // its own place on the right, 330 to 620, has no part in the centring below.
        if (Bg()) frame->SetAreaP(Bg()->GetAreaP());
        frame->Hide();
    }
    if (!GetCollection())
        OptionsControlMoveButtons(m_game, Bg());
    else if (MWinWindow* window = GetWindow())
        window->CenterAllButtons(1, 0);
    // Comes last because it reads where the frame is drawn, which the moves just above can change.
    if (menus) UpdatePreviewViewport();
}

void CamerasCC::SetupSliders(_CameraPreset* preset)
{
    if (!preset) return;
    // The ranges come from the preset as it is, before any slider is bound
    // to it; the bindings' notifications re-range nothing meanwhile.
    m_binding = true;
    for (const SliderRange& range : k_slider_ranges)
    {
        // The side row is bound only when it is offered.
        if (range.member == M_SIDE && (!m_side_enabled || !GetButton(M_FROM_X))) continue;
        SetSliderRange(preset, range.member);
    }
    for (const SliderRange& range : k_slider_ranges)
    {
        if (range.member == M_SIDE && (!m_side_enabled || !GetButton(M_FROM_X))) continue;
        // Should a binding's notice arrive in ButtonsCallback, RangeOtherSliders returns at once
        // because m_binding is set, but ApplyCamera still runs.
        if (MWinHorzScrollbar* slider = GetHorzScrollbar(range.member))
            slider->RegisterFloatVariable(PresetField(preset, range.member), 1, MWIN_NOTIFY_ALWAYS);
    }
    m_binding = false;
}

void CamerasCC::SetSliderRange(_CameraPreset* preset, int member)
{
    MWinHorzScrollbar* slider = GetHorzScrollbar(member);
    if (!slider || !preset) return;
    const _GameLayoutValues* layout = m_game ? m_game->GetLayoutValues() : nullptr;
    for (const SliderRange& range : k_slider_ranges)
        if (range.member == member)
        {
            // The table's limits stand when there are no layout values. Only the range is set
            // here; the caller must then bind the slider or update it from its variable, as
            // SetupSliders and RangeOtherSliders do.
            float low = range.min, high = range.max;
            if (layout) CamerasUsableRange(preset, range.value, range.min, range.max, layout, &low, &high);
            slider->SetRange(low, high, range.big, range.small);
        }
}

void CamerasCC::RangeOtherSliders(int moved)
{
    _CameraPreset* preset = CurrentPreset();
    if (m_binding || !preset) return;
    // One value moved: how far each of the others can go has changed with it.
    for (const SliderRange& range : k_slider_ranges)
    {
        // The moved slider keeps its range, which depends on the preset's other values and not on
        // its own.
        if (range.member == moved) continue;
        if (range.member == M_SIDE && (!m_side_enabled || !GetButton(M_FROM_X))) continue;
        MWinHorzScrollbar* slider = GetHorzScrollbar(range.member);
        if (!slider) continue;
        SetSliderRange(preset, range.member);
        // Updated without a notice: one would come back through ButtonsCallback and range the
        // sliders again from inside this loop.
        slider->UpdateFromRegisteredVariable(MWIN_NOTIFY_NEVER);
    }
}

void CamerasCC::TickCB()
{
    // The number keys choose a camera; of several pressed at once the last of
    // '1'-'9' then '0' wins.
    int chosen = -1;
    // The place in the string is the camera's index, so '1' gives 0 and '0' gives 9.
    const char keys[] = "1234567890";
    for (int i = 0; keys[i] && m_mwinp; i++)
        if (m_mwinp->TakeKeyPress((unsigned char)keys[i])) chosen = i;
    // Unlike in UpdateButtons the notice is wanted here, since it is ButtonsCallback that stores
    // the choice and applies the camera.
    if (chosen >= 0)
        if (MWinButton* current = Current()) current->ChoiceSetSel(chosen, MWIN_NOTIFY_ALWAYS);
    // Over the table the page is a screen of its own with no Back button.
    if (GetCollection() && m_mwinp && m_mwinp->TakeKeyPress(27))
        if (m_game) PlayersView(m_game)->DoneWithScreen();
}

void CamerasCC::RenderCB(_MWinRenderStage stage)
{
    if (stage != MWIN_RENDER_BEFORE_POPUPS || !eng_main_device || !eng_main_device->IsCreated()) return;
    // A frame 8 units wide or less leaves a width of 0 or below after the inset, and then nothing
    // is drawn.
    if (!ModulesInMenus(m_game) || m_preview.width <= 0 || m_preview.height <= 0) return;
    eng_main_device->SetViewportToViewportStruct(&m_preview);
    PlayersView(m_game)->RenderScene(1);
    // Without this, whatever is drawn next would be squeezed into the preview frame.
    eng_main_device->SetViewportFullScreen();
}

char CamerasCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // The null test has to come first: a member that has no button would compare equal to a null
    // button in the tests below.
    if (!button) return 0;
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (button == Current())
    {
        if (options)
        {
            const int sel = button->ChoiceGetSel();
            options->CurrentCamera = (EngInt16)(sel >= 0 && sel < CAMERAS_NUM_PLAYER_CAMERAS ? sel : 0);
        }
        UpdateButtons();
        ApplyCamera();
        return 1;
    }
    for (const SliderRange& range : k_slider_ranges)
        if (button == GetButton(range.member))
        {
            RangeOtherSliders(range.member);
            ApplyCamera();
            return 1;
        }
    if (button == GetButton(M_RESTORE))
    {
        // CurrentPreset answers only when the options exist and has put the index in range, so
        // options->CurrentCamera can be used here.
        if (CurrentPreset())
            if (Cameras* cameras = m_game->GetCameras(1)) cameras->RestoreDefaults(options->CurrentCamera);
        ApplyCamera();
        // The restored values change both the slider positions and their usable ranges, so all the
        // sliders are set up again.
        UpdateButtons();
        return 1;
    }
    const struct
    {
        int button, slider;
    } centres[] = {{M_CENTER_FROM_X, M_FROM_X}, {M_CENTER_SIDE, M_SIDE}};
    for (const auto& centre : centres)
        if (button == GetButton(centre.button))
        {
            _CameraPreset* preset = CurrentPreset();
            MWinHorzScrollbar* slider = GetHorzScrollbar(centre.slider);
            // As near the centre as the slider goes.
            float centred = 0;
            // A range of -100 to -5 gives -5, one of 12 to 200 gives 12, and one that spans zero
            // gives 0.
            if (slider) centred = (float)std::min(std::max(0.0, slider->GetMin()), slider->GetMax());
            if (preset) *PresetField(preset, centre.slider) = centred;
            // The notice leads to the slider branch above, which ranges the others and applies the
            // camera; that is why this branch does neither.
            if (slider) slider->UpdateFromRegisteredVariable(MWIN_NOTIFY_ALWAYS);
            return 1;
        }
    MWinWindow* window = GetWindow();
    if (window && button == window->GetHideButton())
    {
        if (m_game) PlayersView(m_game)->DoneWithScreen();
        return 1;
    }
    return 0;
}

// The frame comes from whichever options page is open, cameras or lights. On any early return
// m_preview keeps its last value, and RenderCB goes on using it.
void CamerasCC::UpdatePreviewViewport()
{
    if (!m_mwinp || !eng_main_device) return;
    OptionsCC* options = ModulesCurrentOptionsCC(m_screens);
    if (!options) return;
    MWinButton* frame = nullptr;
    if (options->IsCamerasMenuType())
        frame = RenderBg();
    else if (options->IsLightsMenuType())
    {
        LightsCC* lights = dynamic_cast<LightsCC*>(ModulesOptionsPage(m_screens, OPTIONS_PAGE_LIGHTS));
        frame = lights ? lights->RenderBg() : nullptr;
    }
    if (!frame) return;
    _Dimension drawn;
    frame->GetDrawnArea(&drawn);
    CamerasPreviewViewportFromFrame(&drawn, eng_screen_width, eng_screen_height, eng_main_device->GetCurrentViewport(),
                                    &m_preview);
}
