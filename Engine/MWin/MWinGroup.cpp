// The groups a window keeps its buttons in, each a list in the order the buttons
// were added, which is also the order they lie on top of each other.
#include "MWinWindow.h"

#include <new>

#include "EngDebug.h"
#include "MWinButton.h"
#include "MWinColour.h"
#include "MWinFrameButton.h"
#include "MWinGraph.h"
#include "MWinScriptButton.h"
#include "MWinScrollbar.h"
#include "MWinTabPanel.h"

MWinGroup::MWinGroup(MWin* mwin, MWinWindow* window) : m_mwin(mwin), m_window(window) {}

MWinGroup::~MWinGroup()
{
    RemoveAllButtons();
}

bool MWinGroup::PreAddButton()
{
    if (!m_window)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    return true;
}

char MWinGroup::CompleteAddButton(MWinButton* button)
{
    button->SetPrevious(m_last);
    button->SetNext(nullptr);
    if (m_last)
        m_last->SetNext(button);
    else
        m_first = button;
    m_last = button;
    if (m_window) m_window->ResetFocusSweep();
    return 1;
}

// Every Add* makes its button the same way: checks the group can take one, makes it
// with the group as its owner, and links it last. caller names the Add* in the log.
template <class T, class... Args> T* MWinGroup::AddNew(const char* caller, const char* id, Args... args)
{
    if (!PreAddButton()) return nullptr;
    T* button = new (std::nothrow) T(m_mwin, id, this, args...);
    if (!button)
    {
        DebugErrorCode(caller, ENG_RESULT_OMEM);
        return nullptr;
    }
    CompleteAddButton(button);
    return button;
}

MWinButton* MWinGroup::AddButton(const char* id, _MWinButtonType type, const char* texbut, const char* caption, float x,
                                 float y, float w, float h)
{
    return AddNew<MWinButton>(ENG_FN, id, type, texbut, caption, x, y, w, h);
}

MWinHorzScrollbar* MWinGroup::AddHorzScrollbar(const char* id, const char* texbut, const char* caption, float x,
                                               float y, float w, float h)
{
    return AddNew<MWinHorzScrollbar>(ENG_FN, id, texbut, caption, x, y, w, h);
}

MWinFrameButton* MWinGroup::AddFrameButton(const char* id, const char* texbut, const char* caption, float x, float y,
                                           float w, float h)
{
    return AddNew<MWinFrameButton>(ENG_FN, id, texbut, caption, x, y, w, h);
}

MWinGraph* MWinGroup::AddGraph(const char* id, const char* caption, float x, float y, float w, float h)
{
    return AddNew<MWinGraph>(ENG_FN, id, caption, x, y, w, h);
}

MWinColour* MWinGroup::AddColour(const char* id, const char* texbut, const char* caption, float x, float y, float w,
                                 float h)
{
    return AddNew<MWinColour>(ENG_FN, id, texbut, caption, x, y, w, h);
}

MWinTabPanel* MWinGroup::AddTabPanel(const char* id, const char* texbut, float x, float y, float w, float h)
{
    return AddNew<MWinTabPanel>(ENG_FN, id, texbut, x, y, w, h);
}

MWinScriptButton* MWinGroup::AddScriptButton(const char* id, const char* texbut, float x, float y, float w, float h)
{
    return AddNew<MWinScriptButton>(ENG_FN, id, texbut, x, y, w, h);
}

char MWinGroup::RemoveButton(MWinButton* button)
{
    if (!button || !m_first) return 0;
    bool found = false;
    for (MWinButton* b = m_first; b; b = b->GetNext())
        if (b == button) found = true;
    if (!found)
    {
        DebugError(ENG_FN, "Button <%s> not in window <%s>", button->GetID(), m_window ? m_window->GetID() : "");
        return 0;
    }
    MWinButton* previous = button->GetPrevious();
    MWinButton* next = button->GetNext();
    bool intact = true;
    if (previous && previous->GetNext() != button)
    {
        DebugError(ENG_FN, "Internal Error A");
        intact = false;
    }
    if (next && next->GetPrevious() != button)
    {
        DebugError(ENG_FN, "Internal Error B");
        intact = false;
    }
    if (previous)
        previous->SetNext(next);
    else
        m_first = next;
    if (next) next->SetPrevious(previous);
    if (intact) delete button;
    m_last = m_first;
    while (m_last && m_last->GetNext())
        m_last = m_last->GetNext();
    return 1;
}

// Each button is unlinked before it is deleted: a button's destructor looks the
// queued message up by IDs, and that walk must not reach a freed neighbour.
void MWinGroup::RemoveAllButtons()
{
    while (MWinButton* b = m_last)
    {
        m_last = b->GetPrevious();
        if (m_last)
            m_last->SetNext(nullptr);
        else
            m_first = nullptr;
        b->SetPrevious(nullptr);
        delete b;
    }
    m_first = nullptr;
}

void MWinGroup::UpdateButtonAreas()
{
    for (MWinButton* b = m_first; b; b = b->GetNext())
        b->UpdateArea();
}
