// The direct client and server screens in a game without a device: the
// address check and its repair, ports held to their range, the address
// history file, paste, the progress line, hosting with its counts and
// refusals, and the two screens connected over loopback.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngFrameHooks.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "HeadlessGame.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MainScreen.h"
#include "MpClientServer.h"
#include "MpScreens.h"
#include "MpSystemGetIp.h"
#include "NetPeerEnet.h"
#include "NetPeerMemory.h"
#include "PopupTexts.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
// Looks for a part of a message among all that are kept, so a line logged by an earlier step
// matches too.
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// Counts messages, not occurrences: one that holds the text twice counts once.
int LogCount(const std::string& text)
{
    int count = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) count++;
    return count;
}

// Runs the two screens' controllers in a headless game. The tests call the callbacks and TickCB
// themselves and move eng_main_time by hand, then read the results from button texts, popups, the
// log and the history file. Most tests replace the network with one in memory; the last uses real
// sockets.
class DirectScreensTest : public ::testing::Test, protected HeadlessGame
{
  protected:
    void SetUp() override
    {
        MpSystemGetIpResetForTests();
        MpSystemSetWebSiteHook(nullptr);
        // A failed ASSERT inside a helper only leaves that helper. The wrapper is what stops SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(MakeHome("cribbage-direct", "accounts-key"));
        // A fixed address keeps the result independent of the machine; the hosting test expects to
        // read it back on the server screen.
        lan_env = std::make_unique<ScopedEnv>("CRIBBAGE_LAN_ADDRESS", "192.168.1.20");
        ASSERT_NO_FATAL_FAILURE(MakeGame());
        // The name of this user is also the start of the history file's name, see HistoryPath.
        ASSERT_TRUE(game->GetUser()->CreateNewUser("Anna", "GB", 0));
        StartMainMenu();
        client = screens->GetMpScreens()->GetDirectClientCC();
        server = screens->GetMpScreens()->GetDirectServerCC();
        ASSERT_TRUE(client && server);
        eng_main_time = 100.0;
    }
    void TearDown() override
    {
        EndGame();
        MpSystemGetIpResetForTests();
        // A test's in-memory network is a local that is already gone by now, so its factory must
        // not stay installed for the next test.
        NetPeerSetFactory(nullptr, nullptr);
    }
    std::string PopupTexts() { return PopupButtonTexts(mwin); }
    bool PopupSays(const std::string& text)
    {
        return mwin->IsPopupOn() && PopupTexts().find(text) != std::string::npos;
    }
    void ClosePopup()
    {
        if (mwin->IsPopupOn()) mwin->PopupTurnOff();
    }
    // An address as the "Ip" edit holds it when its editing ends.
    void EnterAddress(const std::string& text)
    {
        // The address lives both in the controller's buffer and in the button's text, so both are
        // set before the callback runs. The text has to fit the buffer.
        strcpy(client->GetCurrentAddress(), text.c_str());
        client->GetButton(DIRECTCLIENT_IP)->TextEditSetText(text.c_str());
        client->IpCB();
    }
    // Typed into a text edit as a player would, ending with Enter.
    void Type(MWinButton* edit, const std::string& text)
    {
        edit->TextEditSetText(""); // the old text selected and typed over
        edit->TextEditTurnOnEditing(1);
        for (char c : text)
            edit->TextEditHandleKeyDownUChar((unsigned char)c);
        // Ending the edit makes the screen take the value, so callers need no callback of their
        // own, unlike in EnterAddress.
        edit->TextEditTurnOffEditing(1);
    }
    // A missing button or a button without text reads as an empty string.
    std::string Text(MWinButton* button) { return button && button->GetTextP() ? button->GetTextP() : ""; }
    // The folder as the file layer names it ("\\" for "/").
    std::string HistoryPath()
    {
        std::string path = std::string(PrefFolderGetMainFolder()) + "/Anna_IPs.txt";
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }
    // Read as binary so that the "\r\n" line ends stay visible to the tests. A file that does not
    // exist reads as an empty string.
    std::string ReadHistory()
    {
        std::ifstream in(HistoryPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Replaces the whole file. The stream is a temporary, so the file is closed by the end of the
    // statement and a screen can load it right after.
    void WriteHistory(const std::string& text) { std::ofstream(HistoryPath(), std::ios::binary) << text; }
    // Entering the screen loads the history file, so a test that wants its own entries has to
    // write the file first.
    void OpenClient()
    {
        screens->GotoScreen(MP_SCREEN_DIRECT_CLIENT, nullptr);
        ASSERT_EQ(screens->GetCurrentScreen(), MP_SCREEN_DIRECT_CLIENT);
    }
    // Entering this screen also tries to host at once on the port in the user's options, so that
    // port must be set beforehand.
    void OpenServer()
    {
        screens->GotoScreen(MP_SCREEN_DIRECT_SERVER, nullptr);
        ASSERT_EQ(screens->GetCurrentScreen(), MP_SCREEN_DIRECT_SERVER);
    }
    // Returned by reference, so a test can also store a value that the port edit itself would not
    // let through.
    EngUInt16& OptionsPort() { return game->GetUserOptions()->NetworkOptions.Port; }

    std::unique_ptr<ScopedEnv> lan_env;
    DirectClientCC* client = nullptr;
    DirectServerCC* server = nullptr;
};
} // namespace

TEST_F(DirectScreensTest, TypedAddressesAreRepairedOrClearedWithTheirPopupOnTheNextFrame)
{
    OpenClient();
    MWinButton* ip = client->GetButton(DIRECTCLIENT_IP);
    MWinButton* search = client->GetButton(DIRECTCLIENT_SEARCH);
    MWinButton* add = client->GetButton(DIRECTCLIENT_IP_ADD);
    ASSERT_TRUE(ip && search && add);
    struct Case
    {
        const char* typed;
        const char* kept; // null: invalid
    } cases[] = {{"1,2,3,4", "1.2.3.4"}, {"10.0.0.255", "10.0.0.255"}, {"1.2.3", nullptr},
                 {"1.2.3.4.", nullptr},  {".1.2.3.4", nullptr},        {"1.2.3.256", nullptr},
                 {"1.2..34", nullptr},   {"1.2.3.4a", nullptr},        {"", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // The popup of the previous invalid case may still be open and would hold back this one's.
        ClosePopup();
        EnterAddress(c.typed);
        if (c.kept)
        {
            EXPECT_STREQ(client->GetCurrentAddress(), c.kept);
            EXPECT_EQ(Text(ip), c.kept);
            EXPECT_TRUE(search->IsActive());
            EXPECT_TRUE(add->IsActive());
            EXPECT_FALSE(client->IsInvalidIpPending());
            continue;
        }
        EXPECT_STREQ(client->GetCurrentAddress(), "");
        EXPECT_EQ(Text(ip), "");
        EXPECT_FALSE(search->IsActive());
        EXPECT_FALSE(add->IsActive());
        // Another popup first: the invalid-address one waits for it to close.
        mwin->PopupMessage("Something else");
        // With another popup open the tick may only leave the message pending; it must neither
        // replace that popup nor drop the message.
        client->TickCB();
        EXPECT_TRUE(client->IsInvalidIpPending());
        ClosePopup();
        client->TickCB();
        EXPECT_TRUE(PopupSays("The IP you entered was not valid.\n\nPlease try again.")) << PopupTexts();
        EXPECT_FALSE(client->IsInvalidIpPending());
    }
    // Each finished edit was written to the history file's first line.
    EXPECT_EQ(ReadHistory().substr(0, 2), "\r\n");
    // Typing goes the same way: the edit takes digits and dots.
    ClosePopup();
    Type(ip, "10.1.2.3");
    EXPECT_STREQ(client->GetCurrentAddress(), "10.1.2.3");
    EXPECT_TRUE(search->IsActive());
    // The typed address takes the place of the empty first line.
    EXPECT_EQ(ReadHistory().substr(0, 10), "10.1.2.3\r\n");
}

TEST_F(DirectScreensTest, PortsAreHeldToTheirRangesOnBothScreens)
{
    // With the factory installed, the server screen hosts on this network and not on a real port.
    NetMemoryNetwork network;
    network.InstallFakeClock();
    network.InstallFactory();
    OpenClient();
    MWinButton* port = client->GetButton(DIRECTCLIENT_PORT);
    EXPECT_EQ(client->GetPort(), 43310); // the network options' port on the first start
    // Both screens raise low ports to 1024, but the upper limit is 65535 for the client and 65534
    // for the server. 70000 shows that the limit is applied before the value is cut to 16 bits:
    // cut first it would be 4464, which is within the range.
    struct Case
    {
        const char* typed;
        int client, server;
    } cases[] = {{"80", 1024, 1024},      {"0", 1024, 1024},       {"1023", 1024, 1024},
                 {"70000", 65535, 65534}, {"65535", 65535, 65534}, {"5000", 5000, 5000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Type(port, c.typed);
        EXPECT_EQ(client->GetPort(), c.client);
        EXPECT_EQ(Text(port), std::to_string(c.client));
    }

    // The server's port is the player's network port, set as the screen refreshes.
    OpenServer();
    ClosePopup();
    // Opening the screen has started hosting, and the port cannot be edited while it lasts. HostCB
    // switches, so it is called only when hosting is on.
    if (server->IsHosting()) server->HostCB();
    for (int stored : {0, 1023})
    {
        // Stored directly, past the edit and its check, so it is the refresh that has to raise the
        // value.
        OptionsPort() = (EngUInt16)stored;
        server->UpdateButtons();
        EXPECT_EQ(OptionsPort(), 1024);
    }
    MWinButton* server_port = server->GetButton(DIRECTSERVER_PORT);
    ASSERT_TRUE(server_port->IsActive());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Type(server_port, c.typed);
        EXPECT_EQ(OptionsPort(), c.server);
        EXPECT_EQ(Text(server_port), std::to_string(c.server));
    }
    // The network is a local and goes before TearDown runs, so the server on it has to be ended
    // here.
    server->DestroyServer();
}

TEST_F(DirectScreensTest, TheHistoryFileLoadsItsEntriesAndKeepsThemThroughEdits)
{
    // The file starts with the current address and port on two lines, then has one entry a line as
    // _address_ _name_ port. The name may be empty, and a line without the markers is logged and
    // skipped.
    std::string text = "10.0.0.7\r\n5000\r\n_1.2.3.4_ _home_ 6000\r\n_5.6.7.8_ __ 7000\r\nno markers here\r\n";
    // These 130 and the two valid entries above make 132, more than the list holds.
    for (int i = 0; i < 130; i++)
        text += "_9.9.9." + std::to_string(i) + "_ _n" + std::to_string(i) + "_ 8000\r\n";
    WriteHistory(text);
    OpenClient();
    EXPECT_STREQ(client->GetCurrentAddress(), "10.0.0.7");
    EXPECT_EQ(client->GetPort(), 5000);
    EXPECT_EQ(client->GetNumEntries(), DIRECT_CLIENT_MAX_ENTRIES);
    EXPECT_TRUE(LogHas("Error in file at line <no markers here>"));
    EXPECT_STREQ(client->RowText(0), "home   [ 1.2.3.4 : 6000 ]");
    EXPECT_STREQ(client->RowText(1), "[ 5.6.7.8 : 7000 ]");
    // Rows 0 and 1 are the entries written out above, so n0 is row 2 and n125 is row 127, the last
    // one. Row 128 is past the end and gives the placeholder text.
    EXPECT_STREQ(client->RowText(127), "n125   [ 9.9.9.125 : 8000 ]");
    EXPECT_STREQ(client->RowText(128), "XXX");

    // The list is full.
    client->IpAddCB();
    EXPECT_TRUE(PopupSays("Your IP list is full.\n\nPlease delete some entries first.")) << PopupTexts();
    ClosePopup();

    WriteHistory("1.2.3.4\r\n6000\r\n_1.2.3.4_ _a_ 6000\r\n_2.2.2.2_ _b_ 6000\r\n_3.3.3.3_ _c_ 6000\r\n");
    // Starting the screen again loads the new file in place of the full list, which leaves three
    // entries.
    client->StartingCB(nullptr);
    MWinButton* list = client->GetButton(DIRECTCLIENT_IP_LIST);
    // Removing the first keeps the other two in order.
    list->ListSetPosNoCallback(0);
    client->IpDelCB();
    ASSERT_EQ(client->GetNumEntries(), 2);
    EXPECT_STREQ(client->GetEntry(0)->address, "2.2.2.2");
    EXPECT_STREQ(client->GetEntry(1)->address, "3.3.3.3");

    // The same address and port is refused; another port adds.
    client->IpAddCB();
    ClosePopup();
    // The port is still 6000 from the file, so address and port both match the entry that is now
    // first.
    strcpy(client->GetCurrentAddress(), "2.2.2.2");
    client->IpAddCB();
    EXPECT_TRUE(PopupSays("This IP is already in the IP list.")) << PopupTexts();
    ClosePopup();
    // The address stays the same; the new port alone makes the pair a new one.
    Type(client->GetButton(DIRECTCLIENT_PORT), "6001");
    client->IpAddCB();
    ASSERT_TRUE(PopupSays("Enter a name for this IP")) << PopupTexts();
    // The underscore marks the fields in the file, so one inside a name would break the line when
    // it is read back. The name is therefore kept as "my- pc".
    strcpy(DirectClientCC::GetNameBuffer(), "my_ pc");
    mwin->PopupTurnOff();
    // The argument tells whether the name was confirmed: 1 adds the entry and selects its row, 0
    // leaves the list alone.
    client->AddIpToList(1);
    ASSERT_EQ(client->GetNumEntries(), 3);
    EXPECT_EQ(list->ListGetPos(), 2);
    // Closed without OK: nothing added.
    client->AddIpToList(0);
    EXPECT_EQ(client->GetNumEntries(), 3);

    EXPECT_EQ(ReadHistory(),
              "2.2.2.2\r\n6001\r\n_2.2.2.2_ _b_ 6000\r\n_3.3.3.3_ _c_ 6000\r\n_2.2.2.2_ _my- pc_ 6001\r\n");
    // Loading the file just written shows that the changed name and the port survive the round
    // trip.
    client->StartingCB(nullptr);
    ASSERT_EQ(client->GetNumEntries(), 3);
    EXPECT_STREQ(client->GetEntry(2)->name, "my- pc");
    EXPECT_EQ(client->GetEntry(2)->port, 6001);

    // Picking a row takes its address and port.
    list->ListSetPosNoCallback(1);
    // The position was set without its callback, so the callback is called by hand.
    client->IpListCB();
    EXPECT_STREQ(client->GetCurrentAddress(), "3.3.3.3");
    EXPECT_EQ(client->GetPort(), 6000);
    EXPECT_EQ(Text(client->GetButton(DIRECTCLIENT_IP)), "3.3.3.3");
}

TEST_F(DirectScreensTest, PasteKeepsOnlyTheDigitsAndDots)
{
    // SDL's clipboard works only while its video subsystem is up, which a headless game does not
    // otherwise need here.
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    OpenClient();
    struct Case
    {
        const char* clipboard;
        const char* address;
        bool invalid;
    } cases[] = {{"IP: 10.0.0.5\r\n", "10.0.0.5", false}, {"host 1.2.3", "", true}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SDL_SetClipboardText(c.clipboard) == 0);
        client->PasteCB();
        EXPECT_STREQ(client->GetCurrentAddress(), c.address) << c.clipboard;
        EXPECT_EQ(Text(client->GetButton(DIRECTCLIENT_IP)), c.address);
        // Pasting only marks the address as invalid; the popup would come with a later tick.
        EXPECT_EQ(client->IsInvalidIpPending(), c.invalid);
    }
    EXPECT_EQ(ReadHistory().substr(0, 2), "\r\n");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(DirectScreensTest, SearchingShowsItsProgressAndLeavingStopsItAndWritesTheHistory)
{
    // Nothing hosts on this network, so the search goes on until the test ends it.
    NetMemoryNetwork network;
    network.InstallFakeClock();
    network.InstallFactory();
    OpenClient();
    EnterAddress("127.0.0.1");
    Type(client->GetButton(DIRECTCLIENT_PORT), "6000");
    client->SearchCB();
    ASSERT_TRUE(client->IsSearching());
    EXPECT_EQ(Text(client->GetButton(DIRECTCLIENT_SEARCH)), "Stop Searching");
    // The address, port and list are locked while a search uses them.
    for (int id : {DIRECTCLIENT_IP, DIRECTCLIENT_IP_ADD, DIRECTCLIENT_PORT, DIRECTCLIENT_IP_LIST})
        EXPECT_FALSE(client->GetButton(id)->IsActive()) << id;
    // The mark starts in the second of six places, moves one to the right each time and goes round
    // from the last place to the first, so the seventh text equals the first.
    const char* expected[] = {"<-=---->", "<--=--->", "<---=-->", "<----=->", "<-----=>", "<=----->", "<-=---->"};
    for (const char* marks : expected)
    {
        client->TickCB();
        EXPECT_EQ(Text(client->GetButton(DIRECTCLIENT_STATUS)),
                  std::string(marks) + "   Trying to connect to  [ 127.0.0.1 : 6000 ]   " + marks);
        // Not again before a quarter of a second.
        eng_main_time = eng_main_time + 0.2;
        client->TickCB();
        EXPECT_EQ(Text(client->GetButton(DIRECTCLIENT_STATUS)).substr(0, 8), marks);
        // With the 0.2 above this makes the quarter second, so the next round's tick moves the
        // mark.
        eng_main_time = eng_main_time + 0.05;
    }

    // Removed so that the file read below can only be the one written on leaving.
    remove(HistoryPath().c_str());
    client->QuitCB();
    EXPECT_FALSE(client->IsSearching());
    EXPECT_EQ(client->GetConnection(), nullptr);
    // The list is empty, so the file holds just the address and the port.
    EXPECT_EQ(ReadHistory(), "127.0.0.1\r\n6000\r\n");
}

TEST_F(DirectScreensTest, HostingCountsItsOpponentsAndRefusesAPortInUse)
{
    NetMemoryNetwork network;
    network.InstallFakeClock();
    network.InstallFactory();
    // Set before the screen opens, because opening it starts hosting on this port.
    OptionsPort() = 6000;
    ScopedEnv what("CRIBBAGE_WHATISMYIP_URL", nullptr);
    OpenServer();
    ASSERT_TRUE(server->IsHosting());
    EXPECT_EQ(Text(server->GetButton(DIRECTSERVER_HOST)), "Stop Hosting");
    EXPECT_FALSE(server->GetButton(DIRECTSERVER_PORT)->IsActive());
    // No web site: no internet address to copy, while the LAN address can be.
    EXPECT_EQ(Text(server->GetButton(DIRECTSERVER_IIP)), "");
    EXPECT_FALSE(server->GetButton(DIRECTSERVER_COPY_IIP)->IsActive());
    EXPECT_EQ(Text(server->GetButton(DIRECTSERVER_LIP1)), "192.168.1.20");
    EXPECT_TRUE(server->GetButton(DIRECTSERVER_COPY_LIP1)->IsActive());
    EXPECT_FALSE(server->GetButton(DIRECTSERVER_WHAT_IS_MY_IP)->IsShown());
    EXPECT_FALSE(mwin->IsPopupOn());
    server->TickCB();
    EXPECT_EQ(Text(server->GetButton(DIRECTSERVER_STATUS)), "<-=---->   Waiting for opponent to connect   <-=---->");

    std::unique_ptr<MpClientServer> opponents[2];
    // The count and status expected once opponent i has joined; the wording changes from one
    // client to several.
    const struct
    {
        int count;
        const char* status;
    } steps[] = {{1, "Connected to 1 client."}, {2, "Connected to 2 clients."}};
    for (int i = 0; i < 2; i++)
    {
        opponents[i].reset(new MpClientServer("Opponent", 0, 0));
        ASSERT_TRUE(opponents[i]->CreateClient(1));
        ASSERT_TRUE(opponents[i]->ClientStartSearchForHost("127.0.0.1", 6000, 1, nullptr));
        _MpClientServerMessageInfo info = {};
        // Waits up to 200 steps of 0.05, ten seconds of network time. Both ends must be served in
        // each step: the opponent through GetAnyMessages and the server through the screen's tick.
        for (int t = 0; t < 200 && server->GetConnectedCount() != steps[i].count; t++)
        {
            network.Advance(0.05);
            opponents[i]->GetAnyMessages(&info, 0);
            server->TickCB();
        }
        ASSERT_EQ(server->GetConnectedCount(), steps[i].count);
        // Engine time does not follow the network's clock in this test. Without this step the
        // status line, which is renewed at intervals of engine time, could still show the old
        // text.
        eng_main_time = eng_main_time + 1.0;
        server->TickCB();
        EXPECT_EQ(Text(server->GetButton(DIRECTSERVER_STATUS)), steps[i].status);
    }
    // Many ticks ran with the same count, yet each new count was logged only once.
    EXPECT_EQ(LogCount("Server> 1 client(s) connected."), 1);
    EXPECT_EQ(LogCount("Server> 2 client(s) connected."), 1);

    // The last opponent leaves: the waiting line comes back.
    opponents[1]->ClientStopSearchForHost();
    opponents[0]->ClientStopSearchForHost();
    // The server learns that the opponents left only from its own ticks, so these go on until the
    // count is back to 0.
    for (int t = 0; t < 200 && server->GetConnectedCount() != 0; t++)
    {
        network.Advance(0.05);
        server->TickCB();
    }
    ASSERT_EQ(server->GetConnectedCount(), 0);
    eng_main_time = eng_main_time + 1.0;
    server->TickCB();
    EXPECT_NE(Text(server->GetButton(DIRECTSERVER_STATUS)).find("Waiting for opponent to connect"), std::string::npos);

    // Entering the screen with another program on the port: hosting is refused.
    MpClientServer taken("Taken", 0, 0);
    server->HostCB(); // stops
    ASSERT_FALSE(server->IsHosting());
    // The other server can have port 6000 only because the screen has just stopped hosting on it.
    ASSERT_TRUE(taken.CreateServer(1, 6000));
    ClosePopup();
    // Starting the screen again makes it try to host, this time on the occupied port.
    server->StartingCB(nullptr);
    EXPECT_FALSE(server->IsHosting());
    EXPECT_TRUE(PopupSays("Could not host a game.\n\nTry changing the port number.")) << PopupTexts();
    EXPECT_EQ(Text(server->GetButton(DIRECTSERVER_HOST)), "Host Game");
    EXPECT_TRUE(server->GetButton(DIRECTSERVER_PORT)->IsActive());
    EXPECT_TRUE(LogHas("Could not create server"));
    taken.Exit();
    for (auto& opponent : opponents)
        opponent.reset();
    // Ended here although hosting was refused, since the network goes out of scope before
    // TearDown.
    server->DestroyServer();
}

TEST_F(DirectScreensTest, TheWhatIsMyIpButtonShowsTheSettingsHostName)
{
    ScopedEnv what("CRIBBAGE_WHATISMYIP_URL", "https://ip.example.org/plain?x=1");
    NetMemoryNetwork network;
    network.InstallFakeClock();
    network.InstallFactory();
    OpenServer();
    MWinButton* button = server->GetButton(DIRECTSERVER_WHAT_IS_MY_IP);
    EXPECT_TRUE(button->IsShown());
    EXPECT_TRUE(server->GetButton(DIRECTSERVER_IIP_TEXT_NOTE)->IsShown());
    // Only the host is shown; the scheme, the path and the query are left out.
    EXPECT_EQ(Text(button), "ip.example.org");
    server->DestroyServer();
}

TEST_F(DirectScreensTest, TheTwoScreensConnectOverLoopbackAndLeavingTheServerEndsIt)
{
    // No factory is installed in this test, so the screens use real ENet peers, with a short poll
    // interval to keep the waits brief.
    NetPeerEnetOptions options;
    options.pollMs = 5;
    NetPeerEnetSetDefaultOptions(&options);
    // A free port: one the system gave and took back.
    int port = 0;
    {
        MpClientServer probe("Probe", 0, 0);
        MpBaseSetup(0);
        // Port 0 lets the system choose a free one.
        ASSERT_TRUE(probe.CreateServer(1, 0));
        // Read while the probe still holds the port. The end of this block releases it for the
        // server screen.
        port = probe.GetServer()->peer->GetMyBoundAddress().port;
    }
    // The screens raise a lower port to 1024, and then the two would no longer be using the port
    // that was found free.
    ASSERT_GE(port, 1024);
    OptionsPort() = (EngUInt16)port;
    OpenServer();
    ASSERT_TRUE(server->IsHosting()) << PopupTexts();
    // Changing to the client screen does not end hosting; both controllers are ticked below,
    // whichever one is shown.
    OpenClient();
    EnterAddress("127.0.0.1");
    Type(client->GetButton(DIRECTCLIENT_PORT), std::to_string(port));
    client->SearchCB();
    ASSERT_TRUE(client->IsSearching());
    // Real sockets need real time: up to 2000 rounds of at least 2 ms, about four seconds, while
    // engine time is moved by hand.
    for (int i = 0; i < 2000 && !(client->IsConnected() && server->GetConnectedCount() == 1); i++)
    {
        SDL_Delay(2);
        eng_main_time = eng_main_time + 0.01;
        client->TickCB();
        server->TickCB();
    }
    ASSERT_TRUE(client->IsConnected());
    EXPECT_EQ(server->GetConnectedCount(), 1);
    EXPECT_EQ(Text(client->GetButton(DIRECTCLIENT_SEARCH)), "Disconnect");
    EXPECT_TRUE(LogHas("Client> Connected"));
    // Moves past the interval of the status line, so the next tick writes the connected text.
    eng_main_time = eng_main_time + 1.0;
    client->TickCB();
    EXPECT_EQ(Text(client->GetButton(DIRECTCLIENT_STATUS)), "Connected to server.");

    // Leaving the server screen ends hosting (its quit, without going back
    // from the client screen shown here); the client sees it.
    server->DestroyServer();
    // Only the client is ticked, since the server is gone. Engine time stands still here, so the
    // text about the lost connection must come with the loss itself and not wait for the next
    // interval.
    for (int i = 0; i < 2000 && client->IsConnected(); i++)
    {
        SDL_Delay(2);
        client->TickCB();
    }
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(Text(client->GetButton(DIRECTCLIENT_STATUS)), "Connection lost.");
    EXPECT_EQ(Text(client->GetButton(DIRECTCLIENT_SEARCH)), "Search again");
    EXPECT_TRUE(LogHas("Client> Lost connection"));
    client->DestroyClient();
    // The defaults are shared by the whole process, so they are put back for the tests that
    // follow.
    NetPeerEnetSetDefaultOptions(nullptr);
}
