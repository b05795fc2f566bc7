// The lobby interface drawn on the OpenGL device (SDL's offscreen driver) and
// read back: the players table with its flags and platform icons beside the
// status box with texts of players who came and went, then the request box,
// then the status box's menu. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Battery.h"
#include "Country.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinFonts.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "MpSystem.h"
#include "MpSystemInterface.h"
#include "NetworkControl.h"
#include "PlatRender.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"

// Weak references: without the leak sanitizer in the program both are null, so each is tested
// before it is called.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// Makes a lobby entry whose details have arrived, so that its cells can be filled. The level
// differs by player: user 70 gets 1400 + 70 * 7 = 1890, user 74 gets 1918.
_MpSystemPlayerList Player(EngUInt16 userId, const char* name, const char* country, char platform, EngUInt8 status,
                           EngUInt8 available = 1)
{
    _MpSystemPlayerList p;
    memset(&p, 0, sizeof(p));
    p.tableId = 1;
    p.userId = userId;
    snprintf(p.userName, sizeof(p.userName), "%s", name);
    snprintf(p.countryCode, sizeof(p.countryCode), "%s", country);
    p.platform = platform;
    p.status = status;
    p.available = available;
    p.extraFlag = 1;
    p.loadCount = (EngUInt16)(1400 + userId * 7);
    p.detailsState = MPS_DETAILS_RECEIVED;
    return p;
}

void Send(MpSystemInterface* mpsi, int type, int a, int b)
{
    mpsi->ProcessInput(type, a, b);
}

// The coordinates travel as the bits of two floats in the int parameters, which is why they are
// copied with memcpy and not cast.
void MoveTo(MpSystemInterface* mpsi, float x, float y)
{
    int a, b;
    memcpy(&a, &x, sizeof(a));
    memcpy(&b, &y, sizeof(b));
    Send(mpsi, 1, a, b);
}

class LobbyScreenshotTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        // Allocations made from here until __lsan_enable in TearDown, those of the graphics driver
        // included, are not reported as leaks. The two calls must stay paired.
        if (__lsan_disable) __lsan_disable();
        PlatRenderSetKind(PLAT_RENDER_OPENGL);
        program = new EngProgram();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Lobby", "TestClass", &parms));
        // The program's main font, made as the program makes it.
        ASSERT_EQ(1, font.CreateFromFontFile("Data\\Main\\0100.dat", 1, 144, 32, 32, 245, nullptr, 0, 0.160404f,
                                             0.204889f, 2.000135f, 6.747f, 0, 0, 0, 0, 1));
        mwin = new MWin(nullptr);
        // Registers the font under the name that the window and the players table use below, so it
        // has to come before both.
        ASSERT_EQ(0, mwin->GetFonts()->AddUserFontPointer("Main", &font));
        mwin->Settings().background_mode = 1;
        // This green is the bare background that the test later compares the status box with.
        eng_main_device->SetClearColour(0.09f, 0.27f, 0.18f);
        mwin->Startup();
        ASSERT_TRUE(CountryCreateGraphics()) << EngLogErrorRecords();
        ASSERT_TRUE(PlatformCreateGraphics()) << EngLogErrorRecords();
        // The hook is global, so TearDown takes it out again before the platform icons are
        // destroyed.
        MpSystemInterfaceSetPlatformIconHook(PlatformDrawIcon);

        MWinCollection* collection = mwin->GetDesktop()->AddCollection("NET");
        _MWinWindowCreateInfo info;
        memset(&info, 0, sizeof(info));
        info.w = 640;
        info.h = 480;
        strcpy(info.title_texbut, "MWIN_TEXBUT_NONE");
        strcpy(info.bg_texbut, "MWIN_TEXBUT_NONE");
        strcpy(info.font, "Main");
        window = collection->AddWindow("NET", &info);
        players = window->AddTabPanel("Players", "MWIN_TEXBUT_NONE", 20, 40, 420, 180);
        players->SetFont("Main");
        players->SetTextColour(1, 1, 1, 1);

        userInfo.gameType = MPS_GAME_TYPE_COMPETITIVE;
        strcpy(userInfo.loginProgramName, "Cribbage");
        userInfo.loginVersion = 1.85f;
        strcpy(userInfo.netProgramName, "CribbageNet");
        userInfo.lobbyServer = &options.LobbyServerIP;
        userInfo.quitting = &options.QuittingRecord;
        userInfo.userId = 70;
        strcpy(userInfo.userName, "Otto");
        strcpy(userInfo.countryCode, "GB");
        userInfo.loginPort = 5000;
        userInfo.minPlayers = 2;
        userInfo.maxPlayers = 4;
        client = new MpSystem("Otto", 0, 0, 0, 0);
        // The client gets the address of infoPointer, and the record in turn points into options.
        // All three are members so that they outlive the client.
        ASSERT_TRUE(client->ControlSetup(&infoPointer));
        _NetworkControlSetup setup;
        memset(&setup, 0, sizeof(setup));
        setup.font = &font;
        setup.mwin = mwin;
        control = new NetworkControl(reinterpret_cast<GameRegistry*>(this), nullptr, setup);
        mpsi = new MpSystemInterface(client, control, nullptr, 0);
        _MpSystemInterfaceSettings* s = mpsi->GetSettings();
        s->showPlayerCount = 1;
        s->designWidth = 640;
        s->designHeight = 480;
        s->font = &font;
        s->mwin = mwin;
        s->textScaleX = s->textScaleY = 1;
        const float colour[4] = {0.7f, 0.6f, 0.4f, 1.0f};
        memcpy(s->textColour, colour, sizeof(colour));
        s->brightAlpha = 0.8f;
        s->fadeEnabled = 1;
        s->dimAlpha = 0.3f;
        // The players table is the one control handed over; the status box, request box and menu
        // are drawn by the interface itself.
        s->controls[MPSI_CONTROL_PLAYERS] = players;
        ASSERT_TRUE(mpsi->CreateGraphics(1, "Data/Common/Online.png"));
        ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    }
    void TearDown() override
    {
        // The interface goes before the control and the client it was built on. The device, owned
        // by the program, goes after the textures and the font that were made on it.
        delete mpsi;
        delete control;
        delete client;
        delete mwin;
        MpSystemInterfaceSetPlatformIconHook(nullptr);
        PlatformDestroyGraphics();
        CountryDestroyGraphics();
        font.Destroy();
        delete program;
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        if (__lsan_enable) __lsan_enable();
    }
    // Publishes a lobby in which we host a table of one, then ticks so that the interface takes
    // it. The request record is filled in both cases, and requestPending alone decides whether its
    // box shows.
    void Publish(const std::vector<_MpSystemPlayerList>& list, bool pending = false)
    {
        client->SetPlayersForTests(list.data(), (int)list.size());
        _MpSystemLobbyShown shown{};
        shown.state = MPS_STATE_IDLE;
        shown.loggedIn = 1;
        shown.tableId = 7;
        shown.hosting = 1;
        shown.requestPending = pending;
        _MpSystemLobbyConnectionRequest request{};
        strcpy(request.name, "Mabel Fairweather");
        strcpy(request.country, "FR");
        request.device = 'm';
        request.peerId.guid.g = 42;
        _MpSystemLobbyGame game{};
        game.numPlayers = 1;
        game.players[0].tableId = 7;
        game.players[0].userId = 70;
        game.players[0].status = MPS_GP_HOSTING;
        game.hosting = 1;
        client->SetLobbyForTests({}, game, request, shown);
        mpsi->Tick();
    }
    // The desktop with the table is drawn first and the interface over it. The picture is read
    // back once the frame has ended.
    Frame Shoot(const char* name)
    {
        eng_main_device->BeginRendering();
        mwin->RenderMain();
        mpsi->Render();
        eng_main_device->EndRendering();
        return Grab(name);
    }

    EngProgram* program = nullptr;
    MWin* mwin = nullptr;
    MWinWindow* window = nullptr;
    MWinTabPanel* players = nullptr;
    EngFont font;
    _MpOptions options{};
    _MpSystemUserInfo userInfo{};
    _MpSystemUserInfo* infoPointer = &userInfo;
    MpSystem* client = nullptr;
    NetworkControl* control = nullptr;
    MpSystemInterface* mpsi = nullptr;
};
} // namespace

TEST_F(LobbyScreenshotTest, ThePlayersTableAndTheStatusBoxWithItsTextsRequestBoxAndMenu)
{
    // Four rows with known countries and, last, one with the unknown "XX", which the loop over the
    // cells relies on.
    std::vector<_MpSystemPlayerList> list = {
        Player(70, "Otto", "GB", 'W', 2), Player(71, "Mabel", "FR", 'm', 1), Player(72, "Ada", "DE", 'L', 3),
        Player(73, "Bartholomew", "US", 'W', 1, 0), Player(74, "Nobody", "XX", 'W', 4)};
    list[0].ourselves = 1;
    Publish(list);
    // The layout must exist before AddListText, which ignores texts until then.
    mpsi->UpdateRenderVariables();
    mpsi->UpdatePlayersList();
    mpsi->AddListText("Mabel", "FR", 'm', 1);
    // This name has exactly 20 characters, so it is cut and shown as "Christopher Colu...".
    mpsi->AddListText("Christopher Columbus", "US", 'W', 0);
    // The texts fade in over a second.
    for (int i = 0; i < 12; i++)
    {
        // Twelve steps of 0.1 s make 1.2 s: past the one-second fade-in and well within the three
        // seconds a text stays.
        eng_main_time = eng_main_time + 0.1;
        eng_frame_time = 0.1f;
        mpsi->Tick();
    }
    const Frame table = Shoot("lobby_players_table");
    // A reference, so the later uses of l read the layout as it is then.
    const _MpSystemInterfaceLayout& l = mpsi->GetLayout();

    // Each row of a known country has its flag and icon: the Country and
    // Device cells vary; the unknown country's row shows neither.
    _Dimension cell;
    for (int row = 0; row < 5; row++)
    {
        SCOPED_TRACE(row);
        ASSERT_TRUE(players->GetRowDimensionForColumn(row, 2, &cell));
        // The sample is set in by 2 pixels on each side to keep the cell's edges and neighbours
        // out. A picture gives a large spread, an empty cell almost none.
        const double flag = Spread(table, (int)cell.x + 2, (int)cell.y + 2, (int)cell.w - 4, (int)cell.h - 4);
        ASSERT_TRUE(players->GetRowDimensionForColumn(row, 3, &cell));
        const double icon = Spread(table, (int)cell.x + 2, (int)cell.y + 2, (int)cell.w - 4, (int)cell.h - 4);
        if (row < 4)
        {
            EXPECT_GT(flag, 100.0);
            EXPECT_GT(icon, 100.0);
        }
        else
        {
            EXPECT_LT(flag, 1.0);
            EXPECT_LT(icon, 1.0);
        }
    }
    // The box is darker than the felt; the count and the list's names show.
    EXPECT_LT(Brightness(table, (int)l.box.x + 4, (int)l.box.y + 6, 8, 8), Brightness(table, 300, 400, 20, 20));
    // The strip runs from 8 pixels inside the box to 2 pixels before the icon, which is where the
    // count is written.
    EXPECT_GT(Spread(table, (int)l.box.x + 8, (int)l.box.y + 4, (int)(l.icon.x - l.box.x) - 10, 16), 50.0);
    // The texts stand above the box, one row height each: this is the lowest row, and the next
    // check reads the one above it.
    EXPECT_GT(Spread(table, (int)l.listX - 80, (int)(l.box.y - l.rowHeight), 90, (int)l.rowHeight), 50.0);
    EXPECT_GT(Spread(table, (int)l.listX - 80, (int)(l.box.y - 2 * l.rowHeight), 90, (int)l.rowHeight), 50.0);

    // A join request: the box with its two buttons.
    Publish(list, true);
    // The pointer rests inside Accept, so that button is drawn hovered and Reject is not.
    MoveTo(mpsi, l.accept.x + 5, l.accept.y + 5);
    const Frame request = Shoot("lobby_request_box");
    EXPECT_GT(Spread(request, (int)l.requestBox.x + 10, (int)l.requestBox.y + 5, (int)l.requestBox.w - 20, 40), 50.0);
    // The same patch is taken from both buttons, 20 pixels left of the centre and near the top
    // edge, so that the hover makes the difference.
    EXPECT_GT(Brightness(request, (int)(l.accept.x + l.accept.w / 2) - 20, (int)l.accept.y + 4, 10, 6),
              Brightness(request, (int)(l.reject.x + l.reject.w / 2) - 20, (int)l.reject.y + 4, 10, 6))
        << "the hovered Accept is lit";

    // No request: the box opens its menu.
    Publish(list);
    // Six more seconds pass for the texts to fade out and leave. eng_frame_time still holds the
    // 0.1 set in the first loop.
    for (int i = 0; i < 60; i++)
    {
        eng_main_time = eng_main_time + 0.1;
        mpsi->Tick();
    }
    MoveTo(mpsi, l.box.x + 10, l.box.y + 10);
    Send(mpsi, 2, 0, 1);
    Send(mpsi, 2, 0, 0);
    ASSERT_TRUE(mpsi->IsMenuOpen());
    // y grows downward and menuTop is the lower edge of the first item, so the items stack upward.
    // One and a half heights above it is the middle of the second item.
    MoveTo(mpsi, l.menuX + 10, l.menuTop - 1.5f * l.itemHeight);
    const Frame menu = Shoot("lobby_menu");
    for (int i = 0; i < 3; i++)
        EXPECT_GT(Spread(menu, (int)l.menuX + 4, (int)(l.menuTop - (i + 1) * l.itemHeight) + 3, (int)l.menuWidth - 8,
                         (int)l.itemHeight - 6),
                  50.0)
            << "item " << i;
}
