// The touch text entry: refused on the desktop, and with a tablet kind forced
// its keyboard types under each input type's rules, with automatic capitals,
// the Shift key's colours, stars for passwords and Done reporting OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngWhichDevice.h"
#include "MWinTestSupport.h"

namespace
{
std::vector<int> g_results;
void Finished(MWin*, char result, void*) { g_results.push_back(result); }

class MWinTouchEntryTest : public ::testing::Test, public MWinFixture
{
protected:
    void SetUp() override { g_results.clear(); }
    void TearDown() override { EngWhichDeviceForceTabletKindForTests(0); }

    MWinButton* Find(const std::string& id) { return mwin->GetButtonFromIDs("KeyInput", "MainWin", id.c_str(), 0); }
    // Presses the keys named (a key's character, or "Space", "Shift", "Del").
    void Press(const std::vector<std::string>& keys)
    {
        for (const std::string& k : keys)
        {
            MWinButton* key = Find(k == "Shift" || k == "Del" ? k : "KEY_" + k);
            ASSERT_NE(nullptr, key) << k;
            key->CallCallback();
        }
    }
    bool Open(int type, char password, char auto_caps, const char* title = "Name", const char* message = nullptr)
    {
        mwin->PopupGetTextSetOptions(type, password, auto_caps);
        return mwin->PopupGetText(title, message, buffer, sizeof(buffer), Finished, nullptr);
    }

    char buffer[16] = "";
};
} // namespace

TEST_F(MWinTouchEntryTest, TheDesktopKeepsTheOrdinaryPopup)
{
    EXPECT_FALSE(mwin->PopupGetText_Mobile("T", "M", buffer, sizeof(buffer), Finished, nullptr));
    EXPECT_TRUE(LogHas("Not mobile."));
    DebugResetForTests();
    MWinPopupGetTextKeyCB_Mobile(mwin, nullptr, 0, 'A');
    EXPECT_TRUE(LogHas("Not mobile."));
    EXPECT_FALSE(mwin->PopupRenderFullScreenTextEntryMobile(1));

    mwin->PopupGetTextSetOptions(1, 1, 1);
    ASSERT_TRUE(mwin->PopupGetText("T", "M", buffer, sizeof(buffer), Finished, nullptr));
    EXPECT_NE(nullptr, mwin->GetPopupCollection());
    EXPECT_EQ(nullptr, mwin->GetDesktop()->GetCollectionFromID("KeyInput", 0));
    int type;
    char password, caps;
    mwin->PopupGetTextGetOptions(&type, &password, &caps);
    EXPECT_EQ(0, type + password + caps) << "options last for one entry";
}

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
        EXPECT_EQ(c.type == 1 || c.type == 2, Find("Shift")->IsShown() == 0) << "no Shift for numbers";
        EXPECT_EQ(c.type != 2, Find("KEY_-") != nullptr) << "no minus key for addresses";
        Press(c.keys);
        EXPECT_EQ(c.typed, buffer) << c.type;
        EXPECT_STREQ(c.typed.c_str(), Find("Text")->GetTextP());
        Find("Done")->CallCallback();
        EXPECT_EQ(std::vector<int>{1}, g_results);
        EXPECT_EQ(nullptr, mwin->GetDesktop()->GetCollectionFromID("KeyInput", 0));
        EXPECT_FALSE(mwin->PopupRenderFullScreenTextEntryMobile(1));
    }
}

TEST_F(MWinTouchEntryTest, AutomaticCapitalsShiftColoursAndPasswords)
{
    EngWhichDeviceForceTabletKindForTests(1);
    ASSERT_TRUE(Open(0, 0, 1));
    const _ColourRGBA on = Find("Shift")->GetColourMultiplier();
    EXPECT_FLOAT_EQ(0.498f, on.r);
    EXPECT_FLOAT_EQ(1.0f, on.g);
    Press({"H"});
    EXPECT_FLOAT_EQ(0.8f, Find("Shift")->GetColourMultiplier().r);
    Press({"E", "L", "L", "O", ".", "Space", "W", "O", "R", "L", "D"});
    EXPECT_STREQ("Hello. World", buffer);
    Press({"Del", "Del", "Del", "Del", "Del"});
    EXPECT_STREQ("Hello. ", buffer);
    Press({"Del", "Del"});
    EXPECT_STREQ("Hello", buffer);
    Press({"Del", "Del", "Del", "Del", "Del", "Del"});
    EXPECT_STREQ("", buffer);
    EXPECT_FLOAT_EQ(0.498f, Find("Shift")->GetColourMultiplier().r) << "empty again: a capital next";

    // A full buffer takes no more.
    for (int i = 0; i < 20; i++) Press({"A"});
    EXPECT_EQ(15u, strlen(buffer));
    Find("Done")->CallCallback();

    buffer[0] = 0;
    ASSERT_TRUE(Open(0, 1, 0, nullptr, nullptr));
    EXPECT_FALSE(Find("Title")->IsShown());
    EXPECT_FALSE(Find("Message")->IsShown());
    Press({"P", "W"});
    EXPECT_STREQ("pw", buffer);
    EXPECT_STREQ("**", Find("Text")->GetTextP());
    Find("Done")->CallCallback();
}
