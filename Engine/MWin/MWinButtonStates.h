#pragma once
// A button made active or inactive, shown or hidden, by a condition. A
// missing button (a row the screen's layout leaves out) is passed over, so
// the screens need no test of their own before each call.
#include "MWinButton.h"

inline void MWinButtonSetActive(MWinButton* button, bool active)
{
    if (!button) return;
    if (active)
        button->Activate();
    else
        button->Deactivate();
}

inline void MWinButtonSetShown(MWinButton* button, bool shown)
{
    if (!button) return;
    if (shown)
        button->Show();
    else
        button->Hide();
}
