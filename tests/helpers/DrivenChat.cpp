// The driven program's chats as a player meets them: text typed on the
// keyboard, as the window reports each character, and the match chat's lines
// as its panel holds them.
#include <string>

#include "DrivenCommands.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "Mp.h"
#include "MpChat.h"
#include "Program.h"

using namespace driven;

DRIVEN_COMMAND(type, "type TEXT: each character of TEXT typed, as the window reports it")
{
    if (!TheProgram()) return Error("not started");
    for (unsigned char c : args)
        TheProgram()->InputEventCB(ENG_INPUT_CHARACTER, c, 0);
    return Ok();
}

namespace
{
MpChat* TheMatchChat()
{
    Mp* mp = TheGame() ? TheGame()->GetMp(1) : nullptr;
    return mp ? mp->GetChat() : nullptr;
}
} // namespace

// How many of the match chat's history lines hold TEXT (their speaker, ": "
// and their text); "none" without a match chat.
DRIVEN_QUERY(chat)
{
    MpChat* chat = TheMatchChat();
    if (!chat) return std::string("none");
    int count = 0;
    for (int i = 0; i < chat->GetLineCount(); i++)
    {
        const std::string line = std::string(chat->GetChatEntryName(i)) + ": " + chat->GetChatEntryText(i);
        if (line.find(arg) != std::string::npos) count++;
    }
    return std::to_string(count);
}

// 1 when the match chat draws itself over the screens and the table.
DRIVEN_QUERY(chatdrawn)
{
    (void)arg;
    MpChat* chat = TheMatchChat();
    return chat && chat->DrawsItself() ? std::string("1") : std::string("0");
}

// "1" while the match chat takes the keyboard (its input line open, its
// cursor showing), else "0".
DRIVEN_QUERY(chatting)
{
    (void)arg;
    MpChat* chat = TheMatchChat();
    return chat && chat->IsActive(0) ? std::string("1") : std::string("0");
}

// "1" while a shown text box, on a screen or in a popup, is being edited (its
// cursor blinking), else "0".
DRIVEN_QUERY(editing)
{
    (void)arg;
    MWin* mwin = TheGame() ? TheGame()->GetMWin(1) : nullptr;
    if (!mwin) return std::string("0");
    auto editing = [](MWinCollection* c)
    {
        for (MWinWindow* w = c ? c->GetFirstWindow() : nullptr; w; w = w->GetNext())
            for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
                if (b->IsShown() && b->TextEditIsEditing()) return true;
        return false;
    };
    if (editing(mwin->GetPopupCollection())) return std::string("1");
    for (MWinCollection* c = mwin->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
        if (editing(c)) return std::string("1");
    return std::string("0");
}
