// The file chooser's own window: its collection, its buttons, and the
// window that runs a chooser in it.
#include "GetFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngTexture.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "PlatDesktop.h"
#include "PrefFolder.h"

// Passing no desktop makes AddCollectionToDesktop use the toolkit's default one. The pointer it
// returns is reduced to 1 or 0 here; the collection itself stays reachable through GetCollection.
char GetFileCollectionController::CreateCollection(MWin* mwin)
{
    if (!mwin)
    {
        DebugError(ENG_FN, "No mwinp");
        return 0;
    }
    return AddCollectionToDesktop(mwin, nullptr) ? 1 : 0;
}

// Only forgets the pointers and destroys nothing: the collection, its window and its buttons
// belong to the desktop. Call it whenever the collection is removed, or Button and GetWindow would
// go on handing out dead pointers.
void GetFileCollectionController::ClearPointers()
{
    m_collection = nullptr;
    m_window = nullptr;
    for (MWinButton*& b : m_buttons)
        b = nullptr;
}

// Builds the whole collection or nothing. Pointers from an earlier build are dropped first, so
// after any failure Button returns null for every index.
MWinCollection* GetFileCollectionController::AddCollectionToDesktop(MWin* mwin, MWinDesktop* desktop)
{
    ClearPointers();
    if (!mwin)
    {
        DebugError(ENG_FN, "No mwinp");
        return nullptr;
    }
    m_mwinp = mwin;
    if (!desktop) desktop = mwin->GetDesktop();
    if (!desktop)
    {
        DebugError(ENG_FN, "Could not get default desktop");
        return nullptr;
    }
    MWinCollection* collection = desktop->AddCollection("GetFile");
    if (!collection)
    {
        DebugError(ENG_FN, "Could not create collection <GetFile>");
        return nullptr;
    }
    collection->SetScreenLayout(mwin->GetCurrentLayout());
    m_collection = collection;
    // A window that fails halfway may already have some buttons, so the whole collection is
    // removed from the desktop and the pointers stored so far are cleared.
    if (!AddGetFileWindowToCollectionNormal(collection))
    {
        desktop->RemoveCollection("GetFile");
        ClearPointers();
        return nullptr;
    }
    return collection;
}

// On failure the window is left in the collection and m_window stays set; the caller undoes both
// by removing the collection and clearing the pointers.
MWinWindow* GetFileCollectionController::AddGetFileWindowToCollectionNormal(MWinCollection* collection)
{
    _MWinWindowCreateInfo info;
    // Fields not set below must read as zero, since the structure has no values of its own at this
    // point.
    memset(&info, 0, sizeof(info));
    info.w = 640;
    info.h = 480;
    strcpy(info.title_texbut, "MWIN_TEXBUT_NONE");
    strcpy(info.bg_texbut, "MWIN_TEXBUT_NONE");
    strcpy(info.font, "MWIN_FONT_DEFAULT");
    MWinWindow* window = collection ? collection->AddWindow("GetFile", &info) : nullptr;
    if (!window)
    {
        DebugError(ENG_FN, "Could not add window");
        return nullptr;
    }
    m_window = window;
    if (!AddGetFileWindowButtonsToWindowNormal(window))
    {
        DebugError(ENG_FN, "Could not add buttons to window");
        return nullptr;
    }
    // The controller is attached only once all the buttons exist. The window then refers to this
    // object, so the collection has to be removed before the controller is deleted, as
    // GetFileWin::Stop does.
    window->SetController(this);
    return window;
}

bool GetFileCollectionController::AddGetFileWindowButtonsToWindowNormal(MWinWindow* window)
{
    if (!window)
    {
        DebugError(ENG_FN, "No window");
        return false;
    }
    struct Row
    {
        const char* id;
        _MWinButtonType kind;
        const char* texbut;
        const char* caption;
        float x, y, w, h;
        float r, g, b, a, sx, sy;
        int align;
    };
    // Rows must stay in the order of the enum in the header, because row i is stored as
    // m_buttons[i] and later fetched by names such as FILES. Positions are in the 640 by 480
    // window: Drives spans x 55 to 140, Files starts 5 further at 145 and ends at 450, and Preview
    // begins at 460.
    static const Row rows[NUM_BUTTONS] = {
        {"Frame1", MWIN_BUTTON_FRAME, "MWIN_TEXBUT_DEFAULT", "", 40, 30, 560, 420, 1, 1, 1, 0.7f, 1, 1.1f, 1},
        {"Title", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Choose File", 170, 40, 300, 20, 1, 1, 1, 0.75f, 1.3f, 1.42f,
         1},
        {"Drives", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "", 55, 105, 85, 295, 1, 1, 1, 0.7f, 1, 1.1f, 0},
        {"Files", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "", 145, 105, 305, 295, 1, 1, 1, 0.7f, 1, 1.1f, 0},
        {"Ok", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Ok", 235, 410, 70, 25, 1, 1, 1, 0.7f, 1, 1.1f, 1},
        {"Dir", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "unset", 55, 75, 400, 25, 1, 1, 1, 0.7f, 1, 1.1f, 0},
        {"Preview", MWIN_BUTTON_STATIC, "Black", "", 460, 170, 125, 140, 1, 1, 1, 0.7f, 1, 1.1f, 1},
        {"Cancel", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Cancel", 335, 410, 70, 25, 1, 1, 1, 0.7f, 1, 1.1f, 1},
    };
    for (int i = 0; i < NUM_BUTTONS; i++)
    {
        const Row& row = rows[i];
        // A frame has its own creation call, which takes no kind; the other rows pass theirs to
        // AddButton.
        MWinButton* button =
            row.kind == MWIN_BUTTON_FRAME
                ? (MWinButton*)window->AddFrameButton(row.id, row.texbut, row.caption, row.x, row.y, row.w, row.h)
                : window->AddButton(row.id, row.kind, row.texbut, row.caption, row.x, row.y, row.w, row.h);
        if (!button)
        {
            DebugError(ENG_FN, "Could not add button(s) to window");
            return false;
        }
        button->SetFont("Main");
        button->SetTextColour(row.r, row.g, row.b, row.a);
        button->SetTextScale(row.sx, row.sy);
        button->SetTextAlign((_MWinTextAlign)row.align);
        m_buttons[i] = button;
    }
    // The table's caption "Cancel" stays unless a language is loaded and knows the token; a
    // negative token number means it was not found.
    if (EngLanguagesGetNumLanguages() >= 1 && EngLanguagesGetTokenNumForToken("Popup_Cancel", 0, 0) >= 0)
        m_buttons[CANCEL]->SetLanguageToken("Popup_Cancel");
    return true;
}

// The chooser as a component of its own.

GetFileWin::GetFileWin() {}

GetFileWin::~GetFileWin()
{
    Close();
}

void GetFileWin::Close()
{
    Stop();
}

void GetFileWinFinishCB(char result, void* user)
{
    if (!user)
    {
        DebugError(ENG_FN, "No user data set");
        return;
    }
    static_cast<GetFileWin*>(user)->Finish(result);
}

// Starts the chooser and returns at once; the outcome arrives later through finish. A failed start
// is reported only by the false return, after Stop has undone whatever was built.
bool GetFileWin::StartGetFile(MWin* mwin, const char* title, const char* start_dir, char show_folders, char folder_mode,
                              GetFileWinFinishCallback finish, void* user, const char* ext1, const char* ext2,
                              const char* ext3, const char* ext4, const char* ext5, const char* ext6, const char* ext7,
                              const char* ext8, const char* ext9, const char* ext10)
{
    if (!mwin)
    {
        DebugError(ENG_FN, "No mwinp");
        return false;
    }
    // Starting again while a chooser is open ends the old one without calling its finish callback.
    Stop();
    m_mwin = mwin;
    if (!mwin->IsOn())
    {
        mwin->Startup();
        // Remembers that the toolkit was started here, so that CloseCollection shuts it down
        // again; one that was already running is left on.
        m_started_mwin = 1;
    }
    m_on = 1;
    m_controller = new (std::nothrow) GetFileWinCC();
    if (!m_controller)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        Stop();
        return false;
    }
    m_collection = m_controller->AddCollectionToDesktop(mwin, nullptr);
    // The collection is created as "GetFile" and then given the ID "GetFileWin", which
    // CloseCollection looks up. If that fails, it is removed here by whatever ID it has, and the
    // pointer is nulled so that Stop does not try again.
    if (!m_collection || !m_collection->SetID("GetFileWin"))
    {
        DebugError(ENG_FN, "Could not add collection");
        if (m_collection) mwin->GetDesktop()->RemoveCollection(m_collection->GetID());
        m_collection = nullptr;
        Stop();
        return false;
    }
    // The chooser stands alone over the screen that opened it: that screen is
    // darkened nearly to black, so that neither its rows nor its pictures
    // show through the chooser's slightly clear panel or beside it.
    m_collection->SetDimBeneath(0.9f);
    m_file = new (std::nothrow) GetFile();
    if (!m_file)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        Stop();
        return false;
    }
    typedef GetFileCollectionController C;
    // The last argument is the edit button; with none, edit mode is not offered in this window.
    if (!m_file->SetupButtons(m_controller->Button(C::TITLE), m_controller->Button(C::DIR),
                              m_controller->Button(C::DRIVES), m_controller->Button(C::FILES),
                              m_controller->Button(C::OK), m_controller->Button(C::CANCEL),
                              m_controller->Button(C::PREVIEW), nullptr))
    {
        Stop();
        return false;
    }
    m_finish = finish;
    m_user = user;
    m_file->SetOwner(this);
    m_file->SetTitle(title);
    m_file->SetStartDir(start_dir);
    m_file->SetShowFolders(show_folders);
    m_file->SetFolderMode(folder_mode);
    // Two-step clicks are turned off only when there is a main window and it does not deliver
    // double clicks; with no main window they are on.
    m_file->SetTwoStepClicks(!eng_main_window || eng_main_window->DeliversDoubleClicks() ? 1 : 0);
    m_file->SetFinishCallback(GetFileWinFinishCB, this);
    const char* extensions[GETFILE_MAX_EXTENSIONS] = {ext1, ext2, ext3, ext4, ext5, ext6, ext7, ext8, ext9, ext10};
    m_file->SetExtensions(extensions, GETFILE_MAX_EXTENSIONS);
    if (!m_file->Start(mwin))
    {
        Stop();
        return false;
    }
    // Saved only after everything else has succeeded. Until then m_saved_keys is -1, which tells
    // Stop that there is no key state to restore.
    m_saved_keys = (EngInt8)mwin->AreKeysEnabled();
    mwin->SetKeysEnabled(0);
    return true;
}

bool GetFileWin::Tick()
{
    if (!m_on || !m_file) return false;
    return m_file->PreviewTick();
}

const char* GetFileWin::GetFilename()
{
    if (!m_file)
    {
        DebugError(ENG_FN, "No get file");
        return nullptr;
    }
    return m_file->GetSelectedPath();
}

// The text lives inside the chooser object, so it must be copied before Stop deletes it. Inside
// the finish callback it can still be read.
const char* GetFileWin::GetLastDir()
{
    if (!m_file)
    {
        DebugError(ENG_FN, "No get file");
        return nullptr;
    }
    return m_file->GetCurrentDir();
}

// Runs twice when a chooser finishes, once from Finish and once from Stop. The second pass finds
// m_collection null and m_started_mwin 0, so nothing is removed or shut down again.
void GetFileWin::CloseCollection()
{
    if (!m_mwin) return;
    // The chooser lets go of its buttons while they still exist; in folder mode this is also when
    // the list's current entry becomes the selection.
    if (m_file) m_file->ForgetButtons();
    // The collection is looked up by ID as well, in case the desktop has already lost it and
    // m_collection is stale.
    if (m_collection && m_mwin->IsOn() && m_mwin->GetDesktop() &&
        m_mwin->GetDesktop()->GetCollectionFromID("GetFileWin", 0))
        m_mwin->GetDesktop()->RemoveCollection("GetFileWin");
    m_collection = nullptr;
    if (m_controller) m_controller->ClearPointers();
    if (m_started_mwin)
    {
        m_mwin->Shutdown();
        m_started_mwin = 0;
    }
    if (m_mwin->IsOn()) m_mwin->ButtonsChanged();
}

void GetFileWin::Stop()
{
    // The collection goes first: its buttons reach the chooser as context.
    CloseCollection();
    if (m_mwin && m_saved_keys != -1) m_mwin->SetKeysEnabled(m_saved_keys);
    m_saved_keys = -1;
    GetFile* file = m_file;
    // Cleared before the chooser is stopped and deleted, so that a call to Tick or GetFilename in
    // between finds no chooser.
    m_file = nullptr;
    if (file)
    {
        file->Stop();
        delete file;
    }
    delete m_controller;
    m_controller = nullptr;
    m_finish = nullptr;
    m_user = nullptr;
    m_on = 0;
    m_mwin = nullptr;
}

// Result 2 only passes on a changed selection and leaves the window open. Results 0 and 1 close
// the window, tell the owner and then stop; other values are ignored.
void GetFileWin::Finish(char result)
{
    if (result == 2)
    {
        if (m_finish) m_finish(m_file, 2, m_user);
        return;
    }
    if (result != 0 && result != 1) return;
    // The window goes before the owner is told, but the chooser object stays until after the
    // callback, so GetFilename and GetLastDir still answer there. The keys are restored only
    // later, in Stop.
    CloseCollection();
    GetFile* file = m_file;
    if (m_finish) m_finish(file, result, m_user);
    // The owner may have stopped the chooser inside its callback.
    if (m_file == file) Stop();
}
