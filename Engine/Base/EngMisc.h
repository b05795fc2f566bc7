#pragma once
// Small services of the engine: the stored popup and the native message box,
// leaving the program, waiting.
#include "EngTypes.h"

enum _EngMiscPopupType : EngInt32
{
    ENG_POPUP_NONE = 0,
    ENG_POPUP_WARNING = 2,
    ENG_POPUP_ERROR = 3,
};

// Program control.
void EngMiscSleep(double seconds);
void EngMiscWaitForSeconds(double seconds);
void EngMiscRequestProgramExit();
void EngMiscSetPopupMessage(int type, const char* title, const char* text);
bool EngMiscIsPopupMessageSet();
char EngMiscShowPopupMessage(int type, const char* title, const char* text);
bool EngMiscExitProgramNow(char box);
// The box itself: no owner, the icon of the type, one OK button.
char EngMiscShowMessageBox_PC(int type, const char* title, const char* text);

// Test support: the stored popup's texts.
const char* EngMiscGetPopupTitle();
const char* EngMiscGetPopupText();
