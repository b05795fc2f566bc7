// The rankings screen inside a game without a device: the answer's rows with
// their positions, texts and colours, the refused ranges and rows, sorting by
// a heading, the request and its refetch against a script on 127.0.0.1, and
// the web service's rankings from its players' ratings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Account.h"
#include "AccountScreens.h"
#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "Game.h"
#include "HeadlessGame.h"
#include "LocalWebServer.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "OnlineSettings.h"
#include "PopupTexts.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "ToolServer.h"
#include "UserClass.h"
#include "WebServiceCodec.h"

using Json = nlohmann::json;

namespace
{
// Fixture that runs the rankings screen against a scripted server. A test puts the next reply in
// `answer`, drives the screen by TickCB or its callbacks, then reads `requests` and `query` to see
// what was sent and the cells to see what was shown. The signed-in player is Anna, as the
// request's user_name shows.
class AccountRankingsTest : public ::testing::Test, protected HeadlessGame
{
  protected:
    // The order matters: the home and game come first, then the sign-in, since without a set-up
    // account GetRankings refuses to ask. The site variable is set last, because the server's
    // address is taken after its start.
    void SetUp() override
    {
        // An ASSERT inside a helper returns from that helper only, so the wrapper is what stops
        // SetUp when a step has failed.
        ASSERT_NO_FATAL_FAILURE(MakeHome("cribbage-rankings", "accounts-key"));
        ASSERT_NO_FATAL_FAILURE(MakeGame());
        StartMainMenu();
        ASSERT_NO_FATAL_FAILURE(SignInOwnAccount());
        rankings = screens->GetAccountScreens()->GetRankingsCC();
        CurlInterface_InitCurl();

        // The reply is whatever `answer` holds when the request arrives, so a test changes the
        // script simply by assigning to it between two ticks.
        web.server.Post("/cgi-bin/network/GetRatingsIG.fcgi",
                        [this](const httplib::Request& request, httplib::Response& response)
                        {
                            // Counted before the body is opened, so a request that cannot be
                            // opened still shows up in the count while `query` keeps its earlier
                            // value.
                            requests++;
                            std::string plain;
                            if (webcodec::Open(OnlineSettingsGetKey(ONLINE_KEY_RANKINGS), request.body, &plain))
                                query = plain;
                            response.set_content(answer, "text/plain");
                        });
        ASSERT_TRUE(web.Start());
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE", web.Url("").c_str());
    }
    // The server stops first, as its handler writes members of this fixture; the site variable is
    // put back before the game ends.
    void TearDown() override
    {
        web.Stop();
        site.reset();
        EndGame();
    }
    // The screen opened and its first fetch made, answered by `answer`.
    void Open()
    {
        // Going to the screen shows the table it holds and sends nothing. The request comes with
        // the next TickCB, which is why a test can still change `answer` after Open.
        screens->GotoScreen(ACCOUNT_SCREEN_RANKINGS, nullptr);
        ASSERT_EQ((EngUInt32)ACCOUNT_SCREEN_RANKINGS, screens->GetCurrentScreen());
        // Cell and Names read through `panel`, so they may be called only after Open has set it.
        panel = rankings->GetTabPanel(ACCRNK_RANKINGS);
        ASSERT_NE(panel, nullptr);
    }
    // Builds a successful reply: "Y ", then the document sealed under the same key the handler
    // opens requests with. The text carries a closing NUL, added as std::string(1, '\0') because a
    // "\0" literal would append nothing.
    std::string Sealed(const Json& document)
    {
        std::string envelope;
        EXPECT_TRUE(webcodec::Seal(OnlineSettingsGetKey(ONLINE_KEY_RANKINGS), document.dump() + std::string(1, '\0'),
                                   &envelope));
        return "Y " + envelope;
    }
    // The order of a row in the answer: name, ranking, played, won, lost. The screen's columns
    // differ: position is 0, name 1, played 2 and the ranking comes last, in column 5.
    static Json Row(const std::string& name, int ranking, int played, int won, int lost)
    {
        return Json::array({name, ranking, played, won, lost});
    }
    // A null text becomes "(null)", because building a std::string from a null pointer is
    // undefined and the tests need to tell "no text" from an empty one.
    std::string Cell(int row, int column) const
    {
        const char* text = AccRankingsCC::GetRankingsCellText(row, column, panel);
        return text ? text : "(null)";
    }
    // Reads the names in displayed order, so comparing the list checks the sorting as well as the
    // contents.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < panel->GetNumRows(); row++)
            names.push_back(Cell(row, 1));
        return names;
    }
    std::string PopupTexts() { return PopupButtonTexts(mwin); }

    std::unique_ptr<ScopedEnv> site;
    AccRankingsCC* rankings = nullptr;
    MWinTabPanel* panel = nullptr;
    LocalWebServer web;
    // `query` holds the last request that could be opened, in plain text and with any NUL it was
    // sent with.
    std::string answer, query;
    int requests = 0;
};

TEST_F(AccountRankingsTest, TheTopRowsAndTheRangeAroundThePlayerWithTheirColours)
{
    Open();
    // The range is first, last and own position, counted from 0 with both ends included: 100 to
    // 104 is five rows, shown as "101." to "105.", and the player at 102 is shown as "103.".
    Json document = {{"range", {100, 104, 102}}, {"values", Json::array()}, {"top", Json::array()}};
    for (const char* name : {"Vera", "Walt", "Anna", "Xena", "Yuri"})
        document["values"].push_back(Row(name, 1500, 20, 10, 10));
    for (const char* name : {"Cleo", "Bert", "Ada"})
        document["top"].push_back(Row(name, 2100, 90, 80, 10));
    ASSERT_TRUE(rankings->ReadRankings(document.dump().c_str())) << EngLogErrorRecords();

    // Three top rows and then the five of the range, 3 + 5 = 8.
    ASSERT_EQ(panel->GetNumRows(), 8);
    const struct
    {
        const char* position;
        const char* name;
        // Red tells the tints apart and alpha the fading. Around the player alpha drops with the
        // distance: 1.0 on the row itself, 0.8 one row away, 0.7 two away.
        float r, a;
    } rows[] = {{"1.", "Cleo", 0.6941f, 1.0f}, {"2.", "Bert", 0.5553f, 1.0f}, {"3.", "Ada", 0.5553f, 0.95f},
                {"101.", "Vera", 1, 0.7f},     {"102.", "Walt", 1, 0.8f},     {"103.", "Anna", 1, 1.0f},
                {"104.", "Xena", 1, 0.8f},     {"105.", "Yuri", 1, 0.7f}};
    for (int i = 0; i < 8; i++)
    {
        EXPECT_EQ(Cell(i, 0), rows[i].position) << i;
        EXPECT_EQ(Cell(i, 1), rows[i].name) << i;
        const _ColourRGBA* colour = AccRankingsCC::GetRankingsRowColour(i, 3, panel);
        ASSERT_NE(colour, nullptr) << i;
        EXPECT_NEAR(colour->r, rows[i].r, 1e-4) << i;
        EXPECT_NEAR(colour->a, rows[i].a, 1e-4) << i;
    }
    // Row -1 is the heading row; it has texts but no row colour, so the colour call for it gives
    // null.
    EXPECT_EQ(Cell(-1, 0), "Pos.");
    EXPECT_EQ(Cell(-1, 5), "Ranking");
    EXPECT_EQ(Cell(0, 2), "90");
    EXPECT_EQ(Cell(0, 5), "2100");
    // Eight rows end at row 7 and six columns at column 5; one step past either gives no text
    // rather than a stray read.
    EXPECT_EQ(Cell(8, 0), "(null)");
    EXPECT_EQ(Cell(0, 6), "(null)");
    EXPECT_EQ(AccRankingsCC::GetRankingsRowColour(-1, 0, panel), nullptr);
    // The three top rows come before the range, so the own row is 3 + (102 - 100) = 5.
    EXPECT_EQ(rankings->FindOwnRow(), 5);

    // A long table: the player's row is scrolled to the middle of the page,
    // the greens fade down the first fifty, the far rows are dim, and a table
    // without the player is all in one colour.
    document = {{"range", {0, 299, 200}}, {"values", Json::array()}, {"top", Json::array()}};
    for (int i = 0; i < 300; i++)
        document["values"].push_back(Row("P" + std::to_string(1000 + i), 3000 - i, 10, 5, 5));
    ASSERT_TRUE(rankings->ReadRankings(document.dump().c_str()));
    ASSERT_EQ(panel->GetNumRows(), 300);
    ASSERT_GT(panel->GetRowsPerPage(), 2);
    // With a page of 20 rows, for example, the table would start at row 190 and leave the player's
    // row 200 in the middle.
    EXPECT_EQ(panel->GetFirstDisplayedRow(), 200 - panel->GetRowsPerPage() / 2);
    const struct
    {
        int row;
        // The values fit a fade of 0.05 a row from row 1 (row 9: 1 - 8 * 0.05 = 0.6) and of 0.01 a
        // row from row 10 (row 49: 1 - 39 * 0.01 = 0.61). Near the player, three rows away gives
        // 0.6 and four away the 0.5 of the far rows.
        float r, a;
    } fades[] = {{9, 0.5553f, 0.6f}, {10, 0.8745f, 1.0f}, {49, 0.8745f, 0.61f}, {50, 1, 0.5f},
                 {196, 1, 0.5f},     {197, 1, 0.6f},      {200, 1, 1.0f},       {204, 1, 0.5f}};
    for (const auto& f : fades)
    {
        const _ColourRGBA* colour = AccRankingsCC::GetRankingsRowColour(f.row, 0, panel);
        EXPECT_NEAR(colour->r, f.r, 1e-4) << f.row;
        EXPECT_NEAR(colour->a, f.a, 1e-4) << f.row;
    }
    // An own position of -1 means the player is not in the table, so FindOwnRow finds nothing and
    // row 250 is drawn at 0.8 instead of the dim 0.5.
    document["range"] = {0, 299, -1};
    ASSERT_TRUE(rankings->ReadRankings(document.dump().c_str()));
    EXPECT_EQ(rankings->FindOwnRow(), -1);
    const _ColourRGBA* far = AccRankingsCC::GetRankingsRowColour(250, 0, panel);
    EXPECT_NEAR(far->g, 0.9255f, 1e-4);
    EXPECT_NEAR(far->a, 0.8f, 1e-4);
}

TEST_F(AccountRankingsTest, RangesAndRowsThatDoNotFitAreRefused)
{
    Open();
    const Json three = Json::array({Row("A", 1, 1, 1, 0), Row("B", 1, 1, 0, 1), Row("C", 1, 1, 0, 1)});
    // Loads a good table of three rows before each case, so the row count afterwards shows whether
    // a refusal kept the old table (3) or had already cleared it (0).
    auto load = [&](const Json& document)
    {
        EXPECT_TRUE(rankings->ReadRankings(Json({{"range", {0, 2, 1}}, {"values", three}}).dump().c_str()));
        EXPECT_EQ(panel->GetNumRows(), 3);
        // The log is emptied after the good load, so an error found later can only come from the
        // case itself.
        DebugResetForTests();
        return rankings->ReadRankings(document.dump().c_str());
    };
    const struct
    {
        Json document;
        bool ok;
        const char* error; // null: none logged
        // A range that is malformed or impossible is refused with the old rows kept; a fault found
        // in the values leaves the table empty. A last position one below the first is a valid
        // empty range (4 - 5 + 1 = 0), while 5 to 3 would give -1 rows. In the last case both rows
        // are skipped one by one, so the load still succeeds.
        int rows_after;
    } cases[] = {
        {{{"range", {5, 4, 0}}, {"values", Json::array()}}, true, nullptr, 0},
        {{{"range", {5, 3, 0}}, {"values", Json::array()}}, false, "Bad data: 5 3 0", 3},
        // Two thousand million positions fail before anything is allocated.
        {{{"range", {0, 2147483647, 0}}, {"values", Json::array()}}, false, "Bad data: 0 2147483647 0", 3},
        {{{"range", {-2147483647, 2147483647, 0}}}, false, "Bad data: -2147483647 2147483647 0", 3},
        {{{"range", {0, 2}}, {"values", three}}, false, "Bad data (r).", 3},
        {{{"range", {0, 3, 0}}, {"values", three}}, false, "Bad data (nr: 3 != 4).", 0},
        {{{"range", {0, 2, 0}}, {"values", {Row("A", 1, 1, 1, 0), {"B", 1, 1, 0}, Row("C", 1, 1, 0, 1)}}},
         false,
         "Row 1: Bad data (nrv: 4 != 5).",
         0},
        {{{"range", {0, 2, 0}}, {"values", {Row("A", 1, 1, 1, 0), {7, 1, 1, 0, 1}, Row("C", 1, 1, 0, 1)}}},
         false,
         "json::Exception",
         0},
        {{{"range", {0, 0, 0}}, {"values", {{"A", 1, "1", 1, 0}}}}, false, "json::Exception", 0},
        {{{"range", {0, 1, 0}}, {"values", {Row("", 1, 1, 1, 0), Row("B", 1, -1, 1, 0)}}}, true, "Bad name.", 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(load(c.document), c.ok) << c.document.dump();
        if (c.error)
            EXPECT_TRUE(EngLogHasError(c.error)) << c.document.dump() << "\n" << EngLogErrorRecords();
        else
            EXPECT_EQ(EngLogErrorRecords(), "") << c.document.dump();
        EXPECT_EQ(panel->GetNumRows(), c.rows_after) << c.document.dump();
    }

    // A row with a negative count is left out; those after it keep their places.
    Json document = {
        {"range", {20, 23, 21}},
        {"values",
         {Row("A", 1400, 3, 1, 2), Row("B", 1390, -3, 1, 2), Row("C", 1380, 3, 1, 2), Row("D", 70000, 3, 1, 2)}}};
    DebugResetForTests();
    ASSERT_TRUE(rankings->ReadRankings(document.dump().c_str()));
    // Both numbers count from 0: row 1 is B, and value 2 is its third entry, the games played.
    EXPECT_TRUE(EngLogHasError("Row 1: Val 2: Bad entry -3."));
    ASSERT_EQ(panel->GetNumRows(), 3);
    EXPECT_EQ(Cell(0, 0), "21.");
    EXPECT_EQ(Cell(1, 0), "23.");
    EXPECT_EQ(Cell(2, 0), "24.");
    // The ranking is kept in 16 bits.
    EXPECT_EQ(Cell(2, 5), std::to_string(70000 & 0xFFFF));
}

TEST_F(AccountRankingsTest, AHeadingSortsItsColumnAndTiesGoByName)
{
    Open();
    // The rows come in order of position, and the own position 2 is Cal. Dan and Cal share 30
    // games played, Bea and Ann share 12, which gives the ties to be settled.
    const Json document = {{"range", {0, 4, 2}},
                           {"values",
                            {Row("Dan", 1600, 30, 20, 10), Row("Bea", 1550, 12, 6, 6), Row("Cal", 1500, 30, 15, 15),
                             Row("Ann", 1450, 12, 4, 8), Row("Eve", 1400, 41, 11, 30)}}};
    ASSERT_TRUE(rankings->ReadRankings(document.dump().c_str()));
    using Names_t = std::vector<std::string>;
    EXPECT_EQ(Names(), (Names_t{"Dan", "Bea", "Cal", "Ann", "Eve"}));
    // For the numeric columns a flag of 0 puts the largest first and 1 the smallest, while names
    // run from A to Z with 0. Tied names run from A to Z either way: Cal stands before Dan in both
    // orders of column 2. Column -1 restores the order of position.
    const struct
    {
        int column;
        int descending;
        Names_t names;
    } orders[] = {{2, 0, {"Eve", "Cal", "Dan", "Ann", "Bea"}}, {2, 1, {"Ann", "Bea", "Cal", "Dan", "Eve"}},
                  {1, 0, {"Ann", "Bea", "Cal", "Dan", "Eve"}}, {1, 1, {"Eve", "Dan", "Cal", "Bea", "Ann"}},
                  {5, 1, {"Eve", "Ann", "Cal", "Bea", "Dan"}}, {-1, 0, {"Dan", "Bea", "Cal", "Ann", "Eve"}}};
    for (const auto& o : orders)
    {
        // SetSortInfo only records the choice; passing the panel itself to ButtonsCallback is what
        // sorts the rows, as a press on a heading would.
        panel->SetSortInfo(o.column, o.descending, 1);
        EXPECT_EQ(rankings->ButtonsCallback(panel, nullptr), 1);
        EXPECT_EQ(Names(), o.names) << o.column << " " << o.descending;
    }
    // The last order was by position again, so the player's row is back at 2.
    EXPECT_EQ(rankings->FindOwnRow(), 2);
}

TEST_F(AccountRankingsTest, TheTickFetchesEveryTwoMinutesAndShowsWhatFailed)
{
    answer = Sealed({{"range", {0, 1, 1}}, {"values", {Row("Ben", 1600, 9, 6, 3), Row("Anna", 1500, 9, 3, 6)}}});
    eng_main_time = 1000.0;
    Open();
    // Only competitive games are rated here: the title says so, the chooser
    // is hidden and the table stands in the middle of the page.
    EXPECT_STREQ(rankings->GetWindow()->GetTitleText(), "Competitive Games Rankings");
    EXPECT_FALSE(rankings->GetButton(ACCRNK_WHICH_PANEL)->IsShown());
    EXPECT_FALSE(rankings->GetButton(ACCRNK_WHICH)->IsShown());
    float x = 0, w = 0;
    // Only the left edge and the width matter here. The middle of the table must fall on 320, the
    // middle of the page.
    panel->GetAreaParts(&x, nullptr, &w, nullptr);
    EXPECT_NEAR(x + w / 2, 320, 1);

    rankings->TickCB();
    ASSERT_EQ(requests, 1) << EngLogErrorRecords();
    // The request's JSON ends at its NUL. With no NUL, find gives npos and substr keeps the whole
    // text.
    const Json sent = Json::parse(query.substr(0, query.find('\0')));
    // Comparing dumps does not depend on the order of writing, because nlohmann::json keeps an
    // object's keys sorted.
    EXPECT_EQ(sent.dump(), Json({{"program", game->GetUser()->GetAccount()->GetProgramName()},
                                 {"room_name", ""},
                                 {"game_type", 2},
                                 {"user_name", "Anna"}})
                               .dump());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ben", "Anna"}));
    rankings->TickCB();
    // 119 seconds after the fetch at 1000 is still too soon; the next request is due at 120.
    eng_main_time = 1119.0;
    rankings->TickCB();
    EXPECT_EQ(requests, 1);

    // Two minutes on the table is asked for again; a failure says so, and
    // the table is tried again two minutes later.
    answer = "N";
    eng_main_time = 1120.0;
    rankings->TickCB();
    EXPECT_EQ(requests, 2);
    EXPECT_TRUE(EngLogHasError("Could not get data."));
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_NE(PopupTexts().find("Could not get the rankings."), std::string::npos) << PopupTexts();
    mwin->PopupTurnOff();
    // A failed fetch leaves the rows of the last good one in place.
    EXPECT_EQ(panel->GetNumRows(), 2);

    // "Exiting." closes the screen and the next visit fetches at once.
    answer = "Exiting. the server restarts";
    // Exactly 120 seconds after the failed attempt at 1120, so the wait is counted from the last
    // attempt and not from the last success.
    eng_main_time = 1240.0;
    rankings->TickCB();
    EXPECT_EQ(requests, 3);
    EXPECT_NE((EngUInt32)ACCOUNT_SCREEN_RANKINGS, screens->GetCurrentScreen());
    // The main menu may ask its first question; the rankings say nothing.
    EXPECT_EQ(PopupTexts().find("Could not get the rankings."), std::string::npos) << PopupTexts();
    if (mwin->IsPopupOn()) mwin->PopupTurnOff();
    // A LastFetch of 0 marks the table as due at once. The clock stands still at 1240 from here
    // on, yet the tick after reopening makes request 4.
    EXPECT_EQ(rankings->GetSet(0)->LastFetch, 0.0);
    Open();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ben", "Anna"}));
    answer = "";
    rankings->TickCB();
    EXPECT_EQ(requests, 4);
    EXPECT_TRUE(EngLogHasError("No data"));
    mwin->PopupTurnOff();

    // The other table is shown at once and fetched on the next tick; the
    // change is logged, as casual games are not offered.
    answer = Sealed({{"range", {0, 0, 0}}, {"values", {Row("Anna", 1200, 2, 1, 1)}}});
    // Each of the two tables has its own rows and its own fetch time: table 1 starts empty and is
    // due immediately, and going back to table 0 shows its two rows again without a request.
    rankings->SetChangedCB(1);
    EXPECT_EQ(rankings->GetWhich(), 1);
    EXPECT_TRUE(EngLogHasError("Internal error."));
    EXPECT_EQ(panel->GetNumRows(), 0);
    rankings->TickCB();
    EXPECT_EQ(requests, 5);
    EXPECT_NE(query.find("\"game_type\":3"), std::string::npos) << query;
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna"}));
    rankings->SetChangedCB(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ben", "Anna"}));

    // Without a set-up account nothing is asked.
    game->GetUser()->GetAccount()->GetDetails()->Setup = 0;
    // The refusal comes before anything is sent, so the count stays at 5.
    EXPECT_FALSE(rankings->GetRankings());
    EXPECT_TRUE(EngLogHasError("Not setup."));
    EXPECT_EQ(requests, 5);
}

TEST_F(AccountRankingsTest, InfoExplainsTheLevels)
{
    Open();
    // No popup may be open yet, or the check after the press could be reading an older one.
    ASSERT_FALSE(mwin->IsPopupOn());
    EXPECT_EQ(rankings->ButtonsCallback(rankings->GetWindow()->GetExtraButton(), nullptr), 1);
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_NE(PopupTexts().find("Your online level is updated"), std::string::npos) << PopupTexts();
    mwin->PopupTurnOff();
    EXPECT_EQ(rankings->ButtonsCallback(rankings->GetWindow()->GetHideButton(), nullptr), 1);
    EXPECT_NE((EngUInt32)ACCOUNT_SCREEN_RANKINGS, screens->GetCurrentScreen());
}

// The web service ranks its players' ratings: the first ten and the rows
// around the player, as the screen shows them.
TEST_F(AccountRankingsTest, TheWebServiceRanksItsPlayersRatings)
{
    const std::string folder = home + "/web";
    mkdir(folder.c_str(), 0700);
    const std::string program_name = game->GetUser()->GetAccount()->GetProgramName();
    Json ratings = Json::array();
    // Levels fall by 10 from 2000, so the order of writing is also the ranking. Anna, at index 64,
    // has 2000 - 640 = 1360 and stands 65th.
    for (int i = 0; i < 80; i++)
        ratings.push_back({{"program", program_name},
                           {"room_name", ""},
                           {"game_type", 2},
                           {"user_name", i == 64 ? std::string("Anna") : "P" + std::to_string(10 + i)},
                           {"level", 2000 - 10 * i},
                           {"played", 10},
                           {"won", 5},
                           {"lost", 5}});
    // Another game type and another program are not in this table.
    ratings.push_back({{"program", program_name},
                       {"room_name", ""},
                       {"game_type", 3},
                       {"user_name", "Zed"},
                       {"level", 9000},
                       {"played", 1},
                       {"won", 1},
                       {"lost", 0}});
    ratings.push_back({{"program", "Other"},
                       {"room_name", ""},
                       {"game_type", 2},
                       {"user_name", "Yan"},
                       {"level", 9000},
                       {"played", 1},
                       {"won", 1},
                       {"lost", 0}});
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the service starts.
    std::ofstream(folder + "/ratings.json") << Json({{"ratings", ratings}}).dump();
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "120"})) << server.Error();
    // Overrides the fixture's address for this test only. As a local it is undone before TearDown
    // puts back the fixture's own setting.
    ScopedEnv service("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(server.Port())).c_str());

    // Only 50 seconds on the clock, less than the two-minute wait, yet the first tick fetches
    // because nothing has been fetched so far.
    eng_main_time = 50.0;
    Open();
    rankings->TickCB();
    // Ten top rows and the eleven positions from 60 to 70, five on either side of Anna's 65. Zed
    // and Yan, with 9000, would head the table if their rows were counted.
    ASSERT_EQ(panel->GetNumRows(), 21) << EngLogErrorRecords();
    EXPECT_EQ(Cell(0, 1), "P10");
    EXPECT_EQ(Cell(0, 5), "2000");
    EXPECT_EQ(Cell(9, 0), "10.");
    EXPECT_EQ(Cell(10, 0), "60.");
    EXPECT_EQ(Cell(20, 0), "70.");
    const int own = rankings->FindOwnRow();
    ASSERT_GE(own, 0);
    EXPECT_EQ(Cell(own, 1), "Anna");
    EXPECT_EQ(Cell(own, 0), "65.");
    EXPECT_NEAR(AccRankingsCC::GetRankingsRowColour(own, 0, panel)->a, 1.0f, 1e-4);
    server.Stop();
}
} // namespace
