// The driven program's resumption of a saved network match. The program
// itself installs no resume callbacks; "resume on" installs them in the
// session, backed by the pre-game screen's saved match of the pair: the
// record offered is the one on disk, a received record is usable when the
// game can start from it, and the start sets up the match as Start does, then
// lays the received game out from this side's seat.
#include <string>
#include <vector>

#include "CribMpSavedGame.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "DrivenCommands.h"
#include "Game.h"
#include "Mp.h"
#include "MpPreGameControl.h"
#include "PreMpGameScreen.h"

using namespace driven;

namespace
{
PreMpGameCC* ThePreGameScreen()
{
    CribScreens* screens = TheGame() ? TheGame()->GetScreens(1) : nullptr;
    return screens ? screens->GetPreMpGameCC() : nullptr;
}

MpPreGameControl* TheSession()
{
    Mp* mp = TheGame() ? TheGame()->GetMp(1) : nullptr;
    return mp ? mp->GetMpPreGameControl(1) : nullptr;
}

void* GetSavedGame(MpPreGameControl* session, EngUInt32* size, char networkOrder, void* context)
{
    return ((PreMpGameCC*)context)->GetSavedGame(session, size, networkOrder);
}

// The received record in this computer's byte order.
bool LocalCopy(const void* data, EngUInt32 size, std::vector<EngUInt8>* copy)
{
    Cribbage* cribbage = TheGame()->GetCribbage(1);
    copy->assign((const EngUInt8*)data, (const EngUInt8*)data + size);
    return cribbage && cribbage->MpConvertSavedGameCB(nullptr, copy->data(), size, false);
}

bool PrepareSavedGame(MpPreGameControl*, const void* data, EngUInt32 size, char, void*)
{
    std::vector<EngUInt8> copy;
    return LocalCopy(data, size, &copy) &&
           TheGame()->GetCribbage(1)->MpStartGameFromSavedGameCB(true, copy.data(), size, true);
}

// Whether this program offered its own saved match (its player was asked
// whether to continue it) in the current check.
bool g_offeredOwn = false;

bool StartSavedGame(MpPreGameControl* session, const void* data, EngUInt32 size, char, void* context)
{
    std::vector<EngUInt8> copy;
    if (!LocalCopy(data, size, &copy)) return false;
    if (!PreMpGameCC::StartGame(session, (PreMpGameCC*)context)) return false;
    // Each program saves the game as it sits at the table: the opponent's
    // record is turned to this side's seat.
    return TheGame()->GetCribbage(1)->MpStartGameFromSavedGameCB(g_offeredOwn, copy.data(), size, false);
}

void Declined(MpPreGameControl*, void*) {}
} // namespace

namespace
{
bool g_resume = false;

// Every session the program makes takes the callbacks, once it and the
// pre-game screen are there (an ended session forgets them).
const bool g_installing = RegisterFrameHook("resume",
                                            []
                                            {
                                                if (!g_resume) return;
                                                MpPreGameControl* session = TheSession();
                                                PreMpGameCC* screen = ThePreGameScreen();
                                                if (!session || !screen) return;
                                                session->SetupResumeCallbacks(GetSavedGame, PrepareSavedGame,
                                                                              StartSavedGame, Declined, screen);
                                                const int state = session->GetPreGameState();
                                                if (state == MPPG_RESUME_NOT_CHECKED) g_offeredOwn = false;
                                                if (state == MPPG_RESUME_SHOWING_RESUME_POPUP) g_offeredOwn = true;
                                            });

DRIVEN_COMMAND(resume, "resume on|off: the sessions offer and take saved matches (the pre-game screen's records)")
{
    if (args != "on" && args != "off") return Error("no resume " + args);
    g_resume = args == "on";
    return Ok();
}
} // namespace

// The session's resume step (preGameState; 8 ready to resume, 9 nothing to
// resume), -1 without a session.
DRIVEN_QUERY(resumestate)
{
    (void)arg;
    MpPreGameControl* session = TheSession();
    return std::to_string(session ? session->GetPreGameState() : -1);
}
