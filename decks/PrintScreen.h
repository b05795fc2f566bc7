#pragma once
// The print screen ('cPRT'): the current deck made into picture files that a
// player prints on paper and cuts into real cards. The deck is generated once
// more at print size into a cache of its own, then laid out three by three on
// one sheet of backs and six sheets of fronts, written as 300 dpi JPEG files
// into a folder on the desktop. The print cache goes afterwards and the
// table's deck is generated again as it was.
#include "EngTypes.h"
#include "ScreenLayouts.h"

class Cards;
class EngTga;

#define PRINT_SCREEN_ID ENG_FOURCC('c', 'P', 'R', 'T')

enum PrintMember
{
    PRINT_BG,
    PRINT_INFO,
    PRINT_CARD_SHAPE_TEXT,
    PRINT_CARD_SHAPE,
    PRINT_CARD_SHAPE_INFO,
    PRINT_IMAGES_SIZE_TEXT,
    PRINT_IMAGES_SIZE,
    PRINT_IMAGES_SIZE_INFO,
    PRINT_BLUR_CARDS_TEXT,
    PRINT_BLUR_CARDS,
    PRINT_BLUR_INFO,
    PRINT_CREATE_FILES,
    PRINT_NOTE1,
    PRINT_NUM_MEMBERS
};

// Sheets at 300 dots per inch: nine card cells, three by three, filled row by
// row from the top left.
#define PRINT_DPI 300
#define PRINT_JPEG_QUALITY 100
#define PRINT_CELL_WIDTH 732
#define PRINT_CELL_HEIGHT 1039
#define PRINT_CELLS_PER_SHEET 9
#define PRINT_NUM_FRONT_SHEETS 6
#define PRINT_NUM_PLACES (PRINT_CELLS_PER_SHEET * PRINT_NUM_FRONT_SHEETS)
#define PRINT_PATH_SIZE 600
#define PRINT_FOLDER_NAME_SIZE 128
// The print cache: a folder of the preference folder and the faces' folder in it.
#define PRINT_CACHE_FOLDER "PrintDeckGen"
#define PRINT_CACHE_DECK "PrintDeck"
#define PRINT_CACHE_PATH_LIMIT 500

// One sheet's page and where the block of nine cells lies on it.
struct _PrintPage
{
    int width, height;
    int block_x, block_y;
};

// Images size 0: an A4 page with the block inside its margins; 1: the block alone.
void PrintGetPage(int images_size, _PrintPage* page);
// The card name ("ah" ... "kc") of one of the 54 front places, "" for an empty
// place or a place outside the list.
const char* PrintGetFrontPlaceName(int place);
// Sheet 1 to 6, cell 0 to 8.
const char* PrintGetFrontCardName(int sheet, int cell);
// The output folder's name: the title without apostrophes, then " Printing".
bool PrintMakeOutputFolderName(const char* title, char* out, int size);
// Scales an image into a cell of the page's block.
bool PrintPutImageInCell(EngTga* page, const _PrintPage* geometry, int cell, EngTga* image);
// The fronts of one sheet (1 to 6) from the faces "<cache>/<card>.tga" into a
// white page; false as soon as a face cannot be loaded or placed.
bool PrintComposeFrontSheet(EngTga* page, const _PrintPage* geometry, const char* cache, int sheet);
// The page as a JPEG at print quality and density, then the page white again.
bool PrintWriteSheet(EngTga* page, const char* path);

// Generating the print deck; null puts back the card engine's own generator.
// Tests stand in a quick one.
typedef EngInt8 (*PrintGenerateCardsCB)(Cards* cards);
void PrintSetGenerateCardsHook(PrintGenerateCardsCB hook);

class PrintCollectionController : public ScreenLayoutController
{
  public:
    explicit PrintCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
    // The collection with its titled window ("Print Card Deck", hide button "Back").
    char CreateCollection(MWin* mwin) override;

  private:
    // One print screen exists: its pointers are kept once for the program.
    static MWinCollection* s_collection;
    static MWinWindow* s_window;
    static MWinButton* s_buttons[PRINT_NUM_MEMBERS];
};

class PrintCC : public PrintCollectionController
{
  public:
    explicit PrintCC(MWinScreens* screens) : PrintCollectionController(screens) {}

    void StartingCB(void* parameter) override;
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    // The whole job: two colours, the sheets, the clean-up, the table's deck
    // back as it was, and the closing popup.
    void DoCreateFiles();
    // True only when all seven files were written into the desktop folder.
    bool GenerateDeck(const char* folder_name);
    void DeletePrintDeck();
    void RestoreTableDeck();

  private:
    // A popup without buttons drawn at once, then closed: the last frame
    // stays on screen while the work runs.
    void Announce(const char* text);
};
