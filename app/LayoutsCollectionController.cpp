/*
 * Holds five arrangements of the card table as screens of placeholder buttons, whose rectangles
 * tell the game where things go. The constructor passes the definition and the addresses of the
 * static pointers to ScreenLayoutController; once CreateCollection has made the buttons,
 * GameLayoutReadTemplates fetches them one by one through GetTemplate. Game::UpdatePlatformVars
 * then removes the collection and calls ClearPointers, so the screen lives only for the time of
 * one reading. As the pointers are static, two controllers alive at once would share and overwrite
 * them.
 */
#include "LayoutsCollectionController.h"

#include "MWinScreens.h"

namespace
{
// Every template is a push button of the main font; only its rectangle is
// read, the caption says what the place is for.
#define ROW(member, id, caption, x, y, w, h)                                                                           \
    {                                                                                                                  \
        member, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", caption, x, y, w, h, "Main", 1, 1, 1, 1, 1, 1, 1, 0, 0,   \
            0, 0, 0, 0                                                                                                 \
    }

// On each side the count buttons keep 25 units away from the count panel: panel 1 ends at 145 +
// 155 = 300 and its buttons start at 325, while the buttons of side 2 end at 133 + 32 = 165 and
// panel 2 starts at 190. The three Space rectangles are equal, so that place stays put between
// play and count. The row order matters here, because GameLayoutReadTemplates finds the id for its
// log line by member number.
const _ScreenRow k_rows_Normal[] = {
    ROW(LAYOUTS_HAND1, "Hand1", "Hand1", 290, 370, 60, 65),
    ROW(LAYOUTS_HAND2, "Hand2", "Hand2", 290, 50, 60, 65),
    ROW(LAYOUTS_CRIB1, "Crib1", "Crib1", 550, 265, 60, 65),
    ROW(LAYOUTS_CRIB2, "Crib2", "Crib2", 550, 115, 60, 65),
    ROW(LAYOUTS_DECK1, "Deck1", "Deck1", 477, 285, 60, 65),
    ROW(LAYOUTS_DECK2, "Deck2", "Deck2", 477, 135, 60, 65),
    ROW(LAYOUTS_RUN, "Run", "Run", 187, 213.5f, 60, 65),
    ROW(LAYOUTS_SPACE, "Space", "30", 488, 222, 46, 41),
    ROW(LAYOUTS_COUNTSPACE1, "CountSpace1", "30", 488, 222, 46, 41),
    ROW(LAYOUTS_COUNTSPACE2, "CountSpace2", "30", 488, 222, 46, 41),
    ROW(LAYOUTS_COUNTBACK1, "CountBack1", "", 185, 145, 270, 155),
    ROW(LAYOUTS_COUNTBACK2, "CountBack2", "", 185, 190, 270, 155),
    ROW(LAYOUTS_COUNT1A, "Count1a", "15", 179.97f, 325, 45.46f, 32),
    ROW(LAYOUTS_COUNT1B, "Count1b", "Pair", 226.98f, 325, 45.46f, 32),
    ROW(LAYOUTS_COUNT1C, "Count1c", "Run", 274, 325, 45.46f, 32),
    ROW(LAYOUTS_COUNT1D, "Count1d", "Flush", 321.01f, 325, 45.46f, 32),
    ROW(LAYOUTS_COUNT1E, "Count1e", "Nobs", 368.02f, 325, 45.46f, 32),
    ROW(LAYOUTS_COUNT1F, "Count1f", "DTR", 415.04f, 325, 45.46f, 32),
    ROW(LAYOUTS_COUNT1G, "Count1g", "Done", 554, 405, 52, 32),
    ROW(LAYOUTS_COUNT2A, "Count2a", "15", 179.97f, 133, 45.46f, 32),
    ROW(LAYOUTS_COUNT2B, "Count2b", "Pair", 226.98f, 133, 45.46f, 32),
    ROW(LAYOUTS_COUNT2C, "Count2c", "Run", 274, 133, 45.46f, 32),
    ROW(LAYOUTS_COUNT2D, "Count2d", "Flush", 321.01f, 133, 45.46f, 32),
    ROW(LAYOUTS_COUNT2E, "Count2e", "Nobs", 368.02f, 133, 45.46f, 32),
    ROW(LAYOUTS_COUNT2F, "Count2f", "DTR", 415.04f, 133, 45.46f, 32),
    ROW(LAYOUTS_COUNT2G, "Count2g", "Done", 554, 48, 52, 32),
    ROW(LAYOUTS_COUNTMUGGINS, "CountMuggins", "Call Muggins?", 263.17f, 133, 113.65f, 32),
    ROW(LAYOUTS_TEXT1, "Text1", "30 for a GO", 170, 328, 300, 32),
    ROW(LAYOUTS_TEXT2, "Text2", "15 for 2", 170, 130, 300, 32),
};
// Six count buttons do not fit in one row at a width of 130, so they form two rows of three with a
// step of 145, from x 110 to 530. D to F lie nearer the panel on both sides. The decks move to x
// 10, opposite the cribs, and the gap between them holds Done: deck 2 ends at 230, Done covers 235
// to 285, deck 1 starts at 290. The Space place fits between the cribs in the same way.
const _ScreenRow k_rows_IPhonePortrait[] = {
    ROW(LAYOUTS_HAND1, "Hand1", "Hand1", 275, 380, 90, 90),
    ROW(LAYOUTS_HAND2, "Hand2", "Hand2", 275, 50, 90, 90),
    ROW(LAYOUTS_CRIB1, "Crib1", "Crib1", 540, 290, 90, 90),
    ROW(LAYOUTS_CRIB2, "Crib2", "Crib2", 540, 140, 90, 90),
    ROW(LAYOUTS_DECK1, "Deck1", "Deck1", 10, 290, 90, 90),
    ROW(LAYOUTS_DECK2, "Deck2", "Deck2", 10, 140, 90, 90),
    ROW(LAYOUTS_RUN, "Run", "Run", 100, 215, 90, 90),
    ROW(LAYOUTS_SPACE, "Space", "30", 545, 235, 80, 50),
    ROW(LAYOUTS_COUNTSPACE1, "CountSpace1", "30", 545, 235, 80, 50),
    ROW(LAYOUTS_COUNTSPACE2, "CountSpace2", "30", 545, 235, 80, 50),
    ROW(LAYOUTS_COUNTBACK1, "CountBack1", "", 100, 150, 440, 140),
    ROW(LAYOUTS_COUNTBACK2, "CountBack2", "", 100, 230, 440, 140),
    ROW(LAYOUTS_COUNT1A, "Count1a", "15", 110, 335, 130, 40),
    ROW(LAYOUTS_COUNT1B, "Count1b", "Pair", 255, 335, 130, 40),
    ROW(LAYOUTS_COUNT1C, "Count1c", "Run", 400, 335, 130, 40),
    ROW(LAYOUTS_COUNT1D, "Count1d", "Flush", 110, 295, 130, 40),
    ROW(LAYOUTS_COUNT1E, "Count1e", "Nobs", 255, 295, 130, 40),
    ROW(LAYOUTS_COUNT1F, "Count1f", "DTR", 400, 295, 130, 40),
    ROW(LAYOUTS_COUNT1G, "Count1g", "Done", 10, 235, 90, 50),
    ROW(LAYOUTS_COUNT2A, "Count2a", "15", 110, 145, 130, 40),
    ROW(LAYOUTS_COUNT2B, "Count2b", "Pair", 255, 145, 130, 40),
    ROW(LAYOUTS_COUNT2C, "Count2c", "Run", 400, 145, 130, 40),
    ROW(LAYOUTS_COUNT2D, "Count2d", "Flush", 110, 185, 130, 40),
    ROW(LAYOUTS_COUNT2E, "Count2e", "Nobs", 255, 185, 130, 40),
    ROW(LAYOUTS_COUNT2F, "Count2f", "DTR", 400, 185, 130, 40),
    ROW(LAYOUTS_COUNT2G, "Count2g", "Done", 10, 235, 90, 50),
    ROW(LAYOUTS_COUNTMUGGINS, "CountMuggins", "Call Muggins?", 167.9f, 154.73f, 302.49f, 60.27f),
    ROW(LAYOUTS_TEXT1, "Text1", "30 for a GO", 100, 330, 440, 40),
    ROW(LAYOUTS_TEXT2, "Text2", "15 for 2", 100, 150, 440, 40),
};
// One row of six again: the step is 93.6 for a width of 92, so F starts at 40 + 5 * 93.6 = 508 and
// ends at 600, which centres the row on 320. The row of side 1 ends at 360, ten units before the
// hand at 370; the row of side 2 starts at 166, six after the other hand ends. Here the two count
// Spaces differ, at y 200 and 270, with the play Space midway at 235 and each Done level with its
// own count Space.
const _ScreenRow k_rows_IPhoneLandscape[] = {
    ROW(LAYOUTS_HAND1, "Hand1", "Hand1", 280, 370, 80, 105),
    ROW(LAYOUTS_HAND2, "Hand2", "Hand2", 280, 55, 80, 105),
    ROW(LAYOUTS_CRIB1, "Crib1", "Crib1", 550, 370, 80, 105),
    ROW(LAYOUTS_CRIB2, "Crib2", "Crib2", 550, 55, 80, 105),
    ROW(LAYOUTS_DECK1, "Deck1", "Deck1", 10, 370, 80, 105),
    ROW(LAYOUTS_DECK2, "Deck2", "Deck2", 10, 55, 80, 105),
    ROW(LAYOUTS_RUN, "Run", "Run", 95, 215, 80, 100),
    ROW(LAYOUTS_SPACE, "Space", "30", 560, 235, 70, 60),
    ROW(LAYOUTS_COUNTSPACE1, "CountSpace1", "30", 560, 200, 70, 60),
    ROW(LAYOUTS_COUNTSPACE2, "CountSpace2", "30", 560, 270, 70, 60),
    ROW(LAYOUTS_COUNTBACK1, "CountBack1", "", 100, 170, 440, 120),
    ROW(LAYOUTS_COUNTBACK2, "CountBack2", "", 100, 240, 440, 120),
    ROW(LAYOUTS_COUNT1A, "Count1a", "15", 40, 296, 92, 64),
    ROW(LAYOUTS_COUNT1B, "Count1b", "Pair", 133.6f, 296, 92, 64),
    ROW(LAYOUTS_COUNT1C, "Count1c", "Run", 227.2f, 296, 92, 64),
    ROW(LAYOUTS_COUNT1D, "Count1d", "Flush", 320.8f, 296, 92, 64),
    ROW(LAYOUTS_COUNT1E, "Count1e", "Nobs", 414.4f, 296, 92, 64),
    ROW(LAYOUTS_COUNT1F, "Count1f", "DTR", 508, 296, 92, 64),
    ROW(LAYOUTS_COUNT1G, "Count1g", "Done", 5, 200, 85, 60),
    ROW(LAYOUTS_COUNT2A, "Count2a", "15", 40, 166, 92, 64),
    ROW(LAYOUTS_COUNT2B, "Count2b", "Pair", 133.6f, 166, 92, 64),
    ROW(LAYOUTS_COUNT2C, "Count2c", "Run", 227.2f, 166, 92, 64),
    ROW(LAYOUTS_COUNT2D, "Count2d", "Flush", 320.8f, 166, 92, 64),
    ROW(LAYOUTS_COUNT2E, "Count2e", "Nobs", 414.4f, 166, 92, 64),
    ROW(LAYOUTS_COUNT2F, "Count2f", "DTR", 508, 166, 92, 64),
    ROW(LAYOUTS_COUNT2G, "Count2g", "Done", 5, 270, 85, 60),
    ROW(LAYOUTS_COUNTMUGGINS, "CountMuggins", "Call Muggins?", 215.14f, 159.84f, 209.71f, 80.33f),
    ROW(LAYOUTS_TEXT1, "Text1", "30 for a GO", 100, 335, 440, 60),
    ROW(LAYOUTS_TEXT2, "Text2", "15 for 2", 90, 135, 460, 60),
};
// Two rows of three as on the portrait phone, but 120 x 30 with 5 units between the rows. The Done
// buttons leave the gap between the decks and stand outside them, 18 units away on each side: deck
// 1 ends at 390 and Done starts at 408, the other Done ends at 112 and deck 2 starts at 130.
const _ScreenRow k_rows_IPadPortrait[] = {
    ROW(LAYOUTS_HAND1, "Hand1", "Hand1", 275, 380, 90, 90),
    ROW(LAYOUTS_HAND2, "Hand2", "Hand2", 275, 50, 90, 90),
    ROW(LAYOUTS_CRIB1, "Crib1", "Crib1", 540, 295, 90, 95),
    ROW(LAYOUTS_CRIB2, "Crib2", "Crib2", 540, 130, 90, 95),
    ROW(LAYOUTS_DECK1, "Deck1", "Deck1", 10, 295, 90, 95),
    ROW(LAYOUTS_DECK2, "Deck2", "Deck2", 10, 130, 90, 95),
    ROW(LAYOUTS_RUN, "Run", "Run", 100, 215, 90, 90),
    ROW(LAYOUTS_SPACE, "Space", "30", 545, 235, 80, 50),
    ROW(LAYOUTS_COUNTSPACE1, "CountSpace1", "30", 545, 235, 80, 50),
    ROW(LAYOUTS_COUNTSPACE2, "CountSpace2", "30", 545, 235, 80, 50),
    ROW(LAYOUTS_COUNTBACK1, "CountBack1", "", 100, 150, 440, 140),
    ROW(LAYOUTS_COUNTBACK2, "CountBack2", "", 100, 230, 440, 140),
    ROW(LAYOUTS_COUNT1A, "Count1a", "15", 125, 345, 120, 30),
    ROW(LAYOUTS_COUNT1B, "Count1b", "Pair", 260, 345, 120, 30),
    ROW(LAYOUTS_COUNT1C, "Count1c", "Run", 395, 345, 120, 30),
    ROW(LAYOUTS_COUNT1D, "Count1d", "Flush", 125, 310, 120, 30),
    ROW(LAYOUTS_COUNT1E, "Count1e", "Nobs", 260, 310, 120, 30),
    ROW(LAYOUTS_COUNT1F, "Count1f", "DTR", 395, 310, 120, 30),
    ROW(LAYOUTS_COUNT1G, "Count1g", "Done", 10, 408, 90, 34),
    ROW(LAYOUTS_COUNT2A, "Count2a", "15", 125, 145, 120, 30),
    ROW(LAYOUTS_COUNT2B, "Count2b", "Pair", 260, 145, 120, 30),
    ROW(LAYOUTS_COUNT2C, "Count2c", "Run", 395, 145, 120, 30),
    ROW(LAYOUTS_COUNT2D, "Count2d", "Flush", 125, 180, 120, 30),
    ROW(LAYOUTS_COUNT2E, "Count2e", "Nobs", 260, 180, 120, 30),
    ROW(LAYOUTS_COUNT2F, "Count2f", "DTR", 395, 180, 120, 30),
    ROW(LAYOUTS_COUNT2G, "Count2g", "Done", 10, 78, 90, 34),
    ROW(LAYOUTS_COUNTMUGGINS, "CountMuggins", "Call Muggins?", 167.9f, 154.73f, 302.49f, 60.27f),
    ROW(LAYOUTS_TEXT1, "Text1", "30 for a GO", 100, 330, 440, 40),
    ROW(LAYOUTS_TEXT2, "Text2", "15 for 2", 100, 150, 440, 40),
};
// The button rows fill the space next to the hands exactly: side 1 ends at 330 + 40 = 370, where
// hand 1 starts, and side 2 starts at 160, where hand 2 ends. Taller buttons or cards would
// overlap. The step of 85 leaves gaps of 5 and centres the row on 320.
const _ScreenRow k_rows_IPadLandscape[] = {
    ROW(LAYOUTS_HAND1, "Hand1", "Hand1", 280, 370, 80, 105),
    ROW(LAYOUTS_HAND2, "Hand2", "Hand2", 280, 55, 80, 105),
    ROW(LAYOUTS_CRIB1, "Crib1", "Crib1", 550, 370, 80, 105),
    ROW(LAYOUTS_CRIB2, "Crib2", "Crib2", 550, 55, 80, 105),
    ROW(LAYOUTS_DECK1, "Deck1", "Deck1", 10, 370, 80, 105),
    ROW(LAYOUTS_DECK2, "Deck2", "Deck2", 10, 55, 80, 105),
    ROW(LAYOUTS_RUN, "Run", "Run", 95, 215, 80, 100),
    ROW(LAYOUTS_SPACE, "Space", "30", 560, 242, 70, 45),
    ROW(LAYOUTS_COUNTSPACE1, "CountSpace1", "30", 560, 200, 70, 45),
    ROW(LAYOUTS_COUNTSPACE2, "CountSpace2", "30", 560, 285, 70, 45),
    ROW(LAYOUTS_COUNTBACK1, "CountBack1", "", 100, 160, 440, 150),
    ROW(LAYOUTS_COUNTBACK2, "CountBack2", "", 100, 220, 440, 150),
    ROW(LAYOUTS_COUNT1A, "Count1a", "15", 67.5f, 330, 80, 40),
    ROW(LAYOUTS_COUNT1B, "Count1b", "Pair", 152.5f, 330, 80, 40),
    ROW(LAYOUTS_COUNT1C, "Count1c", "Run", 237.5f, 330, 80, 40),
    ROW(LAYOUTS_COUNT1D, "Count1d", "Flush", 322.5f, 330, 80, 40),
    ROW(LAYOUTS_COUNT1E, "Count1e", "Nobs", 407.5f, 330, 80, 40),
    ROW(LAYOUTS_COUNT1F, "Count1f", "DTR", 492.5f, 330, 80, 40),
    ROW(LAYOUTS_COUNT1G, "Count1g", "Done", 10, 270, 75, 45),
    ROW(LAYOUTS_COUNT2A, "Count2a", "15", 67.5f, 160, 80, 40),
    ROW(LAYOUTS_COUNT2B, "Count2b", "Pair", 152.5f, 160, 80, 40),
    ROW(LAYOUTS_COUNT2C, "Count2c", "Run", 237.5f, 160, 80, 40),
    ROW(LAYOUTS_COUNT2D, "Count2d", "Flush", 322.5f, 160, 80, 40),
    ROW(LAYOUTS_COUNT2E, "Count2e", "Nobs", 407.5f, 160, 80, 40),
    ROW(LAYOUTS_COUNT2F, "Count2f", "DTR", 492.5f, 160, 80, 40),
    ROW(LAYOUTS_COUNT2G, "Count2g", "Done", 10, 215, 75, 45),
    ROW(LAYOUTS_COUNTMUGGINS, "CountMuggins", "Call Muggins?", 200.02f, 155.84f, 239.96f, 60.16f),
    ROW(LAYOUTS_TEXT1, "Text1", "30 for a GO", 100, 315, 440, 45),
    ROW(LAYOUTS_TEXT2, "Text2", "15 for 2", 90, 165, 460, 45),
};

#undef ROW

// clang-format off
#define TABLE(rows) {0, 0, 640, 480, rows, (int)(sizeof(rows) / sizeof(rows[0]))}
// clang-format on
const _ScreenTable k_normal = TABLE(k_rows_Normal);
// The row count is taken from the array itself, 29 in each of the five, so added rows are counted
// without further edits. A new template belongs in all five arrays, or its value is not updated in
// the layouts that lack it.
const _ScreenTable k_iphone_portrait = TABLE(k_rows_IPhonePortrait);
const _ScreenTable k_iphone_landscape = TABLE(k_rows_IPhoneLandscape);
const _ScreenTable k_ipad_portrait = TABLE(k_rows_IPadPortrait);
const _ScreenTable k_ipad_landscape = TABLE(k_rows_IPadLandscape);
#undef TABLE

// The order of the tables is fixed: slot 0 has to be Normal, because GameLayoutReadTemplates takes
// its ids from tables[0]. The others follow as phone portrait, phone landscape, tablet portrait
// and tablet landscape.
const _ScreenDef k_def = {"Layouts",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_NONE",
                          "",
                          {&k_normal, &k_iphone_portrait, &k_iphone_landscape, &k_ipad_portrait, &k_ipad_landscape},
                          LAYOUTS_NUM_MEMBERS};
} // namespace

// Static, so that the templates can be read without a controller at hand. The price is that these
// pointers outlive the object: after the collection is removed they must be cleared, or
// GetTemplate would hand out buttons that no longer exist.
MWinCollection* LayoutsCollectionController::s_collection = nullptr;
MWinWindow* LayoutsCollectionController::s_window = nullptr;
// All null until a collection is made, which the reader takes as a missing template.
MWinButton* LayoutsCollectionController::s_buttons[LAYOUTS_NUM_MEMBERS] = {};

// The base class gets addresses, not values, and so works directly on the static pointers. A null
// screens argument leaves the base's own setting alone.
LayoutsCollectionController::LayoutsCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_def, &s_collection, &s_window, s_buttons)
{
    if (screens) SetScreensVar(screens);
}

// Null has two meanings here: a member outside 0 to LAYOUTS_NUM_MEMBERS - 1, or a button that was
// not made or has been cleared. The caller does not own the button and should not keep it beyond
// the collection's life.
MWinButton* LayoutsCollectionController::GetTemplate(int member)
{
    if (member < 0 || member >= LAYOUTS_NUM_MEMBERS) return nullptr;
    return s_buttons[member];
}

// The definition is constant and lasts as long as the program, so the result may be kept.
// Game::UpdatePlatformVars uses its collection name to remove the screen from the desktop.
const _ScreenDef* LayoutsCollectionController::GetDef()
{
    return &k_def;
}
