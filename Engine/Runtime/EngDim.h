#pragma once
// Darkens the whole screen with a black quad of a given opacity (behind popups
// and during fades). The quad is made on first use and released with the
// device's graphics. The fronts act only for the Direct3D 9 renderer kind.

void EngDimScreen(float alpha);
void EngDimDestroy();

char EngDimCreateVertexBuffer_DX9();
void EngDimSetAlpha_DX9(float alpha);
void EngDimScreen_DX9(float alpha);
void EngDimDestroy_DX9();
