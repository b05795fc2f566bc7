/*
 * Answers for a menu bar that does not exist: queries and input give 0, and showing or hiding does
 * nothing. Only the two crop functions have an effect, as they pass the rectangle on to the main
 * device.
 */
#include "EngMenu.h"

#include "EngDebug.h"
#include "EngDevice.h"

char EngMenuMouseMove(int, int)
{
    return 0;
}
char EngMenuMousePress(char, char)
{
    return 0;
}
char EngMenuEnable()
{
    return 0;
}
int EngMenuDisable()
{
    return 0;
}
char EngMenuIsEnabled()
{
    return 0;
}
char EngMenuExists()
{
    return 0;
}
int EngMenuGetBarOffset()
{
    return 0;
}
void EngMenuStartHidingBar() {}
void EngMenuStartShowingBar() {}
void EngMenuShowBarNow() {}

_Dimension* EngMenuTurnOnCropFromDimension(_Dimension* area)
{
    if (!eng_main_device || !area) return nullptr;
    eng_main_device->TurnOnCropFromDimension(area);
    return area;
}

// The result points to one static rectangle, which the next call overwrites. It is null without a
// main device.
_Dimension* EngMenuTurnOnCrop(float x, float y, float w, float h)
{
    static _Dimension crop;
    if (!eng_main_device) return nullptr;
    eng_main_device->TurnOnCrop(x, y, w, h);
    crop = {x, y, w, h};
    return &crop;
}

int EngMenuGetNumRowsInCol(int)
{
    return 0;
}
int EngMenuGetNumSubsInRow(int, int)
{
    return 0;
}

// Only the bar's own input and drawing code asks for these, and there is no bar.
char EngMenuGetColPointer(int, void**)
{
    // The out pointer is left unwritten, so callers must test the result before using it.
    DebugError(ENG_FN, "Error 1");
    return 0;
}

char EngMenuGetColAndRowPointers(int, int, void**, void**)
{
    DebugError(ENG_FN, "Error 1");
    return 0;
}

char EngMenuGetColAndRowAndSubPointers(int, int, int, void**, void**, void**)
{
    DebugError(ENG_FN, "Error 1");
    return 0;
}
