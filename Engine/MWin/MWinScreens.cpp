/*
 * Keeps a list of screens, each an id with a controller, and moves the program from one to another
 * with an optional fade. MWinScreens is the outer layer: it fades, closes an open popup before
 * going to another screen, and passes the work to the EngScreens it owns. EngScreens leaves the
 * current screen, selects the next, and builds and starts it between two callbacks. Those
 * callbacks lead back into MWinScreens, where the first removes the old collections. The order
 * matters: controllers drop their pointers before the collections go, and the old collections go
 * before new ones are built.
 */
#include "MWinScreens.h"

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngDim.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinDesktop.h"

namespace
{
// How long each half of a screen change fades, in seconds.
const double k_fade_seconds = 0.15;

// Shared by all screen groups; null means that no one is listening.
MWinScreens::FadeFrameSink g_fade_sink = nullptr;
void* g_fade_sink_context = nullptr;
} // namespace

// ---------------------------------------------------------------- registry

EngScreens::EngScreens(MWin* mwin, void* user) : m_mwin(mwin), m_user(user)
{
    if (!mwin) DebugError(ENG_FN, "No mwinp");
}

EngScreens::~EngScreens()
{
    // Emptying the list first leaves no current entry, so the TurnOff below calls no controller.
    // Its 0 leaves the MWin running.
    RemoveAllScreens();
    m_current_index = -1;
    TurnOff(0);
}

void EngScreens::ResetScreen(_EngScreen* screen)
{
    if (!screen)
    {
        DebugError(ENG_FN, "No screen");
        return;
    }
    screen->id = 0;
    screen->controller = nullptr;
    screen->back_id = 0;
    screen->from_id = 0;
    screen->reserved_a = -1;
    screen->reserved_b = -1;
}

// Refuses an id that is already listed. A null controller is accepted here and only reported when
// the screen starts.
char EngScreens::Add(EngUInt32 id, MWinCollectionController* controller)
{
    if (GetScreenFromID(id, nullptr) != nullptr)
    {
        DebugError(ENG_FN, "Screen [%s] already exists.", EngMainGetFourCharCodeText(id));
        return 0;
    }
    _EngScreen screen;
    ResetScreen(&screen);
    screen.id = id;
    screen.controller = controller;
    if (m_list.Add(&screen, sizeof(screen)) < 0)
    {
        DebugError(ENG_FN, "Could not add screen.");
        return 0;
    }
    return 1;
}

// Returns null when the id is not listed, and index_out, if given, is then -1.
_EngScreen* EngScreens::GetScreenFromID(EngUInt32 id, int* index_out)
{
    if (index_out) *index_out = -1;
    for (int i = 0; i < m_list.GetNumEntries(); i++)
    {
        _EngScreen* screen = (_EngScreen*)m_list.GetEntryData(i, nullptr);
        if (screen && screen->id == id)
        {
            if (index_out) *index_out = i;
            return screen;
        }
    }
    return nullptr;
}

// The old selection is cleared before the search, so after a failure no screen is current. The
// index and the id are set together and must stay a pair.
char EngScreens::SetCurrentScreenID(EngUInt32 id)
{
    m_current_index = -1;
    m_current_id = 0;
    int index = -1;
    if (!GetScreenFromID(id, &index))
    {
        DebugError(ENG_FN, "Screen [%s] not found.", EngMainGetFourCharCodeText(id));
        return 0;
    }
    m_current_index = index;
    m_current_id = id;
    return 1;
}

_EngScreen* EngScreens::CurrentEntry()
{
    if (m_current_index < 0) return nullptr;
    return (_EngScreen*)m_list.GetEntryData(m_current_index, nullptr);
}

void EngScreens::CallPreChanging()
{
    if (m_pre_changing) m_pre_changing(m_mwin, m_user);
}

void EngScreens::CallPostChanging()
{
    if (m_post_changing) m_post_changing(m_mwin, m_user);
}

// Builds and starts the selected screen. It needs an MWin that is on and a chosen screen; if one
// is missing it returns without marking the screens as on.
void EngScreens::StartCurrent(void* parameter)
{
    if (!m_mwin)
    {
        DebugError(ENG_FN, "No mwinp");
        return;
    }
    if (!m_mwin->IsOn())
    {
        DebugError(ENG_FN, "MWin is not on");
        return;
    }
    if (m_current_id == 0)
    {
        DebugError(ENG_FN, "No start screen set.");
        return;
    }
    _EngScreen* screen = CurrentEntry();
    if (!screen) return;
    DebugAssert(screen->controller != nullptr, ENG_FN, "No controller");
    if (!screen->controller) return;
    screen->controller->CreateCollection(m_mwin);
    // Set before StartingCB, so that code called from there already finds the screens on.
    m_on = 1;
    screen->controller->StartingCB(parameter);
    m_mwin->ButtonsChanged();
}

// Lets the controller forget its window and buttons while they still exist, because the
// pre-changing callback may destroy them next.
void EngScreens::LeaveCurrent()
{
    _EngScreen* screen = CurrentEntry();
    if (screen && screen->controller) screen->controller->ClearPointers();
}

void EngScreens::Goto(EngUInt32 id, void* parameter)
{
    const EngUInt32 old_id = m_current_id;
    // Checked before leaving, so an unknown id keeps the present screen running.
    if (!GetScreenFromID(id, nullptr))
    {
        DebugError(ENG_FN, "Screen [%s] not found.", EngMainGetFourCharCodeText(id));
        return;
    }
    // Works on the current entry, so it must come before the selection changes.
    LeaveCurrent();
    SetCurrentScreenID(id);
    _EngScreen* screen = CurrentEntry();
    if (screen)
    {
        // The screen being left is remembered only if it is still listed; otherwise the new one
        // has nowhere to go back to.
        const EngUInt32 from = old_id != 0 && GetScreenFromID(old_id, nullptr) ? old_id : 0;
        screen->back_id = from;
        screen->from_id = from;
    }
    CallPreChanging();
    StartCurrent(parameter);
    CallPostChanging();
}

// Returns to the back id that Goto stored in the current screen. Each screen holds one such id and
// there is no separate stack: after A to B to C, going back from C reaches B, whose own back id is
// still A.
void EngScreens::GoBack()
{
    _EngScreen* screen = CurrentEntry();
    if (!screen) return;
    const EngUInt32 left = m_current_id;
    const EngUInt32 back_id = screen->back_id;
    // If the back id is not listed, the current screen simply stays.
    if (!GetScreenFromID(back_id, nullptr))
    {
        DebugError(ENG_FN, "Screen [%s] not found.", EngMainGetFourCharCodeText(back_id));
        return;
    }
    LeaveCurrent();
    SetCurrentScreenID(back_id);
    // Only from_id changes; back_id must keep the way further back.
    if (_EngScreen* back = CurrentEntry()) back->from_id = left;
    CallPreChanging();
    StartCurrent(nullptr);
    CallPostChanging();
}

// Tears the current screen down and builds it again under the same id. Its back id stays, but
// StartingCB gets null rather than the parameter of the first visit.
void EngScreens::ReloadCurrent()
{
    LeaveCurrent();
    CallPreChanging();
    StartCurrent(nullptr);
    CallPostChanging();
    if (m_mwin) m_mwin->ButtonsChanged();
}

// A positive start_root starts the MWin, a negative one does so only if it is not on yet, and 0
// leaves it alone. Does nothing while the screens are on.
void EngScreens::TurnOn(char start_root)
{
    if (m_on) return;
    // Remembers whether this call started the MWin, which TurnOff reads when it gets a negative
    // stop_root.
    m_root_started = 0;
    const bool start = start_root > 0 || (start_root < 0 && (!m_mwin || !m_mwin->IsOn()));
    if (start)
    {
        if (!m_mwin)
            DebugError(ENG_FN, "No mwinp");
        else if (m_mwin->Startup())
            m_root_started = 1;
        else
            DebugExitError(ENG_FN, "Could not start the user interface");
    }
    CallPreChanging();
    StartCurrent(nullptr);
    CallPostChanging();
}

// A positive stop_root shuts the MWin down, a negative one goes by m_root_started, and 0 leaves it
// running. The value 2 also forgets the current screen; otherwise the selection stays and a later
// TurnOn starts the same screen.
void EngScreens::TurnOff(char stop_root)
{
    if (!m_on) return;
    LeaveCurrent();
    if (m_root_started == -1) DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
    const bool stop = stop_root > 0 || (stop_root < 0 && m_root_started != 0);
    if (stop)
    {
        if (!m_mwin)
            DebugError(ENG_FN, "No mwinp");
        else
            m_mwin->Shutdown();
    }
    m_root_started = -1;
    if (stop_root == 2)
    {
        m_current_index = -1;
        m_current_id = 0;
    }
    m_on = 0;
}

char EngScreens::Tick()
{
    if (!m_on) return 0;
    _EngScreen* screen = CurrentEntry();
    if (screen && screen->controller) screen->controller->TickCB();
    // The screen's own tick may have asked to quit or turned the screens off, so both are checked
    // again before the MWin ticks. The result is 1 only when the whole tick ran.
    if (!eng_main_program || eng_main_program->IsQuitRequested() || !m_on) return 0;
    if (m_mwin) m_mwin->Tick();
    return 1;
}

void EngScreens::Render(_MWinRenderStage stage)
{
    if (!m_on) return;
    _EngScreen* screen = CurrentEntry();
    if (screen && screen->controller) screen->controller->RenderCB(stage);
}

void EngScreens::RemoveScreen(int index)
{
    _EngScreen* screen = (_EngScreen*)m_list.GetEntryData(index, nullptr);
    if (!screen) return;
    if (screen->controller)
    {
        if (screen->controller->HasScreens())
            screen->controller->ClearPointers();
        else
            DebugError(ENG_FN, "Bad controller_p");
    }
    // The entry is blanked but stays in the list, so the indices of the others hold while
    // RemoveAllScreens loops. The controller is not deleted.
    ResetScreen(screen);
}

void EngScreens::RemoveAllScreens()
{
    for (int i = 0; i < m_list.GetNumEntries(); i++)
        RemoveScreen(i);
    m_list.RemoveAllEntries();
    // The indices are gone with the entries.
    m_current_index = -1;
}

// Gives the screen that GoBack would return to, which after a GoBack is not the one just left.
EngUInt32 EngScreens::GetPreviousScreenID()
{
    _EngScreen* screen = CurrentEntry();
    return screen ? screen->back_id : 0;
}

// ---------------------------------------------------------------- screen group

MWinScreens::MWinScreens(MWin* mwin, char fade) : m_fade(fade), m_mwinp(mwin)
{
    DebugAssert(mwin != nullptr, ENG_FN, "No m_mwinp");
    // Passes itself as the user pointer, which the two changing callbacks cast back to
    // MWinScreens.
    m_screens = new EngScreens(mwin, this);
    if (mwin)
    {
        MWinScreens* self = this;
        mwin->SetScreens(&self);
    }
}

MWinScreens::~MWinScreens()
{
    RemoveAllScreens();
    delete m_screens;
    m_screens = nullptr;
    // The root must not keep a pointer to a screen group that is gone.
    if (m_mwinp) m_mwinp->ForgetScreens(this);
}

char MWinScreens::SetupAllScreens()
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    // Starts from an empty list, so a second setup doesn't run into the ids of the first.
    m_screens->RemoveAllScreens();
    m_screens->SetPreChangingCallback(MWinScreens_PreChangingCB);
    m_screens->SetPostChangingCallback(MWinScreens_PostChangingCB);
    if (!CreateScreens())
    {
        DebugError(ENG_FN, "Could not setup program's screens");
        return 0;
    }
    return 1;
}

char MWinScreens::AddScreen(EngUInt32 id, MWinCollectionController* controller)
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    return m_screens->Add(id, controller);
}

// Screens that are already on have to be ended first, since TurnOn does nothing while they are on.
// An unknown id leaves no screen selected, and StartCurrent then reports it.
void MWinScreens::StartScreen(EngUInt32 id, char start_root)
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    m_screens->SetCurrentScreenID(id);
    Fade(-1);
    PreStartScreenCB();
    m_screens->TurnOn(start_root);
    Fade(1);
}

void MWinScreens::GotoScreen(EngUInt32 id, void* parameter)
{
    if (!m_screens || !m_mwinp)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    // Changing screens removes the desktop's collections, so an open popup is closed before the
    // change begins.
    if (m_mwinp->IsPopupOn())
    {
        DebugError(ENG_FN, "Called when a popup was on. Turning popup off...");
        m_mwinp->PopupTurnOff();
    }
    Fade(-1);
    m_screens->Goto(id, parameter);
    Fade(1);
}

void MWinScreens::GoBack()
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    Fade(-1);
    m_screens->GoBack();
    Fade(1);
}

void MWinScreens::ReloadCurrentScreen()
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    m_screens->ReloadCurrent();
}

void MWinScreens::End(char stop_root)
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    Fade(-1);
    m_screens->TurnOff(stop_root);
    // If the MWin was not shut down, the last screen's collections are still there and are removed
    // here; TurnOff has already cleared the controller's pointers.
    if (m_mwinp && m_mwinp->IsOn() && m_mwinp->GetDesktop()) m_mwinp->GetDesktop()->RemoveAllCollections();
    ScreensEndedCB();
    Fade(1);
}

char MWinScreens::SetCurrentScreen(EngUInt32 id)
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    return m_screens->SetCurrentScreenID(id);
}

EngUInt32 MWinScreens::GetCurrentScreen()
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    return m_screens->GetCurrentScreenID();
}

EngUInt32 MWinScreens::GetPreviousScreen()
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    return m_screens->GetPreviousScreenID();
}

char MWinScreens::IsOn()
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    return m_mwinp && m_mwinp->IsOn() && m_screens->IsOn();
}

char MWinScreens::Tick()
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    return m_screens->Tick();
}

void MWinScreens::Render(_MWinRenderStage stage)
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    m_screens->Render(stage);
}

void MWinScreens::RemoveAllScreens()
{
    if (!m_screens)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    m_screens->RemoveAllScreens();
}

// Runs when the new screen is already selected but not yet built, so the current id is the new one
// while the old collections still exist. With no screen selected it leaves them alone.
void MWinScreens::PreChangingCB()
{
    if (!m_screens || m_screens->GetCurrentScreenID() == 0) return;
    PreChangingScreenCB();
    // The collections of the screen being left go before the new one builds its own.
    if (m_mwinp && m_mwinp->GetDesktop()) m_mwinp->GetDesktop()->RemoveAllCollections();
}

void MWinScreens::PostChangingCB()
{
    if (m_screens) PostChangingScreenCB(m_screens->GetCurrentScreenID());
}

void MWinScreens_PreChangingCB(MWin*, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "No user data");
    if (user) ((MWinScreens*)user)->PreChangingCB();
}

void MWinScreens_PostChangingCB(MWin*, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "No user data");
    if (user) ((MWinScreens*)user)->PostChangingCB();
}

// ---------------------------------------------------------------- fading

void MWinScreens::SetFadeFrameSinkForTests(FadeFrameSink sink, void* context)
{
    g_fade_sink = sink;
    g_fade_sink_context = context;
}

// One frame drawn outside the main loop: the program's picture, the cursor,
// the screen dimmed to the level, presented.
void MWinScreens::DrawFadeFrame(float level)
{
    // The dimming comes after the picture and the cursor so that it darkens both, and before the
    // swap that shows them.
    if (eng_main_program) eng_main_program->RenderCB();
    if (eng_main_window) eng_main_window->RenderTextureCursor_PC();
    if (eng_main_device)
    {
        EngDimScreen(level);
        eng_main_device->SwapBuffers();
    }
    // Called even without a device, so tests can follow the levels with nothing drawn.
    if (g_fade_sink) g_fade_sink(level, g_fade_sink_context);
}

// Darkens (direction -1) or brightens (1) the screen over the fade time,
// drawing the frames itself; the number of frames comes from the time the
// first one took.
void MWinScreens::Fade(char direction)
{
    if (!m_fade) return;
    if (eng_frames_per_second <= 1 || k_fade_seconds <= 0) return;
    const double start = EngMainUpdateTime();
    // Shows the starting level, 0 for undimmed or 1 for dark, and at the same time serves to
    // measure the cost of a frame.
    DrawFadeFrame(direction < 0 ? 0.0f : 1.0f);
    const double measured = EngMainUpdateTime();
    const double frame = measured - start;
    // A clock that did not move would make the division below meaningless.
    if (frame <= 0) return;
    const double steps = k_fade_seconds / frame;
    // Keeps the conversion to int within its range when a frame took almost no time.
    if (steps > 1000000.0) return;
    // A frame of 0.02 s gives 0.15 / 0.02 = 7.5, so 7 more frames at steps of 1/7. A frame longer
    // than 0.15 s gives 0, and the fade ends after the first one.
    const int count = (int)steps;
    if (count < 1) return;
    const float step = 1.0f / (float)count;
    float level = 0;
    for (int i = 0; i < count; i++)
    {
        level += step;
        if (level > 1) level = 1;
        // If the frames turn out slower than measured and 0.3 s have passed, the level jumps to
        // its end value, and the frames that remain are drawn at that level.
        if (EngMainUpdateTime() - measured > 2 * k_fade_seconds) level = 1;
        DrawFadeFrame(direction < 0 ? level : 1 - level);
    }
}
