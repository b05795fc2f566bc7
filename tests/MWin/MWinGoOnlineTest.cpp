// The go-online prompts through the toolkit's own popups, with the browser
// opener hooked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MWinTestSupport.h"
#include "Various.h"

namespace
{
std::vector<std::string> g_opened;
// Takes the place of the real opener: it keeps the address for the tests and reports success, so
// no browser starts. The second argument is ignored.
bool RecordOpen(const char* url, double)
{
    g_opened.push_back(url);
    return true;
}

class MWinGoOnlineTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        g_opened.clear();
        VariousResetForTests();
        VariousSetOpenerForTests(RecordOpen);
    }
    void TearDown() override
    {
        VariousSetOpenerForTests(nullptr);
        VariousResetForTests();
    }
    // Clicks the middle of popup button `which` and runs one Tick before the caller checks the
    // outcome. For the question, 0 is the text, 1 is OK and 2 is Cancel.
    void Press(int which)
    {
        MWinButton* b = mwin->PopupGetButton(which);
        ASSERT_NE(nullptr, b);
        const _Dimension* d = b->GetDrawnAreaP();
        Click(d->x + d->w / 2, d->y + d->h / 2);
        mwin->Tick();
    }
};
} // namespace

TEST_F(MWinGoOnlineTest, TheQuestionIsAnOkCancelPopup)
{
    VariousGoOnline(mwin, nullptr, "https://example.test/help", 1, 1, 0, 0);
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_STREQ("Go Online ?", mwin->PopupGetButton(0)->GetCaption());
    EXPECT_TRUE(g_opened.empty());
    Press(2);
    EXPECT_FALSE(mwin->IsPopupOn());
    EXPECT_TRUE(g_opened.empty()) << "Cancel opens nothing";

    // Cancel closed the first popup, so the question is asked afresh.
    VariousGoOnline(mwin, nullptr, "https://example.test/help", 1, 1, 0, 0);
    Press(1);
    // Comparing the whole list also proves that the address was opened exactly once.
    EXPECT_EQ(std::vector<std::string>{"https://example.test/help"}, g_opened);
    EXPECT_FALSE(mwin->IsPopupOn()) << "the opening message is shown only for the moment of the call";
}
