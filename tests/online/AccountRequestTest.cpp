// The account requests against a server whose answers each test chooses: what
// each request sends, how every answer is read, and what is refused before
// anything is sent.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstring>
#include <fstream>
#include <unistd.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Account.h"
#include "AccountAvatar.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "EngRandom.h"
#include "EngZlib.h"
#include "LocalWebServer.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "PopupTexts.h"
#include "ScopedEnv.h"
#include "WebServiceCodec.h"

namespace
{
// Each path is both the route registered on the server and the key of the stored reply, so the
// text a test passes to Reply must be one of these for a request to find its answer.
const char* const k_login = "/cgi-bin/network/AccountsLogin.cgi";
const char* const k_details = "/cgi-bin/network/UpdateDetailsIG.cgi";
const char* const k_email = "/cgi-bin/network/ChangeEmail.cgi";
const char* const k_report = "/cgi-bin/network/UpdateStatsIG.cgi";
const char* const k_ratings = "/cgi-bin/network/GetRatings.cgi";
const char* const k_games = "/cgi-bin/network/GetGames.cgi";

struct Received
{
    std::string path;
    std::string target; // path and query as sent
    // A plain map: if a parameter came twice, only its last value would be left here. Values are
    // still in their coded form, so texts go through Decoded before they are compared.
    std::map<std::string, std::string> params;
    std::string body;
};

// Every script answers what the test put in replies; every request is kept.
class CannedSite
{
  public:
    CannedSite()
    {
        // One handler per script, registered for GET and POST alike, so a test can look at what
        // was sent in the query or in the body without caring which method carried it.
        for (const char* path : {k_login, k_details, k_email, k_report, k_ratings, k_games})
        {
            // The handler keeps this pointer for as long as the server runs, so the object must
            // stay where it was built; the fixture makes it on the heap and shares it by pointer.
            auto handler = [this, path](const httplib::Request& request, httplib::Response& response)
            {
                // Handlers run on the server's threads while the test thread calls Take and Reply,
                // so both received and replies are touched only under this lock.
                std::lock_guard<std::mutex> guard(lock);
                Received got{path, request.target, {}, request.body};
                for (const auto& param : request.params)
                    got.params[param.first] = param.second;
                received.push_back(got);
                // Indexing the map adds an empty text for a script nobody set a reply for, so such
                // a script answers with an empty body rather than an error.
                response.set_content(replies[path], "text/plain");
            };
            web.server.Get(path, handler);
            web.server.Post(path, handler);
        }
        // An avatar of as many bytes as its name says.
        web.server.Get(R"(/network/avatars/(\d+)\.png)",
                       [](const httplib::Request& request, httplib::Response& response)
                       { response.set_content(std::string(std::stoul(request.matches[1].str()), 'p'), "image/png"); });
        // Kept as a flag because a constructor cannot use ASSERT_TRUE; SetUpTestSuite checks it
        // instead.
        started = web.Start();
    }
    // Hands over the requests kept since the last call and leaves the list empty, so indices into
    // the result start at the first request after the previous Take. Tests also call it just to
    // drop requests they do not want to count.
    std::vector<Received> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Received> out;
        out.swap(received);
        return out;
    }
    // A reply stays in force until the same path is given another one, also across tests, since
    // the site is shared and SetUp clears only the requests. A test should set its reply before
    // the call that needs it.
    void Reply(const char* path, const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        replies[path] = text;
    }

    LocalWebServer web;
    bool started = false;
    std::mutex lock;
    std::map<std::string, std::string> replies;
    std::vector<Received> received;
};

std::string Decoded(const std::string& coded)
{
    std::string plain;
    // A text that does not decode fails the test but does not stop it; the caller then compares
    // whatever is in plain and reports that as well.
    EXPECT_TRUE(webcodec::Base64UrlDecode(coded, &plain)) << coded;
    return plain;
}

// A data script's answer: "Y " and the table's JSON in an envelope.
std::string TableAnswer(const char* key, const nlohmann::json& table)
{
    std::string envelope;
    // The key belongs to the script being answered: the ratings and games tests each pass their
    // own, and the ratings test opens the request with the same one.
    EXPECT_TRUE(webcodec::Seal(key, table.dump(), &envelope));
    return "Y " + envelope;
}

// Builds the rows member of a table: each row becomes an object whose cells are named by column,
// so {"Ben", "1500"} gives {"_0":"Ben","_1":"1500"}. All cells are strings, numbers too. The width
// is not checked against num_cols, which each test states by itself.
nlohmann::json Rows(const std::vector<std::vector<std::string>>& rows)
{
    nlohmann::json out = nlohmann::json::array();
    for (const auto& row : rows)
    {
        nlohmann::json cells = nlohmann::json::object();
        for (size_t i = 0; i < row.size(); i++)
            cells["_" + std::to_string(i)] = row[i];
        out.push_back(cells);
    }
    return out;
}

// Joins the messages logged since the last DebugResetForTests, one to a line. A test that must tie
// a message to one call has to reset the log just before that call.
std::string LogText()
{
    std::string all;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        all += std::string(DebugGetMessage(i)) + "\n";
    return all;
}

// Gives each test a fresh window, an empty log and no kept requests, while the server is started
// once for the whole suite.
class AccountRequestTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // Curl is set up once, ahead of the first request of the suite.
        CurlInterface_InitCurl();
        site = new CannedSite();
        ASSERT_TRUE(site->started);
    }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        DebugResetForTests();
        Account_SetupGlobals(1, 1, 0, 1, 2);
        // Points the account code at the local server. The port is known only once the server has
        // started, so the address is built here, and the member keeps the override in place for
        // the whole test.
        site_env = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE",
                                               ("http://127.0.0.1:" + std::to_string(site->web.Port())).c_str());
        // Drops requests a previous test left behind, so counts such as got.size() start from
        // zero.
        site->Take();
        eng_screen_width = 640;
        eng_screen_height = 480;
        mwin = new MWin(nullptr);
        mwin->Startup();
    }
    void TearDown() override
    {
        delete mwin;
        DebugResetForTests();
    }
    // Does nothing when no popup is up, so it can follow a failed expectation. Tests call it after
    // each refusal because a popup left up would keep the next message from being shown.
    void ClosePopup()
    {
        if (mwin->IsPopupOn()) mwin->PopupTurnOff();
    }

    static CannedSite* site;
    std::unique_ptr<ScopedEnv> site_env;
    MWin* mwin = nullptr;
};
CannedSite* AccountRequestTest::site = nullptr;

TEST(AccountPasswordHash, FortyEightSafeCharactersAroundTheDigest)
{
    // A fixed seed makes the random letters repeatable, which the comparison at the end of this
    // test rests on.
    EngRandomSeed(7);
    char* hash = Account_GetPasswordHashFromPassword("secret");
    ASSERT_NE(hash, nullptr);
    // Copied because the caller owns the returned buffer and frees it with EngFree on the next
    // line; the copy is compared again after that.
    const std::string text = hash;
    EngFree(hash, 0, "test");
    // 36 bytes in base64 are 36 / 3 * 4 = 48 characters with nothing left over, so no padding sign
    // is needed and the text can go into a query as it is.
    ASSERT_EQ(text.size(), 48u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-."),
              std::string::npos);
    std::string block;
    ASSERT_TRUE(webcodec::Base64UrlDecode(text, &block));
    // The block is two letters, the 32 bytes of the SHA-256 digest and two more letters: 2 + 32 +
    // 2 = 36.
    ASSERT_EQ(block.size(), 36u);
    static const char k_sha256_secret[] = "2bb1b87d13acad6621975845e70f331de99e587ba9d7a8235e210fccde5a0411";
    // 64 hex digits and the closing zero. Each snprintf writes two digits and a zero, which the
    // next round overwrites.
    char hex[65];
    for (int i = 0; i < 32; i++)
        snprintf(hex + 2 * i, 3, "%02x", (unsigned char)block[2 + i]);
    EXPECT_STREQ(hex, k_sha256_secret);
    // The four positions outside the digest: bytes 0 and 1 before it, 34 and 35 behind it.
    for (int at : {0, 1, 34, 35})
        EXPECT_TRUE(isalpha((unsigned char)block[at])) << at;
    // The letters come from the engine's generator: the same seed, the same hash.
    EngRandomSeed(7);
    hash = Account_GetPasswordHashFromPassword("secret");
    EXPECT_EQ(text, hash);
    EngFree(hash, 0, "test");

    // Empties the log so that the message found below can only come from the call with the empty
    // password.
    DebugResetForTests();
    EXPECT_EQ(Account_GetPasswordHashFromPassword(""), nullptr);
    EXPECT_NE(LogText().find("No password."), std::string::npos);
}

TEST_F(AccountRequestTest, AvailabilityTellsFreeTakenAndNoAnswerApart)
{
    const struct
    {
        const char* reply;
        // 1 means free, 0 means taken and -1 means no usable answer. Only the exact texts "Y" and
        // "N" count: "Yes" and "N " with a trailing blank both give -1, so a damaged answer is not
        // mistaken for a taken name.
        int result;
    } cases[] = {{"Y", 1}, {"N", 0}, {"X NODB", -1}, {"Yes", -1}, {"N ", -1}, {"", -1}};
    for (const auto& c : cases)
    {
        site->Reply(k_login, c.reply);
        EXPECT_EQ(Account_IsUserNameAvaliable("Ben Hur"), c.result) << c.reply;
        EXPECT_EQ(Account_IsEmailAvaliable("ben@example.org"), c.result) << c.reply;
    }
    const std::vector<Received> got = site->Take();
    // Six cases with two requests each make twelve. The name is asked first in each round, so
    // got[0] is a name request and got[1] an e-mail request.
    ASSERT_EQ(got.size(), 2 * (sizeof(cases) / sizeof(cases[0])));
    EXPECT_EQ(got[0].params.at("ac"), "0");
    EXPECT_EQ(Decoded(got[0].params.at("un")), "Ben Hur");
    EXPECT_EQ(Decoded(got[1].params.at("em")), "ben@example.org");
    // The log is not cleared between cases, so both messages are looked for once, after the whole
    // loop.
    EXPECT_NE(LogText().find("Could not connect to server."), std::string::npos);
    EXPECT_NE(LogText().find("Unknown data returned from the server."), std::string::npos);

    // Nothing to ask about: no request.
    EXPECT_EQ(Account_IsUserNameAvaliable(""), -1);
    EXPECT_EQ(Account_IsEmailAvaliable("not an address"), -1);
    EXPECT_TRUE(site->Take().empty());
}

TEST_F(AccountRequestTest, RegistrationSendsTheHashAndShowsEachRefusal)
{
    site->Reply(k_login, "Y");
    char taken = 0;
    // Kind 1 registers with a password and no identifier; the call further down with kind 2 does
    // the reverse.
    ASSERT_TRUE(
        Account_RegisterNewUser(1, "Ben", "p4ssword", nullptr, nullptr, "ben@example.org", "GB", &taken, mwin, 1));
    std::vector<Received> got = site->Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].params.at("ac"), "1");
    EXPECT_EQ(Decoded(got[0].params.at("un")), "Ben");
    EXPECT_EQ(got[0].params.at("ph").size(), 48u);
    EXPECT_EQ(Decoded(got[0].params.at("em")), "ben@example.org");
    EXPECT_EQ(got[0].params.at("cc"), "GB");
    // The identifier's parameter is left out altogether, not sent empty.
    EXPECT_EQ(got[0].params.count("fb"), 0u);

    const struct
    {
        const char* reply;
        // The text is searched for within all of the popup's texts, so it may be just a part of
        // what is shown. "Y 1" is among the refusals because registration accepts a bare "Y" only,
        // unlike sign-in, which needs the digit.
        const char* text;
    } refusals[] = {
        {"X email", "That e-mail address is already associated with an account."},
        {"X bad_email", "That e-mail address is not acceptable."},
        {"X uname", "That username is already associated with an account."},
        {"X bad_uname", "That user name is not acceptable."},
        {"X NODB", "Could not connect to server."},
        {"X PWBD", "The name or password entered was not correct."},
        {"X UNUN", "The name or password entered was not correct."},
        {"X PWTM", "Too many sign-in attempts for this account. Please try again in a few minutes."},
        {"X too_many", "Too many new accounts were made from your network. Please try again later."},
        {"Y 1", "Problem reading data from the server."},
        {"", "No data received from server."},
    };
    for (const auto& r : refusals)
    {
        site->Reply(k_login, r.reply);
        // Cleared each round; otherwise the 1 set by "X email" would still be there for the
        // replies after it.
        taken = 0;
        EXPECT_FALSE(
            Account_RegisterNewUser(1, "Ben", "p4ssword", nullptr, nullptr, "ben@example.org", "GB", &taken, mwin, 1));
        // The flag speaks of the e-mail address alone: "X uname" also reports something taken, yet
        // leaves it at 0.
        EXPECT_EQ(taken, strcmp(r.reply, "X email") == 0 ? 1 : 0) << r.reply;
        EXPECT_NE(PopupButtonTexts(mwin).find(r.text), std::string::npos) << r.reply << ": " << PopupButtonTexts(mwin);
        ClosePopup();
    }
    // A social account sends its identifier and no hash.
    site->Reply(k_login, "Y");
    // Drops the requests made by the refusal loop, so the social registration is the only one
    // counted below.
    site->Take();
    EXPECT_TRUE(
        Account_RegisterNewUser(2, "Ann", nullptr, "F_12345", nullptr, "ann@example.org", "US", nullptr, mwin, 1));
    got = site->Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Decoded(got[0].params.at("fb")), "F_12345");
    EXPECT_EQ(got[0].params.count("ph"), 0u);

    // Broken rules and a bad name are refused before anything is sent.
    EXPECT_FALSE(
        Account_RegisterNewUser(1, "Ben", nullptr, nullptr, nullptr, "ben@example.org", "GB", nullptr, mwin, 1));
    // The three broken rules are a password account without a password, a social account that also
    // has a password, and an account without an e-mail address.
    EXPECT_FALSE(Account_RegisterNewUser(2, "Ben", "pw", "F_1", nullptr, "ben@example.org", "GB", nullptr, mwin, 1));
    EXPECT_FALSE(Account_RegisterNewUser(1, "Ben", "pw", nullptr, nullptr, "", "GB", nullptr, mwin, 1));
    EXPECT_NE(PopupButtonTexts(mwin).find("An internal error occurred."), std::string::npos);
    ClosePopup();
    EXPECT_FALSE(
        Account_RegisterNewUser(1, "Ben_Hur", "pw", nullptr, nullptr, "ben@example.org", "GB", nullptr, mwin, 1));
    // The underscore in "Ben_Hur" is what sets this name apart; "Ben Hur" with a blank is accepted
    // by the availability request above.
    EXPECT_NE(PopupButtonTexts(mwin).find("The username is invalid."), std::string::npos);
    ClosePopup();
    EXPECT_TRUE(site->Take().empty());
}

// A mail the service will not send because the address's mailbox was mailed
// a short while ago is told as that, with when to try again, whichever
// request asked for it; the other refusals of each keep their own texts.
TEST_F(AccountRequestTest, EachMailRefusalTellsItsOwnReason)
{
    // The wait follows this text in words. The number in the reply is in seconds and minutes are
    // rounded up: 2950 / 60 is a little over 49 and is told as 50 minutes. 84900 / 3600 is about
    // 23.6 and is told as about 24 hours. A wait that is not a number, such as "soon", is told as
    // a day.
    const std::string mailed = "That e-mail address was sent a mail a short while ago. Please check its mail, or try "
                               "again in ";
    const struct
    {
        const char* reply;
        std::string text;
    } replies[] = {
        {"X MBTM 20", mailed + "a minute."},
        {"X MBTM 2950", mailed + "50 minutes."},
        {"X MBTM 3600", mailed + "an hour."},
        {"X MBTM 84900", mailed + "about 24 hours."},
        {"X MBTM soon", mailed + "a day."},
        {"X too_many", "Too many new accounts were made from your network. Please try again later."},
        {"X MLTM", "An activation email was sent a short while ago. Please check your mail, or try again later."},
        {"X bad_email", "That e-mail address is not acceptable."},
    };
    Account account(nullptr, "Cribbage");
    ASSERT_TRUE(account.SetupFromNetworkAccount(1, "Ben", nullptr, nullptr, "ben@example.org", "GB", 0));
    for (const auto& r : replies)
    {
        SCOPED_TRACE(r.reply);
        // Compares the first six characters only, as the wait behind them differs from case to
        // case.
        const bool mailbox = strncmp(r.reply, "X MBTM", 6) == 0;
        // Each request is given only the refusals this test expects it to explain: registration
        // gets all but "X MLTM", which is about mailing an existing account again.
        if (mailbox || strcmp(r.reply, "X too_many") == 0 || strcmp(r.reply, "X bad_email") == 0)
        {
            site->Reply(k_login, r.reply);
            EXPECT_FALSE(Account_RegisterNewUser(1, "Ben", "p4ssword", nullptr, nullptr, "ben@example.org", "GB",
                                                 nullptr, mwin, 1));
            EXPECT_NE(PopupButtonTexts(mwin).find(r.text), std::string::npos) << PopupButtonTexts(mwin);
            ClosePopup();
        }
        // The activation mail is for an account that exists already, so the refusal about too many
        // new accounts is left out here.
        if (strcmp(r.reply, "X too_many") != 0)
        {
            site->Reply(k_login, r.reply);
            EXPECT_FALSE(account.ReSendActivationEmail(mwin, 1));
            EXPECT_NE(PopupButtonTexts(mwin).find(r.text), std::string::npos) << PopupButtonTexts(mwin);
            ClosePopup();
        }
        // The change of address goes to a script of its own, so the reply must be set under
        // k_email; of these refusals only the mailbox one is tried on it.
        if (mailbox)
        {
            site->Reply(k_email, r.reply);
            EXPECT_FALSE(Account_ChangeEmailAddress(mwin, "Ben", "ben@example.org", "new@example.org", "cred"));
            EXPECT_NE(PopupButtonTexts(mwin).find(r.text), std::string::npos) << PopupButtonTexts(mwin);
            ClosePopup();
        }
    }
    site->Take();
}

TEST_F(AccountRequestTest, SignInReadsTheStatusDigitAndEveryOtherAnswer)
{
    site->Reply(k_login, "Y 1");
    char status = -1;
    // Success is "Y ", one digit and nothing more; the digit's value, not its character code,
    // lands in status.
    ASSERT_TRUE(Account_CheckUserAndPassword(mwin, "Ben", "p4ss!word", &status, 1));
    EXPECT_EQ(status, 1);
    site->Reply(k_login, "Y 0");
    // An entry that is an e-mail address is sent as "em" and a name as "un", never both; the
    // counts below check that the other parameter is absent.
    ASSERT_TRUE(Account_CheckUserAndPassword(mwin, "ben@example.org", "p4ss!word", &status, 1));
    EXPECT_EQ(status, 0);
    std::vector<Received> got = site->Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(Decoded(got[0].params.at("un")), "Ben");
    EXPECT_EQ(got[0].params.count("em"), 0u);
    EXPECT_EQ(Decoded(got[1].params.at("em")), "ben@example.org");
    EXPECT_EQ(got[1].params.count("un"), 0u);
    EXPECT_EQ(got[1].params.at("ph").size(), 48u);

    const struct
    {
        const char* reply;
        // One character decides between these answers. "Y" without a blank cannot be read at all,
        // "Y " lacks its digit, "Y 12" has one too many, and "Y 1 " with a blank behind the digit
        // means an account that signs in through a social service.
        const char* text;
    } failures[] = {
        {"Y 1 ", "This account needs to connected using Google+ or Facebook."},
        {"Y ", "Incorrect data returned from the server."},
        {"Y 12", "Incorrect data returned from the server."},
        {"Y x", "Incorrect data returned from the server."},
        {"X PWBD", "The password entered was not correct."},
        {"X PWTM", "Too many sign-in attempts for this account. Please try again in a few minutes."},
        {"X NODB", "Could not connect to server."},
        {"X UNUN", "The name or email entered is not associated with an account."},
        {"Y", "Problem reading data from the server."},
        {"", "No data received from server."},
    };
    for (const auto& f : failures)
    {
        site->Reply(k_login, f.reply);
        // A value no reply here sets, so the check below shows that a failed sign-in leaves the
        // caller's status alone.
        status = 7;
        EXPECT_FALSE(Account_CheckUserAndPassword(mwin, "Ben", "p4ss!word", &status, 1)) << f.reply;
        EXPECT_EQ(status, 7);
        EXPECT_NE(PopupButtonTexts(mwin).find(f.text), std::string::npos) << f.reply << ": " << PopupButtonTexts(mwin);
        ClosePopup();
    }
    // Empties the list so that the check after the refused calls sees only what those calls sent.
    // The two requests needed later are still held in got.
    site->Take();

    // Refused before sending: a blank in the password, a missing name, and a
    // query longer than its buffer.
    EXPECT_FALSE(Account_CheckUserAndPassword(mwin, "Ben", "p4ss word", &status, 1));
    EXPECT_NE(PopupButtonTexts(mwin).find("Invalid password entered."), std::string::npos);
    ClosePopup();
    EXPECT_FALSE(Account_CheckUserAndPassword(mwin, "", "p4ssword", &status, 1));
    EXPECT_NE(PopupButtonTexts(mwin).find("The name, email or password entered was not valid."), std::string::npos);
    ClosePopup();
    // 590 letters and the 12 characters of "@example.org" make 602, and base64 turns them into
    // about 803 characters before the other parameters are added.
    const std::string long_email = std::string(590, 'a') + "@example.org";
    EXPECT_FALSE(Account_CheckUserAndPassword(mwin, long_email.c_str(), "p4ssword", &status, 1));
    EXPECT_NE(LogText().find("Query too long."), std::string::npos);
    ClosePopup();
    EXPECT_TRUE(site->Take().empty());

    // With a popup already up the request still runs, quietly.
    ASSERT_TRUE(mwin->PopupMessage("Busy"));
    site->Reply(k_login, "X PWBD");
    EXPECT_FALSE(Account_CheckUserAndPassword(mwin, "Ben", "p4ssword", &status, 1));
    EXPECT_NE(LogText().find("Cannot show popups"), std::string::npos);
    // The text must not have replaced the "Busy" popup that was already up.
    EXPECT_EQ(PopupButtonTexts(mwin).find("The password entered was not correct."), std::string::npos);
    ClosePopup();

    // Neither the password nor its hash reach the log.
    const std::string log = LogText();
    // Searching for "ph=" as well catches a query logged whole, even if the hash in it differs
    // from those checked below.
    for (const char* secret : {"p4ss!word", "p4ssword", "ph="})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    // got still holds the first two sign-ins, each with the hash it really sent.
    for (const Received& r : got)
        EXPECT_EQ(log.find(r.params.at("ph")), std::string::npos);
}

TEST_F(AccountRequestTest, RenameShowsEachRefusalWithAWindowAndLogsItWithout)
{
    const struct
    {
        const char* reply;
        const char* shown;
        // With a window the refusal is a popup for the player; with a null window the same reply
        // gives a different, more technical line in the log. Each case is therefore run twice.
        const char* logged;
    } cases[] = {
        {"X UNUN", "An error occurred.\n\nYou may need to disconnect and connect again.",
         "Username [Ben] does not exist"},
        {"X NUNE", "That username is already taken.", "Username [Benny] taken already"},
        {"X UNCB", "You have already changed your username.", "Username changed already"},
        {"X NODB", "Could not connect to the server.", "Could not connect to server."},
        {"Maybe", "An error occurred at the server.", "Unknown data returned from the server."},
        {"", "No data was returned from the server.", "No data received from server."},
    };
    for (const auto& c : cases)
    {
        site->Reply(k_login, c.reply);
        EXPECT_FALSE(Account_UpdateUserNameOnServer(mwin, "Ben", "Benny", "cred")) << c.reply;
        EXPECT_NE(PopupButtonTexts(mwin).find(c.shown), std::string::npos) << c.reply << ": " << PopupButtonTexts(mwin);
        ClosePopup();
        // Drops what the call with the window logged, so the match below must come from the call
        // without one.
        DebugResetForTests();
        EXPECT_FALSE(Account_UpdateUserNameOnServer(nullptr, "Ben", "Benny", "cred"));
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.reply;
    }
    site->Reply(k_login, "Y");
    site->Take();
    EXPECT_TRUE(Account_UpdateUserNameOnServer(nullptr, "Ben", "Benny", "cred"));
    const std::vector<Received> got = site->Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].params.at("ac"), "8");
    EXPECT_EQ(Decoded(got[0].params.at("un")), "Ben");
    EXPECT_EQ(Decoded(got[0].params.at("nun")), "Benny");
    // The credential is passed on as given; it is not hashed again the way a typed password is.
    EXPECT_EQ(got[0].params.at("ph"), "cred");
}

TEST_F(AccountRequestTest, TheEnvelopedFormsCarryTheirTextsWhole)
{
    site->Reply(k_details, "Y ok");
    ASSERT_TRUE(Account_UpdateCountryCodeOnServer("ab", "US", "cred"));
    // The first argument chooses the tag in the text: "ab" goes out as _UN_, an e-mail address as
    // _EM_.
    ASSERT_TRUE(Account_UpdateFacebookOrGoogleIdOnServer("ab@example.org", "G_77", "G_77"));
    std::vector<Received> got = site->Take();
    ASSERT_EQ(got.size(), 2u);
    std::string plain;
    ASSERT_TRUE(webcodec::Open("KTX_WORLF_58", got[0].params.at("b"), &plain));
    // The plain text ends in seven zero bytes. They are added as a separate string because a
    // literal would stop at its first zero and the comparison would miss them.
    EXPECT_EQ(plain, std::string("_UN_:ab_CC_:US_#_") + std::string(7, '\0'));
    // Compares the path and the three characters "?b=", so the envelope has to be the first
    // parameter of the query.
    EXPECT_EQ(got[0].target.compare(0, strlen(k_details) + 3, std::string(k_details) + "?b="), 0);
    ASSERT_TRUE(webcodec::Open("KTX_WORLF_58", got[1].params.at("b"), &plain));
    EXPECT_EQ(plain, std::string("_EM_:ab@example.org_FB_:G_77_#_") + std::string(7, '\0'));
    EXPECT_EQ(got[0].params.at("ph"), "cred");
    EXPECT_EQ(got[1].params.at("ph"), "G_77");
    // Byte mode: the prefix alone decides.
    site->Reply(k_details, "Y");
    // "Y" without the blank is refused while "Y ok" passed above, so the prefix includes the blank
    // and what follows it is ignored.
    EXPECT_FALSE(Account_UpdateCountryCodeOnServer("ab", "US", "cred"));

    site->Reply(k_email, "Y queued");
    ASSERT_TRUE(Account_ChangeEmailAddress(mwin, "ab", "ab@example.org", "new@example.org", "cred"));
    site->Reply(k_email, "N ");
    EXPECT_FALSE(Account_ChangeEmailAddress(mwin, "ab", "ab@example.org", "new@example.org", "cred"));
    EXPECT_NE(PopupButtonTexts(mwin).find("A problem occurred at the server."), std::string::npos);
    ClosePopup();
    // "new" is no e-mail address, so this call sends nothing and is missing from the count of four
    // below.
    EXPECT_FALSE(Account_ChangeEmailAddress(mwin, "ab", "ab@example.org", "new", "cred"));
    EXPECT_NE(PopupButtonTexts(mwin).find("Your new email address is not valid."), std::string::npos);
    ClosePopup();
    site->Reply(k_report, "Y ");
    // The null reporter is sent as an empty string, as the text compared at the end shows.
    ASSERT_TRUE(Account_ReportQuitter("Quinn", "Cribbage", "R1", 2, nullptr, "cred"));

    got = site->Take();
    ASSERT_EQ(got.size(), 4u); // details refused by the reply, two e-mail changes, one report
    // The e-mail change: members in order, the text's zero inside the
    // envelope and one behind it.
    ASSERT_FALSE(got[1].body.empty());
    // This body has one zero byte behind the envelope, which has to be cut off before Open is
    // given the rest.
    EXPECT_EQ(got[1].body.back(), '\0');
    ASSERT_TRUE(webcodec::Open("VRQ_J_PLOVU_73", got[1].body.substr(0, got[1].body.size() - 1), &plain));
    // Compared as text, not as parsed JSON, so the order of the members and the absence of blanks
    // count too.
    EXPECT_EQ(plain, std::string("{\"v\":1,\"un\":\"ab\",\"oe\":\"ab@example.org\",\"ne\":\"new@example.org\","
                                 "\"ph\":\"cred\"}") +
                         std::string(1, '\0'));
    // Unlike the e-mail change, the report's body is opened whole, with no byte cut off; only the
    // zero inside the envelope is there.
    ASSERT_TRUE(webcodec::Open("TWD_HAK_SM_64", got[3].body, &plain));
    EXPECT_EQ(plain, std::string("{\"version\":1,\"quitter\":\"Quinn\",\"program\":\"Cribbage\",\"room_short\":\"R1\","
                                 "\"game_type\":2,\"reporter\":\"\",\"ph\":\"cred\"}") +
                         std::string(1, '\0'));
}

TEST_F(AccountRequestTest, RatingsTakeOneRowOfFiveNumbers)
{
    const char* key = "PLW_SOMBERLY_37";
    const struct
    {
        const char* name;
        nlohmann::json table;
        // Whether the call succeeds. An answer with rc 0 is a success without a rating, so it
        // returns true and still leaves the outputs as they were.
        bool ok;
        EngUInt16 level;
        EngUInt32 played;
    } cases[] = {
        {"a rating", {{"rc", 1}, {"num_cols", 5}, {"rows", Rows({{"Ben", "1500", "10", "6", "3"}})}}, true, 1500, 10},
        {"rc 0 keeps the outputs", {{"rc", 0}}, true, 9, 9},
        {"two rows",
         {{"rc", 2}, {"num_cols", 5}, {"rows", Rows({{"Ben", "1", "1", "1", "1"}, {"Ben", "1", "1", "1", "1"}})}},
         false,
         9,
         9},
        {"four columns", {{"rc", 1}, {"num_cols", 4}, {"rows", Rows({{"Ben", "1", "1", "1"}})}}, false, 9, 9},
        {"level over 16 bits",
         {{"rc", 1}, {"num_cols", 5}, {"rows", Rows({{"Ben", "70000", "1", "1", "1"}})}},
         false,
         9,
         9},
        {"count over 32 bits",
         {{"rc", 1}, {"num_cols", 5}, {"rows", Rows({{"Ben", "1", "4294967296", "1", "1"}})}},
         false,
         9,
         9},
        {"not a number", {{"rc", 1}, {"num_cols", 5}, {"rows", Rows({{"Ben", "1", "1", "1", "x"}})}}, false, 9, 9},
        {"a sign", {{"rc", 1}, {"num_cols", 5}, {"rows", Rows({{"Ben", "1", "-1", "1", "1"}})}}, false, 9, 9},
    };
    for (const auto& c : cases)
    {
        site->Reply(k_ratings, TableAnswer(key, c.table));
        // 9 marks an output that was not written: the refused tables must leave it there. 70000 is
        // above 65535, the most a 16-bit level can hold, and 4294967296 is one more than 32 bits
        // can hold, so both must be refused and not cut down to a smaller number.
        EngUInt32 played = 9, won = 9, lost = 9;
        EngUInt16 level = 9;
        EXPECT_EQ(Account_GetRatingsFromServer("Cribbage", "Lounge", 1, "Ben", &played, &won, &lost, &level), c.ok)
            << c.name;
        // The level comes from the second column and the count of games played from the third:
        // 1500 and 10 in the first case.
        EXPECT_EQ(level, c.level) << c.name;
        EXPECT_EQ(played, c.played) << c.name;
    }
    const std::vector<Received> got = site->Take();
    ASSERT_FALSE(got.empty());
    std::string plain;
    // The request is sealed with the same key as its answer, and its text carries one closing zero
    // inside the envelope.
    ASSERT_TRUE(webcodec::Open(key, got[0].body, &plain));
    EXPECT_EQ(plain,
              std::string("{\"program\":\"Cribbage\",\"room_name\":\"Lounge\",\"game_type\":1,\"user_name\":\"Ben\"}") +
                  std::string(1, '\0'));
}

TEST_F(AccountRequestTest, RecentGamesKeepFiftyRowsOfCompletePlayers)
{
    const char* key = "QZT_HOLVER_82";
    Account account(nullptr, "Cribbage");
    ASSERT_TRUE(account.SetupFromNetworkAccount(1, "Ben", nullptr, nullptr, "ben@example.org", "GB", 1));
    // The room and game type must be set before a current rating entry can be asked for; the
    // updates below write their games into that entry.
    ASSERT_TRUE(account.SetCurrentRoomAndGameType("Lounge", 1));
    _AccountRating* entry = account.GetCurrentRating(1);
    ASSERT_NE(entry, nullptr);

    // Sixty games: the first fifty are kept.
    std::vector<std::vector<std::string>> rows;
    // The eleven columns are four names, four scores, the date, one left empty here, and the
    // flags. Ben's score is the row's index, so the kept games can be told apart.
    for (int i = 0; i < 60; i++)
        rows.push_back({"Ben", "Ann", "", "", std::to_string(i), "121", "", "", "2026-06-22 10:00:00", "", "0"});
    site->Reply(k_games, TableAnswer(key, {{"rc", 60}, {"num_cols", 11}, {"rows", Rows(rows)}}));
    ASSERT_TRUE(account.UpdateCurrentNetGamesFromServer(entry));
    ASSERT_EQ(entry->GameCount, 50u);
    // Score 49 in the last place shows that the games kept are rows 0 to 49 in their order, not
    // the latest fifty.
    EXPECT_EQ(entry->Games[49].Players[0].Score, 49);
    // The time of day is cut off and only the ten characters of the date stay.
    EXPECT_STREQ(entry->Games[0].Date, "2026-06-22");

    // The players end at the first name or score missing; rows without a
    // player or with a number that does not read are dropped.
    rows = {
        {"Ben", "Ann", "Cy", "Di", "100", "", "90", "80", "2026-06-22", "", "0"},
        {"", "Ann", "", "", "", "121", "", "", "2026-06-22", "", "0"},
        {"Ben", "Ann", "", "", "100", "121", "", "", "2026-06-22", "", "16"},
        {"Ben", "Ann", "", "", "100", "x", "", "", "2026-06-22", "", "0"},
        {"Ben", "Ann", "Cy", "", "100", "121", "110", "", "2026-06-22 10:00", "", "2"},
    };
    site->Reply(k_games, TableAnswer(key, {{"rc", 5}, {"num_cols", 11}, {"rows", Rows(rows)}}));
    ASSERT_TRUE(account.UpdateCurrentNetGamesFromServer(entry));
    // Rows one and five are left, and they replace the fifty games from before. Row two has no
    // first name, row four has "x" for a score, and row three has flags of 16, one more than the
    // 15 that four players' bits can make.
    ASSERT_EQ(entry->GameCount, 2u);
    // Ann's score is missing in row one, so the list ends after Ben, although Cy and Di have
    // scores.
    EXPECT_EQ(entry->Games[0].PlayerCount, 1);
    const _AccountNetGame& game = entry->Games[1];
    ASSERT_EQ(game.PlayerCount, 3);
    // Ann is flagged: the first unflagged score is Ben's, the last Cy's.
    const struct
    {
        const char* name;
        // Flags of 2 set bit 1, which is the second player, Ann. Her 121 is therefore passed over,
        // and the marks go to Ben's 100 and Cy's 110. Ben is local because the account carries his
        // name.
        int score, flagged, local, first, last;
    } players[] = {{"Ben", 100, 0, 1, 1, 0}, {"Ann", 121, 1, 0, 0, 0}, {"Cy", 110, 0, 0, 0, 1}};
    for (int j = 0; j < 3; j++)
    {
        EXPECT_STREQ(game.Players[j].Name, players[j].name);
        EXPECT_EQ(game.Players[j].Score, players[j].score);
        EXPECT_EQ(game.Players[j].Flagged, players[j].flagged) << j;
        EXPECT_EQ(game.Players[j].IsLocal, players[j].local) << j;
        EXPECT_EQ(game.Players[j].FirstUnflaggedScore, players[j].first) << j;
        EXPECT_EQ(game.Players[j].LastUnflaggedScore, players[j].last) << j;
    }
    // All flagged: neither byte is set.
    rows = {{"Ben", "Ann", "", "", "100", "100", "", "", "d", "", "3"}};
    site->Reply(k_games, TableAnswer(key, {{"rc", 1}, {"num_cols", 11}, {"rows", Rows(rows)}}));
    ASSERT_TRUE(account.UpdateCurrentNetGamesFromServer(entry));
    ASSERT_EQ(entry->GameCount, 1u);
    EXPECT_EQ(entry->Games[0].Players[0].FirstUnflaggedScore + entry->Games[0].Players[1].LastUnflaggedScore, 0);

    // No table: the games stay.
    site->Reply(k_games, "X NODB");
    // A failed update returns false before it touches the entry, so the one game from the previous
    // answer is still there.
    EXPECT_FALSE(account.UpdateCurrentNetGamesFromServer(entry));
    EXPECT_EQ(entry->GameCount, 1u);
}
} // namespace

namespace
{
TEST_F(AccountRequestTest, AnAvatarDownloadStopsAtItsCapAndLeavesNothing)
{
    // An array and not a pointer to a literal, because mkdtemp writes the folder's real name over
    // the X characters.
    char pattern[] = "/tmp/cribbage-avatar-dl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string destination = folder + "/Ben.png";
    // The server sends as many bytes as the name says. 5242880 is 5 * 1024 * 1024, exactly the
    // cap, and must pass; 5242881 is one byte over and must fail.
    ASSERT_TRUE(Account_DownloadAvatarToFile("5242880.png", destination.c_str()));
    // Opened at its end, so tellg gives the size of the file without reading it.
    std::ifstream whole(destination, std::ios::binary | std::ios::ate);
    EXPECT_EQ((long long)whole.tellg(), 5242880LL);
    // The complete file has to go first, or the check after the refused download would find it and
    // not what that download left.
    ASSERT_EQ(unlink(destination.c_str()), 0);
    EXPECT_FALSE(Account_DownloadAvatarToFile("5242881.png", destination.c_str()));
    EXPECT_NE(access(destination.c_str(), F_OK), 0);
    // Names without an extension are refused before anything is asked.
    EXPECT_FALSE(Account_DownloadAvatarToFile("Ben", destination.c_str()));
    // Here the avatar's name is fine and the destination lacks the extension; the call before has
    // it the other way round.
    EXPECT_FALSE(Account_DownloadAvatarToFile("Ben.png", (folder + "/Ben").c_str()));
    // Counts hidden entries too, so a partial download left under another name in this folder
    // would also fail the test.
    EXPECT_EQ(system(("test $(ls -A '" + folder + "' | wc -l) -eq 0").c_str()), 0);
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}
} // namespace
