#pragma once
// The Decks screen ('cDEK'), also the options screen's Decks page: choosing
// the deck of the table, making, editing, deleting, printing and uploading
// the player's own decks, the four-colour switch, the texture quality of
// generated decks, and a second page of 32 card backs (20 standard pictures
// and 12 slots for the player's own pictures).
#include "EngTexture.h"
#include "EngTypes.h"
#include "ScreenLayouts.h"

class GetFile;
class GetFileWin;
class MWin;

#define DECKS_SCREEN_ID ENG_FOURCC('c', 'D', 'E', 'K')
#define DECKGEN_SCREEN_ID ENG_FOURCC('c', 'D', 'G', 'N')
#define PUBLISH_SCREEN_ID ENG_FOURCC('c', 'P', 'U', 'B')

#define DECKS_NUM_PREVIEWS 7
#define DECKS_NUM_BACK_SLOTS 32
#define DECKS_NUM_OWN_BACK_SLOTS 12
#define DECKS_FIRST_OWN_BACK 20
#define DECKS_NEW_NAME_SIZE 32
#define DECKS_FILE_NAME_SIZE 1024
// How far the screen of its own sets its rows below the layout's places.
#define DECKS_ROWS_SHIFT_MENUS 38.0f
#define DECKS_ROWS_SHIFT_TABLE 28.0f

enum DecksMember
{
    DECKS_BG,
    DECKS_SET,
    DECKS_DECK,
    DECKS_NEW,
    DECKS_EDIT,
    DECKS_DELETE,
    DECKS_CARDS_BG,
    DECKS_PRINT,
    DECKS_UPLOAD,
    DECKS_FOUR_COLS_LOCK_TEXT,
    DECKS_FOUR_COLS_LOCK,
    DECKS_FOUR_COLS_LOCK_INFO,
    DECKS_TEX_QUAL_TEXT,
    DECKS_TEX_QUAL,
    DECKS_TEX_QUAL_NOTE,
    DECKS_TEX_QUAL_INFO,
    DECKS_BACK_BG,
    DECKS_CARD_SEL,
    DECKS_CARD1,
    DECKS_CARD21_EDIT = DECKS_CARD1 + DECKS_NUM_BACK_SLOTS,
    DECKS_NUM_MEMBERS = DECKS_CARD21_EDIT + DECKS_NUM_OWN_BACK_SLOTS
};

// The texture quality of generated decks lives in the display settings, which
// the program owns: it hands the page the byte to bind.
void DecksSetTextureQualityVariable(EngUInt8* quality);
EngUInt8* DecksGetTextureQualityVariable();
// The preview cards of the decks page, in the order they are fanned.
const char* DecksGetPreviewCardName(int i);
// A picture's file name from a name without extension: ".tga", then ".bmp",
// ".jpg", ".png" and ".gif", the first that exists; false (and the name with
// ".gif") when none does.
bool DecksFindPictureFile(char* name, int size);

class DecksCollectionController : public ScreenLayoutController
{
  public:
    explicit DecksCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
    // The collection with its titled window ("Card Decks", hide button "Back").
    char CreateCollection(MWin* mwin) override;

  private:
    // One decks screen exists: its pointers are kept once for the program.
    static MWinCollection* s_collection;
    static MWinWindow* s_window;
    static MWinButton* s_buttons[DECKS_NUM_MEMBERS];
};

class DecksCC : public DecksCollectionController
{
  public:
    explicit DecksCC(MWinScreens* screens);
    ~DecksCC() override;
    DecksCC(const DecksCC&) = delete;
    DecksCC& operator=(const DecksCC&) = delete;

    void StartingCB(void* parameter) override;
    void TickCB() override;
    void RenderCB(_MWinRenderStage stage) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    void ClearPointers() override;

    void DoExit(char done);
    // The game menu's way out while the screen is open over the table.
    void Exit();
    char RestoreGameState();
    char LoadDeckGraphicsIfShown();
    char LoadDeckGraphics();
    char LoadCardBackDesktop(int slot);
    void DestroyGraphics();
    void SetupDeckList();
    void UpdateButtons();
    void LayoutCardBacks();

    void FourColsLockCB();
    void DeckCB();
    void NewCB();
    void AfterNewPopup(char result);
    void EditCB();
    void DeleteCB();
    void DeleteDeck(char result);
    void AfterLoadErrorPopup(char result);
    void PrintCB();
    void UploadCB();
    void TexQualCB();
    void SelectCardBack(_MWinButtonCallbackInfo* info, int slot);
    void CardEditCB(_MWinButtonCallbackInfo* info, int slot);
    void CardEditFileChosenCB(GetFile* file, char result);

    // What tests and the program look at.
    EngTexture* GetPreviewTexture(int i) { return i >= 0 && i < DECKS_NUM_PREVIEWS ? &m_previews[i] : nullptr; }
    EngTexture* GetBackTexture(int slot) { return slot >= 0 && slot < DECKS_NUM_BACK_SLOTS ? &m_backs[slot] : nullptr; }
    const _Dimension* GetPreviewArea(int i) const { return &m_preview_areas[i]; }
    // The fan's scale and its shift in clip units, so that the cards turned
    // from first_angle on lie wholly in their frame.
    void GetFanPlacement(float first_angle, float* scale, float* shift_x, float* shift_y);
    GetFileWin* GetChooser() const { return m_chooser; }
    EngInt8 GetSavedGameMode() const { return m_saved_game_mode; }
    char* GetNewDeckNameBuffer() { return m_new_deck_name; }
    int GetCardEditNum() const { return m_card_edit_num; }

  private:
    bool Start();
    bool IsUserDeck(int deck);
    void ShowPleaseWait(const char* token);
    // The button-less popup on screen at once, for work that blocks frames.
    void RenderTwoFrames();

    GetFileWin* m_chooser = nullptr;
    int m_card_edit_num = -1;
    EngInt8 m_saved_game_mode = -1;
    EngTexture m_previews[DECKS_NUM_PREVIEWS];
    _Dimension m_preview_areas[DECKS_NUM_PREVIEWS] = {};
    EngTexture m_backs[DECKS_NUM_BACK_SLOTS];
    char m_new_deck_name[DECKS_NEW_NAME_SIZE] = {};
    EngInt16 m_deck_being_loaded = -1;
    MWinWindow* m_holder = nullptr;
};

// The popup and chooser answers, forwarded to the controller given as user.
void DecksAfterNewPopupCB(MWin* mwin, char result, void* user);
void DecksAfterDeletePopupCB(MWin* mwin, char result, void* user);
void DecksAfterLoadErrorPopupCB(MWin* mwin, char result, void* user);
void DecksCardEditFileChosenCB(GetFile* file, char result, void* user);
