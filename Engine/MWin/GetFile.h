#pragma once
// The in-game file chooser: a column of places (desktop, documents, downloads,
// photos, the root and the mounted volumes), the current folder's entries
// filtered by extension, the current path, a picture preview, OK and Cancel,
// all drawn by the UI toolkit. GetFile is the logic over buttons that its
// owner provides; GetFileWin builds its own window and reports the end.
#include <vector>

#include "EngTypes.h"
#include "MWinController.h"

class EngTexture;
class MWin;
class MWinButton;
class MWinCollection;
class MWinDesktop;
class MWinWindow;
class GetFile;
class GetFileWin;
class GetFileWinCC;
struct _MWinButtonCallbackInfo;

#define GETFILE_PATH_SIZE 1025
#define GETFILE_MAX_EXTENSIONS 10
#define GETFILE_MAX_HISTORY 20
#define GETFILE_MAX_DRIVES 30
#define GETFILE_NUM_EDIT_BUTTONS 6
#define GETFILE_RENAME_SIZE 128

// The actions of edit mode, by the index of their button.
enum _GetFileEditAction
{
    GETFILE_EDIT_MOVE = 0,
    GETFILE_EDIT_COPY = 1,
    GETFILE_EDIT_PASTE = 2,
    GETFILE_EDIT_DELETE = 3,
    GETFILE_EDIT_RENAME = 4,
    GETFILE_EDIT_NEWDIR = 5,
};

// Result of a chooser: 0 cancelled, 1 confirmed, 2 the selection changed.
typedef void (*GetFileFinishCB)(char result, void* user);
typedef void (*GetFileWinFinishCallback)(GetFile* file, char result, void* user);

struct _GetFileEntry
{
    char name[1024];
    char kind; // 0 file, 1 folder, 2 parent
};

// Joins a folder and a name with one "/" into out (size bytes); false, and out
// unchanged, when the result would not fit.
bool GetFileJoinPath(char* out, int size, const char* directory, const char* name);

class GetFile
{
  public:
    GetFile();
    ~GetFile();
    GetFile(const GetFile&) = delete;
    GetFile& operator=(const GetFile&) = delete;

    bool SetupButtons(MWinButton* title, MWinButton* path, MWinButton* drives, MWinButton* files, MWinButton* ok,
                      MWinButton* cancel, MWinButton* preview, MWinButton* edit);
    void SetTitle(const char* title);
    void SetStartDir(const char* directory);
    void SetShowFolders(char on) { m_show_folders = on; }
    void SetFolderMode(char on) { m_folder_mode = on; }
    void SetTwoStepClicks(char on) { m_two_step = on; }
    void SetExtensions(const char* const* extensions, int count);
    void SetRowHeight(float height) { m_row_height = height; }
    void SetDrivesWidth(float width, float gap);
    void SetFinishCallback(GetFileFinishCB callback, void* user)
    {
        m_finish = callback;
        m_finish_user = user;
    }
    void SetOwner(GetFileWin* owner) { m_owner = owner; }

    bool Start(MWin* mwin);
    void Stop();
    char IsOn() const { return m_on; }
    char IsEditAllowed() const { return m_edit_allowed; }

    const char* GetCurrentDir() const { return m_current_dir; }
    const char* GetSelectedPath();
    const char* GetFileEntry(int n, char* kind);
    const char* GetFileEntryWithPath(int n, char* kind);
    int GetNumEntries() const { return m_num_entries; }
    int GetSelectedEntry() const { return m_selected; }
    int GetNumDrives() const { return m_num_drives; }
    const char* GetDriveName(int n) const;
    const char* GetDrivePath(int n) const;
    int GetHistoryDepth() const { return m_history_depth; }
    int GetPreviewState() const { return m_preview_state; }
    EngTexture* GetPreviewTexture() const { return m_preview; }

    // The window is going: the list's current entry becomes the selection
    // (folder mode) and the buttons are no longer touched.
    void ForgetButtons();
    void UpdateFiles();
    void UpdateButtonStates();
    void GoUp();
    void OpenEntry(int n, int source);
    void ChooseDrive(int n);
    bool PreviewTick();

    // Edit mode, only with an edit button: the marked entries of the current
    // folder are moved, copied, deleted or renamed, and folders made, with
    // the engine's file functions; nothing outside the current folder and
    // the clipboard's source folder is touched.
    char IsEditMode() const { return m_edit_mode; }
    void SetEditMode(char on);
    MWinButton* GetEditActionButton(int n) const
    {
        return n >= 0 && n < GETFILE_NUM_EDIT_BUTTONS ? m_edit_buttons[n] : nullptr;
    }
    // 0 none, 1 copy, 2 move; the count leaves out the source folder.
    char GetClipboardMode() const { return m_clipboard_mode; }
    int GetNumClipboardEntries() const { return m_clipboard.empty() ? 0 : (int)m_clipboard.size() - 1; }
    // What edit mode last told the player (a message, a question or the
    // progress of a paste) since the last action or answer; "" for nothing.
    const char* GetLastMessage() const { return m_last_message; }
    void CutOrCopyCB(char mode);
    void PasteCB();
    void DeleteCB();
    void RenameCB();
    void NewDirCB();
    static void EditCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
    static void EditButtonsCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);

    // Button callbacks; the button's context is the chooser.
    static void FilesCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
    static char FilesKeyDownCB(int key, MWinButton* button);
    static void DriveCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
    static void OkCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
    static void CancelCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
    static const char* FilesFillCB(int entry, MWinButton* button, void* context);
    static const char* DriveFillCB(int entry, MWinButton* button, void* context);

  private:
    void Finish(char result);
    void FreeEntries();
    void BuildDrives();
    bool AddDrive(const char* name, const char* path);
    // A file is listed when its extension is one of the chooser's; a chooser
    // of programs ("exe") lists executable files, whatever their names.
    bool Matches(const char* name, const char* full_path) const;
    bool ProgramsOnly() const;
    void ClearPreview();
    void ColourEntries();
    void UpdateEditButtonStates();
    void PlaceEditButton(MWinButton* button, int n);
    std::vector<int> MarkedEntries() const;
    bool IsPlainName(const char* name) const;
    void ShowMessage(const char* text, double seconds = 2.0);
    void ShowError(const char* text);
    void ClearClipboard();
    void AfterDeletePopup(char result);
    void AfterNamePopup(char result, bool rename);
    static void AfterDeletePopupCB(MWin* mwin, char result, void* user);
    static void AfterRenamePopupCB(MWin* mwin, char result, void* user);
    static void AfterNewDirPopupCB(MWin* mwin, char result, void* user);

    char m_on = 0;
    MWin* m_mwin = nullptr;
    char m_title[256];
    char m_current_dir[GETFILE_PATH_SIZE];
    char m_edit_allowed = 0;
    char m_edit_mode = 0;
    GetFileFinishCB m_finish = nullptr;
    void* m_finish_user = nullptr;
    char m_result[2][GETFILE_PATH_SIZE];
    _GetFileEntry* m_entries = nullptr;
    int m_num_entries = 0;
    int m_selected = -1;
    struct Drive
    {
        char name[64];
        char path[GETFILE_PATH_SIZE];
    };
    Drive* m_drives = nullptr;
    int m_num_drives = 0;
    char m_show_folders = 1;
    char m_folder_mode = 0;
    char m_two_step = 0;
    MWinButton* m_title_button = nullptr;
    MWinButton* m_path_button = nullptr;
    MWinButton* m_drives_button = nullptr;
    MWinButton* m_files_button = nullptr;
    MWinButton* m_ok_button = nullptr;
    MWinButton* m_cancel_button = nullptr;
    MWinButton* m_preview_button = nullptr;
    MWinButton* m_edit_button = nullptr;
    MWinWindow* m_window = nullptr;
    char m_extensions[GETFILE_MAX_EXTENSIONS][10];
    int m_num_extensions = 0;
    float m_row_height = 0;
    int m_history_depth = 0;
    int m_history[GETFILE_MAX_HISTORY];
    float m_drives_width = 90;
    float m_drives_gap = 5;
    int m_preview_state = 0;
    EngTexture* m_preview = nullptr;
    GetFileWin* m_owner = nullptr;
    // The clipboard: its first record is the source folder (kind 255).
    std::vector<_GetFileEntry> m_clipboard;
    char m_clipboard_mode = 0;
    char m_pasted_once = 0;
    MWinButton* m_edit_buttons[GETFILE_NUM_EDIT_BUTTONS] = {};
    float m_edit_area[4] = {0, 0, 0, 0};
    char m_rename[GETFILE_RENAME_SIZE];
    char m_rename_from[1024];
    char m_last_message[256] = "";
};

// The window of the chooser's collection and its eight buttons.
class GetFileCollectionController : public MWinCollectionController
{
  public:
    enum
    {
        FRAME1,
        TITLE,
        DRIVES,
        FILES,
        OK,
        DIR,
        PREVIEW,
        CANCEL,
        NUM_BUTTONS
    };
    char CreateCollection(MWin* mwin) override;
    void ClearPointers() override;
    MWinCollection* AddCollectionToDesktop(MWin* mwin, MWinDesktop* desktop);
    MWinWindow* AddGetFileWindowToCollectionNormal(MWinCollection* collection);
    bool AddGetFileWindowButtonsToWindowNormal(MWinWindow* window);
    MWinButton* Button(int n) const { return n >= 0 && n < NUM_BUTTONS ? m_buttons[n] : nullptr; }
    MWinCollection* GetCollection() const { return m_collection; }
    MWinWindow* GetWindow() const { return m_window; }

  protected:
    MWinCollection* m_collection = nullptr;
    MWinWindow* m_window = nullptr;
    MWinButton* m_buttons[NUM_BUTTONS] = {};
};

// The chooser's buttons carry their own callbacks: nothing to add here.
class GetFileWinCC : public GetFileCollectionController
{
  public:
    void StartingCB(void*) override {}
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override { return 0; }
};

class GetFileWin
{
  public:
    GetFileWin();
    ~GetFileWin();
    GetFileWin(const GetFileWin&) = delete;
    GetFileWin& operator=(const GetFileWin&) = delete;

    // Extensions without the dot; the list ends at the first null.
    bool StartGetFile(MWin* mwin, const char* title, const char* start_dir, char show_folders, char folder_mode,
                      GetFileWinFinishCallback finish, void* user, const char* ext1 = nullptr,
                      const char* ext2 = nullptr, const char* ext3 = nullptr, const char* ext4 = nullptr,
                      const char* ext5 = nullptr, const char* ext6 = nullptr, const char* ext7 = nullptr,
                      const char* ext8 = nullptr, const char* ext9 = nullptr, const char* ext10 = nullptr);
    bool Tick();
    const char* GetFilename();
    const char* GetLastDir();
    void Stop();
    void Close();
    void Finish(char result);
    char IsOn() const { return m_on; }
    GetFile* GetGetFile() const { return m_file; }

  private:
    void CloseCollection();

    MWin* m_mwin = nullptr;
    char m_on = 0;
    char m_started_mwin = 0;
    MWinCollection* m_collection = nullptr;
    GetFile* m_file = nullptr;
    GetFileWinFinishCallback m_finish = nullptr;
    void* m_user = nullptr;
    EngInt8 m_saved_keys = -1;
    GetFileWinCC* m_controller = nullptr;
};

void GetFileWinFinishCB(char result, void* user);
