#pragma once
// The board sets page: pick the board set (applied at once), the board
// texture quality, create a set of one's own, open the board set editor on
// one and delete it. In the menus a frame on the right shows the board through
// the fixed preview camera over the set's background; at the table the game's
// own table shows each change.
#include "EngDevice.h"
#include "EngTexture.h"
#include "ScreenLayouts.h"

class MWin;
class Sets;
class SetsEditCC;

#define SETS_SWATCH_SIZE 256
// Preset 10: the board previews' camera.
#define SETS_PREVIEW_CAMERA 10

class SetsCollectionController : private ScreenPointers<9>, public ScreenLayoutController
{
  public:
    enum
    {
        M_BG,
        M_SET,
        M_TEX_QUAL_TEXT,
        M_TEX_QUAL,
        M_TEX_QUAL_INFO,
        M_CREATE,
        M_EDIT,
        M_DELETE,
        M_RENDER_BG,
        M_NUM
    };
    explicit SetsCollectionController(MWinScreens* screens);

    MWinButton* Bg() const { return GetButton(M_BG); }
    MWinButton* Set() const { return GetButton(M_SET); }
    MWinButton* RenderBg() const { return GetButton(M_RENDER_BG); }
};

class SetsCC : public SetsCollectionController
{
  public:
    explicit SetsCC(MWinScreens* screens);
    ~SetsCC() override;

    void StartingCB(void* parameter) override;
    void TickCB() override;
    void RenderCB(_MWinRenderStage stage) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void UpdateButtons();
    void FillSetPanel();
    void ReloadSet();
    void UpdateBgTex();
    void UpdateBgPicture();
    void PrepareBgSwatch(bool relist);
    void RestoreBgTex();
    void DestroyBgSwatch();
    void UpdatePreviewViewport();
    void TexQualInfoCB();
    void CreateCB();
    void AfterCreatePopupCB(char result);
    void DeleteCB();
    void AfterDeleteCB(char result);
    void EditCB();
    void BackCB(char leave);

    Sets* GetSets() const { return m_sets; }
    EngTexture* GetSwatch() { return &m_swatch; }
    const _EngViewport& GetPreviewViewport() const { return m_preview; }
    // The new set's name as the text entry fills it.
    char* GetNewName() { return m_new_name; }

  private:
    // The options screen is current and shows the Boards page.
    bool ShownAsBoardsPage();
    SetsEditCC* Editor();
    // The preview frame: this page's, or the editor's while it has the page's place.
    MWinButton* PreviewFrame();
    EngInt16* SetNumber();
    // The set list read again; a chosen set the list no longer has becomes the first.
    void Relist();

    Sets* m_sets;
    _EngViewport m_preview;
    EngTexture m_swatch;
    char m_new_name[64];
};

void SetsAfterCreatePopupCB(MWin* mwin, char result, void* user);
void SetsControlAfterDeleteCB(MWin* mwin, char result, void* user);
// The name of set `entry`; the user pointer is the game.
const char* SetsControlFillPanelCB(int entry, MWinButton* button, void* user);
