#pragma once
// The start-up dialog: display mode, resolution, anti-aliasing, texture
// qualities, sound, cursor and mouse synchronisation, with links to the
// game's web pages and to the version check. The model holds what the
// controls show and runs their commands against the display settings; the
// view shows it in a window of the native window kit.
#include <string>
#include <vector>

class EngResModes;
struct _EngResMode;
struct _ResolutionSettings;

enum _ResolutionDialogControl
{
    RES_DLG_CLOSE = 2,
    RES_DLG_PLAY = 1000,
    RES_DLG_FULLSCREEN = 1001,
    RES_DLG_WINDOWED = 1002,
    RES_DLG_RESOLUTION = 1003,
    RES_DLG_ANTIALIASING = 1006,
    RES_DLG_AA_HELP = 1018,
    RES_DLG_VERSION = 1026,
    RES_DLG_MOUSE_SYNC = 1028,
    RES_DLG_CURSOR = 1029,
    RES_DLG_MOUSE_SYNC_HELP = 1030,
    RES_DLG_CURSOR_HELP = 1032,
    RES_DLG_SOUND = 1033,
    RES_DLG_BOARD_TEXTURES = 1034,
    RES_DLG_CHECK_VERSION = 1038,
    RES_DLG_CARD_TEXTURES = 1040,
    RES_DLG_HOME_PAGE = 1047,
    RES_DLG_FORUMS = 1055,
};

// A drop-down list as the dialog shows it.
struct ResolutionDialogList
{
    std::vector<std::string> entries;
    int selection = -1;
    bool enabled = true;
};

// What the dialog offers, as the program set up the display settings.
struct ResolutionDialogChoices
{
    bool sound = true, board_textures = true, card_textures = true;
    float game_version = 0;
    // The maker's web site is set: the home page, the forums and the version
    // check are offered; without it their buttons are left out.
    bool web_site = true;
};

// Asked by the model: a message box (title, text) and a web page by number.
typedef void (*ResolutionDialogMessageCB)(const char* title, const char* text, void* user);
typedef void (*ResolutionDialogPageCB)(int page, void* user);
// Asked by "Check For New Version": the updater's version check.
typedef void (*ResolutionDialogCheckCB)(void* user);

class ResolutionDialogModel
{
  public:
    // The modes may be null (no list of display modes).
    ResolutionDialogModel(_ResolutionSettings* settings, EngResModes* modes, const ResolutionDialogChoices& choices);

    void Fill();
    void Read();
    // 0 carry on, 1 play, -1 closed.
    int Command(int control);
    void SetCallbacks(ResolutionDialogMessageCB message, ResolutionDialogPageCB page, void* user);
    void SetCheckCallback(ResolutionDialogCheckCB check) { m_check = check; }
    // Whether the dialog shows a control at all.
    bool Offers(int control) const;

    bool windowed = false;
    ResolutionDialogList resolution, antialiasing, sound, card_textures, board_textures, cursor, mouse_sync;
    bool play_enabled = true;
    std::string version_text;
    const ResolutionDialogChoices& GetChoices() const { return m_choices; }
    _EngResMode* GetSelectedMode() const { return m_selected; }

  private:
    _ResolutionSettings* m_settings;
    EngResModes* m_modes;
    ResolutionDialogChoices m_choices;
    _EngResMode* m_selected = nullptr;
    bool m_selected_is_window = false;
    ResolutionDialogMessageCB m_message = nullptr;
    ResolutionDialogPageCB m_page = nullptr;
    ResolutionDialogCheckCB m_check = nullptr;
    void* m_user = nullptr;
};

// The dialog's longest sleep with nothing happening (ms): four wake-ups a second.
#define RES_DLG_REST_MS 250

// Shows the model in a window of the native window kit and runs it until the
// player plays (1) or closes it (-1); 0 when no window could be made. With
// a screenshot file named the window is drawn once, saved and closed (-1).
int ResolutionDialogRun(ResolutionDialogModel* model, const char* screenshot_png);
