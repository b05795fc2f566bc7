/*
 * Runs a file chooser window and keeps the path the player picks. The constructor starts the
 * window, the owner calls Tick, and the window reports back through DoneThunk, which moves m_state
 * from 0 to 1 or -1. The result is to be read only once the state has left 0.
 */
#include "EngPictureChooser.h"

#include <new>

#include "EngDebug.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "GetFile.h"

EngPictureChooser::EngPictureChooser(MWin* mwin, const char* title, char* start_dir) : m_mwin(mwin)
{
    char desktop[512];
    const char* start = start_dir;
    if (!start || !start[0])
    {
        if (!EngMiscGetDesktopDirectory(desktop, sizeof(desktop))) desktop[0] = 0;
        start = desktop;
    }
    m_window = new (std::nothrow) GetFileWin();
    if (!m_window ||
        !m_window->StartGetFile(mwin, title, start, 1, 0, DoneThunk, this, "bmp", "jpg", "tga", "png", "gif"))
    {
        // A failed start counts as finished without a picture, so an owner waiting on IsFinished
        // is not left hanging.
        DebugError(ENG_FN, "StartGetFile() failed.");
        m_state = -1;
    }
}

EngPictureChooser::~EngPictureChooser()
{
    if (m_window) m_window->Close();
    delete m_window;
    EngFree(m_filename, 0, "EngPictureChooser");
}

void EngPictureChooser::Tick()
{
    if (m_window) m_window->Tick();
}

char EngPictureChooser::GotPictureOk() const
{
    if (m_state == 0)
    {
        DebugError(ENG_FN, "Still choosing a picture.");
        return 0;
    }
    return m_state == 1 ? 1 : 0;
}

// The string stays the chooser's: it is freed by the next final answer or by the destructor, so
// callers copy what they keep.
char* EngPictureChooser::GetFilename() const
{
    if (m_state == 0) return nullptr;
    if (m_state != 1)
    {
        DebugError(ENG_FN, "Did not get a picture.");
        return nullptr;
    }
    return m_filename;
}

void EngPictureChooser::DoneThunk(GetFile* file, char ok, void* user)
{
    if (user) static_cast<EngPictureChooser*>(user)->GetPicFilenameDone(file, ok);
}

void EngPictureChooser::GetPicFilenameDone(GetFile*, char ok)
{
    // A file only selected (2) leaves the chooser open: the player has not
    // decided yet.
    if (ok == 2) return;
    // An earlier path is released first, so a repeated answer does not leak it.
    EngFree(m_filename, 0, "EngPictureChooser");
    m_filename = nullptr;
    if (!m_window)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        m_state = -1;
        return;
    }
    if (ok != 1)
    {
        m_window->Stop();
        m_state = -1;
        return;
    }
    const char* path = m_window->GetFilename();
    m_filename = path ? EngMallocStringFromString(path, 1, "EngPictureChooser") : nullptr;
    m_window->Stop();
    // A missing path or a failed copy ends as -1, so state 1 always comes with a filename.
    m_state = m_filename ? 1 : -1;
}
