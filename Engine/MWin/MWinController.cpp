/*
 * Caches the screen group, its root and that root's host for derived controllers; a null group
 * changes nothing.
 */
#include "MWinController.h"

#include "EngDebug.h"
#include "MWin.h"
#include "MWinScreens.h"

void MWinCollectionController::SetScreens(MWinScreens* screens)
{
    DebugAssert(screens != nullptr, ENG_FN, "%s", "");
    if (!screens) return;
    m_screens = screens;
    m_mwinp = screens->GetMWin();
    m_host = m_mwinp ? m_mwinp->GetHost(1) : nullptr;
}
