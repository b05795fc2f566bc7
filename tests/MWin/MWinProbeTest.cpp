/*
 * Drives one MWin at a time with a long run of random steps, each an input event, a tick or a
 * direct change to the screen. The probe is also the target of the callbacks it installs, and
 * these call back into the same change routine, so windows and buttons can vanish while MWin is
 * still handling the event that led there. The test checks no results of its own: it passes when
 * every walk ends without a crash or a sanitizer report. All choices come from one seeded
 * generator per walk.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "MWinController.h"
#include "MWinPopup.h"
#include "MWinTestSupport.h"

// A seeded random walk through the toolkit: screens built with repeated
// window and button IDs, pointer and key input, and callbacks that change the
// screen, hide or remove windows and buttons, or open and close popups, some
// of them while the input that raised them is still being handled (hide
// buttons, key and pressed callbacks run at once; clicks run on the next
// tick). Under AddressSanitizer any freed element that is touched fails it.
namespace
{
class Probe;
// The way back to the probe for OnClick and OnKey, which are not handed it as an argument. It has
// to be set before any input is sent.
Probe* g_probe = nullptr;

// Drives the walk and is also the controller of about half the windows, so it has to outlive every
// window that refers to it.
class Probe : public MWinCollectionController
{
  public:
    Probe(MWin* mwin, unsigned seed) : m_mwin(mwin), m_rng(seed) {}

    // Gives 0 to n - 1 and needs n of at least 1, which is why callers check for empty lists
    // first. Another standard library may turn the same seed into different picks, so a walk
    // repeats exactly only with the same one.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool Chance(int percent) { return Pick(100) < percent; }
    // Reaches 20 beyond each edge, so that some windows and pointer positions lie partly or wholly
    // off the screen.
    float Coord(float limit) { return std::uniform_real_distribution<float>(-20, limit + 20)(m_rng); }

    // A snapshot of bare pointers, good only until the next change to the screen. It is empty
    // while there is no desktop.
    std::vector<MWinCollection*> Collections()
    {
        std::vector<MWinCollection*> all;
        if (m_mwin->GetDesktop())
            for (MWinCollection* c = m_mwin->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
                all.push_back(c);
        return all;
    }
    std::vector<MWinWindow*> Windows()
    {
        std::vector<MWinWindow*> all;
        for (MWinCollection* c : Collections())
            for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
                all.push_back(w);
        return all;
    }
    std::vector<MWinButton*> Buttons()
    {
        std::vector<MWinButton*> all;
        for (MWinWindow* w : Windows())
        {
            // The hide button is not in any group, so the walk over the groups below would miss
            // it.
            if (w->GetHideButton()) all.push_back(w->GetHideButton());
            for (MWinGroup* g = w->GetFirstGroup(); g; g = g->GetNext())
                for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
                    all.push_back(b);
        }
        return all;
    }

    // A screen of one to three windows with two to five buttons each; IDs
    // come from small pools so that they repeat.
    void BuildScreen()
    {
        static const char* const collection_ids[] = {"MAIN", "SIDE", "MORE"};
        // With three IDs to draw from, a few screens are enough to ask for one that is already
        // there.
        static const char* const window_ids[] = {"WIN", "WIN", "PANE"};
        static const char* const button_ids[] = {"OK", "OK", "GO", "X"};
        MWinCollection* c = m_mwin->GetDesktop()->AddCollection(collection_ids[Pick(3)]);
        if (!c) return;
        const int windows = 1 + Pick(3);
        for (int i = 0; i < windows; i++)
        {
            _MWinWindowCreateInfo info = WindowInfo(Coord(400), Coord(300), 80 + Pick(240), 60 + Pick(180),
                                                    Chance(15) ? 1 : 0, Chance(50) ? 1 : 0);
            // These two buttons are asked for only when the window has a title bar.
            info.has_hide_button = info.has_title_bar && Chance(70);
            info.has_extra_button = info.has_title_bar && Chance(30);
            info.drag_mode = Pick(3);
            MWinWindow* w = c->AddWindow(window_ids[Pick(3)], &info);
            if (!w) continue;
            if (Chance(50)) w->SetController(this);
            if (Chance(30)) w->SetKeyCallback(OnKey);
            if (Chance(30)) w->SetPressedCallback(OnPressed, this);
            if (Chance(20)) w->SetVirtualScrollSize(0, 200);
            const int buttons = 2 + Pick(4);
            for (int k = 0; k < buttons; k++)
            {
                static const _MWinButtonType kinds[] = {MWIN_BUTTON_PUSH,   MWIN_BUTTON_PUSH,      MWIN_BUTTON_CHECKBOX,
                                                        MWIN_BUTTON_STATIC, MWIN_BUTTON_TEXT_EDIT, MWIN_BUTTON_LIST,
                                                        MWIN_BUTTON_CHOICE, MWIN_BUTTON_PANEL};
                const _MWinButtonType kind = kinds[Pick(8)];
                // Buttons in a window with a controller get no callback of their own, so their
                // clicks arrive in ButtonsCallback. The others use OnClick, and both routes can
                // end in Disrupt.
                MWinButton* b = w->HasController()
                                    ? w->AddButton(button_ids[Pick(4)], kind, "MWIN_TEXBUT_NONE", "b", (float)Pick(150),
                                                   (float)Pick(100), 30 + Pick(60), 15 + Pick(30))
                                    : w->AddButton(button_ids[Pick(4)], kind, "MWIN_TEXBUT_NONE", "b", (float)Pick(150),
                                                   (float)Pick(100), 30 + Pick(60), 15 + Pick(30), OnClick, 0, 0);
                if (!b) continue;
                // Static, so the strings stay valid for as long as any button may refer to them.
                static const char* entries[] = {"Ace", "Two", "Three", "Four", "Five", "Six"};
                if (kind == MWIN_BUTTON_LIST) b->ListSetStrings(6, entries);
                if (kind == MWIN_BUTTON_CHOICE) b->ChoiceSetStrings(3, entries);
                if (kind == MWIN_BUTTON_PANEL) b->PanelSetStrings(6, 2, entries);
                if (kind == MWIN_BUTTON_TEXT_EDIT && Chance(70)) b->TextEditSetLength(8);
                if (Chance(15)) b->SetEscapeButtonForParentWindow();
                if (Chance(15)) b->SetDefaultButtonForParentWindow();
            }
        }
        m_mwin->ButtonsChanged();
    }

    // One change of the kind a screen's code makes from a callback.
    void Disrupt()
    {
        // Depths 0, 1 and 2 go ahead, so at most three calls nest. Each case below must leave by
        // break: a return would skip the decrement at the end, and after three of those no change
        // would ever run again.
        if (m_depth > 2) return; // popups finishing inside popups: enough
        m_depth++;
        // Taken before the switch, so the lists are out of date once a case has changed something.
        // Each case therefore picks one element, acts on it and does not touch the lists again.
        std::vector<MWinWindow*> windows = Windows();
        std::vector<MWinButton*> buttons = Buttons();
        switch (Pick(13))
        {
        case 0: // screen change
            m_mwin->GetDesktop()->RemoveAllCollections();
            BuildScreen();
            break;
        case 1:
            if (!windows.empty())
            {
                MWinWindow* w = windows[Pick((int)windows.size())];
                if (w->IsShown())
                    w->Hide();
                else
                    w->Show();
            }
            break;
        case 2:
            if (!buttons.empty())
            {
                MWinButton* b = buttons[Pick((int)buttons.size())];
                // The hide button belongs to the window itself and not to its groups, so it is not
                // removed this way.
                if (b->GetWindow() && b != b->GetWindow()->GetHideButton()) b->GetWindow()->RemoveButton(b);
            }
            break;
        case 3:
            if (!windows.empty()) windows[Pick((int)windows.size())]->RemoveAllButtons();
            break;
        case 4:
            m_mwin->PopupYesNo("Probe", "Go on?", OnPopupDone, this);
            break;
        case 5:
            m_mwin->PopupMessage("Probe");
            break;
        case 6:
            m_mwin->PopupTurnOff();
            break;
        case 7:
        {
            std::vector<MWinCollection*> collections = Collections();
            if (!collections.empty()) collections[Pick((int)collections.size())]->RemoveAllWindows();
            break;
        }
        case 8:
        {
            std::vector<MWinCollection*> collections = Collections();
            if (!collections.empty())
                m_mwin->GetDesktop()->RemoveCollection(collections[Pick((int)collections.size())]->GetID());
            break;
        }
        case 9:
            BuildScreen();
            break;
        case 10:
            // The harshest change: the whole toolkit goes down and comes up again, possibly in the
            // middle of a callback it is still running.
            m_mwin->Shutdown();
            m_mwin->Startup();
            BuildScreen();
            break;
        case 11:
            if (!buttons.empty())
            {
                MWinButton* b = buttons[Pick((int)buttons.size())];
                if (b->IsShown())
                    b->Hide();
                else
                    b->Show();
            }
            break;
        default:
            m_mwin->ButtonsChanged();
            break;
        }
        m_depth--;
    }

    // One input event as the window sends it.
    void Input()
    {
        std::vector<MWinButton*> buttons = Buttons();
        switch (Pick(10))
        {
        case 0:
        case 1:
        case 2:
            // Random points seldom hit a small button, so most moves aim at the middle of one.
            if (!buttons.empty() && Chance(70))
            {
                const _Dimension* d = buttons[Pick((int)buttons.size())]->GetDrawnAreaP();
                Move(d->x + d->w / 2, d->y + d->h / 2);
            }
            else
                Move(Coord(640), Coord(480));
            break;
        case 3:
        case 4:
            // This event and its counterpart below, with 0 as the last value, are drawn
            // independently, so two presses in a row or a release without a press also occur.
            m_mwin->HandleInput(2, Chance(85) ? 0 : 1 + Pick(2), 1);
            break;
        case 5:
        case 6:
            m_mwin->HandleInput(2, Chance(85) ? 0 : 1 + Pick(2), 0);
            break;
        case 7:
            m_mwin->HandleInput(Chance(50) ? 3 : 4, Chance(50) ? 0 : Pick(7) - 3, 0);
            break;
        case 8:
        {
            static const int keys[] = {9, 13, 27, 'A', 0x25, 0x27, 8};
            eng_key_states[0x10] = Chance(30) ? 2 : 0; // Shift for Tab backwards
            const int key = keys[Pick(7)];
            m_mwin->HandleInput(5, key, 0);
            m_mwin->HandleInput(6, key, 0);
            // Cleared at once, so that Shift does not carry over into later input.
            eng_key_states[0x10] = 0;
            break;
        }
        default:
            m_mwin->HandleInput(7, 'a' + Pick(26), 0);
            break;
        }
    }

    // The event carries its coordinates as ints that hold the bits of the floats, not rounded
    // values: 1.0f is sent as 0x3F800000. Copying the bytes keeps the bits without breaking the
    // aliasing rules.
    void Move(float x, float y)
    {
        int a, b;
        memcpy(&a, &x, sizeof(a));
        memcpy(&b, &y, sizeof(b));
        m_mwin->HandleInput(1, a, b);
    }

    void Step()
    {
        // Of 20 values, 0 to 13 send input, 14 to 17 run a tick and 18 to 19 change the screen.
        // Several inputs therefore usually gather before a tick delivers their clicks.
        const int what = Pick(20);
        if (what < 14)
            Input();
        else if (what < 18)
            m_mwin->Tick();
        else
            Disrupt();
        // Keeps the walk from idling on an empty screen. The check for being on matters because
        // BuildScreen uses the desktop without testing it.
        if (Collections().empty() && m_mwin->IsOn()) BuildScreen();
    }

    // What a screen's controller does with a click: sometimes it changes things.
    char CreateCollection(MWin*) override { return 1; }
    void ClearPointers() override {}
    void StartingCB(void*) override {}
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override
    {
        // Disrupt may remove the very button that was clicked, so nothing here touches the
        // arguments.
        if (Chance(60)) Disrupt();
        return 1;
    }

    static void OnClick(MWin*, _MWinButtonCallbackInfo*, int, int)
    {
        if (g_probe->Chance(60)) g_probe->Disrupt();
    }
    static char OnKey(int, MWinWindow*)
    {
        if (g_probe->Chance(40)) g_probe->Disrupt();
        // The answer is random as well, so the caller meets both values, also when the window it
        // passed in has just been removed.
        return (char)g_probe->Chance(50);
    }
    static char OnPressed(MWinWindow*, void* user)
    {
        Probe* probe = (Probe*)user;
        if (probe->Chance(40)) probe->Disrupt();
        return (char)probe->Chance(50);
    }
    static void OnPopupDone(MWin*, char, void* user)
    {
        Probe* probe = (Probe*)user;
        // May open another popup from the end of this one, which is the nesting that m_depth
        // limits.
        if (probe->Chance(50)) probe->Disrupt();
    }

  private:
    MWin* m_mwin;
    std::mt19937 m_rng;
    // Number of Disrupt calls now running inside one another.
    int m_depth = 0;
};

class MWinProbeTest : public ::testing::Test, public MWinFixture
{
  protected:
    // The key states are global, so they are cleared to keep the next test from seeing a held key.
    void TearDown() override { memset(eng_key_states, 0, sizeof(eng_key_states)); }
};
} // namespace

TEST_F(MWinProbeTest, RandomScreenChangesHidesRemovalsAndPopupsDuringInput)
{
    // Forty walks of 600 steps each. Every one starts with a fresh MWin, so a walk depends on its
    // seed and not on the walks before it.
    for (unsigned seed = 1; seed <= 40; seed++)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        delete mwin;
        mwin = new MWin(nullptr);
        mwin->Startup();
        Probe probe(mwin, seed);
        g_probe = &probe;
        probe.BuildScreen();
        for (int step = 0; step < 600; step++)
            probe.Step();
        // Whatever the walk left behind goes with the root, while the probe
        // (the controller of some windows) still lives.
        delete mwin;
        mwin = nullptr;
        g_probe = nullptr;
        // Leaves the fixture a new instance that has not been started. The next round deletes it
        // first and starts its own.
        mwin = new MWin(nullptr);
    }
}
