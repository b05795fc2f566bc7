/*
 * Runs a file or folder chooser on buttons that the owner lays out and hands over. SetupButtons
 * has to come before Start, which hooks the callbacks, builds the list of places and calls
 * UpdateFiles to read m_current_dir into m_entries. Clicks in the files panel go through FilesCB
 * and OpenEntry, which either move to another folder and list again, or set m_selected and report
 * through Finish. Positions in m_entries, m_selected among them, hold only until the next
 * UpdateFiles. Edit mode works on the same listing through the panel's marks, and PreviewTick must
 * be called repeatedly for pictures to load and appear.
 */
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

namespace
{
// Written without the dot and compared ignoring case in PreviewTick; other files leave the preview
// empty.
const char* const kPreviewExtensions[] = {"jpg", "gif", "bmp", "tga", "png"};

// Serves as a measure of depth: "/home/docs" gives 2 and "/home" gives 1. GoUp cuts off a folder
// only from 2 upwards.
int CountSeparators(const char* path)
{
    int n = 0;
    for (; *path; path++)
        if (*path == '/') n++;
    return n;
}

// Finds the chooser through the context that Start and SetEditMode store in each button. The
// result is null when the info or its button is missing, so callers check it first.
GetFile* ChooserOf(_MWinButtonCallbackInfo* info)
{
    if (!info || !info->button) return nullptr;
    return static_cast<GetFile*>(info->button->GetContext(1));
}
} // namespace

// Builds the path in a local buffer and copies it at the end, so out may overlap directory or
// name, and a failed call leaves out as it was.
bool GetFileJoinPath(char* out, int size, const char* directory, const char* name)
{
    if (!out || !directory || !name || size <= 0) return false;
    const size_t dir_len = strlen(directory), name_len = strlen(name);
    // An empty directory gets a slash too, so "" and "a" give "/a", while "/" and "a" give "/a"
    // without doubling it.
    const bool slash = dir_len == 0 || directory[dir_len - 1] != '/';
    const size_t total = dir_len + (slash ? 1 : 0) + name_len;
    // total leaves out the terminating zero, so a total equal to size is already too long. "/home"
    // and "a.txt" make 5 + 1 + 5 = 11 and need a size of at least 12.
    if (total >= (size_t)size) return false;
    char joined[GETFILE_PATH_SIZE * 2 + 2];
    // The local buffer has a limit of its own, which matters when the caller's size is larger than
    // it.
    if (total >= sizeof(joined)) return false;
    memcpy(joined, directory, dir_len);
    size_t at = dir_len;
    if (slash) joined[at++] = '/';
    memcpy(joined + at, name, name_len);
    joined[total] = 0;
    memcpy(out, joined, total + 1);
    return true;
}

GetFile::GetFile()
{
    strcpy(m_title, "Select A File");
    m_current_dir[0] = 0;
    m_result[0][0] = m_result[1][0] = 0;
    memset(m_extensions, 0, sizeof(m_extensions));
    memset(m_history, 0, sizeof(m_history));
}

// Stop keeps m_drives for a later Start, so that array is released only here.
GetFile::~GetFile()
{
    if (m_on) Stop();
    FreeEntries();
    ClearPreview();
    delete[] m_drives;
}

// Only the files button is required; the others may be null, and their uses test for that. The
// checks run before any member is assigned, so a refused call leaves the earlier setup in place.
// Passing an edit button is what permits edit mode.
bool GetFile::SetupButtons(MWinButton* title, MWinButton* path, MWinButton* drives, MWinButton* files, MWinButton* ok,
                           MWinButton* cancel, MWinButton* preview, MWinButton* edit)
{
    if (!files)
    {
        DebugError(ENG_FN, "Must at least have a files button");
        return false;
    }
    MWinWindow* window = files->GetWindow();
    // The buttons may sit in different windows as long as those belong to one collection. A files
    // button without a window passes only when it comes alone, and Start then refuses to run.
    for (MWinButton* b : {title, path, drives, ok, cancel, preview, edit})
        if (b && (b->GetWindow() == nullptr || !window || b->GetWindow()->GetCollection() != window->GetCollection()))
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            return false;
        }
    m_title_button = title;
    m_path_button = path;
    m_drives_button = drives;
    m_files_button = files;
    m_ok_button = ok;
    m_cancel_button = cancel;
    m_preview_button = preview;
    m_edit_button = edit;
    m_window = window;
    m_edit_mode = 0;
    m_edit_allowed = edit ? 1 : 0;
    return true;
}

// Null brings back the default, and a title over 254 characters leaves the old one. The text
// reaches the title button only in Start, so set it before that.
void GetFile::SetTitle(const char* title)
{
    if (!title)
        strcpy(m_title, "Select A File");
    else if (strlen(title) <= 254)
        EngSafeStrcpy(m_title, title, sizeof(m_title));
}

// Only sets m_current_dir; the listing follows in UpdateFiles. "." means the process's current
// directory, while null, an empty string, a path that is too long or a folder that does not exist
// all end at the desktop folder.
void GetFile::SetStartDir(const char* directory)
{
    if (directory && strlen(directory) > 1024)
    {
        DebugError(ENG_FN, "dir too long");
        directory = nullptr;
    }
    else if (directory && directory[0] && strcmp(directory, ".") != 0 && !EngFileDirectoryExists(directory))
    {
        DebugError(ENG_FN, "directory does not exist <%s>", directory);
        directory = nullptr;
    }
    if (directory && strcmp(directory, ".") == 0)
    {
        if (!EngMiscGetCurrentDirectory(m_current_dir, sizeof(m_current_dir))) m_current_dir[0] = 0;
    }
    else if (directory && directory[0])
        EngSafeStrcpy(m_current_dir, directory, sizeof(m_current_dir));
    else if (!EngMiscGetDesktopDirectory(m_current_dir, sizeof(m_current_dir)))
        m_current_dir[0] = 0;
    // Trailing slashes would upset CountSeparators and the place matching in UpdateFiles. "/home/"
    // becomes "/home", while the len > 1 test keeps "/" itself.
    size_t len = strlen(m_current_dir);
    while (len > 1 && (m_current_dir[len - 1] == '/' || m_current_dir[len - 1] == '\\'))
        m_current_dir[--len] = 0;
}

// Extensions are given without the dot, up to 9 characters each. The first null or longer one ends
// the list and keeps those before it. With none stored, Matches accepts every file.
void GetFile::SetExtensions(const char* const* extensions, int count)
{
    m_num_extensions = 0;
    for (int i = 0; extensions && i < count && i < GETFILE_MAX_EXTENSIONS; i++)
    {
        if (!extensions[i] || strlen(extensions[i]) >= 10) break;
        strcpy(m_extensions[m_num_extensions++], extensions[i]);
    }
}

// A width of 0 is kept and only a negative one turns into 90, whereas a gap of 0 already turns
// into 5. Start applies both.
void GetFile::SetDrivesWidth(float width, float gap)
{
    m_drives_width = width < 0 ? 90 : width;
    m_drives_gap = gap <= 0 ? 5 : gap;
}

const char* GetFile::GetDriveName(int n) const
{
    return n >= 0 && n < m_num_drives ? m_drives[n].name : nullptr;
}
const char* GetFile::GetDrivePath(int n) const
{
    return n >= 0 && n < m_num_drives ? m_drives[n].path : nullptr;
}

// Needs m_drives allocated, which Start does before BuildDrives. Refuses a path already in the
// list, so the first name given to a folder stays and later ones are dropped.
bool GetFile::AddDrive(const char* name, const char* path)
{
    if (m_num_drives >= GETFILE_MAX_DRIVES || !path || !path[0] || strlen(path) >= GETFILE_PATH_SIZE) return false;
    for (int i = 0; i < m_num_drives; i++)
        if (strcmp(m_drives[i].path, path) == 0) return false;
    Drive& d = m_drives[m_num_drives++];
    EngSafeStrcpy(d.name, name, sizeof(d.name));
    EngSafeStrcpy(d.path, path, sizeof(d.path));
    return true;
}

// The order of the calls is the order of the rows, and it also decides which name wins when two
// places share a path. Because "/" is added before the volumes, a volume mounted at "/" does not
// make a second row. Downloads and Photos are left out when only programs are wanted.
void GetFile::BuildDrives()
{
    m_num_drives = 0;
    char path[GETFILE_PATH_SIZE];
    if (EngMiscGetDesktopDirectory(path, sizeof(path))) AddDrive("Desktop", path);
    if (EngMiscGetDocumentsDirectory(path, sizeof(path))) AddDrive("Documents", path);
    if (!ProgramsOnly())
    {
        if (EngMiscGetDownloadsDirectory(path, sizeof(path)) && EngFileDirectoryExists(path))
            AddDrive("Downloads", path);
        if (EngMiscGetUserPhotosFolder(path, sizeof(path)) && EngFileDirectoryExists(path)) AddDrive("Photos", path);
    }
    AddDrive("/", "/");
    PlatDesktopListVolumes(
        [](const char* mount_point, void* user)
        {
            // The name is the part after the last slash, so "/media/disk" shows as "disk". When
            // nothing follows the slash, as with "/", the whole mount point is the name.
            const char* last = strrchr(mount_point, '/');
            static_cast<GetFile*>(user)->AddDrive(last && last[1] ? last + 1 : mount_point, mount_point);
        },
        this);
}

// Returns false without switching the chooser on when the mwin, the window, the files button or
// memory is lacking. The finish callback, title and extensions are not touched here, so the owner
// sets them beforehand.
bool GetFile::Start(MWin* mwin)
{
    if (m_on)
    {
        DebugError(ENG_FN, "Already On. Restarting...");
        Stop();
    }
    m_mwin = mwin;
    if (!mwin)
    {
        DebugError(ENG_FN, "No mwin");
        return false;
    }
    if (!m_window || !m_window->GetCollection() || !m_files_button)
    {
        DebugError(ENG_FN, "MWin elements not setup");
        return false;
    }
    m_history_depth = 0;
    m_window->ClearController();
    m_files_button->SetCallback(FilesCB, 0, 0);
    m_files_button->SetKeyCallback(FilesKeyDownCB);
    if (m_drives_button) m_drives_button->SetCallback(DriveCB, 0, 0);
    if (m_ok_button) m_ok_button->SetCallback(OkCB, 0, 0);
    if (m_cancel_button) m_cancel_button->SetCallback(CancelCB, 0, 0);
    if (m_edit_button && m_edit_allowed) m_edit_button->SetCallback(EditCB, 0, 0);
    m_files_button->PanelAllowNoSelection();
    m_files_button->PanelSetMultiSelect(0, 0);

    // A height that was set wins. Otherwise it is 20 for device kind 0, and for other kinds 30 in
    // layout 1 or 40 in the rest.
    float row_h = m_row_height;
    if (row_h <= 0) row_h = EngWhichDeviceGetKind() == 0 ? 20 : (m_mwin->GetCurrentLayout() == 1 ? 30 : 40);
    // The panel heights are divided by this value, so a fraction such as 0.01 must not get
    // through.
    if (row_h < 1) row_h = 1;
    float fx, fy, fw, fh;
    m_files_button->GetAreaParts(&fx, &fy, &fw, &fh);
    if (m_drives_button)
    {
        float dx, dy, dw, dh;
        m_drives_button->GetAreaParts(&dx, &dy, &dw, &dh);
        m_drives_button->SetArea(dx, dy, m_drives_width, dh);
        // The files panel keeps its right edge while its left edge moves to just behind the
        // drives. With drives at x 10, width 90 and gap 5, a files panel from 100 to 600 becomes
        // 105 to 600, so its width goes from 500 to 495.
        const float right = fx + fw;
        fx = dx + m_drives_width + m_drives_gap;
        fw = std::max(1.0f, right - fx);
        m_files_button->SetArea(fx, fy, fw, fh);
        if (!m_show_folders) m_drives_button->Hide();
    }

    for (MWinButton* b : {m_title_button, m_path_button, m_drives_button, m_files_button, m_ok_button, m_cancel_button,
                          m_preview_button, m_edit_button})
        if (b) b->SetContext(this);
    if (m_title_button) m_title_button->SetText(m_title);

    // Allocated on the first Start and reused by later ones; BuildDrives only resets the count.
    if (!m_drives)
    {
        m_drives = new (std::nothrow) Drive[GETFILE_MAX_DRIVES];
        if (!m_drives)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            return false;
        }
    }
    BuildDrives();
    // UpdateFiles divides by the same height to page the files panel, so it has to be stored
    // before that call.
    m_row_height = row_h;
    if (m_drives_button)
    {
        float dx, dy, dw, dh;
        m_drives_button->GetAreaParts(&dx, &dy, &dw, &dh);
        // Only whole rows count: a height of 200 with rows of 30 gives 6. A panel lower than one
        // row still gets 1.
        const int per_page = std::max(1, (int)(dh / row_h));
        m_drives_button->PanelSetStringsCallback(m_num_drives, per_page, DriveFillCB, this);
    }
    // FilesCB and DriveCB ignore clicks until this is set, so it comes after the places and their
    // panel are ready.
    m_on = 1;
    m_preview_state = 0;
    ClearPreview();
    UpdateFiles();
    return true;
}

// PreviewTick attaches this very texture to the button, so the button is cleared before the
// texture is deleted. Calling it with no preview loaded does no harm, as deleting null does
// nothing.
void GetFile::ClearPreview()
{
    if (m_preview_button && m_mwin && m_mwin->IsOn()) m_preview_button->PictureClear();
    delete m_preview;
    m_preview = nullptr;
}

// Drops the owner's settings as well as the listing: title, start folder, extensions, finish
// callback and buttons all have to be given again before another Start. The finish callback is not
// called from here.
void GetFile::Stop()
{
    strcpy(m_title, "Select File");
    SetStartDir(nullptr);
    m_num_extensions = 0;
    m_finish = nullptr;
    m_finish_user = nullptr;
    // Has to run while m_preview_button is still set, or the picture would not be taken off it.
    ClearPreview();
    m_preview_state = 0;
    m_title_button = m_path_button = m_drives_button = m_files_button = nullptr;
    // SetEditMode added these buttons to the owner's window, so they are taken out again here,
    // before m_window is cleared.
    if (m_edit_mode && m_window)
        for (MWinButton*& b : m_edit_buttons)
            if (b) m_window->RemoveButton(b);
    for (MWinButton*& b : m_edit_buttons)
        b = nullptr;
    m_ok_button = m_cancel_button = m_preview_button = m_edit_button = nullptr;
    m_window = nullptr;
    m_edit_mode = 0;
    ClearClipboard();
    m_last_message[0] = 0;
    m_history_depth = 0;
    m_selected = -1;
    FreeEntries();
    m_on = 0;
}

// Lets go of the buttons without calling any of them to hide or be removed. The listing stays, so
// GetSelectedPath still works afterwards. In folder mode the highlighted folder is first saved in
// m_selected, because the panel can no longer be asked later.
void GetFile::ForgetButtons()
{
    if (m_folder_mode && (m_selected < 0 || m_selected >= m_num_entries) && m_files_button)
    {
        const int n = m_files_button->PanelGetPos();
        if (n >= 0 && n < m_num_entries && m_entries[n].kind == 1) m_selected = n;
    }
    m_title_button = m_path_button = m_drives_button = m_files_button = nullptr;
    m_ok_button = m_cancel_button = m_preview_button = m_edit_button = nullptr;
    for (MWinButton*& b : m_edit_buttons)
        b = nullptr;
    m_window = nullptr;
}

// m_selected is a position in this array, so it is reset together with it.
void GetFile::FreeEntries()
{
    delete[] m_entries;
    m_entries = nullptr;
    m_num_entries = 0;
    m_selected = -1;
}

// True for exactly one extension, "exe" or "app" in any case; giving both makes it false. It
// changes how Matches tests files and which places BuildDrives offers.
bool GetFile::ProgramsOnly() const
{
    return m_num_extensions == 1 &&
           (strcasecmp(m_extensions[0], "exe") == 0 || strcasecmp(m_extensions[0], "app") == 0);
}

bool GetFile::Matches(const char* name, const char* full_path) const
{
    if (m_num_extensions == 0) return true;
    // Programs here carry no extension; what marks one is that it may be run.
    if (ProgramsOnly()) return EngFileIsExecutableFile(full_path);
    const size_t len = strlen(name);
    for (int i = 0; i < m_num_extensions; i++)
    {
        const size_t ext_len = strlen(m_extensions[i]);
        // The 2 stands for the dot and at least one character before it. With "png", the name
        // ".png" has 4 characters where 5 are needed and fails, while "a.png" passes. The dot is
        // tested on its own, so "apng" does not match.
        if (ext_len == 0 || len < ext_len + 2) continue;
        if (name[len - ext_len - 1] == '.' && strcasecmp(name + len - ext_len, m_extensions[i]) == 0) return true;
    }
    return false;
}

// Reads m_current_dir again and replaces the whole listing, so positions and name pointers taken
// earlier are no longer valid. Callers change m_current_dir first and then call this; it also
// updates the place, the path text, the panel and the button states.
void GetFile::UpdateFiles()
{
    FreeEntries();
    // GoUp empties the path on purpose when it is at the top, which leads to the documents folder
    // here. The same happens to a folder that has been removed in the meantime.
    if (!m_current_dir[0] || !EngFileDirectoryExists(m_current_dir))
    {
        DebugError(ENG_FN, "Cannot access start dir <%s>", m_current_dir);
        if (!EngMiscGetDocumentsDirectory(m_current_dir, sizeof(m_current_dir))) m_current_dir[0] = 0;
    }

    // The place holding the current folder: the longest of their paths that
    // leads to it.
    int place = -1;
    size_t place_len = 0;
    for (int i = 0; i < m_num_drives; i++)
    {
        const char* p = m_drives[i].path;
        const size_t len = strlen(p);
        // The character after the match must end a folder name, so "/home/docs" does not lead to
        // "/home/docs2". A place that itself ends in a slash, such as "/", needs no such check.
        // For "/home/docs/a" both "/" and "/home/docs" lead there, and the longer wins.
        const bool leads = strncmp(m_current_dir, p, len) == 0 &&
                           (m_current_dir[len] == 0 || m_current_dir[len] == '/' || (len > 0 && p[len - 1] == '/'));
        if (leads && (place < 0 || len > place_len)) place = i, place_len = len;
    }
    // When no place leads to the folder, the first row is marked.
    if (m_drives_button && m_num_drives > 0) m_drives_button->PanelSetPos(place < 0 ? 0 : place, 0, 0);
    if (m_path_button)
    {
        if (place < 0)
            m_path_button->SetText(m_current_dir);
        else
        {
            // Shows the path relative to its place: "/home/docs/a" under "/home/docs" leaves "/a"
            // and shows "a". In the place itself the text is empty.
            const char* rest = m_current_dir + place_len;
            if (*rest == '/') rest++;
            m_path_button->SetText(rest);
        }
    }

    // Two passes: count, then fill.
    DirList list;
    // The ".." entry becomes the row that leads up, so the listing has to include it.
    list.SetIncludeParentDir(1);
    int count = 0;
    // Both passes apply the same filters, so the count from the first fits the array that the
    // second fills. The folder may change in between, hence the bound on n and the std::min at the
    // end; a new condition has to apply to both passes.
    for (int pass = 0; pass < 2; pass++)
    {
        if (!list.OpenDir(m_current_dir, nullptr, nullptr) || !list.PrepareToGetFilenamesInDir())
        {
            DebugError(ENG_FN, "Could not open directory");
            list.CloseDir();
            // A folder that cannot be listed still offers the way back up.
            if (pass == 0 && m_show_folders && CountSeparators(m_current_dir) >= 2)
            {
                // This mirrors the test in GoUp, so the single row always has a folder to cut off.
                m_entries = new (std::nothrow) _GetFileEntry[1];
                if (m_entries)
                {
                    strcpy(m_entries[0].name, "..");
                    m_entries[0].kind = 2;
                    m_num_entries = 1;
                }
            }
            break;
        }
        int n = 0;
        for (const char* name = list.GetNextFilenameInDir(); name && name[0]; name = list.GetNextFilenameInDir())
        {
            char full[GETFILE_PATH_SIZE];
            if (!GetFileJoinPath(full, sizeof(full), m_current_dir, name))
            {
                DebugError(ENG_FN, "Path too long");
                continue;
            }
            char kind = 0;
            if (strcmp(name, "..") == 0)
                kind = 2;
            else if (EngFileDirectoryExists(full))
                kind = 1;
            // Hides names that begin with a dot. "." goes this way too, while ".." is spared by
            // its kind.
            if (kind != 2 && name[0] == '.')
            {
                if (pass == 0) DebugNote("GF> Hiding file <%s>", name);
                continue;
            }
            // Without folders, the ".." row goes as well, since its kind is 2.
            if (kind != 0 && !m_show_folders) continue;
            if (kind == 0 && (m_folder_mode || !Matches(name, full))) continue;
            if (pass == 1)
            {
                // More names than in the first pass: the array is full, so the rest is left out.
                if (n >= count)
                {
                    DebugError(ENG_FN, "Interal Error");
                    break;
                }
                EngSafeStrcpy(m_entries[n].name, name, sizeof(m_entries[n].name));
                m_entries[n].kind = kind;
            }
            n++;
        }
        list.CleanupAfterGettingFilenamesInDir();
        list.CloseDir();
        if (pass == 0)
        {
            count = n;
            // Nothing to show: m_entries stays null and the panel below is given zero rows.
            if (count == 0) break;
            m_entries = new (std::nothrow) _GetFileEntry[(size_t)count];
            if (!m_entries)
            {
                DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
                return;
            }
        }
        else
        {
            if (n != count) DebugError(ENG_FN, "Interal Error 2");
            m_num_entries = std::min(n, count);
        }
    }

    // The parent row comes first, then folders, then files, each by name ignoring case.
    // FilesKeyDownCB relies on ".." being entry 0, and the positions GoUp restores rely on the
    // order being the same each time.
    std::sort(m_entries, m_entries + m_num_entries,
              [](const _GetFileEntry& a, const _GetFileEntry& b)
              {
                  const int ra = a.kind == 2 ? 0 : (a.kind == 1 ? 1 : 2), rb = b.kind == 2 ? 0 : (b.kind == 1 ? 1 : 2);
                  if (ra != rb) return ra < rb;
                  return strcasecmp(a.name, b.name) < 0;
              });
    m_selected = -1;
    if (m_files_button)
    {
        const float row_h = m_row_height > 0 ? m_row_height : 20;
        float x, y, w, h;
        m_files_button->GetAreaParts(&x, &y, &w, &h);
        const int per_page = std::max(1, (int)(h / row_h));
        m_files_button->PanelSetStringsCallback(m_num_entries, per_page, FilesFillCB, this);
        // Starts without a highlighted row, in step with m_selected being -1.
        m_files_button->PanelSetPos(-1, 0, 0);
        ColourEntries();
    }
    UpdateButtonStates();
}

// The colours belong to rows, not names, so this runs after each new listing and again when edit
// mode changes. The parent row is coloured like a folder.
void GetFile::ColourEntries()
{
    if (!m_files_button) return;
    const float alpha = -1; // kept as it is
    for (int i = 0; i < m_num_entries; i++)
    {
        _ColourRGBA c;
        if (m_entries[i].kind == 0)
            c = m_edit_mode ? _ColourRGBA{0.7f, 1, 1, alpha} : _ColourRGBA{1, 1, 1, alpha};
        else
            c = m_edit_mode ? _ColourRGBA{1, 0.8f, 0.5f, alpha} : _ColourRGBA{1, 1, 0.4f, alpha};
        m_files_button->PanelSetEntryColour(i, &c);
    }
}

// In folder mode OK stays usable with nothing selected, because GetSelectedPath then gives the
// current folder. Otherwise it needs a file in m_selected.
void GetFile::UpdateButtonStates()
{
    if (m_edit_mode)
    {
        UpdateEditButtonStates();
        return;
    }
    if (!m_ok_button) return;
    const bool valid = m_selected >= 0 && m_selected < m_num_entries;
    if (m_folder_mode || valid)
        m_ok_button->Activate();
    else
        m_ok_button->Deactivate();
}

// Never returns null. The text lives in m_result[0] and is overwritten by the next call. In folder
// mode within "/home/docs", a highlighted folder "a" gives "/home/docs/a", while no row or the
// parent row gives "/home/docs". In file mode, no choice gives an empty string.
const char* GetFile::GetSelectedPath()
{
    int n = m_selected;
    if (m_folder_mode && (n < 0 || n >= m_num_entries) && m_files_button) n = m_files_button->PanelGetPos();
    const bool valid = n >= 0 && n < m_num_entries && m_entries[n].kind != 2;
    if (valid && GetFileJoinPath(m_result[0], sizeof(m_result[0]), m_current_dir, m_entries[n].name))
        return m_result[0];
    if (m_folder_mode)
    {
        EngSafeStrcpy(m_result[0], m_current_dir, sizeof(m_result[0]));
        return m_result[0];
    }
    m_result[0][0] = 0;
    return m_result[0];
}

// kind receives 0 for a file, 1 for a folder and 2 for the parent row. The returned name points
// into m_entries, so copy it if it must outlive the listing.
const char* GetFile::GetFileEntry(int n, char* kind)
{
    if (!m_entries || m_num_entries <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    if (n < 0 || n >= m_num_entries)
    {
        DebugError(ENG_FN, "Invalid num %d", n);
        return nullptr;
    }
    if (kind) *kind = m_entries[n].kind;
    return m_entries[n].name;
}

// Uses m_result[1], apart from the buffer of GetSelectedPath, so neither call overwrites the
// other's text. The next call here does replace it.
const char* GetFile::GetFileEntryWithPath(int n, char* kind)
{
    const char* name = GetFileEntry(n, kind);
    if (!name) return nullptr;
    if (!GetFileJoinPath(m_result[1], sizeof(m_result[1]), m_current_dir, name))
    {
        DebugError(ENG_FN, "Path too long");
        return nullptr;
    }
    return m_result[1];
}

// Cuts the last folder off the path and highlights the one just left: "/home/docs/a" has 3 slashes
// and becomes "/home/docs", with "a" marked. The row comes from the history that OpenEntry filled.
void GetFile::GoUp()
{
    if (CountSeparators(m_current_dir) >= 2)
    {
        char* last = strrchr(m_current_dir, '/');
        if (last) *last = 0;
        int entry = -1;
        if (m_history_depth > 0)
        {
            // The depth goes down even when it lies beyond the array, so it stays paired with
            // OpenEntry, which counts such levels without saving their row.
            m_history_depth--;
            if (m_history_depth < GETFILE_MAX_HISTORY) entry = m_history[m_history_depth];
        }
        UpdateFiles();
        // The folder may have changed since the row was saved, so it is highlighted only if it
        // still exists and is a folder.
        if (entry >= 0 && entry < m_num_entries && m_entries[entry].kind == 1 && m_files_button)
        {
            m_files_button->PanelSetPos(entry, 0, 0);
            m_files_button->PanelScrollToPos();
        }
        return;
    }
    // With fewer than two slashes nothing is cut. The empty path makes UpdateFiles turn to the
    // documents folder, and the saved rows no longer apply.
    m_current_dir[0] = 0;
    m_history_depth = 0;
    UpdateFiles();
}

// Clears the history, since its rows belong to the folders above the old one. A click that hits no
// row falls out at the range check.
void GetFile::ChooseDrive(int n)
{
    if (n < 0 || n >= m_num_drives) return;
    EngSafeStrcpy(m_current_dir, m_drives[n].path, sizeof(m_current_dir));
    m_history_depth = 0;
    UpdateFiles();
}

// result is 0 from CancelCB, 1 for an accepted choice and 2 for a file picked in two-step mode.
// The choice itself is not passed; the owner reads it with GetSelectedPath.
void GetFile::Finish(char result)
{
    // Last step of every path that reaches it: the owner may end the chooser.
    if (m_finish) m_finish(result, m_finish_user);
}

// Goes up, goes into a folder or chooses a file, depending on the entry's kind. e refers into
// m_entries, which GoUp and UpdateFiles free, so it must not be used after either of them.
void GetFile::OpenEntry(int n, int source)
{
    if (n < 0 || n >= m_num_entries) return;
    const _GetFileEntry& e = m_entries[n];
    if (e.kind == 2)
    {
        GoUp();
        return;
    }
    if (e.kind == 1)
    {
        char path[GETFILE_PATH_SIZE];
        if (!GetFileJoinPath(path, sizeof(path), m_current_dir, e.name))
        {
            DebugError(ENG_FN, "Path too long");
            return;
        }
        // The folder may have gone since it was listed; in that case the listing stays as it is.
        if (!EngFileDirectoryExists(path)) return;
        memcpy(m_current_dir, path, sizeof(m_current_dir));
        // Saves the row so that GoUp can highlight it again. Below the last saved level only the
        // depth grows, which keeps the way back in step.
        if (m_history_depth < GETFILE_MAX_HISTORY) m_history[m_history_depth] = n;
        m_history_depth++;
        UpdateFiles();
        return;
    }
    // Set before Finish, because the owner may ask for the path from within its callback.
    m_selected = n;
    if (m_ok_button)
    {
        m_ok_button->Activate();
        // With an OK button, a file is accepted at once only from source 2; otherwise it waits for
        // OkCB. Without an OK button the first pick finishes.
        if (source == 2) Finish(1);
    }
    else
        Finish(1);
}

// Each click asks PreviewTick for a new preview. In file mode OK is switched off first, and comes
// back only on the paths that set m_selected to a file.
void GetFile::FilesCB(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    GetFile* file = ChooserOf(info);
    if (!file || !file->m_on) return;
    file->m_preview_state = 1;
    if (file->m_ok_button)
    {
        if (file->m_folder_mode)
            file->m_ok_button->Activate();
        else
            file->m_ok_button->Deactivate();
    }
    // In edit mode a click opens nothing; it only changes which actions the marks allow.
    if (file->m_edit_mode)
    {
        file->UpdateButtonStates();
        return;
    }
    const int n = info->panel_position;
    if (n < 0 || n >= file->m_num_entries)
    {
        file->m_selected = -1;
        file->UpdateButtonStates();
        return;
    }
    // In two-step mode, event 0 selects a file and reports 2, and does nothing on folders. Other
    // events go on to OpenEntry, which opens or accepts.
    if (info->panel_event == 0 && file->m_two_step)
    {
        if (file->m_entries[n].kind == 0)
        {
            file->m_selected = n;
            file->UpdateButtonStates();
            file->Finish(2);
        }
        return;
    }
    file->OpenEntry(n, info->panel_source);
}

// Key 8 goes up by opening entry 0, where the sort puts the parent row if there is one. It returns
// 1 for that key even when there is none, and 0 for other keys.
char GetFile::FilesKeyDownCB(int key, MWinButton* button)
{
    GetFile* file = button ? static_cast<GetFile*>(button->GetContext(1)) : nullptr;
    if (!file || !file->m_files_button) return 0;
    if (key != 8) return 0;
    if (file->m_num_entries > 0 && file->m_entries[0].kind == 2) file->OpenEntry(0, 0);
    return 1;
}

void GetFile::DriveCB(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    GetFile* file = ChooserOf(info);
    if (!file || !file->m_on) return;
    file->ChooseDrive(info->panel_position);
}

void GetFile::OkCB(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    GetFile* file = ChooserOf(info);
    if (!file)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    file->Finish(1);
}

void GetFile::CancelCB(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    GetFile* file = ChooserOf(info);
    if (!file)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    file->Finish(0);
}

// The panel asks for its rows here, with the chooser as context. The text returned is the
// listing's own memory, so UpdateFiles hands the panel a new row count after each change; a row
// beyond the list gives an empty string.
const char* GetFile::FilesFillCB(int entry, MWinButton* button, void* context)
{
    if (!button)
    {
        DebugError(ENG_FN, "No button");
        return "XX1";
    }
    GetFile* file = static_cast<GetFile*>(context);
    if (!file)
    {
        DebugError(ENG_FN, "No button data");
        return "XX2";
    }
    if (entry < 0 || entry >= file->m_num_entries) return "";
    return file->m_entries[entry].kind == 2 ? "( Up )" : file->m_entries[entry].name;
}

const char* GetFile::DriveFillCB(int entry, MWinButton* button, void* context)
{
    if (!button)
    {
        DebugError(ENG_FN, "No button");
        return "XX1";
    }
    GetFile* file = static_cast<GetFile*>(context);
    if (!file)
    {
        DebugError(ENG_FN, "No button data");
        return "XX2";
    }
    const char* name = file->GetDriveName(entry);
    return name ? name : "";
}

// Returns false only when the chooser is off. State 1, set by a click, loads the picture; state 2
// attaches it on the following call; state 0 is idle. Loading switches the files panel off until
// that second call, so the owner has to keep calling.
bool GetFile::PreviewTick()
{
    if (!m_on) return false;
    if (!m_preview_button || m_folder_mode || m_preview_state == 0) return true;
    if (m_preview_state == 1)
    {
        ClearPreview();
        const char* path = GetSelectedPath();
        const char* ext = path && path[0] ? EngMiscGetExtensionFromFilename(path) : nullptr;
        bool picture = false;
        for (const char* e : kPreviewExtensions)
            if (ext && strcasecmp(ext, e) == 0) picture = true;
        if (picture)
        {
            // The load below blocks, so frames are drawn first to let "Loading" appear. The files
            // panel is off meanwhile, so the selection cannot be clicked away.
            m_preview_button->SetText("Loading");
            if (m_files_button) m_files_button->Deactivate();
            EngMiscRenderFrameNow(1, 0);
            EngMiscRenderFrameNow(1, 0);
            m_preview = new (std::nothrow) EngTexture("GetFile preview");
            if (m_preview && (!m_preview->LoadFromFile(path, 1, 2) || !m_preview->IsCreated()))
            {
                delete m_preview;
                m_preview = nullptr;
            }
            if (m_preview)
            {
                m_preview_state = 2;
                // Leaves early with the text and the disabled panel in place; the next call
                // attaches the texture and then reaches the cleanup at the end.
                return true;
            }
        }
    }
    else if (m_preview_state == 2)
    {
        if (m_preview && m_preview->IsCreated())
        {
            m_preview_button->PictureAttachTextureToButton(m_preview, 0);
            m_preview_button->PictureSetAreaPercentage(5, 5, 5, 5);
        }
        else
        {
            delete m_preview;
            m_preview = nullptr;
        }
    }
    // Reached by files that are not pictures, by failed loads and after attaching, so the panel
    // comes back in all three cases.
    if (m_files_button) m_files_button->Activate();
    m_preview_button->SetText("");
    m_preview_state = 0;
    return true;
}

// ---------------------------------------------------------------- edit mode

namespace
{
// The position is the action's number: SetEditMode passes it to EditButtonsCB, so the order here
// and in the captions must follow the GETFILE_EDIT_ values.
const char* const kEditIds[GETFILE_NUM_EDIT_BUTTONS] = {"GF_EB_CUT",    "GF_EB_COPY",   "GF_EB_PASTE",
                                                        "GF_EB_DELETE", "GF_EB_RENAME", "GF_EB_NEWDIR"};
const char* const kEditCaptions[GETFILE_NUM_EDIT_BUTTONS] = {"Move",   "Copy",   "Paste",
                                                             "Delete", "Rename", "Create Dir."};
// AfterNamePopup refuses typed names that contain one of these. The slash is among them, so a new
// name cannot lead into another folder.
const char* const kBadNameCharacters = "~`'\"{}[]|\\/.!@#$%^&*()";

// Falls back to English when the language data has no text for the title or an empty one.
const char* ErrorTitle()
{
    const char* title = EngLanguagesGetString("Common_Error", 0);
    return title && title[0] ? title : "Error";
}
} // namespace

void GetFile::EditCB(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    GetFile* file = ChooserOf(info);
    if (!file || !file->m_on || !file->m_edit_allowed) return;
    file->SetEditMode(file->m_edit_mode ? 0 : 1);
}

// user is the action number given when the button was added. Move, Copy and Paste can leave edit
// mode, which removes the very button that was clicked, so info must not be used after the switch.
void GetFile::EditButtonsCB(MWin*, _MWinButtonCallbackInfo* info, int user, int)
{
    GetFile* file = ChooserOf(info);
    if (!file || !file->m_on || !file->m_edit_mode) return;
    file->m_last_message[0] = 0;
    switch (user)
    {
    case GETFILE_EDIT_MOVE:
        file->CutOrCopyCB(2);
        break;
    case GETFILE_EDIT_COPY:
        file->CutOrCopyCB(1);
        break;
    case GETFILE_EDIT_PASTE:
        file->PasteCB();
        break;
    case GETFILE_EDIT_DELETE:
        file->DeleteCB();
        break;
    case GETFILE_EDIT_RENAME:
        file->RenameCB();
        break;
    case GETFILE_EDIT_NEWDIR:
        file->NewDirCB();
        break;
    default:
        break;
    }
}

// n is the action's index; 6 is the "Done" button itself.
void GetFile::PlaceEditButton(MWinButton* button, int n)
{
    const float x = m_edit_area[0], y = m_edit_area[1], w = m_edit_area[2], h = m_edit_area[3];
    // Device kind 0 always gets the column, whatever the layout.
    const bool portrait = EngWhichDeviceGetKind() != 0 && m_mwin && m_mwin->GetCurrentLayout() == 1;
    // Outside portrait the buttons form a column: with h 30 the steps are 40, so action 0 is at y
    // 110 and "Done" at 350. Portrait on kind 2 uses one row. Other devices use two: with w 100,
    // four buttons of width 75 start at x 160, and the remaining three of width 100 start at 165.
    if (!portrait)
        button->SetArea(x, ((float)n - 3.5f) * (h + 10) + 250, w, h);
    else if (EngWhichDeviceGetKind() == 2)
        button->SetArea(((float)n - 3.5f) * (w + 10) + 330, y, w, h);
    else if (n < 4)
        button->SetArea(((float)n - 2) * (0.75f * w + 10) + 330, y, 0.75f * w, h);
    else
        button->SetArea(((float)n - 5.5f) * (w + 10) + 330, y + h + 5, w, h);
}

// Swaps OK and Cancel for the six action buttons and turns the edit button into "Done", or undoes
// that. Asking for the mode already in force does nothing, so the buttons are not added twice.
void GetFile::SetEditMode(char on)
{
    if (!m_edit_allowed || !m_edit_button || !m_window || !m_files_button) return;
    on = on ? 1 : 0;
    if (on == m_edit_mode) return;
    if (on)
    {
        // Saved before the button moves: PlaceEditButton takes the size and position of the whole
        // group from it, and leaving edit mode puts the button back there.
        m_edit_button->GetAreaParts(&m_edit_area[0], &m_edit_area[1], &m_edit_area[2], &m_edit_area[3]);
        if (m_ok_button) m_ok_button->Hide();
        if (m_cancel_button) m_cancel_button->Hide();
        m_edit_button->SetText("Done");
        m_files_button->PanelSetMultiSelect(1, 1);
        // The action buttons copy the look of the edit button, with a default texture when it has
        // none.
        const _MWinTextureButton* texbut =
            m_mwin ? m_mwin->GetTextures()->GetTextureButton(m_edit_button->GetBackTexBut()) : nullptr;
        const char* texbut_id = texbut ? texbut->id : "MWIN_TEXBUT_DEFAULT";
        m_edit_mode = 1;
        for (int i = 0; i < GETFILE_NUM_EDIT_BUTTONS; i++)
        {
            MWinButton* b =
                m_window->AddButton(kEditIds[i], MWIN_BUTTON_PUSH, texbut_id, kEditCaptions[i], m_edit_area[0],
                                    m_edit_area[1], m_edit_area[2], m_edit_area[3], EditButtonsCB, i, 0);
            m_edit_buttons[i] = b;
            // A button that could not be added stays null and is skipped wherever m_edit_buttons
            // is used; the rest still work.
            if (!b) continue;
            b->SetFont(m_edit_button->GetFontNum());
            b->SetTextColourRGBA(&m_edit_button->GetTextColour());
            b->SetContext(this);
            PlaceEditButton(b, i);
        }
        PlaceEditButton(m_edit_button, 6);
    }
    else
    {
        for (MWinButton*& b : m_edit_buttons)
        {
            if (b) m_window->RemoveButton(b);
            b = nullptr;
        }
        m_edit_button->SetArea(m_edit_area[0], m_edit_area[1], m_edit_area[2], m_edit_area[3]);
        m_edit_button->SetText("Edit");
        if (m_ok_button) m_ok_button->Show();
        if (m_cancel_button) m_cancel_button->Show();
        m_files_button->PanelSetMultiSelect(0, 0);
        m_files_button->PanelSetPos(-1, 0, 0);
        m_edit_mode = 0;
    }
    // The colours and the button states depend on m_edit_mode, so both are refreshed after it has
    // changed.
    ColourEntries();
    if (m_mwin) m_mwin->ButtonsChanged();
    UpdateButtonStates();
}

// Gives positions in rising order, and none without a files button. They hold only until the next
// UpdateFiles, so the popup callbacks do not keep them but ask again or use a saved name.
std::vector<int> GetFile::MarkedEntries() const
{
    std::vector<int> marked;
    if (!m_files_button) return marked;
    for (int i = 0; i < m_num_entries; i++)
        if (m_files_button->PanelIsMarked(i)) marked.push_back(i);
    return marked;
}

// Two marked files allow moving, copying and deleting but not renaming; one marked folder allows
// deleting and renaming. A marked parent row blocks all four. Pasting depends on the clipboard
// alone.
void GetFile::UpdateEditButtonStates()
{
    int folders = 0, files = 0, parents = 0;
    for (int n : MarkedEntries())
    {
        const char kind = m_entries[n].kind;
        if (kind == 0)
            files++;
        else if (kind == 1)
            folders++;
        else
            parents++;
    }
    const bool files_alone = files > 0 && folders == 0 && parents == 0;
    bool on[GETFILE_NUM_EDIT_BUTTONS];
    on[GETFILE_EDIT_MOVE] = on[GETFILE_EDIT_COPY] = files_alone;
    on[GETFILE_EDIT_PASTE] = GetNumClipboardEntries() > 0;
    on[GETFILE_EDIT_DELETE] = files_alone || (folders == 1 && files == 0 && parents == 0);
    on[GETFILE_EDIT_RENAME] = files + folders == 1 && parents == 0;
    on[GETFILE_EDIT_NEWDIR] = true;
    for (int i = 0; i < GETFILE_NUM_EDIT_BUTTONS; i++)
    {
        if (!m_edit_buttons[i]) continue;
        if (on[i])
            m_edit_buttons[i]->Activate();
        else
            m_edit_buttons[i]->Deactivate();
    }
}

// A name of the listing that stays inside its folder.
bool GetFile::IsPlainName(const char* name) const
{
    return name && name[0] && strchr(name, '/') == nullptr && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

// The text is kept in m_last_message even when there is no mwin to show it.
void GetFile::ShowMessage(const char* text, double seconds)
{
    EngSafeStrcpy(m_last_message, text, sizeof(m_last_message));
    if (m_mwin) m_mwin->PopupShowForTime(nullptr, text, seconds, 0);
}

void GetFile::ShowError(const char* text)
{
    EngSafeStrcpy(m_last_message, text, sizeof(m_last_message));
    if (m_mwin) m_mwin->PopupShowForTime(ErrorTitle(), text, 2.0, 0);
}

void GetFile::ClearClipboard()
{
    m_clipboard.clear();
    m_clipboard_mode = 0;
}

// Only notes the names; PasteCB does the work later. Mode 1 copies and mode 2 moves. Marked
// folders and the parent row are left out.
void GetFile::CutOrCopyCB(char mode)
{
    ClearClipboard();
    // Entry 0 of the clipboard holds the source folder, with 255 as its kind, because
    // m_current_dir will differ by the time of the paste. The files start at entry 1, which is why
    // PasteCB loops from there.
    _GetFileEntry source;
    EngSafeStrcpy(source.name, m_current_dir, sizeof(source.name));
    source.kind = (char)255;
    m_clipboard.push_back(source);
    for (int n : MarkedEntries())
        if (m_entries[n].kind == 0 && IsPlainName(m_entries[n].name)) m_clipboard.push_back(m_entries[n]);
    if (GetNumClipboardEntries() > 0) m_clipboard_mode = mode;
    // The marks have been read by now; leaving edit mode takes the panel out of multi-select.
    SetEditMode(0);
    if (!m_mwin) return;
    const bool copy = mode == 1;
    // The long explanation appears until a first paste has been carried out, then a short note is
    // enough.
    if (m_pasted_once)
    {
        ShowMessage(copy ? "Files copied." : "Files ready to be moved.", 1.0);
        return;
    }
    const char* hint = copy ? "Files copied.\n\nChange to a different directory, then select \"Edit\" & \"Paste\" "
                              "to copy the files."
                            : "Change to a different directory, then select \"Edit\" & \"Paste\" to move the files.";
    EngSafeStrcpy(m_last_message, hint, sizeof(m_last_message));
    m_mwin->PopupMessage(hint);
}

// Never replaces a file: one name that already exists in the target folder stops the whole paste.
// Refusals before the copying starts keep the clipboard, so the user can try another folder.
void GetFile::PasteCB()
{
    if (GetNumClipboardEntries() <= 0)
    {
        ClearClipboard();
        ShowMessage("Nothing to paste");
        return;
    }
    // Points into m_clipboard, so the clipboard may be cleared only after the last use of this
    // path.
    const char* source_dir = m_clipboard[0].name;
    if (strcmp(source_dir, m_current_dir) == 0)
    {
        ShowMessage("Choose a different directory first.");
        return;
    }
    // Everything is checked before anything is copied or moved.
    for (size_t i = 1; i < m_clipboard.size(); i++)
    {
        char from[GETFILE_PATH_SIZE], to[GETFILE_PATH_SIZE];
        const char* name = m_clipboard[i].name;
        if (!IsPlainName(name) || !GetFileJoinPath(from, sizeof(from), source_dir, name) ||
            !GetFileJoinPath(to, sizeof(to), m_current_dir, name))
        {
            ShowError("Some problems occurred during the paste.");
            return;
        }
        // The disk may have changed since the files were noted, so each name is looked up again;
        // it may now be a folder or be gone.
        if (EngFileDirectoryExists(from))
        {
            ShowError("Cannot copy or move directories");
            return;
        }
        if (!EngFileExists(from, 0))
        {
            ShowError("Files do not exist anymore");
            return;
        }
        if (EngFileExists(to, 0) || EngFileDirectoryExists(to))
        {
            ShowError("A file with the same name already exists.");
            return;
        }
    }
    const bool move = m_clipboard_mode == 2;
    EngSafeStrcpy(m_last_message, move ? "Moving file(s)..." : "Copying file(s)...", sizeof(m_last_message));
    if (m_mwin) m_mwin->PopupShowNow(nullptr, m_last_message);
    // One failure does not stop the rest: if the second of three files fails, the third is still
    // tried and a single message follows at the end.
    bool ok = true;
    for (size_t i = 1; i < m_clipboard.size(); i++)
    {
        char from[GETFILE_PATH_SIZE], to[GETFILE_PATH_SIZE];
        GetFileJoinPath(from, sizeof(from), source_dir, m_clipboard[i].name);
        GetFileJoinPath(to, sizeof(to), m_current_dir, m_clipboard[i].name);
        if (!(move ? EngFileMoveFile(from, to) : EngFileCopyFile(from, to, 1))) ok = false;
    }
    if (m_mwin) m_mwin->PopupTurnOff();
    ClearClipboard();
    SetEditMode(0);
    m_pasted_once = 1;
    UpdateFiles();
    if (!ok) ShowError("Some problems occurred during the paste.");
}

// Only asks the question; AfterDeletePopup deletes after a yes. One folder or any number of files
// can be asked about, but no mixture.
void GetFile::DeleteCB()
{
    if (!m_mwin) return;
    const std::vector<int> marked = MarkedEntries();
    // The parent row counts as a folder here; AfterDeletePopup turns it away by its kind.
    int folders = 0, files = 0;
    for (int n : marked)
        (m_entries[n].kind == 0 ? files : folders)++;
    const char* title = nullptr;
    const char* question = nullptr;
    if (folders == 1 && files == 0)
        title = "DELETE DIRECTORY",
        question = "Are you sure you want to delete this directory?\n\nIt must be empty first.";
    else if (files == 1 && folders == 0)
        title = "DELETE FILE", question = "Are you sure you want to delete this file?\n\nThis cannot be undone!";
    else if (files > 1 && folders == 0)
        title = "DELETE FILES", question = "Are you sure you want to delete these file?\n\nThis cannot be undone!";
    if (!question)
    {
        ShowMessage(marked.empty() ? "Internal Error (A)" : "Internal Error (B)");
        return;
    }
    EngSafeStrcpy(m_last_message, question, sizeof(m_last_message));
    m_mwin->PopupYesNo(title, question, AfterDeletePopupCB, this);
}

void GetFile::AfterDeletePopupCB(MWin*, char result, void* user)
{
    if (!user)
    {
        DebugError(ENG_FN, "No popup user data");
        return;
    }
    static_cast<GetFile*>(user)->AfterDeletePopup(result);
}

// Reads the marks again instead of relying on those DeleteCB saw, and stops if the chooser was
// switched off while the question was open. Any result other than 1 leaves everything alone.
void GetFile::AfterDeletePopup(char result)
{
    m_last_message[0] = 0;
    if (result != 1 || !m_on) return;
    const std::vector<int> marked = MarkedEntries();
    if (marked.empty())
    {
        ShowMessage("Internal Error (A)");
        return;
    }
    char path[GETFILE_PATH_SIZE];
    if (m_entries[marked[0]].kind != 0)
    {
        // A folder only alone, and only one of this folder.
        if (marked.size() != 1 || m_entries[marked[0]].kind != 1)
        {
            ShowMessage("Internal Error (B)");
            return;
        }
        // The directory is deleted only if the name is plain and the path fits, as && stops at the
        // first failure.
        const bool ok = IsPlainName(m_entries[marked[0]].name) &&
                        GetFileJoinPath(path, sizeof(path), m_current_dir, m_entries[marked[0]].name) &&
                        EngFileDeleteDirectory(path);
        // The clipboard may name something that is now gone, so it is emptied.
        ClearClipboard();
        UpdateFiles();
        if (!ok) ShowMessage("Deletion Failed");
        return;
    }
    bool ok = true;
    // Checks all files before the first is deleted, so one unsuitable entry means that none are
    // lost.
    for (int n : marked)
    {
        const _GetFileEntry& e = m_entries[n];
        if (e.kind != 0)
        {
            ShowMessage("Internal Error (B)");
            return;
        }
        if (!IsPlainName(e.name) || !GetFileJoinPath(path, sizeof(path), m_current_dir, e.name) ||
            !EngFileExists(path, 0))
        {
            ShowMessage("Internal Error (C)");
            return;
        }
    }
    // The positions are still valid here because UpdateFiles runs only after the loop. A file that
    // cannot be deleted does not stop the others.
    for (int n : marked)
    {
        GetFileJoinPath(path, sizeof(path), m_current_dir, m_entries[n].name);
        if (!EngFileDelete(path, 1)) ok = false;
    }
    ClearClipboard();
    UpdateFiles();
    if (!ok) ShowMessage("Some problems occurred during the deletion");
}

// The answer comes through a callback, so both names are kept in members. m_rename is the text
// being edited and m_rename_from the old name, which stays right even if the listing changes
// meanwhile.
void GetFile::RenameCB()
{
    const std::vector<int> marked = MarkedEntries();
    if (!m_mwin || marked.size() != 1 || m_entries[marked[0]].kind == 2) return;
    EngSafeStrcpy(m_rename_from, m_entries[marked[0]].name, sizeof(m_rename_from));
    EngSafeStrcpy(m_rename, m_rename_from, sizeof(m_rename));
    m_mwin->PopupGetTextSetOptions(0, 0, 0);
    m_mwin->PopupGetText(nullptr, "Enter name:", m_rename, GETFILE_RENAME_SIZE, AfterRenamePopupCB, this);
}

void GetFile::NewDirCB()
{
    if (!m_mwin) return;
    m_rename[0] = 0;
    m_mwin->PopupGetTextSetOptions(0, 0, 0);
    m_mwin->PopupGetText(nullptr, "Enter name:", m_rename, GETFILE_RENAME_SIZE, AfterNewDirPopupCB, this);
}

void GetFile::AfterRenamePopupCB(MWin*, char result, void* user)
{
    if (!user)
    {
        DebugError(ENG_FN, "No popup user data");
        return;
    }
    static_cast<GetFile*>(user)->AfterNamePopup(result, true);
}

void GetFile::AfterNewDirPopupCB(MWin*, char result, void* user)
{
    if (!user)
    {
        DebugError(ENG_FN, "No popup user data");
        return;
    }
    static_cast<GetFile*>(user)->AfterNamePopup(result, false);
}

// Shared by renaming and creating a folder. An empty name or one that begins with a dot ends
// without a message; other refusals say why.
void GetFile::AfterNamePopup(char result, bool rename)
{
    m_last_message[0] = 0;
    if (result != 1 || !m_on) return;
    // Ensures an end to the text before it is searched and joined, even if the popup filled the
    // whole buffer.
    m_rename[GETFILE_RENAME_SIZE - 1] = 0;
    const char* name = m_rename;
    if (!name[0] || name[0] == '.') return;
    if (strpbrk(name, kBadNameCharacters))
    {
        ShowMessage(rename ? "Invalid name" : "Invalid folder name");
        return;
    }
    char to[GETFILE_PATH_SIZE];
    if (!GetFileJoinPath(to, sizeof(to), m_current_dir, name))
    {
        ShowMessage("Memory error");
        return;
    }
    // Nothing is replaced. Confirming a rename without changing the name ends here too, since the
    // file itself is found.
    if (EngFileExists(to, 0) || EngFileDirectoryExists(to))
    {
        ShowMessage(rename ? "File already exists" : "Folder already exists");
        return;
    }
    bool ok;
    if (rename)
    {
        // The entry being renamed is one of this folder's own.
        char from[GETFILE_PATH_SIZE];
        // Renaming is a move within the same folder, with both paths built from m_current_dir.
        ok = IsPlainName(m_rename_from) && GetFileJoinPath(from, sizeof(from), m_current_dir, m_rename_from) &&
             EngFileMoveFile(from, to);
    }
    else
        ok = EngFileCreateDirectory(to, 1);
    // Lists again even after a failure, so the panel shows what is really on the disk.
    UpdateFiles();
    if (!ok) ShowMessage(rename ? "Rename failed" : "Creation failed");
}
