#pragma once
// Screen navigation by four-character identifiers; the base of every screen group.
#include "EngTypes.h"

class MWin;

class MWinScreens
{
public:
    explicit MWinScreens(MWin* mwin) : m_mwin(mwin) {}
    virtual ~MWinScreens() {}

    EngUInt32 GetCurrentScreen() const { return m_current; }
    EngUInt32 GetPreviousScreen() const { return m_previous; }
    char IsOn() const { return m_on; }

protected:
    MWin* m_mwin;
    EngUInt32 m_current = 0;
    EngUInt32 m_previous = 0;
    char m_on = 0;
};
