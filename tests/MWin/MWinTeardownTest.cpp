#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MWinTestSupport.h"

// Tearing screens down while buttons or windows share an ID (which is allowed)
// or while a queued message names something that is no longer there: every
// deleted button looks the queue's IDs up again, so no list it walks may still
// hold an element that was already freed. Run under AddressSanitizer these fail
// loudly if one does.
namespace
{
class MWinTeardownTest : public ::testing::Test, public MWinFixture
{
  protected:
    // A fresh root for every case; deleting the previous one tears down whatever it still held.
    void Fresh()
    {
        delete mwin;
        mwin = new MWin(nullptr);
        mwin->Startup();
    }
    MWinCollection* Collection(const char* id = "MAIN") { return mwin->GetDesktop()->AddCollection(id); }
    MWinWindow* Window(MWinCollection* c, const char* id, float x = 100, float y = 100)
    {
        _MWinWindowCreateInfo info = WindowInfo(x, y, 200, 100);
        return c->AddWindow(id, &info);
    }
    MWinButton* Button(MWinWindow* w, const char* id, float x = 10)
    {
        return w->AddButton(id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", id, x, 10, 40, 20);
    }
};

struct Teardown
{
    const char* name;
    std::function<void(MWin*)> run;
};

const std::vector<Teardown>& Teardowns()
{
    static const std::vector<Teardown> all = {
        {"RemoveAllCollections", [](MWin* m) { m->GetDesktop()->RemoveAllCollections(); }},
        {"Shutdown", [](MWin* m) { m->Shutdown(); }},
        {"RemoveAllWindows",
         [](MWin* m)
         {
             for (MWinCollection* c = m->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
                 c->RemoveAllWindows();
         }},
        {"RemoveAllButtons",
         [](MWin* m)
         {
             for (MWinCollection* c = m->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
                 for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
                     w->RemoveAllButtons();
         }},
        {"Destroy", [](MWin* m) { m->Destroy(); }},
    };
    return all;
}
} // namespace

TEST_F(MWinTeardownTest, ButtonsSharingAnIDInOneWindow)
{
    for (const Teardown& t : Teardowns())
    {
        SCOPED_TRACE(t.name);
        Fresh();
        MWinWindow* w = Window(Collection(), "WIN");
        Button(w, "TWIN", 10);
        Button(w, "TWIN", 60);
        Button(w, "LAST", 110);
        t.run(mwin);
        EXPECT_EQ(mwin->GetNumQueuedMessages(), 0);
    }
}

TEST_F(MWinTeardownTest, WindowsSharingAnIDAfterAClickOnTheLaterOne)
{
    for (const Teardown& t : Teardowns())
    {
        SCOPED_TRACE(t.name);
        Fresh();
        MWinCollection* c = Collection();
        MWinWindow* first = Window(c, "WIN", 10, 10);
        Button(first, "B");
        MWinWindow* later = Window(c, "WIN", 300, 300);
        Button(later, "B");
        Button(later, "C", 60);
        ASSERT_EQ(later->SendButtonCallCallbackMessage(later->GetButtonFromID("B", 0), 1), 1);
        t.run(mwin);
        EXPECT_EQ(mwin->Tick(), 0);
    }
}

TEST_F(MWinTeardownTest, QueuedMessageThatDoesNotResolve)
{
    // A missing button, window or collection: the lookups walk whole lists.
    const char* const unresolved[][3] = {{"MAIN", "WIN", "GONE"}, {"MAIN", "NOWIN", "A"}, {"NOCOL", "WIN", "A"}};
    for (const auto& ids : unresolved)
        for (const Teardown& t : Teardowns())
        {
            SCOPED_TRACE(std::string(t.name) + " " + ids[0] + "/" + ids[1] + "/" + ids[2]);
            Fresh();
            MWinCollection* c = Collection();
            MWinWindow* w = Window(c, "WIN");
            Button(w, "A");
            Button(w, "B", 60);
            Button(Window(c, "OTHER", 300, 300), "A");
            ASSERT_EQ(mwin->AddMessageToQueue(ids[0], ids[1], ids[2], MWIN_MESSAGE_CALL_CALLBACK), 1);
            t.run(mwin);
            mwin->Tick();
            EXPECT_EQ(mwin->GetNumQueuedMessages(), 0);
        }
}

TEST_F(MWinTeardownTest, SeveralCollectionsWithTheSameWindowAndButtonIDs)
{
    for (const Teardown& t : Teardowns())
    {
        SCOPED_TRACE(t.name);
        Fresh();
        for (const char* id : {"ONE", "TWO", "THREE"})
        {
            MWinWindow* w = Window(Collection(id), "WIN");
            Button(w, "X");
            Button(w, "X", 60);
        }
        ASSERT_EQ(mwin->AddMessageToQueue("TWO", "WIN", "X", MWIN_MESSAGE_CALL_CALLBACK), 1);
        t.run(mwin);
        EXPECT_EQ(mwin->Tick(), 0);
    }
}
