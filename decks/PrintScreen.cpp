/*
 * Builds the page that turns the current deck into printable JPEG sheets, and does the work behind
 * its button. The options chosen on the page are written straight into the player's options and
 * read back when the job starts. The job renders the deck into a print cache, pastes the cards
 * onto one reused white page and writes one sheet of backs and then the sheets of fronts to a
 * desktop folder. It borrows the program's own card generator, so its texture quality, target path
 * and four-colour switch are shared state. Cleaning up therefore has a fixed order: delete the
 * print cache, put the colour switch back, regenerate the table's deck.
 */
#include "PrintScreen.h"

#include <cstdio>
#include <cstring>

#include "Cards.h"
#include "DecksManage.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngTga.h"
#include "LoadCards.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "PlayersRegistry.h"
#include "PrefFolder.h"
#include "UserInfo.h"

namespace
{
// Every row in the usual push-button style; align 1 centred, 2 right.
#define PRINT_ROW(member, id, kind, texbut, caption, x, y, w, h, align, token)                                         \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, align, 0, 0, 0, 0, 0, 0, token  \
    }

// clang-format off
const _ScreenRow k_print_rows[] = {
    PRINT_ROW(PRINT_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 86, 5, 465, 311, 1, nullptr),
    PRINT_ROW(PRINT_INFO, "Info", MWIN_BUTTON_PUSH, "Back1",
              "Create Files for Printing makes a number of picture files of this deck.", 94, 10, 449, 155, 1, nullptr),
    PRINT_ROW(PRINT_CARD_SHAPE_TEXT, "CardShapeText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Cards Background", 101.22f,
              175, 144.78f, 21, 2, "Print_CardShapeText"),
    PRINT_ROW(PRINT_CARD_SHAPE, "CardShape", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Row 1", 245, 175, 210, 21, 1,
              nullptr),
    PRINT_ROW(PRINT_CARD_SHAPE_INFO, "CardShapeInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 463, 175, 23.02f,
              21, 1, nullptr),
    PRINT_ROW(PRINT_IMAGES_SIZE_TEXT, "ImagesSizeText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Images Size", 101.22f,
              200, 144.78f, 21, 2, "Print_ImagesSizeText"),
    PRINT_ROW(PRINT_IMAGES_SIZE, "ImagesSize", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 245, 200, 210, 21, 1,
              nullptr),
    PRINT_ROW(PRINT_IMAGES_SIZE_INFO, "ImagesSizeInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 463, 200, 23.02f,
              21, 1, nullptr),
    PRINT_ROW(PRINT_BLUR_CARDS_TEXT, "BlurCardsText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Apply Blur to Cards",
              101.22f, 225, 144.78f, 21, 2, "Print_BlurCardsText"),
    PRINT_ROW(PRINT_BLUR_CARDS, "BlurCards", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "Prev", 245, 225, 210, 21, 1,
              nullptr),
    PRINT_ROW(PRINT_BLUR_INFO, "BlurInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 463, 225, 23.02f, 21, 1,
              nullptr),
    PRINT_ROW(PRINT_CREATE_FILES, "CreateFiles", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Create Files for Printing",
              226.5f, 255, 187, 28, 1, "Print_CreateFiles"),
    PRINT_ROW(PRINT_NOTE1, "Note1", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE",
              "Note: The file creation process can take some time.", 89, 290, 465, 18, 1, "Print_Note1"),
};
// clang-format on

const _ScreenWindow k_print_window = []
{
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Print Card Deck";
    // The page shows the table's felt like the other menu pages: the skin's
    // window panel over the whole page would wash out the white lettering.
    w.bg_texbut = "MWIN_TEXBUT_NONE";
    w.title_texbut = "MWIN_TEXBUT_DEFAULT";
    w.font = "Main";
    w.hide_caption = "Back";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.extra_caption = "";
    w.extra_texbut = "MWIN_TEXBUT_NONE";
    w.title_a = 0.7f;
    w.title_scale_y = 1.1f;
    w.title_align = 1;
    return w;
}();

// The row count is computed from the array, so a row added above is picked up without a change
// here.
const _ScreenTable k_print_normal = {
    0, 30, 640, 450, k_print_rows, (int)(sizeof(k_print_rows) / sizeof(k_print_rows[0])), &k_print_window};
const _ScreenDef k_print_def = {"Print",
                                "MainWin",
                                0,
                                "MWIN_TEXBUT_DEFAULT",
                                "MWIN_TEXBUT_NONE",
                                "MWIN_TEXBUT_DEFAULT",
                                {&k_print_normal, nullptr, nullptr, nullptr, nullptr},
                                PRINT_NUM_MEMBERS};

// Hearts, one empty place, spades, diamonds, one empty place, clubs: the two
// empty places make every suit but spades and clubs start a sheet of its own.
const char* const k_front_order[PRINT_NUM_PLACES] = {
    "ah", "2h", "3h", "4h", "5h", "6h", "7h", "8h", "9h", "th", "jh", "qh", "kh", "",   "as", "2s", "3s", "4s",
    "5s", "6s", "7s", "8s", "9s", "ts", "js", "qs", "ks", "ad", "2d", "3d", "4d", "5d", "6d", "7d", "8d", "9d",
    "td", "jd", "qd", "kd", "",   "ac", "2c", "3c", "4c", "5c", "6c", "7c", "8c", "9c", "tc", "jc", "qc", "kc"};

// While null, the real generator runs; a function set here replaces it for every print job until
// it is set back to null.
PrintGenerateCardsCB g_generate_hook = nullptr;

// The caller treats a negative result as failure and anything else as success, so a replacement
// function must keep to that.
EngInt8 GenerateCards(Cards* cards)
{
    return g_generate_hook ? g_generate_hook(cards) : cards->GenerateAllCards();
}

bool EndsWith(const char* text, const char* ending)
{
    // The length test must come first: the lengths are unsigned, and a text shorter than the
    // ending would otherwise give a start address outside the text.
    size_t length = strlen(text), size = strlen(ending);
    return length >= size && strcmp(text + length - size, ending) == 0;
}

// A folder the folder functions made: they answer the folder above (or the
// current one) when they cannot make it, and the sheets must not land there.
bool MadeFolder(const char* answer, const char* name)
{
    // The two extra bytes hold the backslash in front of the name and leave room to spare for the
    // closing zero.
    char ending[PRINT_FOLDER_NAME_SIZE + 2];
    snprintf(ending, sizeof(ending), "\\%s", name);
    // The backslash in the ending makes the whole last folder name match: "\Foo" is not found at
    // the end of "C:\MyFoo". A null answer fails before it is read.
    return answer && EndsWith(answer, ending) && EngFileDirectoryExists(answer);
}
} // namespace

// Every controller of this page passes these same pointers to its base class, so a second
// controller would work on the same collection, window and buttons rather than on its own.
MWinCollection* PrintCollectionController::s_collection = nullptr;
MWinWindow* PrintCollectionController::s_window = nullptr;
MWinButton* PrintCollectionController::s_buttons[PRINT_NUM_MEMBERS] = {};

// Images size 1 gives a page exactly as large as the block of three by three cells, with no
// margin. Any other value, including a stray one from a player file, gives A4.
void PrintGetPage(int images_size, _PrintPage* page)
{
    if (!page) return;
    if (images_size == 1)
        *page = {3 * PRINT_CELL_WIDTH, 3 * PRINT_CELL_HEIGHT, 0, 0};
    else // A4 at 300 dots per inch, the block inside the margins
        *page = {2480, 3508, 142, 195};
}

// An index out of range answers the same empty string as an empty place, never null, so callers
// can test the first character directly.
const char* PrintGetFrontPlaceName(int place)
{
    return place >= 0 && place < PRINT_NUM_PLACES ? k_front_order[place] : "";
}

// Sheets count from 1 and cells from 0. With nine cells to a sheet, sheet 2 cell 4 is place 9 + 4
// = 13, the empty place after the king of hearts, and sheet 5 cell 5 is place 36 + 5 = 41, the ace
// of clubs.
const char* PrintGetFrontCardName(int sheet, int cell)
{
    if (sheet < 1 || sheet > PRINT_NUM_FRONT_SHEETS || cell < 0 || cell >= PRINT_CELLS_PER_SHEET) return "";
    return PrintGetFrontPlaceName((sheet - 1) * PRINT_CELLS_PER_SHEET + cell);
}

// Makes the folder name from the program's title without its apostrophes: "Bob's Table" becomes
// "Bobs Table Printing". A result that does not fit the caller's buffer is answered with false, so
// a cut name must not be used.
bool PrintMakeOutputFolderName(const char* title, char* out, int size)
{
    if (!title || !out || size <= 0) return false;
    char name[PRINT_FOLDER_NAME_SIZE];
    int n = 0;
    // The bound keeps one byte free for the closing zero; apostrophes are skipped without using up
    // room.
    for (const char* c = title; *c && n < (int)sizeof(name) - 1; c++)
        if (*c != '\'') name[n++] = *c;
    name[n] = 0;
    // The return value is the length the full text would need, so a value of size or more means
    // the text was cut.
    const int written = snprintf(out, (size_t)size, "%s Printing", name);
    return written > 0 && written < size;
}

// Cells run left to right and then down. Cell 5 is column 5 % 3 = 2 and row 5 / 3 = 1, so it lands
// two cell widths right of and one cell height below the block's corner.
bool PrintPutImageInCell(EngTga* page, const _PrintPage* geometry, int cell, EngTga* image)
{
    if (!page || !geometry || !image || !image->m_data || cell < 0 || cell >= PRINT_CELLS_PER_SHEET) return false;
    const int x = geometry->block_x + (cell % 3) * PRINT_CELL_WIDTH;
    const int y = geometry->block_y + (cell / 3) * PRINT_CELL_HEIGHT;
    // Blended onto the white page: the cards' clear corners stay paper white.
    return page->FillFromOtherTga(0, 0, image->m_width, image->m_height, image, x, y, PRINT_CELL_WIDTH,
                                  PRINT_CELL_HEIGHT, 0, 0, ETAT_BLEND, 0, 1.0f, 0) != 0;
}

// Expects a page that is already white, because empty places and margins are not painted here. It
// stops at the first card that cannot be loaded or placed and leaves the page partly filled, so
// the caller must not write it out after false.
bool PrintComposeFrontSheet(EngTga* page, const _PrintPage* geometry, const char* cache, int sheet)
{
    if (!page || !geometry || !cache || sheet < 1 || sheet > PRINT_NUM_FRONT_SHEETS) return false;
    for (int cell = 0; cell < PRINT_CELLS_PER_SHEET; cell++)
    {
        const char* card = PrintGetFrontCardName(sheet, cell);
        if (!card[0]) continue; // an empty place stays white
        char path[PRINT_PATH_SIZE];
        snprintf(path, sizeof(path), "%s/%s.tga", cache, card);
        EngTga face;
        if (!face.LoadFromFile(path, 1) || !PrintPutImageInCell(page, geometry, cell, &face))
        {
            DebugError(ENG_FN, "Could not place card <%s>", path);
            return false;
        }
    }
    return true;
}

// Saves the page and then paints it white for the next sheet. Without that, the previous sheet
// would show through at the empty places and under the cards' clear corners. After a failed save
// the page keeps its picture.
bool PrintWriteSheet(EngTga* page, const char* path)
{
    if (!page || !page->m_data) return false;
    if (!EngJpegSaveToFileFromTga(path, page, PRINT_JPEG_QUALITY, PRINT_DPI))
    {
        DebugError(ENG_FN, "Could not write <%s>", path ? path : "");
        return false;
    }
    return page->SetDataPartColour(0, 0, page->m_width, page->m_height, 1, 1, 1, 1) != 0;
}

// Null brings the normal generator back.
void PrintSetGenerateCardsHook(PrintGenerateCardsCB hook)
{
    g_generate_hook = hook;
}

// The screens pointer may be null; it is then simply not passed on.
PrintCollectionController::PrintCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_print_def, &s_collection, &s_window, s_buttons)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* PrintCollectionController::GetDef()
{
    return &k_print_def;
}

char PrintCollectionController::CreateCollection(MWin* mwin)
{
    return AddTitledPageWithRows(mwin) ? 1 : 0;
}

// Prepares the page each time it opens. Without a valid current deck there is nothing to print, so
// it goes straight back before any control is set up.
void PrintCC::StartingCB(void*)
{
    const int deck = DecksGetCurrentDeckNum(m_game);
    if (deck < 0 || deck >= DecksGetNumDecks(m_game, false))
    {
        if (m_screens) m_screens->GoBack();
        return;
    }
    // Escape then acts as the "Back" button, which ButtonsCallback answers by leaving the page.
    if (MWinWindow* window = GetWindow())
        if (MWinButton* back = window->GetHideButton()) back->SetEscapeButtonForParentWindow();
    if (MWinButton* info = GetButton(PRINT_INFO))
    {
        info->SetMultiLine(1);
        info->SetText(EngLanguagesGetStringForToken("Print_MainMessage"));
    }
    // The three controls below are given addresses inside these options, so the options must stay
    // where they are for as long as the controls can write to them.
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    _PrintCardsOptions& print = options->PrintOptions;
    if (MWinButton* shape = GetButton(PRINT_CARD_SHAPE))
    {
        // The three entries match the values 0 to 2 that GenerateDeck accepts as a background;
        // adding an entry means widening the range check there too.
        shape->ListSetStringsLanguageToken(3, "Print_ShapeList");
        shape->ListRegisterCharVariable((char*)&print.CardShape);
    }
    if (MWinButton* size = GetButton(PRINT_IMAGES_SIZE))
    {
        size->ChoiceSetStringsLanguageToken(2, "Print_ImagesSizeList");
        size->ChoiceRegisterCharVariable((char*)&print.ImagesSize, 0);
    }
    if (MWinButton* blur = GetButton(PRINT_BLUR_CARDS))
    {
        blur->ChoiceSetStringsLanguageToken(2, "Common_NoYesList");
        blur->ChoiceRegisterCharVariable((char*)&print.BlurCards, 0);
    }
}

// Returns 1 when the button belongs to this page and was dealt with, and 0 otherwise.
char PrintCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    // Each question-mark button is paired with the language tokens of its popup's title and text,
    // so another one needs only a new line here.
    const struct
    {
        int member;
        const char *title, *text;
    } infos[] = {{PRINT_CARD_SHAPE_INFO, "Print_CardsBg", "Print_ShapeInfoMessage"},
                 {PRINT_IMAGES_SIZE_INFO, "Print_ImagesSizeText", "Print_ImagesSizeMessage"},
                 {PRINT_BLUR_INFO, "Print_Blur", "Print_BlurMessage"}};
    for (const auto& info : infos)
        if (button == GetButton(info.member))
        {
            if (m_mwinp)
                m_mwinp->PopupMessageTitled(EngLanguagesGetStringForToken(info.title),
                                            EngLanguagesGetStringForToken(info.text));
            return 1;
        }
    if (button == GetButton(PRINT_CREATE_FILES))
    {
        DoCreateFiles();
        return 1;
    }
    if (button->IsHideButtonOfParentWindow())
    {
        if (m_screens) m_screens->GoBack();
        return 1;
    }
    return 0;
}

// The job blocks the normal frame loop, so the message is drawn by rendering a few frames on the
// spot. The popup is switched off before returning, which keeps it from staying open behind the
// work or the next message.
void PrintCC::Announce(const char* text)
{
    if (!m_mwinp) return;
    m_mwinp->PopupNoButtons("", text);
    for (int frame = 0; frame < 4; frame++)
        EngMiscRenderFrameNow(1, 0);
    m_mwinp->PopupTurnOff();
}

// Runs the whole job in one call and reports the result. Cleaning up happens on success and
// failure alike, and before the final popup, so the table's settings are back whatever went wrong.
void PrintCC::DoCreateFiles()
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!cards)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    // Printed decks are always two-colour.
    const bool four_colours = cards->DecksGetUseFourColours();
    cards->DecksSetUseFourColours(false);
    char name[PRINT_FOLDER_NAME_SIZE];
    // When no folder name can be made, GenerateDeck is not called at all, but the clean-up below
    // still runs.
    const bool ok =
        PrintMakeOutputFolderName(PlayersView(m_game)->GetProgramTitle(), name, sizeof(name)) && GenerateDeck(name);
    if (m_mwinp) m_mwinp->PopupTurnOff();
    if (ok) Announce(EngLanguagesGetStringForToken("Print_CleaningUp"));
    // Must come before RestoreTableDeck: it finds what to delete through the generator's current
    // path, which has to be still the one the print job set.
    DeletePrintDeck();
    // Put back before the table's deck is regenerated, so that deck is drawn with the player's own
    // choice of colours.
    cards->DecksSetUseFourColours(four_colours);
    RestoreTableDeck();
    if (!m_mwinp) return;
    if (!ok)
    {
        m_mwinp->PopupMessageTitled("ERROR", "Problem generating deck");
        return;
    }
    if (char* text = EngLanguagesAllocAndSetStringFromTokenWith1Arg("Print_CreatedOkMessageInDesktop", name))
    {
        m_mwinp->PopupMessage(text);
        // The message text was allocated for this call and is released here, once the popup has
        // been given it.
        EngFree(text, 0, ENG_FN);
    }
}

// Goes from settings to folders, to generated card pictures, to sheets, and gives up at the first
// step that fails. It undoes nothing itself: DoCreateFiles cleans up after either answer, and
// sheets already written stay in the desktop folder.
bool PrintCC::GenerateDeck(const char* folder_name)
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    LoadCards* loader = m_game ? m_game->GetLoadCards(1) : nullptr;
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!cards || !loader || !options || !folder_name || !folder_name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // A player file may hold any byte here; what no control offers counts as
    // the first entry.
    const _PrintCardsOptions& print = options->PrintOptions;
    // A stored 2 is kept, while a stored 200 becomes 0.
    const EngInt8 background = print.CardShape <= 2 ? (EngInt8)print.CardShape : 0;
    const EngInt8 blur = print.BlurCards == 1 ? 1 : 0;

    DecksSetupElementPathsForCardBackAndDeckSide(m_game, true);
    if (!DeckGenLoadSettingsAndSetElementFiles(m_game, background))
    {
        DebugError(ENG_FN, "Could not set up the deck's elements");
        return false;
    }
    // The answer is copied below because the same variable is used again for the desktop folder. A
    // path at or over the limit is refused, so that the names added to it later still have room.
    const char* answer = PrefFolderGetSubFolder(PRINT_CACHE_FOLDER, 1);
    if (!MadeFolder(answer, PRINT_CACHE_FOLDER) || strlen(answer) >= PRINT_CACHE_PATH_LIMIT)
    {
        DebugError(ENG_FN, "No print cache folder");
        return false;
    }
    char cache_folder[PRINT_PATH_SIZE];
    EngSafeStrcpy(cache_folder, answer, sizeof(cache_folder));
    answer = PrefFolderGetDesktopSubFolder(folder_name, 1);
    if (!MadeFolder(answer, folder_name) || strlen(answer) >= PRINT_CACHE_PATH_LIMIT)
    {
        DebugError(ENG_FN, "Could not make the folder <%s> on the desktop", folder_name);
        return false;
    }
    char out_folder[PRINT_PATH_SIZE];
    EngSafeStrcpy(out_folder, answer, sizeof(out_folder));

    if (!cards->GenerateSetGeneratedCardsPath(cache_folder, PRINT_CACHE_DECK, true, 1))
    {
        DebugError(ENG_FN, "Could not set the print cache");
        return false;
    }
    // Printing uses quality 1 without blur and 2 with it; RestoreTableDeck sets the table's value,
    // 0, again.
    if (!loader->SetGenerateTextureQuality((EngInt8)(blur + 1)))
    {
        DebugError(ENG_FN, "Could not set the print size");
        return false;
    }
    // The elements, colours and quality have just been changed for printing, so the deck has to be
    // drawn anew.
    cards->GenerateSetForceRegenerate();
    Announce(EngLanguagesGetStringForToken("Print_GenHighResDeck"));
    if (GenerateCards(cards) < 0)
    {
        DebugError(ENG_FN, "Could not generate the print deck");
        return false;
    }
    // The pictures are read from the path the generator reports, which is the deck's own folder
    // and not the cache folder handed to it above.
    char cache[PRINT_PATH_SIZE];
    EngSafeStrcpy(cache, cards->GenerateGetGeneratedCardsPath(), sizeof(cache));

    _PrintPage geometry;
    PrintGetPage(print.ImagesSize, &geometry);
    Announce(EngLanguagesGetStringForToken("Print_CreatingCardBackPic"));
    // One page for all seven sheets, white again after each.
    EngTga page;
    if (!page.CreateWithColour(geometry.width, geometry.height, 32, 1, 1, 1, 1)) return false;

    char path[PRINT_PATH_SIZE];
    {
        snprintf(path, sizeof(path), "%s/%s", cache, "ba.tga");
        EngTga back;
        if (!back.LoadFromFile(path, 1))
        {
            DebugError(ENG_FN, "Could not load the back <%s>", path);
            return false;
        }
        // The back sheet is full: the same picture goes into every cell, and it needs loading only
        // once.
        for (int cell = 0; cell < PRINT_CELLS_PER_SHEET; cell++)
            if (!PrintPutImageInCell(&page, &geometry, cell, &back)) return false;
    }
    snprintf(path, sizeof(path), "%s%s%s", out_folder, "\\", "Card Backs.jpg");
    if (!PrintWriteSheet(&page, path)) return false;

    for (int sheet = 1; sheet <= PRINT_NUM_FRONT_SHEETS; sheet++)
    {
        char number[8], text[64];
        snprintf(number, sizeof(number), "%d", sheet);
        // The progress message is optional: if its text cannot be made, the sheet is still
        // produced.
        if (EngLanguagesSetStringFromTokenWith1Arg("Print_CreatingCardFrontsPic", number, text, sizeof(text)))
            Announce(text);
        if (!PrintComposeFrontSheet(&page, &geometry, cache, sheet)) return false;
        snprintf(path, sizeof(path), "%s%sCard Fronts %d.jpg", out_folder, "\\", sheet);
        if (!PrintWriteSheet(&page, path)) return false;
    }
    return true;
}

// Removes the pictures made for printing. It does nothing when the generator has no path set.
void PrintCC::DeletePrintDeck()
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!cards) return;
    const char* generated = cards->GenerateGetGeneratedCardsPath();
    if (!generated[0]) return;
    // Only the print cache: a job that failed before the generator was
    // pointed at it leaves the table's own cache set, which stays.
    char cache_folder[PRINT_PATH_SIZE];
    EngSafeStrcpy(cache_folder, PrefFolderGetSubFolder(PRINT_CACHE_FOLDER, 0), sizeof(cache_folder));
    char ending[64];
    snprintf(ending, sizeof(ending), "\\%s", PRINT_CACHE_DECK);
    // Both tests must hold: the path ends in the print deck's own folder name, and it lies inside
    // the print cache folder. Dropping either would loosen the check that keeps the table's
    // pictures from being deleted.
    if (!EndsWith(generated, ending) || !EngFileIsInsideFolder(generated, cache_folder)) return;
    cards->GenerateDeleteGeneratedCards();
}

// Brings the generator back to the table after a job. The quality has to be set before the deck is
// regenerated, or the table would get cards drawn at the print setting.
void PrintCC::RestoreTableDeck()
{
    LoadCards* loader = m_game ? m_game->GetLoadCards(1) : nullptr;
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!loader || !cards) return;
    loader->SetGenerateTextureQuality(0);
    cards->GenerateSetForceRegenerate();
    loader->GenerateDeckIfNeeded(0, 0, 1);
}
