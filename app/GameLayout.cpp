/*
 * Turns rectangles of the 640 x 480 design space into the values that place the hands, cribs,
 * decks, count panels and texts on the table. Two sources fill the same _GameLayoutValues: the
 * constants of the Normal layout, and the buttons that LayoutsCollectionController holds once its
 * collection is made. Places for cards become points, panels and buttons become rectangles,
 * through the same conversion functions on both paths. Reading templates overwrites only what it
 * finds, so the values should already hold something usable by then.
 */
#include "GameLayout.h"

#include <cstring>

#include "EngDebug.h"
#include "LayoutsCollectionController.h"
#include "MWinButton.h"

namespace
{
// x and y are a corner, not the centre: a hand at x 290 with width 60 has its middle at 320.
struct _TemplateRect
{
    float x, y, w, h;
};

// The Normal layout's templates in the 640 x 480 design space.
const _TemplateRect normal_hand[2] = {{290, 370, 60, 65}, {290, 50, 60, 65}};
// Index 0 goes with the templates whose names end in 1, index 1 with those ending in 2. The
// numbers repeat k_rows_Normal, so a place moved there has to move here too.
const _TemplateRect normal_crib[2] = {{550, 265, 60, 65}, {550, 115, 60, 65}};
const _TemplateRect normal_deck[2] = {{477, 285, 60, 65}, {477, 135, 60, 65}};
const _TemplateRect normal_run = {187, 213.5f, 60, 65};
const _TemplateRect normal_space = {488, 222, 46, 41};
const _TemplateRect normal_count_back[2] = {{185, 145, 270, 155}, {185, 190, 270, 155}};
const _TemplateRect normal_count_space[2] = {{488, 222, 46, 41}, {488, 222, 46, 41}};
// Seven buttons in the order of the templates A to G. Six form a row with a step of about 47 and a
// width of 45.46; the last stands apart at x 554.
const _TemplateRect normal_count_buttons[2][GAME_LAYOUT_NUM_COUNT_BUTTONS] = {{{179.97f, 325, 45.46f, 32},
                                                                               {226.98f, 325, 45.46f, 32},
                                                                               {274, 325, 45.46f, 32},
                                                                               {321.01f, 325, 45.46f, 32},
                                                                               {368.02f, 325, 45.46f, 32},
                                                                               {415.04f, 325, 45.46f, 32},
                                                                               {554, 405, 52, 32}},
                                                                              {{179.97f, 133, 45.46f, 32},
                                                                               {226.98f, 133, 45.46f, 32},
                                                                               {274, 133, 45.46f, 32},
                                                                               {321.01f, 133, 45.46f, 32},
                                                                               {368.02f, 133, 45.46f, 32},
                                                                               {415.04f, 133, 45.46f, 32},
                                                                               {554, 48, 52, 32}}};
const _TemplateRect normal_muggins = {263.17f, 133, 113.65f, 32};
const _TemplateRect normal_text[2] = {{170, 328, 300, 32}, {170, 130, 300, 32}};

void Centre(const _TemplateRect& r, _GamePoint* out)
{
    GameLayoutCentreToTable(r.x, r.y, r.w, r.h, out);
}

void Rect(const _TemplateRect& r, _GameRect* out)
{
    GameLayoutRectToTable(r.x, r.y, r.w, r.h, out);
}
} // namespace

void GameLayoutSetNormalValues(_GameLayoutValues* v)
{
    if (!v) return;
    // Wipes every value, so this must not run after templates were read, and the fixed values have
    // to be set after it.
    memset(v, 0, sizeof(*v));
    for (int side = 0; side < 2; side++)
    {
        Centre(normal_hand[side], &v->Hand[side]);
        Centre(normal_crib[side], &v->Crib[side]);
        Centre(normal_deck[side], &v->Deck[side]);
        Rect(normal_count_back[side], &v->CountBack[side]);
        Rect(normal_count_space[side], &v->CountSpace[side]);
        for (int i = 0; i < GAME_LAYOUT_NUM_COUNT_BUTTONS; i++)
            Rect(normal_count_buttons[side][i], &v->CountButtons[side][i]);
        Rect(normal_text[side], &v->Text[side]);
    }
    Centre(normal_run, &v->Run);
    Rect(normal_space, &v->Space);
    Rect(normal_muggins, &v->CountMuggins);
    GameLayoutSetFixedValues(v);
}

namespace
{
// Which value each template fills, in the order they are read.
struct TemplateValue
{
    // Index into the controller's buttons. Each entry sets just one of the two accessors below;
    // the reader tests point and otherwise calls rect unchecked, so one of them must be there.
    int member;
    _GamePoint* (*point)(_GameLayoutValues*);
    _GameRect* (*rect)(_GameLayoutValues*);
};

// clang-format off
#define POINT(member, field) {member, [](_GameLayoutValues* v) { return &v->field; }, nullptr}
#define RECT(member, field) {member, nullptr, [](_GameLayoutValues* v) { return &v->field; }}
// clang-format on

const TemplateValue k_values[] = {
    POINT(LAYOUTS_HAND1, Hand[0]),
    POINT(LAYOUTS_HAND2, Hand[1]),
    POINT(LAYOUTS_CRIB1, Crib[0]),
    POINT(LAYOUTS_CRIB2, Crib[1]),
    POINT(LAYOUTS_DECK1, Deck[0]),
    POINT(LAYOUTS_DECK2, Deck[1]),
    POINT(LAYOUTS_RUN, Run),
    RECT(LAYOUTS_SPACE, Space),
    RECT(LAYOUTS_COUNTBACK1, CountBack[0]),
    RECT(LAYOUTS_COUNTBACK2, CountBack[1]),
    RECT(LAYOUTS_COUNTSPACE1, CountSpace[0]),
    RECT(LAYOUTS_COUNTSPACE2, CountSpace[1]),
    RECT(LAYOUTS_COUNT1A, CountButtons[0][0]),
    RECT(LAYOUTS_COUNT1B, CountButtons[0][1]),
    RECT(LAYOUTS_COUNT1C, CountButtons[0][2]),
    RECT(LAYOUTS_COUNT1D, CountButtons[0][3]),
    RECT(LAYOUTS_COUNT1E, CountButtons[0][4]),
    RECT(LAYOUTS_COUNT1F, CountButtons[0][5]),
    RECT(LAYOUTS_COUNT1G, CountButtons[0][6]),
    RECT(LAYOUTS_COUNT2A, CountButtons[1][0]),
    RECT(LAYOUTS_COUNT2B, CountButtons[1][1]),
    RECT(LAYOUTS_COUNT2C, CountButtons[1][2]),
    RECT(LAYOUTS_COUNT2D, CountButtons[1][3]),
    RECT(LAYOUTS_COUNT2E, CountButtons[1][4]),
    RECT(LAYOUTS_COUNT2F, CountButtons[1][5]),
    RECT(LAYOUTS_COUNT2G, CountButtons[1][6]),
    RECT(LAYOUTS_COUNTMUGGINS, CountMuggins),
    RECT(LAYOUTS_TEXT1, Text[0]),
    RECT(LAYOUTS_TEXT2, Text[1]),
};

#undef RECT
#undef POINT
} // namespace

// Copies the area of each template button into its value and counts the hits: 29 when every entry
// of k_values has a button, 0 for null values. Run it between CreateCollection and ClearPointers,
// as Game::UpdatePlatformVars does, because the button pointers are gone afterwards.
int GameLayoutReadTemplates(_GameLayoutValues* values)
{
    if (!values) return 0;
    // Serves the log line alone. The id is looked up by member number, so the Normal rows must
    // stand in the order of the enum.
    const _ScreenTable* normal = LayoutsCollectionController::GetDef()->tables[0];
    int read = 0;
    for (const TemplateValue& value : k_values)
    {
        MWinButton* button = LayoutsCollectionController::GetTemplate(value.member);
        if (!button)
        {
            // The value keeps what it held: the Normal place at first.
            DebugError(ENG_FN, "No template <%s>", normal->rows[value.member].id);
            continue;
        }
        // The area comes from the made button, not from a row, so this code need not know which of
        // the five tables was used.
        const _Dimension* a = button->GetAreaP();
        if (value.point)
            GameLayoutCentreToTable(a->x, a->y, a->w, a->h, value.point(values));
        else
            GameLayoutRectToTable(a->x, a->y, a->w, a->h, value.rect(values));
        read++;
    }
    return read;
}
