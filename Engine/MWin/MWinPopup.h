#pragma once
// Popups: the toolkit's modal message boxes, one at a time, drawn above every
// screen in their own collection "MWIN_POPUP". Opening never blocks: the
// result arrives later through the finish callback, after the popup closed.
// The operations themselves are methods of MWin; this file holds their types
// and the button handlers.
#include "EngTypes.h"
#include "MWinTextures.h"

class MWin;
class MWinButton;
struct _MWinButtonCallbackInfo;

// Results: 1 the first button (OK or Yes), 0 the second (Cancel, or No in a
// Yes/No popup), 2 the third (No in a Yes/No/Cancel popup).
typedef void (*MWinPopupFinishCB)(MWin* mwin, char result, void* user);
typedef void (*MWinPopupPanelSelectCB)(MWin* mwin, int entry, void* user);
typedef const char* (*MWinPopupPanelTextCB)(int entry, MWinButton* panel, void* context);

#define MWIN_POPUP_CAPTION_SIZE 64

struct _MWinPopupStyle
{
    char bg_texbut[MWIN_ID_SIZE];
    char title_texbut[MWIN_ID_SIZE];
    char title_font[MWIN_ID_SIZE];
    char button_texbut[MWIN_ID_SIZE];
    char text_font[MWIN_ID_SIZE];
    float text_colour[4];
    float text_scale[2];
    float title_colour[4];
    float title_scale[2];
    EngInt32 title_align;
};

// Box sizes in design units, [0] portrait and [1] landscape.
struct _MWinPopupSizes
{
    float min_width[2];
    float max_width[2];
    float button_width[2];
    float button_height[2];
};

void MWinPopupOkCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
void MWinPopupCancelCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
void MWinPopupNoCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
void MWinPopupTextEditCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
void MWinPopupPanelCB(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);

// Test support: the nth popup window or button made by the next layouts
// (counting from 1) is refused as if memory had run out; 0 turns it off.
void MWinPopupFailCreationForTests(int nth);

// Lets the base's go-online prompts ask their question through popups.
void MWinInstallVariousHooks();
