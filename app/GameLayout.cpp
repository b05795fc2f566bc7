#include "GameLayout.h"

#include <cstring>

namespace
{
struct _TemplateRect
{
    float x, y, w, h;
};

// The Normal layout's templates in the 640 x 480 design space.
const _TemplateRect normal_hand[2] = {{290, 370, 60, 65}, {290, 50, 60, 65}};
const _TemplateRect normal_crib[2] = {{550, 265, 60, 65}, {550, 115, 60, 65}};
const _TemplateRect normal_deck[2] = {{477, 285, 60, 65}, {477, 135, 60, 65}};
const _TemplateRect normal_run = {187, 213.5f, 60, 65};
const _TemplateRect normal_space = {488, 222, 46, 41};
const _TemplateRect normal_count_back[2] = {{185, 145, 270, 155}, {185, 190, 270, 155}};
const _TemplateRect normal_count_space[2] = {{488, 222, 46, 41}, {488, 222, 46, 41}};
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

    v->Board = {-27.5f, -29.2f, 8.0f, 50.0f};
    v->PegSize[0] = 0.8f;
    v->PegSize[1] = 1.0f;
    v->TextStripScale[0] = 0.13f;
    v->TextStripScale[1] = 0.22f;
    v->CountStripLabelOffset = 0.5f;
    v->SceneButtonScale[0] = 0.1f;
    v->SceneButtonScale[1] = 0.148f;
    v->SceneButtonPressOffset = 0.15f;
    v->SceneButtonLabelOffset = 0.5f;
    v->CountListMax = 8;
    v->CountListSpacing = 2.15f;
    v->CountListScale[0] = 0.1f;
    v->CountListScale[1] = 0.16f;
    v->KeyHintHeights[0] = 5.5f;
    v->KeyHintHeights[1] = 3.2f;
    v->StatusTextScale[0] = 1.2f;
    v->StatusTextScale[1] = 1.5f;
    v->StatusTextScaleOver[0] = 1.6f;
    v->StatusTextScaleOver[1] = 2.5f;
    v->StatusExtraWidth = 15.0f;
    v->StatusBarHeight = 30.0f;
    v->StatusBarHeightOver = 50.0f;
    v->StatusTextY = 15.0f;
    v->StatusTextYOver = 238.0f;
    v->GoTextScale[0] = 0.14f;
    v->GoTextScale[1] = 0.22f;
    v->ScoreTextCharWidth = 1.0f;
    v->ScoreTextLabelOffset = 0.5f;
    v->MenuButtonSize[0] = 60.0f;
    v->MenuButtonSize[1] = 20.0f;
    v->StatsLengthPageSize = 3;
    v->StatsRangePageSize = 5;
    const float list[GAME_LAYOUT_NUM_LIST_VALUES] = {-2.0f, 0.3f, 8.6f, -34.8f, 0.45f, 0.8f, 0.5f, 0.4f, -0.2f, 2.15f};
    memcpy(v->CountListValues, list, sizeof(list));
}
