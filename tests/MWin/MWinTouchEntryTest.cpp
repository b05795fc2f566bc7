// The touch text entry: refused on the desktop, and with a tablet kind forced
// its keyboard types under each input type's rules, with automatic capitals,
// the Shift key's colours, stars for passwords and Done reporting OK; the
// key preview's box fading in and out on the recording null back-end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngFrameHooks.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngWhichDevice.h"
#include "ImageFixtures.h"
#include "MWinTestSupport.h"
#include "NullRenderProgram.h"
#include "MWinTextures.h"
#include "PlatRender.h"

namespace
{
// The results reported by finished entries, in order. Finished is a plain function with no access
// to the fixture, so it leaves them here; the fixture empties the list before each test.
std::vector<int> g_results;
void Finished(MWin*, char result, void*)
{
    g_results.push_back(result);
}

// Drives the entry as a user would: Open starts it on the fixture's buffer, Press runs the
// callbacks of its keys, and the tests compare the buffer, what the Text button shows and the
// results that Finished collects.
class MWinTouchEntryTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override { g_results.clear(); }
    // The forced kind outlives the fixture, so it is put back; otherwise a later test in the same
    // process would get the touch entry where it expects the ordinary popup.
    void TearDown() override { EngWhichDeviceForceTabletKindForTests(0); }

    // Gives null once the entry is closed, and for a key that the current layout does not have.
    MWinButton* Find(const std::string& id) { return mwin->GetButtonFromIDs("KeyInput", "MainWin", id.c_str(), 0); }
    // Presses the keys named (a key's character, or "Space", "Shift", "Del").
    void Press(const std::vector<std::string>& keys)
    {
        for (const std::string& k : keys)
        {
            // Shift and Del are IDs as they stand; the rest get a prefix, so "Q" becomes KEY_Q and
            // "Space" KEY_Space. A missing key ends only this call of Press, not the test that
            // made it.
            MWinButton* key = Find(k == "Shift" || k == "Del" ? k : "KEY_" + k);
            ASSERT_NE(nullptr, key) << k;
            key->CallCallback();
        }
    }
    // The options are set anew for each entry because they last for one only. The buffer is passed
    // as it is, so a test that wants an empty start clears it first.
    bool Open(int type, char password, char auto_caps, const char* title = "Name", const char* message = nullptr)
    {
        mwin->PopupGetTextSetOptions(type, password, auto_caps);
        return mwin->PopupGetText(title, message, buffer, sizeof(buffer), Finished, nullptr);
    }

    // Room for 15 characters and the terminating zero.
    char buffer[16] = "";
};
} // namespace

TEST_F(MWinTouchEntryTest, TheDesktopKeepsTheOrdinaryPopup)
{
    EXPECT_FALSE(mwin->PopupGetText_Mobile("T", "M", buffer, sizeof(buffer), Finished, nullptr));
    EXPECT_TRUE(LogHas("Not mobile."));
    // Empties the log, so that the next check cannot be met by the message already found.
    DebugResetForTests();
    MWinPopupGetTextKeyCB_Mobile(mwin, nullptr, 0, 'A');
    EXPECT_TRUE(LogHas("Not mobile."));
    EXPECT_FALSE(mwin->PopupRenderFullScreenTextEntryMobile(1));

    // All three options are set to something other than 0, so that reading zeros back after the
    // popup has opened proves they were reset.
    mwin->PopupGetTextSetOptions(1, 1, 1);
    ASSERT_TRUE(mwin->PopupGetText("T", "M", buffer, sizeof(buffer), Finished, nullptr));
    EXPECT_NE(nullptr, mwin->GetPopupCollection());
    EXPECT_EQ(nullptr, mwin->GetDesktop()->GetCollectionFromID("KeyInput", 0));
    int type;
    char password, caps;
    mwin->PopupGetTextGetOptions(&type, &password, &caps);
    EXPECT_EQ(0, type + password + caps) << "options last for one entry";
}

// Type 1 takes a minus only at the front and a single point, so the last two keys of the first
// case are dropped. Type 2 drops a leading point, the 3 that would be a fourth digit after 192,
// and the second of two points in a row. In type 3 Shift stays on once pressed: W and E are both
// capitals.
TEST_F(MWinTouchEntryTest, InputRulesPerType)
{
    EngWhichDeviceForceTabletKindForTests(1);
    struct Case
    {
        int type;
        std::vector<std::string> keys;
        std::string typed;
    } cases[] = {
        {1, {"-", "1", "2", ".", "5", "-", "."}, "-12.5"},
        {1, {"3", "-"}, "3"},
        {2, {".", "1", "9", "2", "3", ".", ".", "1"}, "192.1"},
        {3, {"Q", "Shift", "W", "E", "@"}, "qWE@"},
    };
    for (const Case& c : cases)
    {
        buffer[0] = 0;
        g_results.clear();
        ASSERT_TRUE(Open(c.type, 0, 0)) << c.type;
        EXPECT_TRUE(mwin->PopupRenderFullScreenTextEntryMobile(1));
        // For numbers and addresses the Shift key is hidden but still exists, while the minus key
        // of an address entry is not made at all.
        EXPECT_EQ(c.type == 1 || c.type == 2, Find("Shift")->IsShown() == 0) << "no Shift for numbers";
        EXPECT_EQ(c.type != 2, Find("KEY_-") != nullptr) << "no minus key for addresses";
        Press(c.keys);
        EXPECT_EQ(c.typed, buffer) << c.type;
        EXPECT_STREQ(c.typed.c_str(), Find("Text")->GetTextP());
        Find("Done")->CallCallback();
        // Exactly one result, so Done calls back once. It also takes the entry's collection away,
        // after which there is nothing to render.
        EXPECT_EQ(std::vector<int>{1}, g_results);
        EXPECT_EQ(nullptr, mwin->GetDesktop()->GetCollectionFromID("KeyInput", 0));
        EXPECT_FALSE(mwin->PopupRenderFullScreenTextEntryMobile(1));
    }
}

TEST_F(MWinTouchEntryTest, AutomaticCapitalsShiftColoursAndPasswords)
{
    EngWhichDeviceForceTabletKindForTests(1);
    ASSERT_TRUE(Open(0, 0, 1));
    // A red of 0.498 marks Shift as on and 0.8 as off. It is on before the first key, because
    // automatic capitals start with one.
    const _ColourRGBA on = Find("Shift")->GetColourMultiplier();
    EXPECT_FLOAT_EQ(0.498f, on.r);
    EXPECT_FLOAT_EQ(1.0f, on.g);
    Press({"H"});
    EXPECT_FLOAT_EQ(0.8f, Find("Shift")->GetColourMultiplier().r);
    // The automatic capital covers a single letter, so "ello" is small; the full stop and space
    // switch it on again for the W.
    Press({"E", "L", "L", "O", ".", "Space", "W", "O", "R", "L", "D"});
    EXPECT_STREQ("Hello. World", buffer);
    Press({"Del", "Del", "Del", "Del", "Del"});
    EXPECT_STREQ("Hello. ", buffer);
    Press({"Del", "Del"});
    EXPECT_STREQ("Hello", buffer);
    // Six deletions for five letters: the one too many must leave the empty buffer alone.
    Press({"Del", "Del", "Del", "Del", "Del", "Del"});
    EXPECT_STREQ("", buffer);
    EXPECT_FLOAT_EQ(0.498f, Find("Shift")->GetColourMultiplier().r) << "empty again: a capital next";

    // A full buffer takes no more.
    for (int i = 0; i < 20; i++)
        Press({"A"});
    EXPECT_EQ(15u, strlen(buffer));
    Find("Done")->CallCallback();

    // The entry before left its 15 letters here.
    buffer[0] = 0;
    ASSERT_TRUE(Open(0, 1, 0, nullptr, nullptr));
    // Without a title or message their buttons are still found, but hidden.
    EXPECT_FALSE(Find("Title")->IsShown());
    EXPECT_FALSE(Find("Message")->IsShown());
    Press({"P", "W"});
    EXPECT_STREQ("pw", buffer);
    // Only the display is starred; the buffer holds the real characters.
    EXPECT_STREQ("**", Find("Text")->GetTextP());
    Find("Done")->CallCallback();
}

// Builds its own window and device, because the box is judged by the quads recorded. The clock is
// set by hand, which makes every alpha repeatable.
TEST(MWinTouchEntryPreviewTest, TheBoxFadesInHoldsAndFadesOutAboveTheKey)
{
    ResetForNullRender();
    EngProgram* program = new EngProgram();
    _EngCreateWindowParms parms = WindowedParms(640, 480);
    ASSERT_EQ(1, program->CreateMainWindowAndDevice("UI", "TestClass", &parms));
    const std::string png = TestScratchFolder("touch_preview") + "/white.png";
    ASSERT_TRUE(WriteBytes(png, MakePng(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF))));
    MWin* mwin = new MWin(nullptr);
    mwin->Startup();
    MWinTextures* textures = mwin->GetTextures();
    ASSERT_EQ(1, textures->AddTexture("PREVIEWSKIN", png.c_str(), 1, 9));
    ASSERT_EQ(1, textures->AddStandardTextureButton(31, "PREVIEWBOX", "PREVIEWSKIN", 0, 0, 1, 1, "", 0, 0, 0, 0, "", 0,
                                                    0, 0, 0, "", 0, 0, 0, 0));
    ASSERT_EQ(1, textures->CreateTextures());
    EngWhichDeviceForceTabletKindForTests(1);
    char buffer[8] = "";
    ASSERT_TRUE(mwin->PopupGetText("Name", nullptr, buffer, sizeof(buffer), Finished, nullptr));
    MWinButton* key = mwin->GetButtonFromIDs("KeyInput", "MainWin", "KEY_Q", 0);
    ASSERT_NE(nullptr, key);
    // Set before the press, so that the times below count from it.
    eng_main_time = 100.0;
    key->CallCallback();
    const _Dimension k = *key->GetAreaP();
    // The expected box is centred over the key, 1.1 times as wide and 1.6 times as high, and ends
    // 5 above it. A key at 100, 300 of 40 x 30 gives a box from x 98 to 142 and from y 247 to 295.
    const _Dimension box = {k.x + k.w / 2 - k.w * 0.55f, k.y - 5 - k.h * 1.6f, k.w * 1.1f, k.h * 1.6f};

    // The alphas of the quads drawn exactly over the box at a time after the press.
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    // Taken before any of the drawing below, to check that each call restores both states.
    const bool depth_test = record->depth_test, blending = record->blending;
    auto box_alphas = [&](double since_press)
    {
        record->drawn.clear();
        record->drawn_formats.clear();
        record->drawn_textures.clear();
        eng_main_time = 100.0 + since_press;
        EXPECT_TRUE(mwin->PopupRenderFullScreenTextEntryMobile(0));
        EXPECT_EQ(depth_test, record->depth_test) << "states come back";
        EXPECT_EQ(blending, record->blending);
        std::vector<int> alphas;
        for (const std::vector<PlatVertex>& quad : record->drawn)
        {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const PlatVertex& v : quad)
            {
                // Device coordinates back to the 640 x 480 screen.
                const float x = (v.x + 1) * 320, y = (1 - v.y) * 240;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
            // Other quads are recorded in the same call; only one matching the box on all four
            // sides to within a pixel counts.
            if (std::abs(x0 - box.x) < 1 && std::abs(y0 - box.y) < 1 && std::abs(x1 - (box.x + box.w)) < 1 &&
                std::abs(y1 - (box.y + box.h)) < 1)
                alphas.push_back((int)(quad.front().diffuse >> 24));
        }
        return alphas;
    };
    // Half alpha at 0.05 s and again at 0.45 s fits even ramps of 0.1 s around a hold at 255. An
    // empty list means that no box is drawn at all, not one with alpha 0.
    struct Case
    {
        double since_press;
        std::vector<int> alphas;
    } cases[] = {{0.05, {128}}, {0.2, {255}}, {0.38, {255}}, {0.45, {128}}, {0.6, {}}, {2.0, {}}};
    for (const Case& c : cases)
    {
        std::vector<int> alphas = box_alphas(c.since_press);
        ASSERT_EQ(c.alphas.size(), alphas.size()) << c.since_press;
        for (size_t i = 0; i < alphas.size(); i++)
            EXPECT_NEAR(c.alphas[i], alphas[i], 1) << c.since_press;
    }
    // This order matters: drawing at 3.5 s makes the entry forget the key. The clock then goes
    // back to 0.2 s, where the box was opaque before, and nothing may appear.
    EXPECT_TRUE(box_alphas(3.5).empty());
    EXPECT_TRUE(box_alphas(0.2).empty()) << "cleared 3 s after the press";

    // The entry is closed while the tablet kind is still forced, and the textures are destroyed
    // before the MWin that supplied them.
    mwin->GetButtonFromIDs("KeyInput", "MainWin", "Done", 0)->CallCallback();
    EngWhichDeviceForceTabletKindForTests(0);
    textures->DestroyTextures();
    delete mwin;
    delete program;
    EngMainResetForTests();
    DebugResetForTests();
}
