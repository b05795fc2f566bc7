#pragma once
// A screen that shows a chat panel in either of its two modes: the lobby's,
// where a window holds the lines' table ("ChatTexts"), the text field
// ("ChatEntry") and the "Send" button ("ChatSend") as the Network screen lays
// them out, and the game's, where the panel draws itself over the table. The
// screen ticks and draws the panel and hands it the window's clicks, as the
// panel's owners do.
#include <cstring>

#include "EngTypes.h"
#include "MWin.h"
#include "MWinController.h"
#include "MWinDesktop.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "MpChat.h"

#define CHAT_TEST_SCREEN_ID ENG_FOURCC('C', 'H', 'A', 'T')

class ChatTestScreen : public MWinCollectionController
{
  public:
    explicit ChatTestScreen(MpChat* chat) : m_chat(chat) {}

    char CreateCollection(MWin* mwin) override
    {
        MWinCollection* collection = mwin->GetDesktop()->AddCollection("ChatTest");
        if (!collection) return 0;
        _MWinWindowCreateInfo info;
        memset(&info, 0, sizeof(info));
        info.x = 20;
        info.y = 250;
        info.w = 600;
        info.h = 215;
        info.has_title_bar = 0;
        strcpy(info.title_texbut, "MWIN_TEXBUT_DEFAULT");
        strcpy(info.bg_texbut, "MainBg");
        strcpy(info.font, "Main");
        m_window = collection->AddWindow("ChatWin", &info);
        if (!m_window) return 0;
        m_window->SetController(this);
        m_texts = m_window->AddTabPanel("ChatTexts", "StdBlack", 10, 10, 580, 160);
        m_entry = m_window->AddButton("ChatEntry", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 10, 178, 490, 26);
        m_send = m_window->AddButton("ChatSend", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Send", 510, 178, 80, 26);
        if (!m_texts || !m_entry || !m_send) return 0;
        m_texts->SetFont("Main");
        m_texts->SetTextScale(0.95f, 0.95f);
        m_entry->SetFont("Main");
        m_entry->SetTextScale(0.95f, 0.95f);
        m_entry->SetTextAlign(MWIN_TEXT_ALIGN_LEFT);
        m_send->SetFont("Main");
        return 1;
    }
    void ClearPointers() override
    {
        m_window = nullptr;
        m_texts = nullptr;
        m_entry = nullptr;
        m_send = nullptr;
    }
    // A non-null parameter starts the screen in the lobby's mode.
    void StartingCB(void* parameter) override { SetLobbyMode(parameter != nullptr); }
    void TickCB() override { m_chat->Tick(); }
    void RenderCB(_MWinRenderStage stage) override
    {
        if (stage == MWIN_RENDER_BEFORE_POPUPS) m_chat->Render();
    }
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override
    {
        return m_chat->ButtonPressed(button, info) ? 1 : 0;
    }

    void SetLobbyMode(bool lobby)
    {
        if (!m_window) return;
        if (lobby)
        {
            m_window->Show();
            m_chat->SetButtons(m_texts, m_entry, m_send);
        }
        else
        {
            m_window->Hide();
            m_chat->SetButtons(nullptr, nullptr, nullptr);
        }
    }
    MWinTabPanel* GetTexts() const { return m_texts; }
    MWinButton* GetEntry() const { return m_entry; }

  private:
    MpChat* m_chat;
    MWinWindow* m_window = nullptr;
    MWinTabPanel* m_texts = nullptr;
    MWinButton* m_entry = nullptr;
    MWinButton* m_send = nullptr;
};
