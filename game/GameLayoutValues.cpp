/*
 * Fills the constant part of a layout record with plain numbers that depend on neither the screen
 * nor its layout, so calling it again gives the same result.
 */
#include "GameLayoutValues.h"

#include <cstring>

// Members from Hand to Text are left untouched, so they can be filled before or after this call; a
// null record is ignored.
void GameLayoutSetFixedValues(_GameLayoutValues* v)
{
    if (!v) return;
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
    // Equal to half of StatusBarHeight: 30 / 2 = 15.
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
    // The first count line sits far enough below the panel's top that its
    // letters clear the rim.
    const float list[GAME_LAYOUT_NUM_LIST_VALUES] = {-2.7f, 0.3f, 8.6f, -34.8f, 0.45f, 0.8f, 0.5f, 0.4f, -0.2f, 2.15f};
    // Both arrays take their length from GAME_LAYOUT_NUM_LIST_VALUES, so the ten floats fill
    // CountListValues exactly.
    memcpy(v->CountListValues, list, sizeof(list));
}
