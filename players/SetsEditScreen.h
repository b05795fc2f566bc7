#pragma once
// The board set editor: the background or the table of one of the player's
// own board sets, each a plain colour, a standard texture or a picture file,
// with tints, tiling and, for the table, its shape, lighting and extra size.
// Every change goes into the set in memory and shows at once; the set's file
// is written when a picture is chosen and when the editor closes. In the
// menus the editor takes the board sets page's place in the options window;
// at the table it is a screen of its own.
#include "GetFile.h"
#include "ScreenLayouts.h"

class Sets;

#define SETS_EDIT_NUM_SHAPES 12
#define SETS_EDIT_NUM_GRADIENTS 8
#define SETS_EDIT_NUM_TILINGS 5

class SetsEditCollectionController : private ScreenPointers<29>, public ScreenLayoutController
{
  public:
    enum
    {
        M_BG,
        M_WHICH_TEXT,
        M_WHICH,
        M_CLOSE,
        M_TYPE_TEXT,
        M_TYPE,
        M_SHAPE_TEXT,
        M_SHAPE,
        M_FILE_TEXT,
        M_FILENAME,
        M_TEXTURES,
        M_LIT_TEXT,
        M_LIT,
        M_GRADIENT_TEXT,
        M_GRADIENT,
        M_BROWSE,
        M_COLOUR1_TEXT,
        M_COLOUR1,
        M_COLOUR2_TEXT,
        M_COLOUR2,
        M_X_TILING_TEXT,
        M_X_TILING,
        M_Y_TILING_TEXT,
        M_Y_TILING,
        M_EXTRA_WIDTH_TEXT,
        M_EXTRA_WIDTH,
        M_EXTRA_HEIGHT,
        M_EXTRA_WIDTH_INFO,
        M_RENDER_BG,
        M_NUM
    };
    explicit SetsEditCollectionController(MWinScreens* screens);

    MWinButton* Bg() const { return GetButton(M_BG); }
    MWinButton* Which() const { return GetButton(M_WHICH); }
    MWinButton* RenderBg() const { return GetButton(M_RENDER_BG); }
};

class SetsEditCC : public SetsEditCollectionController
{
  public:
    explicit SetsEditCC(MWinScreens* screens);
    ~SetsEditCC() override;

    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void UpdateButtons();
    bool UpdateBoardOrTableFromChoosenFile(const char* path);
    void SetFilenameText(MWinButton* button, const char* path);
    void StartFileChooser(const char* title, char* folder);
    void BrowseCB();
    void FileChooserDoneCB(GetFile* file, char result);
    void AfterFileChosen();
    void CloseCB(_MWinButtonCallbackInfo* info);

    // The editor's rows sit in the options window (its preview frame is known).
    bool IsShownInOptions() const { return RenderBg() != nullptr; }
    // The options screen forgets the rows it is about to rebuild.
    void ForgetRenderBg();
    bool IsChooserOpen() const { return m_chooser.IsOn() != 0; }
    GetFileWin* GetChooser() { return &m_chooser; }
    bool IsAwaitingBackground() const { return m_await_bg != 0; }
    bool IsAwaitingTable() const { return m_await_table != 0; }

  private:
    void RebuildPart();
    // Back into the options window after the chooser (not at the table).
    void ReturnToOptions();
    void SetActive(int member, bool active);
    void ShowFileRow(bool file);
    bool AtTable();

    Sets* m_sets;
    EngUInt8 m_updating = 0;
    EngUInt8 m_await_bg = 0;
    EngUInt8 m_await_table = 0;
    GetFileWin m_chooser;
};

void SetsEditControlFileChooserDoneCB(GetFile* file, char result, void* user);
// The display name of standard texture 0-30; null for any other number.
const char* SetsEditControlGetTextureListStringsCB(int entry, MWinButton* button, void* user);
