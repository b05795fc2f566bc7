#pragma once
// Lets the player choose a picture file through the in-game file chooser and
// hands its path to the owner (the account screens choose a photo this way).
class GetFile;
class GetFileWin;
class MWin;

class EngPictureChooser
{
  public:
    // Opens the chooser at once; a null or empty start folder is the desktop.
    EngPictureChooser(MWin* mwin, const char* title, char* start_dir);
    ~EngPictureChooser();
    EngPictureChooser(const EngPictureChooser&) = delete;
    EngPictureChooser& operator=(const EngPictureChooser&) = delete;

    void Tick();
    char IsFinished() const { return m_state != 0; }
    char GotPictureOk() const;
    char* GetFilename() const;
    int GetState() const { return m_state; }
    // The chooser's own window, for those who steer it (tests).
    GetFileWin* GetFileWindow() const { return m_window; }

  private:
    static void DoneThunk(GetFile* file, char ok, void* user);
    void GetPicFilenameDone(GetFile* file, char ok);

    MWin* m_mwin = nullptr;
    GetFileWin* m_window = nullptr;
    char* m_filename = nullptr;
    int m_state = 0; // 0 choosing, 1 a picture, -1 none
};
