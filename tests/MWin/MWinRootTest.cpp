/*
 * Exercises the UI root through simulated input: a click at a screen position leaves a message in
 * the root's queue, and a later Tick() delivers it to the button's callback. RecordClick appends
 * each delivery to g_clicks, and the tests compare that list together with captured log lines and
 * queue counts. BuildScreen supplies the collection, window and button that the click and key
 * tests aim at. The last two tests cover ID copying and comparison and font registration, and do
 * not use the MWinRootTest fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MWinController.h"
#include "MWinTestSupport.h"

namespace
{
std::vector<std::string> g_clicks;
void RecordClick(MWin*, _MWinButtonCallbackInfo* info, int user, int)
{
    // The user value shows which AddButton call was hit: "OK:7" is the button from BuildScreen,
    // "YES:1" the one in the popup test.
    g_clicks.push_back(std::string(info->button_id) + ":" + std::to_string(user));
}

class MWinRootTest : public ::testing::Test, public MWinFixture
{
  protected:
    // g_clicks outlives the fixture object, so without this the clicks of one test would count in
    // the next.
    void SetUp() override { g_clicks.clear(); }

    // One screen: a window at (100, 100) 200x100 with a push button at its
    // top-left corner (drawn at 110, 110, 60x20).
    MWinButton* BuildScreen(const char* collection_id = "MAIN")
    {
        MWinCollection* c = mwin->GetDesktop()->AddCollection(collection_id);
        _MWinWindowCreateInfo info = WindowInfo(100, 100, 200, 100);
        MWinWindow* w = c->AddWindow("WIN", &info);
        // The offset is relative to the window, 100 + 10 = 110, so the button spans x 110 to 170
        // and y 110 to 130. The tests' click at (120, 115) falls inside. The 7 comes back as the
        // callback's user argument.
        MWinButton* b =
            w->AddButton("OK", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "OK", 10, 10, 60, 20, RecordClick, 7, 0);
        return b;
    }
};
} // namespace

TEST_F(MWinRootTest, ClickReachesCallbackOnTheNextTickOnly)
{
    BuildScreen();
    Click(120, 115);
    EXPECT_TRUE(g_clicks.empty());
    EXPECT_EQ(mwin->GetNumQueuedMessages(), 1);
    EXPECT_EQ(mwin->Tick(), 1);
    EXPECT_EQ(g_clicks, std::vector<std::string>{"OK:7"});
    // A second tick finds nothing left, so one click gives exactly one call.
    EXPECT_EQ(mwin->Tick(), 0);
    EXPECT_EQ(g_clicks.size(), 1u);
}

TEST_F(MWinRootTest, SecondClickBeforeTheTickIsRefused)
{
    BuildScreen();
    Click(120, 115);
    Click(120, 115);
    EXPECT_TRUE(LogHas("Queue not empty"));
    // Two ticks, so that a second message waiting behind the first would also show up in g_clicks.
    mwin->Tick();
    mwin->Tick();
    EXPECT_EQ(g_clicks.size(), 1u);
}

TEST_F(MWinRootTest, ClickWhoseScreenWentAwayCallsNothing)
{
    BuildScreen();
    Click(120, 115);
    // The click is already queued when its button goes away. Messages name their target by IDs
    // that are looked up at delivery, so the tick finds no button and reports 0.
    mwin->GetDesktop()->RemoveAllCollections();
    EXPECT_EQ(mwin->Tick(), 0);
    EXPECT_TRUE(g_clicks.empty());
    EXPECT_EQ(mwin->GetNumQueuedMessages(), 0);

    // A message whose button cannot be found again is dropped with a log line.
    BuildScreen();
    // Queuing succeeds although no button GONE exists, because the IDs are resolved only in
    // Tick().
    ASSERT_EQ(mwin->AddMessageToQueue("MAIN", "WIN", "GONE", MWIN_MESSAGE_CALL_CALLBACK), 1);
    EXPECT_EQ(mwin->Tick(), 0);
    EXPECT_TRUE(LogHas("mwinp->GetButtonFromIDs() failed [MAIN, WIN, GONE]"));
    EXPECT_EQ(mwin->GetNumQueuedMessages(), 0);
    EXPECT_TRUE(g_clicks.empty());
}

TEST_F(MWinRootTest, QueueRefusesEmptyIDs)
{
    // One empty ID among the three is enough for a refusal, reported as 0.
    EXPECT_EQ(mwin->AddMessageToQueue("C", "", "B", MWIN_MESSAGE_CALL_CALLBACK), 0);
    EXPECT_TRUE(LogHas("ID(s) invalid"));
}

TEST_F(MWinRootTest, PressesGoToThePopupCollectionWhenOneShows)
{
    BuildScreen();
    MWinCollection* popup = mwin->GetDesktop()->AddCollection("MWIN_POPUP");
    mwin->SetPopupCollection(popup);
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 200, 100, 1);
    MWinWindow* w = popup->AddWindow("POPWIN", &info);
    w->AddButton("YES", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Yes", 10, 10, 60, 20, RecordClick, 1, 0);
    // The same spot: the popup's button lies over the screen's.
    Click(120, 115);
    mwin->Tick();
    // The list has a single entry, so the covered OK button received nothing from the same click.
    EXPECT_EQ(g_clicks, std::vector<std::string>{"YES:1"});
    EXPECT_TRUE(popup->IsActive());
    EXPECT_FALSE(mwin->GetCollectionFromID("MAIN", 0)->IsActive());

    // From here on the popup's collection is no longer found by its ID, and the same spot belongs
    // to the screen's button again.
    mwin->PopupCloseCollection();
    EXPECT_EQ(mwin->GetCollectionFromID("MWIN_POPUP", 0), nullptr);
    Click(120, 115);
    mwin->Tick();
    // Only the last entry is compared, since YES:1 from the first click is still in the list.
    EXPECT_EQ(g_clicks.back(), "OK:7");
}

TEST_F(MWinRootTest, KeysWhileDisabledReachNothing)
{
    MWinButton* ok = BuildScreen();
    // Key 13 clicks the window's default button, so without this line neither key press below
    // could produce a callback.
    ok->SetDefaultButtonForParentWindow();
    mwin->SetKeysEnabled(0);
    EXPECT_EQ(Key(13), 0);
    mwin->Tick();
    EXPECT_TRUE(g_clicks.empty());
    mwin->SetKeysEnabled(1);
    EXPECT_EQ(Key(13), 1);
    mwin->Tick();
    // One entry, not two: the key pressed while keys were disabled was dropped, not kept for
    // later.
    EXPECT_EQ(g_clicks, std::vector<std::string>{"OK:7"});
}

TEST_F(MWinRootTest, TextureStateFollowsHoverPressAndDisable)
{
    MWinButton* ok = BuildScreen();
    EXPECT_EQ(ok->GetTextureState(), MWIN_TEXSTATE_NORMAL);
    Move(120, 115);
    EXPECT_EQ(ok->GetTextureState(), MWIN_TEXSTATE_HIGHLIGHTED);
    // Press and release are sent separately (last argument 1, then 0) because the state between
    // them is what is being checked.
    mwin->HandleInput(2, 0, 1);
    EXPECT_EQ(ok->GetTextureState(), MWIN_TEXSTATE_PRESSED);
    // Leaving while pressed: back to normal and no callback on the release.
    Move(400, 400);
    EXPECT_EQ(ok->GetTextureState(), MWIN_TEXSTATE_NORMAL);
    mwin->HandleInput(2, 0, 0);
    mwin->Tick();
    EXPECT_TRUE(g_clicks.empty());
    ok->Deactivate();
    EXPECT_EQ(ok->GetTextureState(), MWIN_TEXSTATE_DISABLED);
}

TEST_F(MWinRootTest, LayoutRecordsEqualTheDefaultsAtScaleOne)
{
    const _MWinLayoutSettings* active = mwin->GetScreenLayout();
    // Compares the whole record byte for byte, so a difference in a field not named below is
    // caught too.
    EXPECT_EQ(memcmp(active, &mwin->Settings().layouts[0], sizeof(*active)), 0);
    EXPECT_FLOAT_EQ(active->title_bar_height, 30);
    EXPECT_FLOAT_EQ(active->default_button_width, 60);
    EXPECT_FLOAT_EQ(active->Word(59), 2);
    EXPECT_FLOAT_EQ(active->Word(47), 0.05f);
    EXPECT_FLOAT_EQ(mwin->GetScreenLayout(2)->title_bar_height, 55);
    // A partial reset keeps the fields only a full reset writes.
    mwin->Settings().layouts[0].title_bar_height = 44;
    mwin->Settings().layouts[0].text_margin = 11;
    mwin->Settings().layouts[0].default_button_width = 70;
    mwin->Settings().layouts[0].default_button_height = 21;
    mwin->Settings().layouts[0].hide_button_width = 66;
    mwin->Settings().activate_window_under_mouse = 0;
    // With 0 only part of the settings is reset. Each field above was first moved off its default,
    // so a kept value can be told from a reset one: title_bar_height stays 44 instead of returning
    // to 30, while hide_button_width goes from 66 back to 50.
    mwin->SetDefaultSettings(0);
    EXPECT_FLOAT_EQ(mwin->Settings().layouts[0].title_bar_height, 44);
    EXPECT_FLOAT_EQ(mwin->Settings().layouts[0].text_margin, 11);
    EXPECT_FLOAT_EQ(mwin->Settings().layouts[0].default_button_width, 70);
    EXPECT_FLOAT_EQ(mwin->Settings().layouts[0].default_button_height, 21);
    EXPECT_FLOAT_EQ(mwin->Settings().layouts[0].hide_button_width, 50);
    EXPECT_EQ(mwin->Settings().activate_window_under_mouse, 0);
}

TEST_F(MWinRootTest, StartupAndShutdownTwiceAreLoggedAndHarmless)
{
    // The fixture's root is already running, so this first explicit call is the repeated one.
    mwin->Startup();
    EXPECT_TRUE(LogHas("MWin already on"));
    EXPECT_TRUE(mwin->IsOn());
    BuildScreen();
    mwin->Shutdown();
    EXPECT_FALSE(mwin->IsOn());
    // Shutdown drops the collections, but the desktop object can still be queried.
    EXPECT_EQ(mwin->GetDesktop()->GetFirstCollection(), nullptr);
    mwin->Shutdown();
    EXPECT_TRUE(LogHas("MWin not on"));
    EXPECT_EQ(mwin->HandleInput(5, 13, 0), 0);
}

TEST(MWinIDs, CopyAndCompare)
{
    DebugResetForTests();
    char id[MWIN_ID_SIZE];
    EXPECT_EQ(MWinCopyID(id, std::string(31, 'a').c_str()), 1);
    EXPECT_EQ(std::string(id), std::string(31, 'a'));
    // 31 characters is the longest ID accepted. One more is refused whole, not cut short, and the
    // destination keeps its previous text.
    EXPECT_EQ(MWinCopyID(id, std::string(32, 'b').c_str()), 0);
    EXPECT_EQ(std::string(id), std::string(31, 'a'));
    EXPECT_TRUE(LogHas("Source string Too Long"));
    EXPECT_EQ(MWinCopyID(nullptr, "x"), 0);
    EXPECT_EQ(MWinCopyID(id, nullptr), 0);

    // Comparison is case-sensitive and covers the full length, so "OK" does not match "OKAY". Two
    // empty or two null IDs also count as different, so an unset ID matches nothing, not even
    // another unset one.
    struct Case
    {
        const char* a;
        const char* b;
        char equal;
    } cases[] = {{"OK", "OK", 1},       {"OK", "ok", 0}, {"", "", 0},
                 {nullptr, nullptr, 0}, {"", "OK", 0},   {"OK", "OKAY", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MWinIDsEqual(c.a, c.b), c.equal) << (c.a ? c.a : "null");
    DebugResetForTests();
}

TEST(MWinFontsTest, RegistryAndStyles)
{
    MWinFixture f;
    MWinFonts* fonts = f.mwin->GetFonts();
    EngFont* main_font = reinterpret_cast<EngFont*>(0x1000); // only the pointer is kept
    EXPECT_EQ(fonts->AddUserFontPointer("Main", main_font), 0);
    // IDs must be unique, while the same font pointer may be registered again under another ID, as
    // "Small" shows.
    EXPECT_EQ(fonts->AddUserFontPointer("Main", main_font), MWIN_FONT_NUM_NONE);
    EXPECT_TRUE(LogHas("Font <Main> already created"));
    EXPECT_EQ(fonts->AddUserFontPointer("Small", main_font), 1);
    EXPECT_EQ(fonts->GetFontNumFromID("Small"), 1);
    // An id too long for the field is refused, not stored as a nameless font
    // that would break the next registration and the fonts' creation.
    const std::string long_id(32, 'L');
    EXPECT_EQ(fonts->AddUserFontPointer(long_id.c_str(), main_font), MWIN_FONT_NUM_NONE);
    EXPECT_TRUE(LogHas("Source string Too Long"));
    // Number 2 follows directly after 0 and 1, so the refused registrations used up no font
    // number.
    EXPECT_EQ(fonts->AddUserFontPointer("Big", main_font), 2);
    EXPECT_TRUE(fonts->CreateFonts());
    fonts->DestroyFonts();
    // Cleared so that the zero count below covers just the next two lookups: asking for no font,
    // by its reserved ID or an empty one, is not an error and logs nothing, unlike the unknown ID
    // "Missing".
    DebugResetMessages();
    EXPECT_EQ(fonts->GetFontNumFromID("MWIN_FONT_NONE"), MWIN_FONT_NUM_NONE);
    EXPECT_EQ(fonts->GetFontNumFromID(""), MWIN_FONT_NUM_NONE);
    EXPECT_EQ(DebugGetNumMessages(), 0);
    EXPECT_EQ(fonts->GetFontNumFromID("MWIN_FONT_DEFAULT"), MWIN_FONT_NUM_DEFAULT);
    EXPECT_EQ(fonts->GetFontNumFromID("Missing"), MWIN_FONT_NUM_NONE);
    EXPECT_TRUE(LogHas("Font <Missing> does not exist"));
    EXPECT_EQ(fonts->GetFont(MWIN_FONT_NUM_DEFAULT), nullptr);

    EXPECT_EQ(fonts->AddFontStyleToFont(0, "Title", 1.2f, 1.2f, 1, 1, 1, 1), 0);
    EXPECT_EQ(fonts->AddFontStyleToFont(0, "Small", 0.8f, 0.8f, 0, 0, 0, 1), 1);
    // A zero scale is refused, and no style of that name is left behind.
    EXPECT_EQ(fonts->AddFontStyleToFont(0, "Flat", 1, 0, 0, 0, 0, 1), -1);
    // Three fonts are registered, so valid numbers are 0 to 2; the log line gives the bad number
    // and then the count.
    EXPECT_EQ(fonts->AddFontStyleToFont(5, "Far", 1, 1, 0, 0, 0, 1), -1);
    EXPECT_TRUE(LogHas("Bad font num 5 (3)"));
    const MWinFontStyle* style = fonts->GetFontStyle(0, "Small");
    ASSERT_NE(style, nullptr);
    EXPECT_FLOAT_EQ(style->scale_x, 0.8f);
    EXPECT_EQ(fonts->GetFontStyle(0, "Flat"), nullptr);
    // Styles belong to a single font. This asks font 1, which is itself named "Small", for a style
    // that was added to font 0.
    EXPECT_EQ(fonts->GetFontStyle(1, "Small"), nullptr);
    fonts->ReleaseAll();
}
