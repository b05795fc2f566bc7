// The lobby interface's state without its drawing.
#include "MpSystemInterface.h"

#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "MWin.h"
#include "MpSystem.h"

MpSystemInterface::MpSystemInterface(MpSystem* mpSystemArg, NetworkControl* networkControlArg, const char* nameArg,
                                     char logFlagArg)
    : mpSystem(mpSystemArg), networkControl(networkControlArg), logFlag(logFlagArg), graphicsCreated(0), alpha(1.0f)
{
    // A null name is replaced before formatting, as handing null to %s is undefined; a name over
    // 31 characters is cut.
    snprintf(name, sizeof(name), "%s", nameArg ? nameArg : "");
    memset(&layout, 0, sizeof(layout));
}

MpSystemInterface::~MpSystemInterface() { Exit(); }

// The destructor calls this too, so it has to bear a second run: its steps only store null or
// zero. Afterwards IsRequestBoxShown answers false, since mpSystem is null.
void MpSystemInterface::Exit()
{
    mpSystem = nullptr;
    DestroyGraphics();
    ClearButtons();
}

void MpSystemInterface::Tick() {}
void MpSystemInterface::Render() {}

bool MpSystemInterface::CreateGraphics(char flag, const char* pictureName)
{
    // A null name keeps the current picture and its flag, while an empty one replaces the picture
    // and sets the flag to 0.
    if (pictureName) SetPicture(pictureName, flag);
    graphicsCreated = 1;
    return true;
}

void MpSystemInterface::DestroyGraphics() { graphicsCreated = 0; }
void MpSystemInterface::UpdateRenderVariables() {}
void MpSystemInterface::UpdateButtons(char, char) {}

void MpSystemInterface::SetBright(float bright, char)
{
    if (!layout.dimming) return;
    // Only the sign of bright counts: 0.2 and 1.0 both select brightAlpha, or 1.0 when that is not
    // positive, and 0 selects dimAlpha. Without dimming the alpha stays as it was.
    alpha = bright > 0 ? (layout.brightAlpha > 0 ? layout.brightAlpha : 1.0f) : layout.dimAlpha;
}

bool MpSystemInterface::ProcessInput(int, int, int)
{
    // Nothing of it is on the screen yet to take the event.
    return false;
}

bool MpSystemInterface::IsRequestBoxShown()
{
    return mpSystem && mpSystem->IsUserLoggedIn() && mpSystem->IsLobbyRequestPending();
}

void MpSystemInterface::RequestCreateGame() {}
void MpSystemInterface::RequestJoinGame() {}
void MpSystemInterface::RequestInvitePlayers() {}
void MpSystemInterface::RequestStartGame() {}
void MpSystemInterface::RequestEndGame() {}

void MpSystemInterface::ClearButtons()
{
    // Taken by reference so that the array itself is written; the button objects are not deleted.
    for (MWinButton*& button : layout.buttons)
        button = nullptr;
}

void MpSystemInterface::SetPicture(const char* pictureName, char flag)
{
    snprintf(layout.pictureName, sizeof(layout.pictureName), "%s", pictureName ? pictureName : "");
    layout.pictureFlag = pictureName && pictureName[0] ? flag : 0;
}
