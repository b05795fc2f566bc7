// The native window kit without a display: placement and DPI scaling of the
// window and its controls, the control limit, the pump, Escape, clicks on push
// buttons, lists and radio buttons, and the text box's wrapping and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "MWinTestSupport.h"
#include "SWin.h"

namespace
{
// The struct is zeroed before its fields are set, so whatever a test does not name reaches
// CreateMainWindow as zero and not as leftover stack contents.
_SWinCreateInfo Info(int x, int y, int w, int h)
{
    _SWinCreateInfo info;
    memset(&info, 0, sizeof(info));
    strcpy(info.title, "Updating");
    info.x = x;
    info.y = y;
    info.width = w;
    info.height = h;
    info.r = info.g = info.b = 0.9f;
    return info;
}

_SWinEvent Event(int kind, int x = 0, int y = 0, int key = 0)
{
    _SWinEvent e;
    memset(&e, 0, sizeof(e));
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.key = key;
    return e;
}

// The click callback is a plain function whose only argument is the window, so it leaves its
// result in these globals. SetUp clears them, or a click counted in one test would show in the
// next.
int g_clicks = 0;
SWin* g_clicked_by = nullptr;
void Clicked(SWin* swin)
{
    g_clicks++;
    g_clicked_by = swin;
}

class SWinTest : public ::testing::Test
{
  protected:
    // At 96 DPI the scale is 1, so tests that keep this desktop can use the same numbers for a
    // control's place and for the mouse events aimed at it.
    void SetUp() override
    {
        DebugResetForTests();
        g_clicks = 0;
        g_clicked_by = nullptr;
        SWinSetSystemForTests(true, 1920, 1080, 96, true);
    }
    void TearDown() override
    {
        SWinSetSystemForTests(false, 0, 0, 0, false);
        DebugResetForTests();
    }
    // Feeds one event and runs the pump once.
    int Feed(SWin& swin, const _SWinEvent& e)
    {
        swin.FeedEvent(e);
        // Hands on the pump's answer: 1 when nothing was waiting, 2 when an event was handled, 0
        // once the window is gone or the loop was told to quit.
        return swin.ProcessAnyWindowsMessages();
    }
};
} // namespace

TEST_F(SWinTest, AWindowIsFittedCentredAndScaled)
{
    // A position of -1 asks for centring; the e fields are the expected rectangle. First row: x =
    // (1920 - 450) / 2 = 735 and y = (1080 - 90) / 2 = 495. Last row: 144 DPI is 1.5 times 96, so
    // 400 x 200 becomes 600 x 300, with x = (1920 - 600) / 2 = 660 and y = (1080 - 300) / 2 = 390.
    struct Case
    {
        int work_w, work_h;
        float dpi;
        int x, y, w, h;
        int ex, ey, ew, eh;
    } cases[] = {
        {1920, 1080, 96, -1, -1, 450, 90, 735, 495, 450, 90},
        {1920, 1080, 0, -1, -1, 450, 90, 735, 495, 450, 90},     // unknown DPI: scale 1
        {0, 0, 96, -1, -1, 640, 420, 320, 302, 640, 420},        // unknown desktop: 1280 x 1024
        {800, 600, 96, 700, 550, 200, 100, 600, 500, 200, 100},  // moved in from the right and the bottom
        {800, 600, 96, 10, -1, 1000, 900, 0, 0, 800, 600},       // no larger than the desktop
        {1920, 1080, 144, -1, -1, 400, 200, 660, 390, 600, 300}, // scaled about the desktop's centre
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x + c.dpi);
        // The desktop has to be set before CreateMainWindow, which places the window. Each row
        // gets a fresh SWin because one that already has a window refuses another.
        SWinSetSystemForTests(true, c.work_w, c.work_h, c.dpi, true);
        SWin swin;
        _SWinCreateInfo info = Info(c.x, c.y, c.w, c.h);
        ASSERT_TRUE(swin.CreateMainWindow(&info));
        int x, y, w, h;
        swin.GetWindowRect(&x, &y, &w, &h);
        EXPECT_EQ(c.ex, x);
        EXPECT_EQ(c.ey, y);
        EXPECT_EQ(c.ew, w);
        EXPECT_EQ(c.eh, h);
    }
}

TEST_F(SWinTest, ControlsAreScaledAndLimited)
{
    SWinSetSystemForTests(true, 1920, 1080, 144, true);
    SWin swin;
    _SWinCreateInfo info = Info(-1, -1, 400, 300);
    ASSERT_TRUE(swin.CreateMainWindow(&info));
    EXPECT_FLOAT_EQ(1.5f, swin.GetScale());
    // Place and size are both multiplied by 1.5: 10 becomes 15, 22 becomes 33, 80 becomes 120 and
    // 20 becomes 30.
    const int index = swin.AddButtonToWindow(SWIN_BUTTON_STATIC, 10, 22, 80, 20, "Text");
    ASSERT_EQ(0, index);
    const _SWinButton* b = swin.GetButton(index);
    EXPECT_EQ(15, b->x);
    EXPECT_EQ(33, b->y);
    EXPECT_EQ(120, b->width);
    EXPECT_EQ(30, b->height);
    // A centred control.
    const _SWinButton* centred = swin.GetButton(swin.AddButtonToWindow(SWIN_BUTTON_STATIC, -1, 10, 100, 20, "C"));
    // Centring works on scaled sizes: the window is 400 * 1.5 = 600 wide and the control 150, so x
    // = (600 - 150) / 2 = 225.
    EXPECT_EQ(225, centred->x);

    EXPECT_EQ(-1, swin.AddButtonToWindow((_SWinButtonType)5, 0, 0, 10, 10, ""));
    EXPECT_TRUE(LogHas("Unknown button type 5"));
    // Two controls exist already, so this adds only what is missing up to the limit. A refused add
    // ends the test through ASSERT_GE instead of looping for ever.
    while (swin.GetNumButtons() < SWIN_MAX_BUTTONS)
        ASSERT_GE(swin.AddButtonToWindow(SWIN_BUTTON_ENTRY, 0, 0, 1, 1, ""), 0);
    EXPECT_EQ(-1, swin.AddButtonToWindow(SWIN_BUTTON_STATIC, 0, 0, 10, 10, "25th"));
    EXPECT_TRUE(LogHas("Too many buttons"));
}

TEST_F(SWinTest, TextsAndCallbacksBelongToTheirKinds)
{
    SWin swin;
    EXPECT_EQ(-1, swin.AddButtonToWindow(SWIN_BUTTON_STATIC, 0, 0, 10, 10, ""));
    EXPECT_TRUE(LogHas("No window"));
    EXPECT_FALSE(swin.CreateMainWindow(nullptr));
    EXPECT_TRUE(LogHas("No info specified"));
    _SWinCreateInfo info = Info(-1, -1, 400, 300);
    ASSERT_TRUE(swin.CreateMainWindow(&info));
    EXPECT_FALSE(swin.CreateMainWindow(&info));
    EXPECT_TRUE(LogHas("Window already created"));

    const int text = swin.AddButtonToWindow(SWIN_BUTTON_STATIC, 10, 10, 100, 20, "Downloading...");
    EXPECT_FALSE(swin.PushButtonSetCallback(text, Clicked));
    EXPECT_TRUE(LogHas("Not a push button"));
    EXPECT_FALSE(swin.PushButtonSetCallback(7, Clicked));

    char buffer[8];
    // The copy is cut to fit and still counts as a success: 8 bytes hold seven characters and the
    // terminator.
    ASSERT_TRUE(swin.GetButtonText(text, buffer, sizeof(buffer)));
    EXPECT_STREQ("Downloa", buffer);
    ASSERT_TRUE(swin.SetButtonText(text, "Done"));
    ASSERT_TRUE(swin.GetButtonText(text, buffer, sizeof(buffer)));
    EXPECT_STREQ("Done", buffer);
    EXPECT_TRUE(swin.SetButtonTextAlign(text, SWIN_TEXT_ALIGN_RIGHT));
    EXPECT_TRUE(swin.SetButtonTextAlign(text, SWIN_TEXT_ALIGN_LEFT)); // adds nothing, clears nothing
    EXPECT_EQ(SWIN_TEXT_ALIGN_RIGHT, swin.GetButton(text)->align);
    EXPECT_FALSE(swin.SetButtonTextAlign(text, (_SWinTextAlign)3));

    const int entry = swin.AddButtonToWindow(SWIN_BUTTON_ENTRY, 0, 0, 10, 10, "x");
    EXPECT_FALSE(swin.SetButtonText(entry, "y"));
}

TEST_F(SWinTest, APushButtonClicksOnReleaseOverIt)
{
    SWin swin;
    _SWinCreateInfo info = Info(-1, -1, 400, 300);
    ASSERT_TRUE(swin.CreateMainWindow(&info));
    // At scale 1 the button covers x 100 to 180 and y 200 to 224, so 110,210 and 120,212 lie on it
    // and 300,10 does not.
    const int ok = swin.AddPushButton(100, 200, 80, 24, "OK", Clicked);
    ASSERT_GE(ok, 0);
    EXPECT_EQ(1, swin.ProcessAnyWindowsMessages());
    EXPECT_EQ(2, Feed(swin, Event(SWIN_EVENT_MOUSE_MOVE, 110, 210)));
    EXPECT_TRUE(swin.GetButton(ok)->hover);
    Feed(swin, Event(SWIN_EVENT_MOUSE_DOWN, 110, 210));
    EXPECT_TRUE(swin.GetButton(ok)->pressed);
    EXPECT_EQ(0, g_clicks);
    Feed(swin, Event(SWIN_EVENT_MOUSE_UP, 120, 212));
    EXPECT_EQ(1, g_clicks);
    EXPECT_EQ(&swin, g_clicked_by);
    // Let go elsewhere: no click.
    Feed(swin, Event(SWIN_EVENT_MOUSE_DOWN, 110, 210));
    Feed(swin, Event(SWIN_EVENT_MOUSE_UP, 300, 10));
    EXPECT_EQ(1, g_clicks);
    EXPECT_FALSE(swin.GetButton(ok)->pressed);
    // A disabled button takes no click.
    swin.EnableButton(ok, false);
    Feed(swin, Event(SWIN_EVENT_MOUSE_DOWN, 110, 210));
    Feed(swin, Event(SWIN_EVENT_MOUSE_UP, 110, 210));
    EXPECT_EQ(1, g_clicks);
}

TEST_F(SWinTest, EscapeReleasedClosesTheWindow)
{
    SWin swin;
    _SWinCreateInfo info = Info(-1, -1, 400, 300);
    ASSERT_TRUE(swin.CreateMainWindow(&info));
    EXPECT_EQ(2, Feed(swin, Event(SWIN_EVENT_KEY_DOWN, 0, 0, 27)));
    EXPECT_TRUE(swin.IsCreated());
    // The pump that closes the window still answers 2, since it did handle an event; the 0 comes
    // with the next call.
    EXPECT_EQ(2, Feed(swin, Event(SWIN_EVENT_KEY_UP, 0, 0, 27)));
    EXPECT_FALSE(swin.IsCreated());
    EXPECT_EQ(0, swin.ProcessAnyWindowsMessages());
    // A new window after the old one, under a class of its own.
    const int first_class = swin.GetClassNumber();
    ASSERT_TRUE(swin.CreateMainWindow(&info));
    EXPECT_NE(first_class, swin.GetClassNumber());
    EXPECT_EQ(1, swin.ProcessAnyWindowsMessages());
    // Quitting stops the pump but leaves the window, so the first DestroyMainWindow still has
    // something to destroy and the second has nothing.
    EXPECT_TRUE(swin.QuitWindowLoop());
    EXPECT_EQ(0, swin.ProcessAnyWindowsMessages());
    EXPECT_TRUE(swin.DestroyMainWindow());
    EXPECT_FALSE(swin.DestroyMainWindow());
}

TEST_F(SWinTest, ListsAndRadioButtonsRecordTheChoice)
{
    SWin swin;
    _SWinCreateInfo info = Info(-1, -1, 400, 300);
    ASSERT_TRUE(swin.CreateMainWindow(&info));
    const int list = swin.AddButtonToWindow(SWIN_BUTTON_LIST, 10, 10, 200, 24, "");
    for (const char* mode : {"640 x 480", "800 x 600", "1024 x 768"})
        swin.ListAddString(list, mode);
    ASSERT_TRUE(swin.ListSetSelection(list, 0));
    Feed(swin, Event(SWIN_EVENT_MOUSE_DOWN, 50, 20)); // opens; rows 20 high below the box
    // The box ends at y = 10 + 24 = 34, so y = 79 is 45 pixels into the rows, and 45 / 20 gives
    // row 2, the third string.
    Feed(swin, Event(SWIN_EVENT_MOUSE_DOWN, 50, 34 + 2 * 20 + 5));
    EXPECT_EQ(2, swin.ListGetSelection(list));
    EXPECT_FALSE(swin.ListSetSelection(list, 3));

    const int a = swin.AddButtonToWindow(SWIN_BUTTON_RADIO, 10, 100, 100, 20, "Windowed");
    const int b = swin.AddButtonToWindow(SWIN_BUTTON_RADIO, 10, 120, 100, 20, "Full screen");
    swin.RadioSetChecked(a);
    // y = 130 falls in b, which spans 120 to 140. The press alone makes the choice, and checking b
    // clears a.
    Feed(swin, Event(SWIN_EVENT_MOUSE_DOWN, 20, 130));
    EXPECT_TRUE(swin.IsChecked(b));
    EXPECT_FALSE(swin.IsChecked(a));
}

TEST_F(SWinTest, TheTextBoxWrapsAndScrolls)
{
    SWin swin;
    _SWinCreateInfo info = Info(-1, -1, 400, 300);
    ASSERT_TRUE(swin.CreateMainWindow(&info));
    // 200 wide: 176 for the text, 25 characters of 7 pixels; 4 lines of 16.
    const int box = swin.AddButtonToWindow(SWIN_BUTTON_EDIT, 10, 10, 200, 68, "");
    // The twelve words take 74 characters, at least three lines of 25. The line break puts the
    // second paragraph on a line of its own, which makes four or more.
    std::string text;
    for (int i = 0; i < 12; i++)
        text += "word" + std::to_string(i) + " ";
    text += "\nsecond paragraph";
    swin.SetButtonText(box, text.c_str());
    const std::vector<std::string> lines = swin.GetWrappedLines(box);
    ASSERT_GE(lines.size(), 4u);
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 25u) << line;
    EXPECT_EQ("second paragraph", lines.back());
    _SWinEvent wheel = Event(SWIN_EVENT_WHEEL, 50, 30);
    wheel.wheel = -1;
    Feed(swin, wheel);
    // A wheel of -1 moves three lines down, but no further than the last full page: six lines in a
    // box of four would stop at 2.
    EXPECT_EQ(std::min(3, (int)lines.size() - 4), swin.GetButton(box)->scroll);
    wheel.wheel = 5;
    // Five steps back are more than was scrolled, so the position must stop at 0 and not go
    // negative.
    Feed(swin, wheel);
    EXPECT_EQ(0, swin.GetButton(box)->scroll);
}
