#pragma once
// The deck editor ('cDGN'): one of the player's own decks, element by element
// (pips, shape, base, suits, ranks, aces and the three courts). A change
// regenerates only the current element's preview cards; leaving writes the
// deck's settings and, after any change, makes the whole deck again for the
// table. The element's own picture file is watched once a second, so that a
// picture saved in an outside photo editor shows at once.
#include "DeckGenPanels.h"
#include "EngTexture.h"
#include "EngTypes.h"
#include "ScreenLayouts.h"

class GetFile;
class GetFileWin;

#define DECKGEN_NUM_ELEMENTS 9
#define DECKGEN_MAX_PREVIEWS 13
#define DECKGEN_PATH_SIZE 1024

enum DeckGenMember
{
    DECKGEN_NAME_TEXT,
    DECKGEN_NAME,
    DECKGEN_TEX_QUAL_TEXT,
    DECKGEN_TEX_QUAL,
    DECKGEN_FADE_TEXT,
    DECKGEN_FADE,
    DECKGEN_EDIT_TEXT,
    DECKGEN_EDIT_SET,
    DECKGEN_CARDS_BG,
    DECKGEN_ELEM_NAME,
    DECKGEN_EDIT_ELEM,
    DECKGEN_PIC,
    DECKGEN_CARD_PIC1,
    DECKGEN_CARD_BIG_PIC1 = DECKGEN_CARD_PIC1 + 14,
    DECKGEN_CARD_BIGGEST_PIC1 = DECKGEN_CARD_BIG_PIC1 + 4,
    DECKGEN_NOTE = DECKGEN_CARD_BIGGEST_PIC1 + 2,
    DECKGEN_NUM_MEMBERS
};

// The preview cards of an element ("as" ... "kc"), and how many it has.
int DeckGenGetNumPreviewCards(int element);
const char* DeckGenGetPreviewCardName(int element, int i);
// The button member a preview card of an element is shown in.
int DeckGenGetPreviewMember(int element, int i);
// A card name's suit (h s d c: 0 to 3) and rank (a 1, 2 to 9, t j q k 10 to 13).
bool DeckGenCardFromName(const char* name, int* suit, int* rank);
// The generator part an element shows its picture from; -1 for the pips.
int DeckGenGetElementPart(int element);

// What regenerating a preview does; tests record the calls.
typedef bool (*DeckGenSingleCardCB)(class Cards* cards, int suit, int rank);
void DeckGenSetSingleCardHook(DeckGenSingleCardCB hook);

class DeckGenCollectionController : public ScreenLayoutController
{
  public:
    explicit DeckGenCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
    char CreateCollection(MWin* mwin) override;

  private:
    static MWinCollection* s_collection;
    static MWinWindow* s_window;
    static MWinButton* s_buttons[DECKGEN_NUM_MEMBERS];
};

class DeckGenCC : public DeckGenCollectionController
{
  public:
    explicit DeckGenCC(MWinScreens* screens);
    ~DeckGenCC() override;
    DeckGenCC(const DeckGenCC&) = delete;
    DeckGenCC& operator=(const DeckGenCC&) = delete;

    void StartingCB(void* parameter) override;
    void TickCB() override;
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    void ClearPointers() override;

    void Exit();
    char RestoreGameState();
    char CreateGraphics();
    void DestroyGraphics();
    void LoadCardGraphics();
    void LoadElementPicture();
    void ShowCardPictures();
    void UpdateElementControls();
    void RegeneratePreviewCards();
    bool CheckElementFileChanged(bool reset);
    void FinishDeck();
    void DoneCB();
    void EditElemCB();
    void EditElemAfterPopupCB();
    void SwitchToWindowedCB(char result);
    void ConfigCB();
    void PhotoEditorChosenCB(GetFile* file, char result);

    int GetElement();
    // The element panel's controller (DECKGEN_PANEL_PIPS ... DECKGEN_PANEL_COURTS).
    ScreenLayoutController* GetPanel(int panel) const
    {
        return panel >= 0 && panel < DECKGEN_NUM_PANELS ? m_panels[panel] : nullptr;
    }
    // A control of an element panel; null before the panels' controls were added.
    MWinButton* GetPanelButton(int panel, int member) const;
    EngTexture* GetPreviewTexture(int element, int i);
    EngTexture* GetElementPicture() { return &m_element_picture; }
    bool PreviewsRegenerated() const { return m_previews_regenerated != 0; }
    EngInt8 GetSavedGameMode() const { return m_saved_game_mode; }
    GetFileWin* GetChooser() const { return m_chooser; }
    // The next file check, on the engine clock.
    double GetNextFileCheck() const { return m_next_file_check; }

  private:
    bool Start();
    // The panels' controls onto the loaded deck's settings, with their lists.
    void BindPanels();
    void* SettingOf(const DeckGenControl& control);
    char PanelButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info);
    void React(const DeckGenControl& control, _MWinButtonCallbackInfo* info);
    void ElementTypeChanged();
    void BuiltInChosen();

    ScreenLayoutController* m_panels[DECKGEN_NUM_PANELS] = {};

    GetFileWin* m_chooser = nullptr;
    EngUInt32 m_element_file_time = 0;
    EngInt8 m_saved_game_mode = -1;
    double m_next_file_check = 0;
    EngUInt8 m_previews_regenerated = 0;
    // A colour being dragged: the previews follow it once a frame.
    EngUInt8 m_colour_drag_pending = 0;
    EngTexture m_previews[DECKGEN_NUM_ELEMENTS][DECKGEN_MAX_PREVIEWS];
    EngTexture m_element_picture;
};

void DeckGenPhotoEditorChosenCB(GetFile* file, char result, void* user);
// Whether the notice about editing in another program was shown in this run;
// tests start a new run.
bool DeckGenEditNoticeShown();
void DeckGenResetEditNoticeForTests();
