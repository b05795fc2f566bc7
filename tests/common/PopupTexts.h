#pragma once
// What the popup on show tells the player, as one text the tests search.
#include <cstring>
#include <string>

#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"

// Every button text of the popup's windows in order, each followed by "|"
// (an empty text too); "" without a popup.
inline std::string PopupButtonTexts(MWin* mwin)
{
    std::string texts;
    MWinCollection* popup = mwin ? mwin->GetPopupCollection() : nullptr;
    for (MWinWindow* w = popup ? popup->GetFirstWindow() : nullptr; w; w = w->GetNext())
        for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
            if (b->GetTextP()) texts += std::string(b->GetTextP()) + "|";
    return texts;
}

// The same with each window's title first, for popups whose title carries
// the message; a window without one (named "MWinPopup") and empty texts add
// nothing.
inline std::string PopupTitlesAndTexts(MWin* mwin)
{
    std::string texts;
    MWinCollection* popup = mwin ? mwin->GetPopupCollection() : nullptr;
    for (MWinWindow* w = popup ? popup->GetFirstWindow() : nullptr; w; w = w->GetNext())
    {
        if (w->GetTitleText() && strcmp(w->GetTitleText(), "MWinPopup") != 0)
            texts += std::string(w->GetTitleText()) + "|";
        for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
            if (b->GetTextP() && b->GetTextP()[0]) texts += std::string(b->GetTextP()) + "|";
    }
    return texts;
}
