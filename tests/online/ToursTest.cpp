// Tournaments: the coding of the requests' texts, the settings digits and the
// text check, the service's answers to a script on 127.0.0.1, the four
// screens inside a game without a device (given a tournaments object, which
// the game itself never has), and a league created and listed through the
// project's web service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Account.h"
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
#include "TourScreens.h"
#include "Tours.h"
#include "UserClass.h"
#include "ServiceRecords.h"

namespace
{
// Gives the text as the query should carry it under the key, or an empty string if the coder made
// no data. The two can't be confused, since even an empty text codes to 13 symbols.
std::string Coded(const char* key, const std::string& text)
{
    EngCodedData coded(key, text.c_str());
    return coded.HasData() ? coded.GetData() : "";
}

// Joins the log messages still held, one per line. The line ends keep a search from matching
// across two neighbouring messages.
std::string AllLog()
{
    std::string all;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        all += std::string(DebugGetMessage(i)) + "\n";
    return all;
}
} // namespace

TEST(TourCodingTest, TextsAreCodedInWholeBlocksOverTheTournamentAlphabet)
{
    const struct
    {
        std::string text;
        // Texts are filled up to blocks of 8 bytes, at least one, and each symbol carries 5 bits.
        // "Spring Cup 1" has 12 bytes, so 16 are coded: 128 bits need 26 symbols. A text of
        // exactly 8 bytes gets no extra block: 64 bits, 13 symbols.
        size_t symbols;
    } cases[] = {{"Spring Cup 1", 26}, {"", 13}, {"12345678", 13}, {"123456789", 26}, {std::string(64, 'x'), 103}};
    for (const auto& c : cases)
    {
        const std::string coded = Coded("MapleQuivers", c.text);
        EXPECT_EQ(coded.size(), c.symbols) << c.text;
        EXPECT_EQ(coded.find_first_not_of("ABCDEFGHIJKMNPQRSTUVWXYZ23456789"), std::string::npos) << coded;
    }
    EXPECT_NE(Coded("MapleQuivers", "Spring Cup 1"), Coded("OtherKey1234", "Spring Cup 1"));
    // A known answer: Blowfish under the default key, then the RFC 4648 bit
    // order over the tournament alphabet.
    EXPECT_EQ(Coded("MapleQuivers", "League"), "5AG5QNM564IRI");
    // Built without a key, so it must use the default one and agree with the plain coder given
    // that key.
    ToursCodedData tours("League");
    EXPECT_STREQ(tours.GetData(), Coded("MapleQuivers", "League").c_str());
}

TEST(TourCodingTest, SettingsDigitsTextChecksAndTypeNames)
{
    // Starts all zero, so the digits written at positions 0 to 2 are followed by a terminator and
    // compare as a string.
    _TourInfo info = {};
    TourSetSettingsChar(&info, 0, 1);
    TourSetSettingsChar(&info, 1, 12); // out of range: a zero
    TourSetSettingsChar(&info, 2, 2);
    EXPECT_STREQ(info.settings, "102");
    TourSetSettingsChar(&info, 31, 5); // past the field: nothing
    TourSetSettingsChar(&info, -1, 5);
    EXPECT_STREQ(info.settings, "102");
    // Byte 31 has to stay zero: a digit there would take the place of a terminator.
    EXPECT_EQ(info.settings[31], 0);

    const struct
    {
        const char* text;
        // The first flag lets an empty text pass, the second lets punctuation pass, and the third
        // is the expected verdict. Punctuation means a fixed set: "50%" fails even with the flag
        // on, and so does a byte outside ASCII. Blanks don't count as empty, so "   " passes with
        // both flags off.
        bool empty, punctuation, ok;
    } texts[] = {{"Spring League 2016!", false, true, true},
                 {"Spring League 2016!", false, false, false},
                 {"50%", false, true, false},
                 {"50%", false, false, false},
                 {"", true, false, true},
                 {"", false, true, false},
                 {"   ", false, false, true},
                 {"Caf\xE9", false, true, false},
                 {"a!@#$&*()-=_+/:;\"',.<>?", false, true, true}};
    for (const auto& t : texts)
        EXPECT_EQ(TourIsTextOk(t.text, t.empty, t.punctuation), t.ok) << t.text << t.empty << t.punctuation;
    // A null text fails even with both allowances on, unlike an empty one.
    EXPECT_FALSE(TourIsTextOk(nullptr, true, true));
    EXPECT_STREQ(TourTypeName(1), "League");
    EXPECT_STREQ(TourTypeName(3), "Ladder");
    EXPECT_STREQ(TourTypeName(4), "Unknown");
    EXPECT_STREQ(TourTypeName(-1), "Unknown");
}

namespace
{
// A game without a device with a signed-in player, and a tournaments object
// the test gives it.
class ToursTest : public ::testing::Test, protected HeadlessGame
{
  protected:
    // The order matters: the game needs its home folder, and the account details are fetched only
    // after the sign-in. The ASSERT_NO_FATAL_FAILURE wrappers are needed because a failed ASSERT
    // inside a helper returns from that helper only.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeHome("cribbage-tours", "accounts-key"));
        ASSERT_NO_FATAL_FAILURE(MakeGame());
        StartMainMenu();
        ASSERT_NO_FATAL_FAILURE(SignInOwnAccount());
        // The menu's question to a new player is not what these tests are about.
        game->GetUserOptions()->ExperienceAsked = 1;
        // The tests compare popup texts exactly, so one left over from the main menu would spoil
        // the first comparison.
        if (mwin->IsPopupOn()) mwin->PopupTurnOff();
        details = game->GetUser()->GetAccount()->GetDetails();
        group = screens->GetTourScreens();
        ASSERT_NE(group, nullptr);
        CurlInterface_InitCurl();
        tours = std::make_unique<Tours>("Cribbage");
        // The game gets a plain pointer while the fixture keeps ownership, so TearDown has to take
        // it back before the object goes.
        game->SetToursForTests(tours.get());
    }
    // Runs even when SetUp failed half way, hence the check of the game. The server stops first
    // because its handler uses this fixture's members, and the tournaments object goes last, once
    // the game has ended.
    void TearDown() override
    {
        web.Stop();
        if (game) game->SetToursForTests(nullptr);
        site.reset();
        EndGame();
        tours.reset();
    }
    // A script on 127.0.0.1 that answers `answer` and keeps the last query.
    void StartScript()
    {
        // The handler reads the answer at the time of the request, so a test can change it between
        // requests without starting the server again.
        web.server.Get(TOURS_SCRIPT,
                       [this](const httplib::Request& request, httplib::Response& response)
                       {
                           // Each request replaces the whole set of parameters, so nothing from an
                           // earlier one can satisfy a later check.
                           query = request.params;
                           response.set_content(answer, "text/plain");
                       });
        ASSERT_TRUE(web.Start());
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE", web.Url("").c_str());
    }
    // A missing parameter and an empty one both read as an empty string. A check that a parameter
    // was sent therefore has to expect a value or a length.
    std::string Param(const char* name)
    {
        auto found = query.find(name);
        return found == query.end() ? "" : found->second;
    }
    // Returns the popup's title, text and button labels, each followed by a bar, or an empty
    // string when none is up. The texts are read before the popup is closed, and closing it leaves
    // the next case a clean start.
    std::string TakePopup()
    {
        const std::string texts = PopupTitlesAndTexts(mwin);
        mwin->PopupTurnOff();
        return texts;
    }
    // A league ready to send: the form's fields as the player fills them.
    _TourInfo* Fill(const char* name, EngUInt8 type, EngUInt8 access, const char* password)
    {
        // This is the tournaments object's own record, the one the form and the league set-up
        // send, so nothing is to be freed. Clearing it drops the settings, descriptions and player
        // count of the case before; settings must be written after this call.
        _TourInfo* info = tours->GetNewTour();
        memset(info, 0, sizeof(*info));
        snprintf(info->name, sizeof(info->name), "%s", name);
        snprintf(info->password, sizeof(info->password), "%s", password);
        info->type = type;
        info->access = access;
        return info;
    }
    // Calls the screen's handler directly, with no mouse event and no look at whether the button
    // is active. A missing button fails the test and returns before the handler could get a null.
    void Press(ScreenLayoutController* screen, int member)
    {
        MWinButton* button = screen->GetButton(member);
        ASSERT_NE(button, nullptr) << member;
        screen->ButtonsCallback(button, nullptr);
    }

    std::unique_ptr<ScopedEnv> site;
    std::unique_ptr<Tours> tours;
    TourScreens* group = nullptr;
    // Points into the signed-in account. Tests change its Verified and Setup fields to put the
    // player in another sign-in state.
    _AccountDetails* details = nullptr;
    LocalWebServer web;
    // A valid answer with no tournaments, so a screen that asks for the list works before a test
    // sets its own answer.
    std::string answer = "Y {\"ToursList\":[]}";
    std::multimap<std::string, std::string> query;
};
} // namespace

TEST_F(ToursTest, CreationSendsTheTypeAccessAndCodedTextsAndJudgesTheAnswer)
{
    StartScript();
    const struct
    {
        EngUInt8 access;
        const char* answer;
        bool ok;
        // An empty text means that no popup may appear. The answer has to match to the last
        // character: "X EXISTS" is a known refusal, but the same with a line end is an unexpected
        // result.
        const char* popup;
    } cases[] = {{0, "Y 7", true, ""},
                 {1, "Y 8", true, ""},
                 {0, "X EXISTS", false, "A tournament with this name already exists.|OK|"},
                 {0, "X EXISTS\n", false, "Un unexpected result was received from the server.|OK|"},
                 {0, "", false, "No data returned from the server.|OK|"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        answer = c.answer;
        _TourInfo* info = Fill("Spring League", 1, c.access, "secret");
        snprintf(info->settings, sizeof(info->settings), "%s", "112");
        EXPECT_EQ(tours->CreateNewTour(mwin, info), c.ok);
        EXPECT_EQ(TakePopup(), c.popup);
        EXPECT_EQ(Param("fn"), "1");
        // The query's numbers are one above the record's: type 1 goes out as 2, and access 0 or 1
        // as 1 or 2.
        EXPECT_EQ(Param("tt"), "2");
        EXPECT_EQ(Param("re"), c.access ? "2" : "1");
        EXPECT_EQ(Param("tn"), Coded("MapleQuivers", "Spring League"));
        EXPECT_EQ(Param("se"), Coded("MapleQuivers", "112"));
        EXPECT_EQ(Param("pn"), Coded("MapleQuivers", "Cribbage"));
        EXPECT_EQ(Param("d1").size(), 13u); // empty texts are coded too
    }
    // The log holds the query with the password hidden.
    EXPECT_EQ(AllLog().find(Coded("MapleQuivers", "secret")), std::string::npos);
    // The parameter itself stays in the logged query; only its value is replaced by asterisks.
    EXPECT_NE(AllLog().find("&pa=*****&"), std::string::npos);

    // A record the service must not take is refused before any request.
    query.clear();
    _TourInfo* info = Fill("Spring League", 1, 0, "");
    EXPECT_FALSE(tours->CreateNewTour(mwin, info)); // no settings
    EXPECT_EQ(TakePopup(), "Internal Error (NT2)|OK|");
    snprintf(info->settings, sizeof(info->settings), "%s", "112");
    // The settings are valid by now, so the player count alone causes this refusal: a new
    // tournament can't already have players.
    info->num_players = 3;
    EXPECT_FALSE(tours->CreateNewTour(mwin, info));
    EXPECT_EQ(TakePopup(), "Internal Error (NT2)|OK|");
    // The record still has its bad player count, yet the error is NT1 and not NT2, so the
    // program's name is checked before the record.
    Tours unnamed("");
    EXPECT_FALSE(unnamed.CreateNewTour(mwin, info));
    EXPECT_EQ(TakePopup(), "Internal Error (NT1)|OK|");
    // The parameters were cleared before the three refusals, so finding none shows that no request
    // reached the script.
    EXPECT_TRUE(query.empty());
}

TEST_F(ToursTest, TheListIsReadFromItsJsonTextWithEveryValueAString)
{
    StartScript();
    ToursList* list = tours->GetList();
    // The second number in each record has its own trap: "12x" is read up to the first character
    // that is no digit, giving 12, and "zz" gives 0.
    answer =
        "Y {\"ToursList\":[{\"id\":\"4\",\"na\":\"Spring League\",\"ty\":\"1\",\"np\":\"6\",\"gp\":\"12x\","
        "\"se\":\"112\"},{\"id\":\"5\",\"na\":\"Autumn\",\"ty\":\"zz\",\"np\":\"0\",\"gp\":\"0\",\"se\":\"211\"}]}";
    ASSERT_TRUE(tours->GetToursList());
    EXPECT_EQ(Param("fn"), "2");
    EXPECT_EQ(Param("pn"), Coded("MapleQuivers", "Cribbage"));
    ASSERT_EQ(list->GetNumTours(), 2);
    const _TourInfo* first = list->GetTour(0);
    EXPECT_EQ(first->id, 4);
    EXPECT_STREQ(first->name, "Spring League");
    EXPECT_EQ(first->type, 1);
    EXPECT_EQ(first->num_players, 6);
    EXPECT_EQ(first->games_played, 12);
    EXPECT_STREQ(first->settings, "112");
    EXPECT_EQ(list->GetTour(1)->type, 0); // not a number
    EXPECT_EQ(list->GetTour(2), nullptr);

    const struct
    {
        const char* answer;
        bool ok;
        // A piece of the error expected in the log; empty means the log isn't checked. The np of 6
        // without quotes is refused because the reader takes strings only, and one bad record
        // fails the whole list.
        const char* log;
    } cases[] = {{"Y {\"ToursList\":[]}", true, ""},
                 {"Y", false, "Error returned from internet: <Y>"},
                 {"N", false, "Error returned from internet"},
                 {"Y {\"ToursList\":[{\"id\":\"4\",\"na\":\"A\",\"ty\":\"1\",\"np\":6,\"gp\":\"1\",\"se\":\"1\"}]}",
                  false, "json::Exception"},
                 {"Y {\"ToursList\":[{\"id\":\"4\"}]}", false, "json::Exception"},
                 {"Y {\"Other\":[]}", false, "json::Exception"},
                 {"Y {\"ToursList\":{}}", false, "json::Exception"},
                 {"Y [1", false, "json::Exception"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        // Loads one tournament straight from a text, without a request. The count of 0 further
        // down then shows that a failed reading empties the list too, and doesn't keep the old
        // entries.
        ASSERT_TRUE(tours->ReadToursList(
            "Y {\"ToursList\":[{\"id\":\"1\",\"na\":\"A\",\"ty\":\"1\",\"np\":\"1\",\"gp\":\"1\",\"se\":\"1\"}]}"));
        ASSERT_EQ(list->GetNumTours(), 1);
        // Cleared after the list is loaded and before the request, so an error found below belongs
        // to this case.
        DebugResetForTests();
        answer = c.answer;
        EXPECT_EQ(tours->GetToursList(), c.ok);
        EXPECT_EQ(list->GetNumTours(), 0);
        if (c.log[0])
        {
            EXPECT_TRUE(EngLogHasError(c.log)) << EngLogErrorRecords();
        }
    }
}

TEST_F(ToursTest, TheFormChecksItsFieldsBeforeTheLeagueSetUp)
{
    screens->GotoScreen(TOUR_NEW_SCREEN_ID, nullptr);
    ASSERT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOUR_NEW_SCREEN_ID);
    TourNewCC* form = group->GetTourNewCC();
    const struct
    {
        const char* name;
        EngUInt8 type, access;
        const char* password;
        const char* popup;
    } cases[] = {
        {"Spring", 1, 1, "abc1", "Invalid Password|Use one word (max. 12 letters) as a password.|OK|"},
        {"Spring", 1, 1, "", "Restricted tournaments must have a password.|OK|"},
        {"", 1, 0, "", "Invalid tournament name.|OK|"},
        {"50% off", 1, 0, "", "Invalid tournament name.|OK|"},
        {"Spring", 0, 0, "", "Only leagues are currently supported.|OK|"},
        {"Spring", 2, 0, "", "Only leagues are currently supported.|OK|"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.popup);
        // Rewrites the record behind the open form, so the press judges these values. Each case
        // has one fault, and the popup shows which check caught it.
        Fill(c.name, c.type, c.access, c.password);
        Press(form, TOURNEW_CREATE);
        EXPECT_EQ(TakePopup(), c.popup);
        EXPECT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOUR_NEW_SCREEN_ID);
    }
    _TourInfo* info = Fill("Spring", 1, 0, "");
    // The name is valid here, so the checks get as far as the description, where the percent sign
    // is refused.
    snprintf(info->desc2, sizeof(info->desc2), "%s", "100%");
    Press(form, TOURNEW_CREATE);
    EXPECT_EQ(TakePopup(), "Invalid description line 2.|OK|");

    // The password counts only for a restricted tournament; a name of blanks passes.
    for (const char* name : {"Spring", "   "})
    {
        Fill(name, 1, 0, "abc1");
        // The first pass ends on the league set-up, so the form has to be opened again. Opening it
        // after the record is filled also lets the password button take its state from access 0.
        screens->GotoScreen(TOUR_NEW_SCREEN_ID, nullptr);
        EXPECT_FALSE(form->GetButton(TOURNEW_PASSWORD)->IsActive());
        // "abc1" was refused above for a restricted tournament; with access 0 the same password
        // doesn't hold the form back.
        Press(form, TOURNEW_CREATE);
        EXPECT_EQ(TakePopup(), "");
        EXPECT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOUR_LEAGUE_SETUP_SCREEN_ID) << name;
    }

    // The type's help page is not in this program: the form stays.
    screens->GotoScreen(TOUR_NEW_SCREEN_ID, nullptr);
    Press(form, TOURNEW_TYPE_INFO);
    EXPECT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOUR_NEW_SCREEN_ID);
    EXPECT_TRUE(EngLogHasError("Screen [mINF] not found.")) << EngLogErrorRecords();
    // The access is changed in the record before the press; the password button, inactive for
    // access 0, has to be active once the handler has run.
    tours->GetNewTour()->access = 1;
    Press(form, TOURNEW_ACCESS);
    EXPECT_TRUE(form->GetButton(TOURNEW_PASSWORD)->IsActive());
}

TEST_F(ToursTest, TheListShowsTheSignInAndItsTournamentsAndLeadsToTheForm)
{
    StartScript();
    ToursCC* list = group->GetToursCC();
    // Has to be set before the screen opens, since the screen's texts and buttons are checked as
    // they stand on entry.
    details->Verified = 0; // set up, not verified
    screens->GotoScreen(TOURS_SCREEN_ID, nullptr);
    ASSERT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOURS_SCREEN_ID);
    EXPECT_FALSE(mwin->IsPopupOn()); // the note went with the request
    EXPECT_STREQ(list->GetButton(TOURS_LOGGED_IN_TEXT)->GetTextP(), "Not logged in.");
    EXPECT_STREQ(list->GetButton(TOURS_LOGIN)->GetTextP(), "Login");
    EXPECT_FALSE(list->GetButton(TOURS_VIEW)->IsActive());
    EXPECT_FALSE(list->GetButton(TOURS_JOIN)->IsActive());
    // An account that is set up but not verified may still open the form. What closes it is Setup
    // being 0, as the end of this test shows.
    Press(list, TOURS_CREATE);
    EXPECT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOUR_NEW_SCREEN_ID);

    details->Verified = 1;
    // Set before the screen is opened, because opening it requests the list.
    answer = "Y {\"ToursList\":[{\"id\":\"4\",\"na\":\"Spring League\",\"ty\":\"1\",\"np\":\"6\",\"gp\":\"12\","
             "\"se\":\"112\"}]}";
    screens->GotoScreen(TOURS_SCREEN_ID, nullptr);
    EXPECT_STREQ(list->GetButton(TOURS_LOGGED_IN_TEXT)->GetTextP(), "Network account: Anna");
    EXPECT_STREQ(list->GetButton(TOURS_LOGIN)->GetTextP(), "Settings");
    EXPECT_TRUE(list->GetButton(TOURS_VIEW)->IsActive());
    MWinTabPanel* panel = list->GetTabPanel(TOURS_EXISTING);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetNumRows(), 1);
    const char* const row[4] = {"Spring League", "League", "6", "12"};
    for (int column = 0; column < 4; column++)
        EXPECT_STREQ(ToursCC::GetExistingCellText(0, column, panel), row[column]) << column;
    // Here the arguments are row, then column, and row -1 is the heading. With one tournament, row
    // 1 is past the end and gives null.
    EXPECT_STREQ(ToursCC::GetExistingCellText(-1, 2, panel), "Num Players");
    EXPECT_EQ(ToursCC::GetExistingCellText(1, 0, panel), nullptr);

    // Without a network account the form is out of reach.
    details->Setup = 0;
    // Verified is still 1 at this point, so the missing set-up alone brings the popup.
    Press(list, TOURS_CREATE);
    EXPECT_EQ(TakePopup(), "You need to be logged in to your Brindlewood Network or Forums account first.\n\nPress "
                           "the \"Login\" button below to login.|OK|");
    EXPECT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOURS_SCREEN_ID);
}

TEST_F(ToursTest, WithoutATournamentsObjectEveryScreenGoesBack)
{
    game->SetToursForTests(nullptr);
    for (EngUInt32 id :
         {(EngUInt32)TOURS_SCREEN_ID, (EngUInt32)TOUR_NEW_SCREEN_ID, (EngUInt32)TOUR_LEAGUE_SETUP_SCREEN_ID})
    {
        // Emptied for each screen, so the errors of one can't stand in for those of the next.
        DebugResetForTests();
        screens->GotoScreen(id, nullptr);
        EXPECT_EQ(screens->GetCurrentScreen(), (EngUInt32)CRIB_SCREEN_MAIN) << EngMainGetFourCharCodeText(id);
        EXPECT_TRUE(EngLogHasError("GetTours@Game")) << EngLogErrorRecords();
        EXPECT_TRUE(EngLogHasError("Not implemented.")) << EngLogErrorRecords();
    }
    // The view needs none.
    screens->GotoScreen(TOUR_VIEW_SCREEN_ID, nullptr);
    EXPECT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOUR_VIEW_SCREEN_ID);
    MWinTabPanel* panel = group->GetTourViewCC()->GetTabPanel(TOURVIEW_EXISTING);
    // The arguments run the other way round from the list's cell function: column first, then row,
    // with the heading in row 0. Column 2 is "Num Players" in both.
    EXPECT_STREQ(TourViewCC::FillExistingCB(2, 0, panel), "Num Players");
    EXPECT_STREQ(TourViewCC::FillExistingCB(2, 1, panel), "");
}

// The project's web service keeps the tournaments; one server for the suite.
class ToursServiceTest : public ToursTest
{
  protected:
    // The server and its data folder last for the whole suite, so a tournament made by one test is
    // still there for the next. The test below expects exactly one; another test that creates some
    // would have to allow for that.
    static void SetUpTestSuite()
    {
        // A writable array, not a string constant, because mkdtemp puts the folder's real name
        // into it.
        char pattern[] = "/tmp/toursweb_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_data = pattern;
        s_server = new ToolServer();
        ASSERT_TRUE(s_server->Start("cribbage-webservice", {"--data", s_data, "--seconds", "600"}))
            << s_server->Error();
    }
    static void TearDownTestSuite()
    {
        // Deleted before the folder is removed, so the service is no longer working in it.
        delete s_server;
        s_server = nullptr;
        EXPECT_EQ(0, system(("rm -rf '" + s_data + "'").c_str()));
    }
    // Sets the same variable as StartScript, so a test uses either the script or the real service.
    void UseService()
    {
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE",
                                           ("http://127.0.0.1:" + std::to_string(s_server->Port())).c_str());
    }
    static std::string s_data;
    static ToolServer* s_server;
};
std::string ToursServiceTest::s_data;
ToolServer* ToursServiceTest::s_server = nullptr;

TEST_F(ToursServiceTest, ALeagueMadeOnTheScreensIsListedAndItsPasswordKeptOnlyAsAHash)
{
    UseService();
    screens->GotoScreen(TOURS_SCREEN_ID, nullptr);
    Press(group->GetToursCC(), TOURS_CREATE);
    ASSERT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOUR_NEW_SCREEN_ID);
    // Filled only once the form is open, so that opening it can't change these values. The
    // password is one word of letters, as a restricted tournament requires.
    _TourInfo* info = Fill("Spring League 2016!", 1, 1, "Wombat");
    snprintf(info->desc1, sizeof(info->desc1), "%s", "Games on Sundays");
    Press(group->GetTourNewCC(), TOURNEW_CREATE);
    ASSERT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOUR_LEAGUE_SETUP_SCREEN_ID);
    TourLeagueSetupCC* league = group->GetTourLeagueSetupCC();
    // The three choices come back from the service as the settings text "112".
    league->GetButton(TOURLSE_NUM_PLAYS)->ChoiceSetSel(0, 1);
    league->GetButton(TOURLSE_GAMES_LENGTH)->ChoiceSetSel(1, 1);
    league->GetButton(TOURLSE_GAMES_PER_MATCH)->ChoiceSetSel(1, 1);
    Press(league, TOURLSE_CREATE);
    EXPECT_EQ(TakePopup(), "");
    ASSERT_EQ(screens->GetCurrentScreen(), (EngUInt32)TOURS_SCREEN_ID) << EngLogErrorRecords();

    // Back on the list, the league comes from the service.
    ToursList* list = tours->GetList();
    // Nothing here asks for the list: the set-up screen returns to the list screen, and opening
    // that fetches it. The count of 1 also relies on the data folder having started empty.
    ASSERT_EQ(list->GetNumTours(), 1);
    EXPECT_STREQ(list->GetTour(0)->name, "Spring League 2016!");
    EXPECT_EQ(list->GetTour(0)->type, TOUR_TYPE_LEAGUE);
    EXPECT_STREQ(list->GetTour(0)->settings, "112");
    EXPECT_TRUE(group->GetToursCC()->GetButton(TOURS_VIEW)->IsActive());

    // The same name again is taken.
    EXPECT_FALSE(tours->CreateNewTour(mwin, info));
    // The record still holds everything the first creation sent, so it passes the game's own
    // checks and the refusal comes from the service.
    EXPECT_EQ(TakePopup(), "A tournament with this name already exists.|OK|");

    const nlohmann::json document = ServiceDocument(s_data + "/tours.json");
    const std::string stored = document.dump();
    // A reference into the parsed document, which has to outlive it.
    const nlohmann::json& tour = document["tours"][0];
    EXPECT_EQ(tour["desc1"], "Games on Sundays");
    // The service keeps the record's value, not the query's: access 1 travels as 2 and is stored
    // as 1 again.
    EXPECT_EQ(tour["access"], "1");
    EXPECT_EQ(tour["program"], "Cribbage");
    EXPECT_EQ(stored.find("Wombat\""), std::string::npos);
    EXPECT_EQ(tour["hash"].get<std::string>().size(), 64u);
    EXPECT_EQ(AllLog().find("Wombat"), std::string::npos);
    // The coded form is searched for as well, since anyone with the key could turn it back into
    // the password.
    EXPECT_EQ(AllLog().find(Coded("MapleQuivers", "Wombat")), std::string::npos);
}
