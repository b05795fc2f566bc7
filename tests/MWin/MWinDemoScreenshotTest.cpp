// A demo screen of buttons drawn on the real OpenGL device and read back, with
// input injected between frames: hover, a checkbox click and a push-button click.
#include "MWinGLFixture.h"

namespace
{
class MWinDemoScreenshotTest : public MWinGLFixture
{
  protected:
    // Numbers the saved frames, ui_demo_0 to ui_demo_3. It goes up with each read, so the frames
    // keep the order in which they were drawn.
    int shot = 0;
};

// Calls of both kinds in one list, so their order can be checked: a push button adds its ID, a
// colon and its user value, a checkbox its ID, an equals sign and its new state.
std::vector<std::string> g_demo_calls;
void DemoClick(MWin*, _MWinButtonCallbackInfo* info, int user, int)
{
    g_demo_calls.push_back(std::string(info->button_id) + ":" + std::to_string(user));
}
void DemoCheck(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_demo_calls.push_back(std::string(info->button_id) + "=" + std::to_string(info->checkbox_state));
}

// HandleInput takes integers, but a pointer position is passed as the bits of two floats. The
// bytes are copied, not converted: a cast would turn 240.0f into the integer 240, a different bit
// pattern.
char Input(MWin* mwin, int kind, float a, float b)
{
    int ia, ib;
    memcpy(&ia, &a, sizeof(ia));
    memcpy(&ib, &b, sizeof(ib));
    return mwin->HandleInput(kind, ia, ib);
}

} // namespace

TEST_F(MWinDemoScreenshotTest, PushButtonsACheckboxAndACaptionAnswerInput)
{
    g_demo_calls.clear();
    MWinTextures* textures = mwin->GetTextures();
    const char* w = "WHITE";
    // Push buttons and checkboxes: grey, yellow under the pointer, darker pressed.
    ASSERT_EQ(
        1, textures->AddStandardTextureButton(27, "PUSH", w, 0, 0, 1, 1, w, 0, 0, 1, 1, w, 0, 0, 1, 1, w, 0, 0, 1, 1));
    // The picture is plain white, so the state's colour is what reaches the screen, and the pixel
    // checks can be worked out from it: 0.5 x 255 is about 128.
    textures->SetTextureButtonStateColour("PUSH", MWIN_TEXSTATE_NORMAL, 0.5f, 0.5f, 0.5f, 1);
    textures->SetTextureButtonStateColour("PUSH", MWIN_TEXSTATE_HIGHLIGHTED, 0.9f, 0.9f, 0.3f, 1);
    textures->SetTextureButtonStateColour("PUSH", MWIN_TEXSTATE_PRESSED, 0.3f, 0.3f, 0.3f, 1);
    // The checkbox's box: green ticked, red unticked.
    const char* none = "";
    ASSERT_EQ(1, textures->AddStandardTextureButton(17, "TICK", w, 0, 0, 1, 1, none, 0, 0, 0, 0, none, 0, 0, 0, 0, none,
                                                    0, 0, 0, 0));
    ASSERT_EQ(1, textures->AddStandardTextureButton(18, "UNTICK", w, 0, 0, 1, 1, none, 0, 0, 0, 0, none, 0, 0, 0, 0,
                                                    none, 0, 0, 0, 0));
    textures->SetTextureButtonStateColour("TICK", MWIN_TEXSTATE_NORMAL, 0.1f, 0.8f, 0.1f, 1);
    textures->SetTextureButtonStateColour("UNTICK", MWIN_TEXSTATE_NORMAL, 0.8f, 0.1f, 0.1f, 1);

    MWinCollection* c = mwin->GetDesktop()->AddCollection("DEMO");
    // Button positions are relative to this corner. OK at (60, 170) is drawn at (180, 270) and
    // reaches (300, 310); the pixel and pointer positions below are found in the same way.
    _MWinWindowCreateInfo info = WindowInfo(120, 100, 400, 240);
    MWinWindow* window = c->AddWindow("WIN", &info);
    MWinButton* caption =
        window->AddButton("CAPTION", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Deal the cards?", 20, 20, 360, 30);
    caption->SetFont("Main");
    caption->SetTextColour(1, 1, 1, 1);
    caption->SetTextScale(1.5f, 1.5f);
    MWinButton* box = window->AddButton("SOUND", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_DEFAULT", "Sound", 20, 80, 200, 30,
                                        DemoCheck, 0, 0);
    box->SetFont("Main");
    box->SetTextAlign(MWIN_TEXT_ALIGN_LEFT);
    char sound = 0;
    // The variable is 0 when bound, so the first frame must show the unticked box.
    box->RegisterCharVariable(&sound);
    MWinButton* ok =
        window->AddButton("OK", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "OK", 60, 170, 120, 40, DemoClick, 1, 0);
    MWinButton* cancel = window->AddButton("CANCEL", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Cancel", 220, 170, 120,
                                           40, DemoClick, 0, 0);
    ok->SetFont("Main");
    cancel->SetFont("Main");
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    // Parks the pointer outside the window, so that nothing is highlighted in the first frame.
    Input(mwin, 1, 5, 5);

    mwin->RenderMain();
    ReadFrame("ui_demo_" + std::to_string(shot++));
    EXPECT_TRUE(Near(At(130, 110), 51, 51, 204)) << "window background";
    EXPECT_GT(BrightIn(140, 120, 500, 150), 30) << "the caption's white text";
    // The checkbox is drawn from (140, 180). Its box is 12 wide with a margin of 3 and centred in
    // a height of 30, so it covers 143 to 155 by 189 to 201, with its middle here.
    EXPECT_TRUE(Near(At(149, 195), 204, 25, 25)) << "the unticked box";
    EXPECT_TRUE(Near(At(335, 183), 128, 128, 128)) << "the checkbox's background";
    EXPECT_TRUE(Near(At(183, 273), 128, 128, 128)) << "OK";
    EXPECT_TRUE(Near(At(343, 273), 128, 128, 128)) << "Cancel";
    EXPECT_GT(DarkIn(180, 270, 300, 310, 40), 10) << "OK's black text";
    EXPECT_GT(DarkIn(340, 270, 460, 310, 40), 10) << "Cancel's black text";
    EXPECT_TRUE(Near(At(170, 290), 51, 51, 204)) << "left of OK";

    // Hover over OK, then tick the checkbox with a click.
    Input(mwin, 1, 240, 290);
    mwin->RenderMain();
    ReadFrame("ui_demo_" + std::to_string(shot++));
    EXPECT_TRUE(Near(At(183, 273), 229, 229, 76)) << "OK highlighted";
    EXPECT_TRUE(Near(At(343, 273), 128, 128, 128)) << "Cancel not";
    // Still on the checkbox but well to the right of its box: a click anywhere along the control
    // ticks it. The move also takes the pointer off OK.
    Input(mwin, 1, 300, 195);
    mwin->HandleInput(2, 0, 1);
    mwin->HandleInput(2, 0, 0);
    // The checkbox reports during the input itself, before a frame or tick has run.
    EXPECT_EQ(g_demo_calls, std::vector<std::string>{"SOUND=1"});
    EXPECT_EQ(sound, 1);
    mwin->RenderMain();
    ReadFrame("ui_demo_" + std::to_string(shot++));
    EXPECT_TRUE(Near(At(149, 195), 25, 204, 25)) << "the ticked box";
    EXPECT_TRUE(Near(At(183, 273), 128, 128, 128)) << "OK no longer highlighted";

    // A click on Cancel reaches its callback on the next tick.
    Input(mwin, 1, 400, 290);
    mwin->HandleInput(2, 0, 1);
    // Drawn between press and release, because the pressed colour shows only while the button is
    // held: 0.3 x 255 is about 76.
    mwin->RenderMain();
    ReadFrame("ui_demo_" + std::to_string(shot++));
    EXPECT_TRUE(Near(At(343, 273), 76, 76, 76)) << "Cancel pressed";
    mwin->HandleInput(2, 0, 0);
    // The release alone adds no call: a push button's callback waits for Tick, unlike the
    // checkbox's.
    EXPECT_EQ(g_demo_calls.size(), 1u);
    mwin->Tick();
    EXPECT_EQ(g_demo_calls, (std::vector<std::string>{"SOUND=1", "CANCEL:0"}));
}
