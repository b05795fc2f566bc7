/*
 * Keeps the collections in a doubly linked list whose last entry counts as the topmost, and passes
 * ticks, drawing and input on to them. Adding appends a collection and makes it the active one;
 * removing unlinks it before it is deleted. Mouse buttons go to the last collection and the other
 * events to active ones, but an open list in the active button takes every event first. Teardown
 * clears the alive flag before anything else, because the event loop reads that flag after each
 * handler.
 */
#include "MWinDesktop.h"

#include <cstring>
#include <new>
#include <string>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngDim.h"
#include "EngMemory.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"

MWinDesktop::MWinDesktop(MWin* mwin) : m_mwin(mwin)
{
    DebugAssertPlainName(mwin != nullptr, "MWinDesktop::MWinDesktop", "Internal Error (MWinDesktop)");
}

MWinDesktop::~MWinDesktop()
{
    Destroy();
}

MWinCollection* MWinDesktop::GetLastCollection() const
{
    MWinCollection* last = m_first;
    while (last && last->m_next)
        last = last->m_next;
    return last;
}

bool MWinDesktop::IsInList(MWinCollection* collection) const
{
    for (MWinCollection* c = m_first; c; c = c->m_next)
        if (c == collection) return true;
    return false;
}

// Returns null when the ID is taken or memory runs out, and in both cases the list and the active
// flags stay as they were.
MWinCollection* MWinDesktop::AddCollection(const char* id)
{
    if (GetCollectionFromID(id, 0))
    {
        DebugError(ENG_FN, "Collection already exists <%s>", EngStrOrNone(id));
        return nullptr;
    }
    MWinCollection* collection = new (std::nothrow) MWinCollection(m_mwin, id, this);
    if (!collection)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return nullptr;
    }
    if (!m_first)
        m_first = collection;
    else
    {
        MWinCollection* last = m_first;
        while (true)
        {
            // Comes before the end test so that the old tail is deactivated too; the loop then
            // leaves last on that tail, ready for linking.
            last->Deactivate();
            if (!last->m_next) break;
            last = last->m_next;
        }
        last->m_next = collection;
        collection->m_previous = last;
    }
    collection->Activate();
    return collection;
}

// The caller must have unlinked the collection already, since nothing here touches the list.
void MWinDesktop::DeleteCollection(MWinCollection* collection)
{
    collection->Destroy();
    delete collection;
}

char MWinDesktop::RemoveCollection(const char* id)
{
    MWinCollection* collection = GetCollectionFromID(id, 1);
    if (!collection)
    {
        DebugError("MWinDesktop::RemoveCollection", "Could not find collection");
        return 0;
    }
    // The root must drop its popup pointer first, or it would be left pointing at a deleted
    // collection.
    if (m_mwin->GetPopupCollection() == collection) m_mwin->SetPopupCollection(nullptr);
    collection->DestroyGraphics();
    collection->RemoveAllWindows();
    if (collection->m_previous) collection->m_previous->m_next = collection->m_next;
    if (collection->m_next) collection->m_next->m_previous = collection->m_previous;
    if (m_first == collection) m_first = collection->m_next;
    collection->m_next = collection->m_previous = nullptr;
    DeleteCollection(collection);
    return 1;
}

void MWinDesktop::RemoveAllCollections()
{
    if (m_mwin->GetPopupCollection())
    {
        DebugError(ENG_FN, "Popup was on - turning it off");
        m_mwin->PopupTurnOff();
    }
    // From the last to the first, each unlinked before its tear-down: the
    // buttons deleted with it look collections up by ID in this list.
    MWinCollection* c = GetLastCollection();
    while (c)
    {
        // Read before the delete frees c. With A, B and C in the list, C goes first, and lookups
        // made during its teardown still find A and B.
        MWinCollection* previous = c->m_previous;
        if (previous)
            previous->m_next = nullptr;
        else
            m_first = nullptr;
        c->m_previous = nullptr;
        DeleteCollection(c);
        c = previous;
    }
    m_first = nullptr;
    m_mwin->SetRenderNeeded();
}

// An empty ID and an unknown one both give null; log only decides whether that is reported as an
// error, so callers for whom absence is normal pass 0.
MWinCollection* MWinDesktop::GetCollectionFromID(const char* id, char log)
{
    if (MWinIsEmptyID(id))
    {
        if (log) DebugError("MWinDesktop::GetCollectionFromID", "No Collection ID");
        return nullptr;
    }
    for (MWinCollection* c = m_first; c; c = c->m_next)
        if (MWinIDsEqual(c->m_id, id)) return c;
    if (log) DebugError("MWinDesktop::GetCollectionFromID", "ID <%s> not found", id);
    return nullptr;
}

char MWinDesktop::HasCollection(const char* id)
{
    if (MWinIsEmptyID(id))
    {
        DebugError("MWinDesktop::GetCollectionFromID", "No Collection ID");
        return 0;
    }
    return GetCollectionFromID(id, 0) != nullptr;
}

MWinCollection* MWinDesktop::GetActiveCollection()
{
    for (MWinCollection* c = m_first; c; c = c->m_next)
        if (c->m_active) return c;
    return nullptr;
}

MWinWindow* MWinDesktop::GetActiveWindow()
{
    MWinCollection* collection = GetActiveCollection();
    return collection ? collection->GetActiveWindow() : nullptr;
}

MWinButton* MWinDesktop::GetActiveButton()
{
    MWinWindow* window = GetActiveWindow();
    return window ? window->GetActiveButton() : nullptr;
}

// The pick acts only on a last collection that is inactive. Deactivating first therefore makes it
// choose the window under the pointer again, even if that collection was active before.
void MWinDesktop::UpdateActiveCollection()
{
    for (MWinCollection* c = m_first; c; c = c->m_next)
        if (c->m_active) c->Deactivate();
    PickCollectionUnderMouse();
}

// The result tells whether there is a collection at all, not whether the active one changed.
char MWinDesktop::PickCollectionUnderMouse()
{
    MWinCollection* last = GetLastCollection();
    if (!last) return 0;
    // Every collection covers the whole screen: the last one is under the pointer.
    if (!last->m_active)
    {
        last->Activate();
        last->ActivateWindowUnderMouse();
    }
    return 1;
}

char MWinDesktop::Tick()
{
    char busy = 0;
    for (MWinCollection* c = m_first; c; c = c->m_next)
        if (c->m_active && c->Tick()) busy = 1;
    return busy;
}

// Inactive collections are drawn first, then the dimming, then the active ones, so the dimming
// darkens only what lies behind. The active pass skips the popup, which RenderPopupCollection
// draws.
void MWinDesktop::Render()
{
    for (MWinCollection* c = m_first; c; c = c->m_next)
        if (!c->m_active) c->Render();
    if (m_first && m_dim) EngDimScreen(m_dim_level);
    for (MWinCollection* c = m_first; c; c = c->m_next)
        if (c->m_active && c != m_mwin->GetPopupCollection()) c->Render();
}

char MWinDesktop::RenderPopupCollection()
{
    MWinCollection* popup = m_mwin->GetPopupCollection();
    if (!popup) return 0;
    if (popup->m_id[0] != 'M')
    {
        DebugError(ENG_FN, "Invalid popup collection");
        return 0;
    }
    popup->Render();
    return 1;
}

// One failure does not stop the loop: the remaining collections still create their graphics, and
// the result is 0.
char MWinDesktop::CreateGraphics()
{
    char result = 1;
    for (MWinCollection* c = m_first; c; c = c->m_next)
        if (!c->CreateGraphics()) result = 0;
    return result;
}

void MWinDesktop::DestroyGraphics()
{
    for (MWinCollection* c = m_first; c; c = c->m_next)
        c->m_background.Destroy();
    for (MWinCollection* c = m_first; c; c = c->m_next)
        c->DestroyGraphics();
}

void MWinDesktop::Destroy()
{
    // A null root marks a desktop already destroyed, so the destructor may follow an explicit
    // call. The pointer is cleared last because RemoveAllCollections calls through it.
    if (!m_mwin) return;
    m_alive = 0;
    RemoveAllCollections();
    DestroyGraphics();
    m_first = nullptr;
    m_mwin = nullptr;
}

// Gives the active button while its list is open, otherwise null; the handlers below ask this
// before they route anything.
MWinButton* MWinDesktop::CapturingList()
{
    MWinButton* button = GetActiveButton();
    return button && button->ListIsOpen() ? button : nullptr;
}

char MWinDesktop::HandleMouseMove()
{
    if (MWinButton* list = CapturingList())
    {
        list->HandleMouseMove();
        return 1;
    }
    // With the setting off, the move goes to whichever collection is active; with it on, the last
    // one is activated first, and an empty desktop returns 0.
    if (!m_mwin->Settings().activate_collection_under_mouse || PickCollectionUnderMouse())
    {
        MWinCollection* active = GetActiveCollection();
        return active ? active->HandleMouseMove() : 0;
    }
    return 0;
}

char MWinDesktop::HandleButtonPressed(char button, char pressed, char extra)
{
    if (MWinButton* list = CapturingList()) return list->HandleMouseButtonPressed(button, pressed, extra);
    MWinCollection* last = GetLastCollection();
    if (!last) return 0;
    // A press activates the last collection whatever the under-mouse setting says.
    if (!last->m_active) last->Activate();
    return last->HandleButtonPressed(button, pressed, extra);
}

template <typename Handler> char MWinDesktop::OfferToCollections(Handler handler, bool return_last)
{
    char taken = 0, last_result = 0;
    for (MWinCollection* c = m_first; c;)
    {
        if (!IsInList(c)) return 1;
        if (!c->m_active)
        {
            c = c->m_next;
            continue;
        }
        char id[MWIN_ID_SIZE];
        // The ID is copied because the handler may delete c, after which only the copy can be used
        // to find the place in the list again.
        EngSafeStrcpy(id, c->m_id, sizeof(id));
        last_result = handler(c);
        if (last_result) taken = 1;
        // The handler may have changed the screen and with it every collection.
        if (!m_alive || !m_mwin || !m_mwin->IsOn()) return 1;
        MWinCollection* still = GetCollectionFromID(id, 0);
        // If the handler for B in A, B, C removed B, the walk ends here, C is not offered the
        // event, and it counts as taken.
        if (!still) return 1;
        c = still->m_next;
    }
    return return_last ? last_result : taken;
}

char MWinDesktop::HandleDoubleClick(char button)
{
    if (MWinButton* list = CapturingList()) return list->HandleDoubleClick(button);
    // Reports the last active collection's answer: answers of 1 then 0 give 0 here, where the
    // wheel and key handlers give 1.
    return OfferToCollections([button](MWinCollection* c) { return c->HandleDoubleClick(button); }, true);
}

char MWinDesktop::HandleMouseWheel(int count)
{
    if (MWinButton* list = CapturingList()) return list->HandleMouseWheel(count);
    return OfferToCollections([count](MWinCollection* c) { return c->HandleMouseWheel(count); }, false);
}

char MWinDesktop::HandleKeyDown(int key)
{
    if (MWinButton* list = CapturingList()) return list->HandleKeyDown(key);
    return OfferToCollections([key](MWinCollection* c) { return c->HandleKeyDown(key); }, false);
}

char MWinDesktop::HandleKeyDownChar(int ch)
{
    if (MWinButton* list = CapturingList()) return list->HandleKeyDownUChar(ch);
    return OfferToCollections([ch](MWinCollection* c) { return c->HandleKeyDownChar(ch); }, false);
}

char MWinDesktop::HandleKeyUp(int key)
{
    if (MWinButton* list = CapturingList()) return list->HandleKeyUp(key);
    return OfferToCollections([key](MWinCollection* c) { return c->HandleKeyUp(key); }, false);
}
