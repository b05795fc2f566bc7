#pragma once
// A UI root on a 640x480 screen without a graphics device, with helpers that
// feed it input as the window would.
#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"

inline _MWinWindowCreateInfo WindowInfo(float x, float y, float w, float h, int type = 0, char title_bar = 0)
{
    _MWinWindowCreateInfo info;
    memset(&info, 0, sizeof(info));
    info.type = type;
    info.x = x;
    info.y = y;
    info.w = w;
    info.h = h;
    info.has_title_bar = title_bar;
    strcpy(info.title_texbut, "MWIN_TEXBUT_DEFAULT");
    strcpy(info.bg_texbut, "MWIN_TEXBUT_DEFAULT");
    strcpy(info.font, "MWIN_FONT_DEFAULT");
    return info;
}

inline bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

class MWinFixture
{
  public:
    MWinFixture()
    {
        DebugResetForTests();
        eng_screen_width = 640;
        eng_screen_height = 480;
        mwin = new MWin(nullptr);
        mwin->Startup();
    }
    ~MWinFixture()
    {
        delete mwin;
        DebugResetForTests();
    }

    // Input as the window sends it: positions travel as float bits.
    char Move(float x, float y)
    {
        int a, b;
        memcpy(&a, &x, sizeof(a));
        memcpy(&b, &y, sizeof(b));
        return mwin->HandleInput(1, a, b);
    }
    char Click(float x, float y)
    {
        Move(x, y);
        mwin->HandleInput(2, 0, 1);
        return mwin->HandleInput(2, 0, 0);
    }
    char Key(int key) { return mwin->HandleInput(5, key, 0); }

    MWin* mwin;
};
