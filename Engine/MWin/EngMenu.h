#pragma once
// The engine's menu bar. This program never creates one, so every operation
// takes its no-bar path: input passes through and crop rectangles stay as asked.
#include "EngMath.h"

char EngMenuMouseMove(int x, int y);
char EngMenuMousePress(char button, char pressed);
char EngMenuEnable();
int EngMenuDisable();
char EngMenuIsEnabled();
char EngMenuExists();
int EngMenuGetBarOffset();
void EngMenuStartHidingBar();
void EngMenuStartShowingBar();
void EngMenuShowBarNow();
_Dimension* EngMenuTurnOnCropFromDimension(_Dimension* area);
_Dimension* EngMenuTurnOnCrop(float x, float y, float w, float h);
int EngMenuGetNumRowsInCol(int column);
int EngMenuGetNumSubsInRow(int column, int row);
char EngMenuGetColPointer(int column, void** col);
char EngMenuGetColAndRowPointers(int column, int row, void** col, void** row_out);
char EngMenuGetColAndRowAndSubPointers(int column, int row, int sub, void** col, void** row_out, void** sub_out);
