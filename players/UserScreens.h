#pragma once
// The player screens. Until players can be chosen, the one screen here, the
// players screen "uUSR", starts the player named after the login (else
// "Player"): it loads that player's file, or creates the player with the
// default options when there is none, and hands it to the game, which goes
// on to the main menu. A file that exists but cannot be loaded ends the
// program and is left as it is. The screen shows the load's progress while
// the player's graphics are made.
#include "EngTypes.h"
#include "MWinController.h"

class MWinButton;
class MWinCollection;
class MWinScreens;
class MWinWindow;

#define USER_SCREEN_USERS ENG_FOURCC('u', 'U', 'S', 'R')

// The controller of the players screen.
class UsersCC : public MWinCollectionController
{
  public:
    char CreateCollection(MWin* mwin) override;
    void ClearPointers() override;
    void StartingCB(void* parameter) override;
    void TickCB() override;
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override { return 0; }

    MWinButton* GetProgressButton() const { return m_progress; }

  private:
    MWinCollection* m_collection = nullptr;
    MWinWindow* m_window = nullptr;
    MWinButton* m_progress = nullptr;
    // The player is made on the first tick after the start, not inside the
    // screen change that starts it.
    char m_load_pending = 0;
};

class UserScreens
{
  public:
    explicit UserScreens(MWinScreens* group);
    ~UserScreens();
    UserScreens(const UserScreens&) = delete;
    UserScreens& operator=(const UserScreens&) = delete;

    // Registers the player screens with the group and makes the players
    // screen the current one without starting it.
    char AddAllToScreens();
    UsersCC* GetUsersCC() { return &m_users; }

  private:
    MWinScreens* m_group;
    UsersCC m_users;
};

// Starts the players screen of the group.
void UserScreensStart(MWinScreens* group);
// The progress button of the player screen with that id, while it is built;
// null otherwise.
MWinButton* UserScreensGetProgressButton(EngUInt32 screen_id);
// The name the started player takes: the login name cut to 19
// characters, or "Player".
void UserScreensGetDefaultName(char* buffer, int size);
