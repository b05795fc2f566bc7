// The skin drawn on the real OpenGL device over the baize and read back: a
// window on "Back1" with a title strip, a push button, a check box and a
// choice, their texts light as the game's are. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include "../MWin/MWinGLFixture.h"

#include "CribbageMWinSkin.h"
#include "EngLogProbe.h"

namespace
{
char Input(MWin* mwin, int kind, float a, float b)
{
    int ia, ib;
    memcpy(&ia, &a, sizeof(ia));
    memcpy(&ib, &b, sizeof(ib));
    return mwin->HandleInput(kind, ia, ib);
}

class SkinScreenshotTest : public MWinGLFixture
{
};
} // namespace

TEST_F(SkinScreenshotTest, AWindowOfTheSkinOverTheBaize)
{
    ASSERT_EQ(1, CribbageMWinSetupTexturesAndTexButs(mwin)) << EngLogErrorRecords();
    ASSERT_EQ(1, CribbageMWinSetupLayoutSettings(mwin));
    const int font = mwin->GetFonts()->GetFontNumFromID("Main");
    ASSERT_EQ(1, CribbageMWinAddFirstUserFontsStylesToFont(mwin, font));
    mwin->UpdateScreenLayouts();

    EngTexture baize("baize", 0);
    ASSERT_EQ(1, baize.LoadFromFile("Data\\Main\\0147.dat", 0, 2, 0));
    mwin->Settings().background_mode = 3;
    mwin->Settings().background_texture = &baize;

    MWinCollection* c = mwin->GetDesktop()->AddCollection("SKIN");
    _MWinWindowCreateInfo info = WindowInfo(140, 90, 360, 300);
    strcpy(info.bg_texbut, "Back1");
    MWinWindow* window = c->AddWindow("WIN", &info);
    MWinButton* title = window->AddButton("TITLE", MWIN_BUTTON_STATIC, "Title", "Options", 30, 12, 300, 34);
    title->SetFont("Main");
    title->SetTextColour(1, 1, 1, 0.8f);
    title->SetTextScale(1.3f, 1.3f);
    MWinButton* box = window->AddButton("SOUND", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_NONE", "Sound", 40, 80, 200, 30);
    box->SetFont("Main");
    box->SetTextAlign(MWIN_TEXT_ALIGN_LEFT);
    box->SetTextColour(1, 1, 1, 0.8f);
    char sound = 1;
    box->RegisterCharVariable(&sound);
    MWinButton* choice = window->AddButton("LEVEL", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 40, 130, 280, 32);
    choice->SetFont("Main");
    choice->SetTextColour(1, 1, 1, 0.9f);
    const char* levels[] = {"Easy", "Medium", "Hard"};
    ASSERT_TRUE(choice->ChoiceSetStrings(3, levels));
    choice->ChoiceSetSelNoCallback(1);
    MWinButton* deal = window->AddButton("DEAL", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Deal", 100, 220, 160, 40);
    deal->SetFont("Main");
    deal->SetTextColour(1, 1, 1, 0.9f);
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    Input(mwin, 1, 5, 5);

    mwin->RenderMain();
    ReadFrame("skin_window");
    const std::vector<unsigned char> normal = frame;

    // Outside the window: the green baize.
    std::array<int, 3> felt = At(40, 240);
    EXPECT_GT(felt[1], felt[0] + 30);
    EXPECT_GT(felt[1], felt[2] + 20);
    // Inside it the smoked panel, dark under the light texts, hides the felt.
    std::array<int, 3> panel = At(160, 200);
    EXPECT_LT(panel[1] + 40, felt[1]);
    // The title strip is lighter than the panel, with light text on it.
    EXPECT_GT(At(175, 115)[0], panel[0]);
    EXPECT_GT(BrightIn(170, 102, 470, 136, 170), 30);
    // The choice's bar shows over the panel.
    std::array<int, 3> bar = At(100, 236);
    EXPECT_NE(bar, At(100, 280));
    // The button shows the sheet's push button over the panel, with its
    // caption in white.
    std::array<int, 3> button = At(250, 322);
    EXPECT_GT(button[0], panel[0] + 15);
    EXPECT_GT(BrightIn(240, 310, 400, 350, 235), 5);

    // Hovered, the button's pixels change.
    Input(mwin, 1, 320, 330);
    mwin->RenderMain();
    ReadFrame("skin_window_hover");
    int differing = 0;
    for (int y = 312; y < 348; y++)
        for (int x = 242; x < 398; x++)
        {
            const unsigned char* a = &normal[(y * 640 + x) * 4];
            const unsigned char* b = &frame[(y * 640 + x) * 4];
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12) differing++;
        }
    EXPECT_GT(differing, 500);
    mwin->Settings().background_texture = nullptr;
    baize.Destroy();
}
