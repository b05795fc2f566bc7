#pragma once
// The table's layout values: the places of the card groups and of the deal's
// overlay in table units, and the fixed sizes of the overlay. The game reads
// them through its registry; the application rebuilds them when the screen or
// its layout changes.

struct _GameRect
{
    float x, y, w, h;
};

struct _GamePoint
{
    float x, y;
};

#define GAME_LAYOUT_NUM_COUNT_BUTTONS 7
#define GAME_LAYOUT_NUM_LIST_VALUES 10

struct _GameLayoutValues
{
    // From the layout templates, side 0 the local player.
    _GamePoint Hand[2];
    _GamePoint Crib[2];
    _GamePoint Deck[2];
    _GamePoint Run;
    _GameRect Space;
    _GameRect CountBack[2];
    _GameRect CountSpace[2];
    _GameRect CountButtons[2][GAME_LAYOUT_NUM_COUNT_BUTTONS];
    _GameRect CountMuggins;
    _GameRect Text[2];

    // Fixed values.
    _GameRect Board;
    float PegSize[2];
    float TextStripScale[2];
    float CountStripLabelOffset;
    float SceneButtonScale[2];
    float SceneButtonPressOffset;
    float SceneButtonLabelOffset;
    int CountListMax;
    float CountListSpacing;
    float CountListScale[2];
    float KeyHintHeights[2];
    float StatusTextScale[2];
    float StatusTextScaleOver[2];
    float StatusExtraWidth;
    float StatusBarHeight;
    float StatusBarHeightOver;
    float StatusTextY;
    float StatusTextYOver;
    float GoTextScale[2];
    float ScoreTextCharWidth;
    float ScoreTextLabelOffset;
    float MenuButtonSize[2];
    int StatsLengthPageSize;
    int StatsRangePageSize;
    float CountListValues[GAME_LAYOUT_NUM_LIST_VALUES];
};

// The fixed values alone.
void GameLayoutSetFixedValues(_GameLayoutValues* values);
