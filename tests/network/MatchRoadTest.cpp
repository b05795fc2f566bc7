// A competitive match between two instances of the program on 127.0.0.1,
// from the lobby through the pre-game screen, one whole game and back: both
// log in to cribbage-lobby, one makes a table and the other joins it, both
// reach the pre-game screen and press its Start, each side plays itself with
// the computer player's choices, and after the game both leave the table for
// the pre-game screen again, where they show the same tallies. Each side
// reports the game to cribbage-webservice, alike, and the service counts it
// once: both ratings move once and the game is once in both players' recent
// games.
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "Account.h"
#include "DrivenMatch.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "DrivenProgram.h"
#include "DroppingRelay.h"
#include "LocalWebServer.h"
#include "ServiceRecords.h"
#include "ServiceRelay.h"
#include "ToolServer.h"

namespace
{
// The entries the web service kept in one of its files; empty when none.
nlohmann::json Kept(const std::string& path)
{
    return ServiceRecords(path);
}

// The web site as each program of a match reaches it, one relay each: every
// request goes on to the service as it came, except that the game report of
// the side named first reaches the service first. Either side's game can end
// first; when the other's does, its report is answered as the service answers
// a first report ("Y") and handed on once the first side's report is in.
class ReportsInOrder
{
  public:
    explicit ReportsInOrder(bool host_first) : host_first(host_first) {}
    bool Start(int site_port)
    {
        for (ServiceRelay* relay : {&host_side, &guest_side})
        {
            const bool first = (relay == &host_side) == host_first;
            auto take = [this, relay, first](const httplib::Request& request, httplib::Response& response)
            {
                if (request.path != "/cgi-bin/network/SubmitGameIG.cgi") return false;
                std::lock_guard<std::mutex> lock(mutex);
                if (first_in) return false;
                if (!first)
                {
                    held = request;
                    response.set_content("Y", "text/plain");
                    return true;
                }
                relay->Pass(request, response);
                first_in = true;
                httplib::Response ignored;
                if (!held.path.empty()) relay->Pass(held, ignored);
                return true;
            };
            if (!relay->Start(site_port, take)) return false;
        }
        return true;
    }
    // The next game's reports are held in the same order.
    void Again()
    {
        std::lock_guard<std::mutex> lock(mutex);
        first_in = false;
        held = httplib::Request();
    }
    ServiceRelay host_side, guest_side;

  private:
    const bool host_first;
    std::mutex mutex;
    bool first_in = false;
    httplib::Request held;
};

class MatchRoadTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        folder = ::testing::TempDir() + "match_road_" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        lobby = new ToolServer;
        site = new ToolServer;
        started = lobby->Start("cribbage-lobby", {"--port", "0", "--facilitator-port", "0", "--seconds", "600"}) &&
                  lobby->Ports().size() == 2 &&
                  // The games here run ten times as fast as a player's: a
                  // match's next game starts well within the few minutes no
                  // real game is shorter than, and may end with the same
                  // scores as the one before.
                  site->Start("cribbage-webservice", {"--data", folder, "--shortest-game", "5"});
    }
    static void TearDownTestSuite()
    {
        delete lobby;
        delete site;
        lobby = site = nullptr;
        (void)!system(("rm -rf '" + folder + "'").c_str());
    }
    void SetUp() override { ASSERT_TRUE(started) << lobby->Error() << site->Error(); }

    std::unique_ptr<DrivenProgram> Program(const char* player, int site_port)
    {
        return std::make_unique<DrivenProgram>(
            player, std::vector<std::pair<std::string, std::string>>{
                        {"CRIBBAGE_LOBBY_SERVER", "127.0.0.1:" + std::to_string(lobby->Port(0))},
                        {"CRIBBAGE_FACILITATOR_PORT", std::to_string(lobby->Port(1))},
                        {"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"},
                        {"CRIBBAGE_WEB_SITE", "http://127.0.0.1:" + std::to_string(site_port)},
                        {"CRIBBAGE_UPNP", "0"}});
    }

    // Two programs meet in the lobby, reach the pre-game screen, press its
    // Start and play one game to its end; own and opp are the host's scores.
    // With relays, each program reaches the web site through its own.
    void PlayOneGame(const std::string& host_name, const std::string& guest_name, ServiceRelay* host_site = nullptr,
                     ServiceRelay* guest_site = nullptr)
    {
        PlayOneGameThrough(host_name, guest_name, host_site ? host_site->Port() : site->Port(),
                           guest_site ? guest_site->Port() : site->Port());
    }
    void PlayOneGameThrough(const std::string& host_name, const std::string& guest_name, int host_port, int guest_port)
    {
        host = Program(host_name.c_str(), host_port);
        guest = Program(guest_name.c_str(), guest_port);
        // Both players' accounts at the web site, which takes a game's result
        // only from one of its players.
        for (const std::string& name : {host_name, guest_name})
        {
            char* hash = Account_GetPasswordHashFromPassword("p4ssword");
            httplib::Client client("127.0.0.1", site->Port());
            client.set_read_timeout(30);
            const std::string login = name + " Net";
            auto coded = [](const std::string& text)
            {
                char* value = EngZlibGetBase64StringForString(text.c_str());
                const std::string out = value ? value : "";
                if (value) EngFree(value, 0, "test");
                return out;
            };
            auto made = client.Get(("/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + coded(login) + "&ph=" + hash +
                                    "&em=" + coded(name + ".net@example.org") + "&cc=GB")
                                       .c_str());
            EngFree(hash, 0, "test");
            ASSERT_TRUE(made);
            ASSERT_TRUE(made->body == "Y" || made->body == "X uname") << made->body;
        }
        for (DrivenProgram* p : {host.get(), guest.get()})
        {
            // Ports nobody holds now: test programs run side by side.
            const int port = FreePortPair();
            ASSERT_GT(port, 0);
            ASSERT_TRUE(p->Launch()) << p->Failure();
            ASSERT_TRUE(p->Ok("start")) << p->Failure();
            for (const char* option : {"option GameSpeed 255", "option CountSpeed 20", "option AnimSpeed 40",
                                       "option NetGameLength 1", "option NetMuggins 0"})
                ASSERT_TRUE(p->Ok(option)) << p->Failure();
            ASSERT_TRUE(p->Ok("account " + (p == host.get() ? host_name : guest_name) + " Net")) << p->Failure();
            ASSERT_TRUE(p->Ok("net port " + std::to_string(port))) << p->Failure();
            // A competitive game, as the game-type choice sets it up.
            ASSERT_TRUE(p->Ok("net setup 2 1")) << p->Failure();
        }
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("screen", "mpNW"))) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, "net login")) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("loggedin", "1"))) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("players", "2"))) << host->Failure() << guest->Failure();
        ASSERT_TRUE(host->Ok("lobby create")) << host->Failure();
        ASSERT_TRUE(host->Until("hosting", "1", 60)) << host->Failure();
        ASSERT_TRUE(guest->Until("tables", "1", 60)) << guest->Failure();
        ASSERT_TRUE(guest->Ok("jointable")) << guest->Failure();
        ASSERT_TRUE(host->Until("request", "1", 60)) << host->Failure();
        ASSERT_TRUE(host->Ok("lobby accept")) << host->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("seated", "2"))) << host->Failure() << guest->Failure();
        ASSERT_TRUE(host->Ok("lobby start")) << host->Failure();
        PlayTheNextGame();
    }

    // Both on the pre-game screen with the host's record; each presses its
    // Start and plays the game to its end.
    void PlayTheNextGame()
    {
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("pregame", "details"))) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("screen", "PRMP"))) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("button Start", "shown active Start")))
            << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, "press Start")) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("netgame", "1"))) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("mode", "3"))) << host->Failure() << guest->Failure();
        // The match's pauses and animations run ten times as fast as a player sees them.
        ASSERT_TRUE(Both(*host, *guest, "clock 10")) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, "fps 30")) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, "autoplay on")) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("gameover", "2", 300), 300))
            << host->Failure() << guest->Failure() << host->Get("logtail 30") << guest->Get("logtail 30");
        std::istringstream scores(host->Get("scores"));
        scores >> own >> opp;
        host_won = host->Get("winner") == "0";
        ASSERT_EQ(host_won, own > opp);
    }

    // The menu key at the table of the finished game goes back to the match,
    // where both show the match's tallies: the host is player 0, and a win by
    // more than 30 points counts twice.
    void BackToThePreGameScreen()
    {
        ASSERT_TRUE(Both(*host, *guest, "autoplay off")) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, "keydown 27")) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("mode", "2"))) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, "keyup 27")) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("screen", "PRMP"))) << host->Failure() << guest->Failure();
        const int winner_games = std::max(own, opp) > std::min(own, opp) + 30 ? 2 : 1;
        won_games[host_won ? 0 : 1] += winner_games;
        won_skunks[host_won ? 0 : 1] += winner_games - 1;
        const std::string tallies = std::to_string(won_games[0]) + " " + std::to_string(won_skunks[0]) + " " +
                                    std::to_string(won_games[1]) + " " + std::to_string(won_skunks[1]);
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("tallies", tallies))) << host->Failure() << guest->Failure();
        ASSERT_TRUE(Both(*host, *guest, UntilCommand("pregame", "details"))) << host->Failure() << guest->Failure();
        // The panels show the tallies once the players' settings are in again.
        EXPECT_TRUE(host->Until("button P1Wins", "shown active " + tallies.substr(0, 1), 60)) << host->Failure();
        EXPECT_TRUE(guest->Until("button P2Wins", "shown active " + tallies.substr(4, 1), 60)) << guest->Failure();
    }

    // A player's rating after this one game, as the "rating" query gives it.
    std::string Rated(bool winner, const std::string& host_account, const std::string& guest_account) const
    {
        const std::string won_by = host_won ? host_account : guest_account;
        const std::string lost_by = host_won ? guest_account : host_account;
        const std::string game = " " + won_by + ":" + std::to_string(std::max(own, opp)) + "," + lost_by + ":" +
                                 std::to_string(std::min(own, opp));
        return (winner ? "1516 1 1 0 1" : "1484 1 0 1 1") + game;
    }

    void RatedGameWithTheReportsInOrder(bool host_first, const std::string& host_name, const std::string& guest_name);

    std::unique_ptr<DrivenProgram> host, guest;
    int own = -1, opp = -1;
    bool host_won = false;
    int won_games[2] = {0, 0}, won_skunks[2] = {0, 0}; // the host's and the guest's in this match

    static std::string folder;
    static ToolServer* lobby;
    static ToolServer* site;
    static bool started;
};
std::string MatchRoadTest::folder;
ToolServer* MatchRoadTest::lobby = nullptr;
ToolServer* MatchRoadTest::site = nullptr;
bool MatchRoadTest::started = false;
} // namespace

TEST_F(MatchRoadTest, AGamePlayedFromThePreGameScreenReturnsThereTalliedAndReportedAlike)
{
    ServiceClearRecords(folder + "/submitted_games.json");
    PlayOneGame("Hester", "Gideon");
    if (HasFatalFailure()) return;
    BackToThePreGameScreen();
    if (HasFatalFailure()) return;
    // Whatever reports the service keeps, they are this game, and the two
    // sides' reports are alike (the credential is not kept) but for their
    // senders: each names its own player, and both carry the game's start.
    nlohmann::json games = Kept(folder + "/submitted_games.json");
    ASSERT_GE(games.size(), 1u) << games.dump();
    EXPECT_EQ(games[0]["gt"], 2);
    EXPECT_EQ(games[0]["u1"], host_won ? "Hester Net" : "Gideon Net");
    EXPECT_EQ(games[0]["u2"], host_won ? "Gideon Net" : "Hester Net");
    EXPECT_EQ(games[0]["s1"], std::max(own, opp));
    EXPECT_EQ(games[0]["s2"], std::min(own, opp));
    EXPECT_EQ(games[0]["ru"], "00") << "61 points, no muggins";
    ASSERT_TRUE(games[0].contains("gs") && games[0]["gs"].is_string()) << games.dump();
    EXPECT_EQ(games[0]["gs"].get<std::string>().size(), 19u) << games.dump();
    std::set<std::string> senders;
    for (nlohmann::json& game : games)
    {
        ASSERT_TRUE(game.contains("sn")) << games.dump();
        senders.insert(game["sn"].get<std::string>());
        game.erase("sn");
        EXPECT_EQ(game, games[0]) << games.dump();
    }
    for (const std::string& sender : senders)
        EXPECT_TRUE(sender == "Hester Net" || sender == "Gideon Net") << sender;
    EXPECT_EQ(senders.size(), std::min<size_t>(games.size(), 2)) << games.dump();
}

// A rated game counts only when both of its programs have reported it alike,
// each with its own player's credential: the guest reports it as well as the
// host, and the web service moves both ratings once (from 1500 each the
// winner gains 16, the loser loses 16) and keeps the game once in both
// players' recent games, as each player's profile fetches them. Whichever
// report reached the service first, both pre-game screens show both players'
// new levels once back at the match, and again after the match's second game.
void MatchRoadTest::RatedGameWithTheReportsInOrder(bool host_first, const std::string& host_name,
                                                   const std::string& guest_name)
{
    ReportsInOrder relays(host_first);
    ASSERT_TRUE(relays.Start(site->Port()));
    PlayOneGame(host_name, guest_name, &relays.host_side, &relays.guest_side);
    if (HasFatalFailure()) return;
    const std::string host_account = host_name + " Net", guest_account = guest_name + " Net";
    const std::string winner = host_won ? host_account : guest_account, loser = host_won ? guest_account : host_account;
    const std::string game = " " + winner + ":" + std::to_string(std::max(own, opp)) + "," + loser + ":" +
                             std::to_string(std::min(own, opp));
    const std::string won = "1516 1 1 0 1" + game, lost = "1484 1 0 1 1" + game;
    // The two reports go out on their own as each side ends the game: the
    // ratings move when the later one is in.
    EXPECT_TRUE(host->Until("rating", host_won ? won : lost, 60))
        << host->Get("rating") << Kept(folder + "/submitted_games.json").dump();
    EXPECT_TRUE(guest->Until("rating", host_won ? lost : won, 60)) << guest->Get("rating");
    // Back at the match, both pre-game screens show both players' new levels.
    BackToThePreGameScreen();
    if (HasFatalFailure()) return;
    const std::string levels = host_won ? "1516 1484" : "1484 1516";
    for (DrivenProgram* p : {host.get(), guest.get()})
        EXPECT_TRUE(p->Until("levels", levels, 60)) << p->Player() << ": " << p->Get("levels");
    // The first side's report was answered without levels, and that side
    // asked again on its way back: each side took the levels once.
    DrivenProgram* first = host_first ? host.get() : guest.get();
    EXPECT_EQ(first->Get("log No ratings returned."), "1") << first->Player();
    for (DrivenProgram* p : {host.get(), guest.get()})
        EXPECT_EQ(p->Get("log MPPG> Updated all players ratings."), "1") << p->Player();

    // The match's second game, its reports in the same order: both screens
    // show the levels the service now holds for both players.
    relays.Again();
    PlayTheNextGame();
    if (HasFatalFailure()) return;
    BackToThePreGameScreen();
    if (HasFatalFailure()) return;
    // Each side takes the levels once more, the first side when it asks again.
    for (DrivenProgram* p : {host.get(), guest.get()})
        EXPECT_TRUE(p->Until("log MPPG> Updated all players ratings.", "2", 60)) << p->Player();
    EXPECT_EQ(first->Get("log No ratings returned."), "2") << first->Player();
    std::string second;
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        std::istringstream rating(p->Get("rating"));
        std::string level, played;
        rating >> level >> played;
        EXPECT_EQ(played, "2") << p->Player() << ": " << p->Get("rating") << "\n" << p->LogTail(150);
        second += (second.empty() ? "" : " ") + level;
    }
    for (DrivenProgram* p : {host.get(), guest.get()})
        EXPECT_TRUE(p->Until("levels", second, 60)) << p->Player() << ": " << p->Get("levels");
    // Neither side's reports were refused: the service took each with its sender's credential.
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        EXPECT_EQ(p->Get("popupsseen Could not submit games results."), "0") << p->Player();
        EXPECT_EQ(p->Get("log Could not submit games to server."), "0") << p->Player();
    }
}

TEST_F(MatchRoadTest, BothSidesReportTheGameAndBothRatingsMoveOnce)
{
    RatedGameWithTheReportsInOrder(true, "Hilda", "Godfrey");
}

TEST_F(MatchRoadTest, BothSidesReportTheGameAndBothRatingsMoveOnceWhenTheGuestsReportComesFirst)
{
    RatedGameWithTheReportsInOrder(false, "Hedda", "Gregor");
}

TEST_F(MatchRoadTest, AReportTheServiceRefusesIsShownAndTheMatchGoesOn)
{
    // Both programs reach the service through a relay that answers their reports so.
    ServiceRelay refusing;
    ASSERT_TRUE(refusing.Start(site->Port()));
    refusing.SetAnswer("SubmitGameIG", "N Database down");
    PlayOneGame("Harriet", "Gustav", &refusing, &refusing);
    if (HasFatalFailure()) return;
    // Both sides report the game, and each player is told on the screen.
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        EXPECT_EQ(p->Get("popupsseen Could not submit games results."), "1") << p->Get("popupsseen");
        EXPECT_EQ(p->Get("log Could not submit games to server."), "1") << p->Player();
    }
    BackToThePreGameScreen();
}

// A finished game's report that got no answer is kept and sent again until
// the service answers it, and the service counts the game once: here the
// guest's first request reaches nothing (its connection closes unanswered,
// as a dropped request does), the player is told once, and the guest's
// program sends the report again from the match, so both ratings move once.
TEST_F(MatchRoadTest, AReportTheServiceNeverGotIsSentAgainAndTheGameRatedOnce)
{
    DroppingRelay dropping;
    ASSERT_TRUE(dropping.Start(site->Port(), "/cgi-bin/network/SubmitGameIG.cgi", 1));
    PlayOneGameThrough("Hubert", "Gisela", site->Port(), dropping.Port());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(guest->Until("log Could not submit games to server.", "1", 60)) << guest->LogTail(30);
    EXPECT_EQ(dropping.Dropped(), 1);
    EXPECT_EQ(guest->Get("keptreports"), "1");
    BackToThePreGameScreen();
    if (HasFatalFailure()) return;
    const std::string won = Rated(true, "Hubert Net", "Gisela Net"), lost = Rated(false, "Hubert Net", "Gisela Net");
    // The guest's program sends its kept report again from the match, and
    // the service pairs it with the host's: one game, both levels moved once.
    EXPECT_TRUE(guest->Until("keptreports", "0", 120)) << guest->LogTail(30);
    EXPECT_TRUE(host->Until("rating", host_won ? won : lost, 120)) << host->Get("rating");
    EXPECT_TRUE(guest->Until("rating", host_won ? lost : won, 60)) << guest->Get("rating");
    EXPECT_EQ(guest->Get("log A kept game report was answered"), "1") << guest->LogTail(30);
    EXPECT_EQ(guest->Get("popupsseen Could not submit games results."), "1") << guest->Get("popupsseen");
    EXPECT_EQ(host->Get("popupsseen Could not submit games results."), "0") << host->Get("popupsseen");
}

// A kept report goes out on its schedule though nobody touches anything:
// both players stay at the table of the finished game, and the guest's
// program, whose report was dropped once, sends it again from there.
TEST_F(MatchRoadTest, AStillProgramAtTheGameOverSendsItsKeptReportWhenDue)
{
    DroppingRelay dropping;
    ASSERT_TRUE(dropping.Start(site->Port(), "/cgi-bin/network/SubmitGameIG.cgi", 1));
    PlayOneGameThrough("Hector", "Gilda", site->Port(), dropping.Port());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Both(*host, *guest, "autoplay off")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(guest->Until("log Could not submit games to server.", "1", 60)) << guest->LogTail(30);
    EXPECT_EQ(dropping.Dropped(), 1);
    EXPECT_TRUE(guest->Until("keptreports", "0", 120)) << guest->LogTail(30);
    EXPECT_EQ(guest->Get("log A kept game report was answered"), "1") << guest->LogTail(30);
    EXPECT_EQ(guest->Get("mode"), "3") << "still at the table";
    EXPECT_EQ(guest->Get("gameover"), "2");
}

// When the host's report is the one that got no answer, the guest's report
// is the first in and is answered without levels; the host's program sends
// its kept report again from the match and takes the levels from that
// answer, and both pre-game screens show them.
TEST_F(MatchRoadTest, AfterTheHostsReportIsSentAgainBothPreGameScreensShowTheNewLevels)
{
    DroppingRelay dropping;
    ASSERT_TRUE(dropping.Start(site->Port(), "/cgi-bin/network/SubmitGameIG.cgi", 1));
    PlayOneGameThrough("Hamish", "Greta", dropping.Port(), site->Port());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(host->Until("log Could not submit games to server.", "1", 60)) << host->LogTail(30);
    EXPECT_EQ(dropping.Dropped(), 1);
    EXPECT_EQ(host->Get("keptreports"), "1");
    BackToThePreGameScreen();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(host->Until("keptreports", "0", 120)) << host->LogTail(30);
    EXPECT_TRUE(host->Until("rating", Rated(host_won, "Hamish Net", "Greta Net"), 60)) << host->Get("rating");
    const std::string levels = host_won ? "1516 1484" : "1484 1516";
    for (DrivenProgram* p : {host.get(), guest.get()})
        EXPECT_TRUE(p->Until("levels", levels, 60)) << p->Player() << ": " << p->Get("levels") << "\n"
                                                    << p->LogTail(40);
}

// The kept report outlives its program: the guest's program is killed at the
// game over, its report never answered, and at its next start it sends the
// report from the menu, which the service pairs with the host's.
TEST_F(MatchRoadTest, AKeptReportIsSentAgainAtTheNextStart)
{
    DroppingRelay dropping;
    ASSERT_TRUE(dropping.Start(site->Port(), "/cgi-bin/network/SubmitGameIG.cgi", 1000000));
    PlayOneGameThrough("Horace", "Gwendolen", site->Port(), dropping.Port());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(guest->Until("log Could not submit games to server.", "1", 60)) << guest->LogTail(30);
    ASSERT_EQ(guest->Get("keptreports"), "1");
    // Her report is hers only with the account she played under, which the
    // driven program keeps in memory alone: her file as the crash left it is
    // laid down again once she has it back, as a sign-in gives it, before the
    // program's next frame reads it.
    const std::string log = guest->Get("logfile");
    const std::string kept = log.substr(0, log.rfind('/')) + "/Users/Gwendolen.rep";
    std::string report;
    {
        std::ifstream in(kept, std::ios::binary);
        report.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(report.empty()) << kept;
    dropping.SetDrops(0);
    ASSERT_TRUE(guest->CrashAndRelaunch()) << guest->Failure();
    ASSERT_EQ(unlink(kept.c_str()), 0);
    ASSERT_TRUE(guest->Ok("start")) << guest->Failure();
    ASSERT_TRUE(guest->Ok("run off")) << guest->Failure();
    ASSERT_TRUE(guest->Ok("account Gwendolen Net")) << guest->Failure();
    std::ofstream(kept, std::ios::binary) << report;
    ASSERT_TRUE(guest->Ok("run on")) << guest->Failure();
    EXPECT_TRUE(guest->Until("keptreports", "0", 120)) << guest->LogTail(30);
    EXPECT_EQ(guest->Get("log A kept game report was answered"), "1") << guest->LogTail(30);
    const bool host_winner = host_won;
    EXPECT_TRUE(host->Until("rating", Rated(host_winner, "Horace Net", "Gwendolen Net"), 120)) << host->Get("rating");
}
