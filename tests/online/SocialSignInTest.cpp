// The two social sign-ins against loopback stand-ins of the sites, with the
// stand-in browser program loading the stand-ins' pages: the sign-in objects'
// steps, what they read from the sites' replies, their time-outs on the
// program's clock, and whole sign-ins through the screens that end in a
// loaded player. No log of any run may hold a token, a code or the secret.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "AccSocialScreens.h"
#include "Account.h"
#include "AccountScreens.h"
#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "Facebook.h"
#include "GPlus.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "PopupTexts.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "SocialStandIns.h"
#include "ToolServer.h"
#include "UserClass.h"

namespace
{
class SocialSignInTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        char pattern[] = "/tmp/cribbage-social-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and holds
        // the real path only after this call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        DebugSetLogFilename((home + "/run.log").c_str(), 1);
        // The settings are members and not locals, so that they outlast SetUp. Members are
        // destroyed after TearDown has returned, so the variables still hold while it runs. This
        // one has to be set before PrefFolderSetup, or the run's accounts would not land under the
        // temporary folder.
        data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", home.c_str());
        browser_mode = std::make_unique<ScopedEnv>("CRIBBAGE_FAKE_BROWSER_MODE", "follow");
        EngBrowser::SetProgramForTests((std::string(EngFileGetExecutableFolder()) + "/cribbage-web-fake").c_str());
        PrefFolderResetForTests();
        PrefFolderSetup("Cribbage Test", 0, nullptr);
        ASSERT_TRUE(EngEncryptionInit("accounts-key"));
        users = PrefFolderGetSubFolder("Users", 1);
        // The tests append "/name" to this path and give the result to stat, which takes only
        // forward slashes as separators.
        for (char& c : users)
            if (c == '\\') c = '/';
        CurlInterface_InitCurl();
        program = std::make_unique<Program>();
        game = std::make_unique<Game>(program.get(), nullptr, -1);
        screens = game->GetScreens();
        mwin = game->GetMWin();
        ASSERT_EQ(1, screens->SetupAllScreens()) << EngLogErrorRecords();
        screens->StartScreen(CRIB_SCREEN_MAIN, 1);
        // A popup raised by opening the main screen is closed here, so that a test reading popup
        // texts later finds only what its own sign-in put up.
        if (mwin->IsPopupOn()) mwin->PopupTurnOff();
        group = screens->GetAccountScreens();
        // The clock goes back to 1000 for each test, so the two classes' own tick clocks, reached
        // through static calls, are reset with it. A time kept from an earlier test could
        // otherwise lie ahead of the new clock.
        eng_main_time = 1000.0;
        Facebook::ResetTickClock();
        GPlus::ResetTickClock();
        ASSERT_TRUE(facebook_site.Start());
        ASSERT_TRUE(google_site.Start());
    }
    void TearDown() override
    {
        // The game was built with a pointer to the program, so it has to go first.
        game.reset();
        program.reset();
        // Whatever ran, nothing secret reached the log, in memory or on disk.
        std::string log = Log();
        std::ifstream file(home + "/run.log");
        log += std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        for (const std::string& secret : {facebook_site.token, google_site.code, google_site.access_token,
                                          google_site.refresh_token, google_site.client_secret})
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        EngBrowser::SetProgramForTests(nullptr);
        EngMainResetForTests();
        PrefFolderResetForTests();
        DebugResetForTests();
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }
    // Joins the messages held in memory in index order, one to a line, so that a test can search
    // them all with a single find.
    static std::string Log()
    {
        std::string all;
        for (int i = 0; i < DebugGetNumMessages(); i++)
            all += std::string(DebugGetMessage(i)) + "\n";
        return all;
    }
    bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // The browser has shown a page (or ended): waits on the program, not the clock.
    static void WaitForPage(EngBrowser* browser)
    {
        // Gives up after 20000 sleeps of 1 ms, about 20 seconds, and returns without reporting it;
        // the caller then ticks anyway and its own checks show what is missing. A browser that has
        // ended leaves the loop at once.
        for (int i = 0; i < 20000 && browser->IsOn(); i++)
        {
            char owns = 0;
            char* address = browser->GetURL(&owns);
            // Only an empty address means keep waiting. A null one ends the wait just as a real
            // address does.
            const bool shown = !address || address[0];
            // GetURL tells through owns whether the caller has to release the string. The test on
            // its first character is made above, because the memory may not be read after this.
            if (address && owns) EngFree(address, 0, ENG_FN);
            if (shown) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Ticks the object on the program's clock, a tick period apart, until it
    // answers anything but "working" (the browser's page parts may arrive
    // apart, so the ticks are spread over up to ten seconds).
    template <class SignIn> int TickUntilDone(SignIn& sign_in, double period)
    {
        // 2000 rounds of 5 ms make up the ten seconds. That is real time; the program's clock
        // moves by one period a round however long the browser takes, so a slow page can't use up
        // a sign-in's time-out by itself.
        for (int i = 0; i < 2000; i++)
        {
            WaitForPage(sign_in.GetBrowser());
            // The clock moves before the tick, so that a whole period has passed since the
            // previous tick and the object has work due.
            eng_main_time = eng_main_time + period;
            const int result = sign_in.Tick();
            // Both classes answer 1 while they are working, which is what lets one template serve
            // Facebook and GPlus.
            if (result != 1) return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Running out of rounds hands back the working value, so a caller that compares the result
        // fails its check and does not hang.
        return 1;
    }
    // The screen's frames, with the clock moving half a second each, until
    // the screen is left.
    void RunScreen(EngUInt32 id, EngBrowser* browser)
    {
        // Ends when the screen is left or after 2000 rounds, and doesn't say which. Callers have
        // to check the outcome themselves, such as whether the player is loaded.
        for (int i = 0; i < 2000 && screens->GetCurrentScreen() == id; i++)
        {
            WaitForPage(browser);
            eng_main_time = eng_main_time + 0.5;
            // The controller is looked up by its identifier and ticked directly, so no frame loop
            // of the program has to run.
            screens->GetRegistry()->GetScreenFromID(id, nullptr)->controller->TickCB();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // home is the temporary folder that TearDown removes with all its contents; users is the
    // folder of the account files, written with forward slashes.
    std::string home, users;
    std::unique_ptr<ScopedEnv> data_env, browser_mode;
    std::unique_ptr<Program> program;
    std::unique_ptr<Game> game;
    // These three are borrowed by way of game and must not be used once TearDown has reset it.
    CribScreens* screens = nullptr;
    MWin* mwin = nullptr;
    AccountScreens* group = nullptr;
    FacebookStandIn facebook_site;
    GoogleStandIn google_site;
};

// The tests pass a null argument to the callback, so the count is kept in a global. A test that
// reads it sets it to 0 first.
int g_callbacks = 0;
void CountCallback(void*)
{
    g_callbacks++;
}

// ---------------------------------------------------------------- first site

TEST_F(SocialSignInTest, FacebookReadsTheTokenThenTheUsersOwnDetailsOnce)
{
    // Friends carry ids of their own; the user's stays the one read.
    facebook_site.SetDetails(
        R"({"friends":{"data":[{"name":"Cy","id":"555"}]},"id":"1000234","name":"Jos\u00e9 \"Jo\" Lee",)"
        R"("first_name":"Jos\u00e9 \u20ac","last_name":"\u4e2dLee \ud83d\ude00","email":"jo@example.org"})");
    Facebook facebook("Accounts", nullptr, 1);
    g_callbacks = 0;
    ASSERT_TRUE(facebook.UpdateFriendsList(CountCallback, nullptr));
    EXPECT_EQ(facebook.GetState(), 1);
    EXPECT_FALSE(facebook.UpdateFriendsList(CountCallback, nullptr)); // one at a time
    // One call covers the whole course: the login page, the token, the details request and the
    // callback. The checks below then look at what is left behind.
    EXPECT_EQ(TickUntilDone(facebook, FACEBOOK_TICK_SECONDS), FB_TICK_DETAILS) << EngLogErrorRecords();
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_EQ(facebook.GetState(), 0);
    EXPECT_FALSE(facebook.GetBrowser()->IsOn());
    EXPECT_STREQ(facebook.GetUserId(), "1000234");
    // Names are held with one byte to a character, as in Windows code page 1252: the accented e is
    // E9 and the euro sign 80. The reply's escaped quotes come out as plain ones.
    EXPECT_STREQ(facebook.GetUserNameA(0), "Jos\xe9 \"Jo\" Lee");
    EXPECT_STREQ(facebook.GetFirstName(), "Jos\xe9 \x80");
    // Neither the Chinese character nor the emoji has a byte in that code page, so each becomes a
    // question mark. The emoji is written as two surrogate escapes but still gives a single mark.
    EXPECT_STREQ(facebook.GetLastName(), "?Lee ?");
    EXPECT_STREQ(facebook.GetUserEmail(0), "jo@example.org");
    EXPECT_EQ(facebook_site.details_requests.load(), 1);
    // The details are reported by one tick only; with the state back at 0 the next tick has
    // nothing to do.
    EXPECT_EQ(facebook.Tick(), FB_TICK_IDLE);

    // Another account signed in at the site is not taken for this player's.
    facebook_site.SetDetails(R"({"id":"999","name":"Zed","email":"z@example.org"})");
    // The reply is handed over directly, without the browser. The object still holds 1000234 from
    // the first sign-in, so the identifier 999 does not match and must not replace it.
    EXPECT_EQ(facebook.ProcessUpdatingHtml(R"({"id":"999","name":"Zed"})"), FB_TICK_OTHER_ACCOUNT);
    EXPECT_STREQ(facebook.GetUserId(), "1000234");
    // After a reset the details are gone, and the getters say so.
    facebook.Reset();
    // Missing details are null, not empty strings, so callers have to test the pointer before
    // reading it.
    EXPECT_EQ(facebook.GetUserId(), nullptr);
    EXPECT_EQ(facebook.GetUserEmail(1), nullptr);
    EXPECT_EQ(facebook.GetAccessToken(), nullptr);
}

// Hands addresses and replies straight to the methods that read them, with a new object for each
// row so that no token or state carries over from the row before.
TEST_F(SocialSignInTest, FacebookLoginSuccessAddressesAndDetailsReplies)
{
    const std::string page =
        "http://127.0.0.1:" + std::to_string(facebook_site.web.Port()) + "/connect/login_success.html";
    // A row gives an address, whether it is taken as the success page, the token then held (null
    // means it is not checked) and the state afterwards. In the first row "&" ends the token, so
    // "T" is read and the state becomes 3. In the second the token runs to the end of the address,
    // so none is held and the state is 1. A host with "m." in front counts as the site; another
    // host does not.
    const struct
    {
        std::string address;
        bool processed;
        const char* token;
        int state;
    } addresses[] = {
        {page + "#access_token=T&expires_in=5", true, "T", 3},
        {page + "#access_token=T", true, "", 1},
        {"https://m.127.0.0.1:" + std::to_string(facebook_site.web.Port()) +
             "/connect/login_success.html#access_token=M2&x=1",
         true, "M2", 3},
        {"http://elsewhere.example/connect/login_success.html#access_token=T&x=1", false, nullptr, 1},
    };
    for (const auto& a : addresses)
    {
        Facebook facebook("Accounts", nullptr, 0);
        ASSERT_TRUE(facebook.StartBrowserForLoggingIn(1));
        EXPECT_EQ(facebook.ProcessLoginSuccessUrl(a.address.c_str()), a.processed) << a.address;
        if (a.token)
        {
            EXPECT_STREQ(facebook.GetAccessToken(), a.token) << a.address;
        }
        EXPECT_EQ(facebook.GetState(), a.state) << a.address;
    }
    Facebook facebook("Accounts", nullptr, 0);
    int position = 0;
    EXPECT_TRUE(facebook.IsFbUrl((page + "?a").c_str(), "connect/login_success.html", &position));
    // The position is that of the first character after the matched path, here the "?", so it
    // equals the length of the page's address.
    EXPECT_EQ(position, (int)page.size());
    EXPECT_FALSE(
        facebook.IsFbUrl("ftp://127.0.0.1/connect/login_success.html", "connect/login_success.html", &position));
    // A refused address sets the position to -1, so the value of the earlier match doesn't linger.
    EXPECT_EQ(position, -1);

    // An error object and an empty reply both end the sign-in, while text that is not JSON counts
    // as a page still on its way. An identifier sent as a bare number, not in quotes, is accepted
    // too.
    const struct
    {
        const char* reply;
        int result;
    } replies[] = {
        {R"({"error":{"type":"OAuthException","message":"Session has expired"}})", FB_TICK_FAILED},
        {"<html>Please wait</html>", FB_TICK_WORKING},
        {"", FB_TICK_FAILED},
        {R"({"id":12345,"name":"Numbered"})", FB_TICK_DETAILS},
    };
    for (const auto& r : replies)
    {
        Facebook reader("Accounts", nullptr, 0);
        EXPECT_EQ(reader.ProcessUpdatingHtml(r.reply), r.result) << r.reply;
    }
}

// The doubled backslashes leave the escapes in the text as the site would send them, so the
// decoding is done by CopyUnicodeString and not by the compiler.
TEST_F(SocialSignInTest, FacebookCopiesEscapedTextsIntoTheProgramsCodePage)
{
    const struct
    {
        const char* text;
        // The room in the output, counting the closing zero: in the last row a size of 3 leaves
        // space for two of the three characters.
        int size;
        // Some expected strings are split after a hexadecimal escape, because the compiler would
        // otherwise read a following "e" or "5" as one more digit of it.
        const char* copied;
    } cases[] = {
        {"plain", 32, "plain"},
        {"Ren\\u00e9e", 32,
         "Ren\xe9"
         "e"},
        {"\\u20ac5", 32,
         "\x80"
         "5"},
        {"\\u4e2d!", 32, "?!"},
        {"a\\ud83d\\ude00b", 32, "a?b"}, // one character, one mark
        {"x\\u0007y", 32, "xu0007y"},    // a control code: only the backslash goes
        {"x\\uZZZZy", 32, "xuZZZZy"},    // not hexadecimal: likewise
        {"end\\u00e", 32, "end"},        // cut short: the copy ends there
        {"\\u00e9\\u00e9\\u00e9", 3, "\xe9\xe9"},
    };
    for (const auto& c : cases)
    {
        char out[32];
        // Filled with a visible letter, so that a copy that forgot its closing zero can't pass on
        // a zero byte that happened to be in the buffer.
        memset(out, 'Z', sizeof(out));
        Facebook::CopyUnicodeString(out, c.text, c.size);
        EXPECT_STREQ(out, c.copied) << c.text;
    }
}

TEST_F(SocialSignInTest, FacebookFailuresEndTheSignInWithTheirTexts)
{
    // A refused permission: the success page with "error=".
    facebook_site.refuse = true;
    {
        // The object is given the window, so its failure text appears in a popup that the test can
        // read. Each case has its own block, which ends the object before the flags change for the
        // next one.
        Facebook facebook("Accounts", mwin, 0);
        ASSERT_TRUE(facebook.UpdateFriendsList(CountCallback, nullptr));
        TickUntilDone(facebook, FACEBOOK_TICK_SECONDS);
        EXPECT_EQ(facebook.GetState(), 0);
        EXPECT_NE(PopupButtonTexts(mwin).find("Did not login ok at Facebook."), std::string::npos)
            << PopupButtonTexts(mwin);
        // Without permission there is no token, so the details must never be asked for.
        EXPECT_EQ(facebook_site.details_requests.load(), 0);
        mwin->PopupTurnOff();
    }
    facebook_site.refuse = false;

    // The site stops answering the details.
    facebook_site.details_fail = true;
    {
        Facebook facebook("Accounts", mwin, 0);
        ASSERT_TRUE(facebook.UpdateFriendsList(CountCallback, nullptr));
        EXPECT_EQ(TickUntilDone(facebook, FACEBOOK_TICK_SECONDS), FB_TICK_FAILED);
        EXPECT_NE(PopupButtonTexts(mwin).find("Could not get data from Facebook"), std::string::npos)
            << PopupButtonTexts(mwin);
        mwin->PopupTurnOff();
    }
    facebook_site.details_fail = false;

    // A success page without a token, behind the hidden window, is not
    // waited on for ever.
    facebook_site.token_at_end = true;
    // The earlier cases have already made requests, so the counter starts again before this one
    // expects none.
    facebook_site.details_requests = 0;
    {
        // There is no window here and so no popup to read; the result, the state and the request
        // counter have to show the failure.
        Facebook facebook("Accounts", nullptr, 0);
        ASSERT_TRUE(facebook.UpdateFriendsList(CountCallback, nullptr));
        EXPECT_EQ(TickUntilDone(facebook, FACEBOOK_TICK_SECONDS), FB_TICK_FAILED);
        EXPECT_EQ(facebook.GetState(), 0);
        EXPECT_EQ(facebook_site.details_requests.load(), 0);
    }
    facebook_site.token_at_end = false;

    // The player never gets past the login page: 30 s without progress on
    // the program's clock, and not a moment sooner.
    facebook_site.needs_login = true;
    Facebook facebook("Accounts", mwin, 0);
    ASSERT_TRUE(facebook.UpdateFriendsList(CountCallback, nullptr));
    // Clears any popup left by the start, so that the text read at the end is the time-out's.
    mwin->PopupTurnOff();
    const double started = eng_main_time;
    // Half a second short of the limit: 29.5 of the 30 seconds have gone when the tick comes, so
    // it must still answer working.
    eng_main_time = started + FACEBOOK_TIMEOUT_SECONDS - 0.5;
    WaitForPage(facebook.GetBrowser());
    EXPECT_EQ(facebook.Tick(), FB_TICK_WORKING);
    // The state is 2 once the login page has been seen, against 1 just after the start.
    EXPECT_EQ(facebook.GetState(), 2);
    // The login page renews the deadline; a silent browser does not.
    facebook.GetBrowser()->Stop();
    ASSERT_TRUE(facebook.StartBrowserForLoggingIn(1));
    // Unlike above, no WaitForPage comes between the start and the tick, so no page is there to
    // renew the deadline and the jump of 30.5 seconds goes past it.
    eng_main_time = eng_main_time + FACEBOOK_TIMEOUT_SECONDS + 0.5;
    EXPECT_EQ(facebook.Tick(), FB_TICK_FAILED);
    EXPECT_EQ(facebook.GetState(), 0);
    EXPECT_FALSE(facebook.GetBrowser()->IsOn());
    EXPECT_NE(PopupButtonTexts(mwin).find("No response received."), std::string::npos) << PopupButtonTexts(mwin);
    mwin->PopupTurnOff();
}

TEST_F(SocialSignInTest, FacebookPictureComesOverHttpsOrFromThisMachineOnly)
{
    // The capitals are deliberate: the check for a jpg name must not depend on the case of its
    // letters.
    const std::string picture = home + "/pic.JPG";
    // The identifier has the form in which an account stores it, with "F_" before the site's own
    // number.
    EXPECT_TRUE(FacebookDownloadUsersPictureToFile("F_1000234", 256, 256, picture.c_str())) << EngLogErrorRecords();
    EXPECT_EQ(facebook_site.LastPictureQuery(), "width=256&height=256");
    std::ifstream file(picture, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
              facebook_site.Picture());
    // An existing file, a file that is not a jpg, a short identifier.
    EXPECT_FALSE(FacebookDownloadUsersPictureToFile("1000234", 256, 256, picture.c_str()));
    EXPECT_FALSE(FacebookDownloadUsersPictureToFile("1000234", 256, 256, (home + "/pic.png").c_str()));
    EXPECT_TRUE(EngLogHasError("Filename is not a jpg file."));
    EXPECT_FALSE(FacebookDownloadUsersPictureToFile("F_", 256, 256, (home + "/b.jpg").c_str()));
    // Still the single request of the first download, so all three refusals were made before
    // anything was sent.
    EXPECT_EQ(facebook_site.picture_requests.load(), 1);

    // Plain http passes only for this machine, and the host has to match as a whole:
    // 127.0.0.1.example.net begins like the loopback address but is refused. A file address is
    // refused as well.
    const struct
    {
        const char* address;
        bool allowed;
    } addresses[] = {{"https://pics.example.net/p.jpg", true}, {"http://pics.example.net/p.jpg", false},
                     {"http://127.0.0.1:8080/p.jpg", true},    {"http://127.0.0.1.example.net/p.jpg", false},
                     {"http://localhost/p.jpg", true},         {"file:///etc/passwd", false}};
    for (const auto& a : addresses)
        EXPECT_EQ(Social_IsPictureAddressAllowed(a.address), a.allowed) << a.address;
    // The same rule holds for the second site's pictures, and a refused download leaves no file
    // behind.
    EXPECT_FALSE(GPlus_DownloadUsersPictureToFile("http://pics.example.net/p.jpg", (home + "/c.jpg").c_str(), 256));
    EXPECT_FALSE(Exists(home + "/c.jpg"));
}

// ---------------------------------------------------------------- second site

TEST_F(SocialSignInTest, GoogleTradesTheCodeFromTheTitleAndAsksForTheDetailsOnce)
{
    GPlus gplus("Accounts", nullptr, 1);
    g_callbacks = 0;
    ASSERT_TRUE(gplus.ConnectAndGetDetails(CountCallback, nullptr));
    EXPECT_EQ(TickUntilDone(gplus, GPLUS_TICK_SECONDS), GP_TICK_DETAILS) << EngLogErrorRecords();
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_TRUE(gplus.HasTokens());
    EXPECT_STREQ(gplus.GetUserId(), "118822");
    EXPECT_STREQ(gplus.GetUserNameA(0), "Bo Quinn");
    EXPECT_STREQ(gplus.GetUserEmail(0), "bo.quinn@example.org");
    EXPECT_STREQ(gplus.GetFirstName(), "Bo");
    EXPECT_STREQ(gplus.GetLastName(), "Quinn");
    EXPECT_EQ(std::string(gplus.GetUserImageUrl(0)), google_site.Base() + "/photos/bo.jpg");
    // The code is traded for tokens once; a second request during the ticks would show here.
    EXPECT_EQ(google_site.token_requests.load(), 1);
    // Once the details are in, the object stops asking.
    for (int i = 0; i < 6; i++)
    {
        // Each step is a full tick period, so on each of the six ticks the object would be free to
        // send another request if it still wanted one.
        eng_main_time = eng_main_time + GPLUS_TICK_SECONDS;
        gplus.Tick();
    }
    EXPECT_EQ(google_site.people_requests.load(), 1);
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_EQ(gplus.Tick(), GP_TICK_IDLE);

    // The picture, without the record's query and at the size asked for.
    const std::string picture = home + "/gp.jpg";
    EXPECT_TRUE(gplus.DownloadUsersPictureToFile(picture.c_str(), 256)) << EngLogErrorRecords();
    EXPECT_EQ(google_site.LastPictureSize(), "256");
    EXPECT_TRUE(Exists(picture));
    EXPECT_FALSE(gplus.DownloadUsersPictureToFile(picture.c_str(), 256)); // it exists
    gplus.Reset();
    EXPECT_FALSE(gplus.HasTokens());
    EXPECT_EQ(gplus.GetUserId(), nullptr);
    // The file name is a new one, so this refusal comes from the details dropped by Reset and not
    // from a file that already exists.
    EXPECT_FALSE(gplus.DownloadUsersPictureToFile((home + "/gp2.jpg").c_str(), 256));
}

TEST_F(SocialSignInTest, GooglePeopleRecordsAreReadAsJson)
{
    // The first row shows that an entry without the form of an address is passed over and the next
    // one taken. The second shows the picture's address cut at its "?". Addresses and pictures
    // that are absent are expected as empty strings.
    const struct
    {
        const char* record;
        const char* email;
        const char* picture;
        const char* name;
    } records[] = {
        {R"({"id":"1","displayName":"A","emails":[{"value":"not an address"},{"value":"a@example.org"}]})",
         "a@example.org", "", "A"},
        {R"({"id":"1","displayName":"B","image":{"url":"https://h/p.jpg?x=1"}})", "", "https://h/p.jpg", "B"},
        {R"({"id":"1","displayName":"Ren\u00e9e \"R\"","emails":[]})", "", "",
         "Ren\xe9"
         "e \"R\""},
    };
    for (const auto& r : records)
    {
        GPlus gplus("Accounts", nullptr, 0);
        ASSERT_TRUE(gplus.ReadDetails(r.record)) << r.record;
        // A getter may answer null or an empty string for a missing detail. Both count the same
        // here, while STREQ alone would tell them apart.
        EXPECT_STREQ(gplus.GetUserEmail(0) ? gplus.GetUserEmail(0) : "", r.email) << r.record;
        EXPECT_STREQ(gplus.GetUserImageUrl(0) ? gplus.GetUserImageUrl(0) : "", r.picture) << r.record;
        EXPECT_STREQ(gplus.GetUserNameA(0), r.name) << r.record;
    }
    GPlus gplus("Accounts", nullptr, 0);
    EXPECT_FALSE(gplus.ReadDetails("{\"id\":"));
}

TEST_F(SocialSignInTest, GoogleFailuresEndTheSignInUnderSorry)
{
    // The number is how many token requests each failure lets through. A refusal gives no code to
    // trade, so it is 0; with no_refresh one request goes out, but its answer leaves the object
    // without tokens. The flag is held by pointer so that the loop can set it and clear it again.
    const struct
    {
        std::atomic<bool>* failure;
        int token_requests;
    } failures[] = {{&google_site.refuse, 0}, {&google_site.no_refresh, 1}};
    for (const auto& f : failures)
    {
        *f.failure = true;
        google_site.token_requests = 0;
        // Both rows end with the same text, so the second would pass on the first row's message if
        // the log were not emptied.
        DebugClearMessages();
        GPlus gplus("Accounts", nullptr, 0);
        ASSERT_TRUE(gplus.ConnectAndGetDetails(CountCallback, nullptr));
        TickUntilDone(gplus, GPLUS_TICK_SECONDS);
        EXPECT_EQ(gplus.GetState(), 0);
        EXPECT_FALSE(gplus.HasTokens());
        EXPECT_NE(Log().find("Sorry: Did not login ok at Google."), std::string::npos) << Log();
        EXPECT_EQ(google_site.token_requests.load(), f.token_requests);
        EXPECT_EQ(google_site.people_requests.load(), 0);
        *f.failure = false;
    }

    // 20 s without progress; the sign-in pages renew the deadline.
    google_site.stays_on_login = true;
    GPlus gplus("Accounts", nullptr, 0);
    ASSERT_TRUE(gplus.ConnectAndGetDetails(CountCallback, nullptr));
    // Three rounds of 19 seconds make 57, far beyond the limit of 20, yet each tick still answers
    // working because a page was seen in between.
    for (int i = 0; i < 3; i++)
    {
        WaitForPage(gplus.GetBrowser());
        eng_main_time = eng_main_time + GPLUS_TIMEOUT_SECONDS - 1;
        EXPECT_EQ(gplus.Tick(), GP_TICK_WORKING) << i;
    }
    EXPECT_EQ(gplus.GetState(), 2);
    // Now 20.5 seconds pass in one step without waiting for another page, which is what lets the
    // deadline run out.
    eng_main_time = eng_main_time + GPLUS_TIMEOUT_SECONDS + 0.5;
    EXPECT_EQ(gplus.Tick(), GP_TICK_FAILED);
    EXPECT_FALSE(gplus.GetBrowser()->IsOn());
    EXPECT_NE(Log().find("No response received."), std::string::npos) << Log();
}

// ---------------------------------------------------------------- the screens

TEST_F(SocialSignInTest, TheChoiceOffersASiteOnlyWithItsSettingsAndTheBrowser)
{
    AccNewSelCC* choice = group->GetNewSelCC();
    // A button that was never made counts as not shown, so callers needn't tell the two cases
    // apart.
    auto shown = [&](int member)
    {
        MWinButton* button = choice->GetButton(member);
        return button && button->IsShown();
    };
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
    EXPECT_TRUE(shown(ACCNEWSEL_LOGIN_FACEBOOK));
    EXPECT_TRUE(shown(ACCNEWSEL_LOGIN_GOOGLE));
    {
        // A null value takes the variable out of the environment until the block ends. The screen
        // is entered again after each change so that its buttons are worked out anew.
        ScopedEnv no_secret("CRIBBAGE_GOOGLE_CLIENT_SECRET", nullptr);
        screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
        EXPECT_TRUE(shown(ACCNEWSEL_LOGIN_FACEBOOK));
        EXPECT_FALSE(shown(ACCNEWSEL_LOGIN_GOOGLE));
    }
    // Both sites sign in through the browser program, so a path where there is none has to take
    // away both choices.
    EngBrowser::SetProgramForTests("/nonexistent/cribbage-web");
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
    EXPECT_FALSE(shown(ACCNEWSEL_LOGIN_FACEBOOK));
    EXPECT_FALSE(shown(ACCNEWSEL_LOGIN_GOOGLE));
}

// Nineteen letters are cut to "Abcdefghijklmnop", which is 16, and then a space and the number
// follow: 18 characters with 2, and 20 with 100. "Ann Lee" is shorter than 16 and is kept whole.
TEST_F(SocialSignInTest, TakenNamesGetANumberAfterTheirFirstSixteenCharacters)
{
    const struct
    {
        const char* name;
        int number;
        const char* candidate;
    } names[] = {{"Ann Lee", 2, "Ann Lee 2"},
                 {"Abcdefghijklmnopqrs", 2, "Abcdefghijklmnop 2"},
                 {"Abcdefghijklmnopqrs", 100, "Abcdefghijklmnop 100"}};
    for (const auto& n : names)
    {
        char out[ACCOUNT_USER_NAME_SIZE + 4];
        AccSocialSignIn::MakeCandidateName(n.name, n.number, out, sizeof(out));
        EXPECT_STREQ(out, n.candidate);
    }
}

// The screens against the web service.
class SocialAccountTest : public SocialSignInTest
{
  protected:
    void SetUp() override
    {
        SocialSignInTest::SetUp();
        char pattern[] = "/tmp/cribbage-socialweb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        web_folder = pattern;
        ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", web_folder, "--seconds", "300"})) << server.Error();
        // The computer's country comes from its locale.
        locale = std::make_unique<ScopedEnv>("LC_ALL", "en_US.UTF-8");
        // Set only after the service has started, because its port is not known before that.
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE",
                                           ("http://127.0.0.1:" + std::to_string(server.Port())).c_str());
    }
    void TearDown() override
    {
        // The service is stopped before its data folder is removed, so that it can't write there
        // during the removal. The base fixture's own clearing up comes last.
        server.Stop();
        EXPECT_EQ(system(("rm -rf '" + web_folder + "'").c_str()), 0);
        SocialSignInTest::TearDown();
    }
    std::string web_folder;
    ToolServer server;
    std::unique_ptr<ScopedEnv> locale, site;
};

TEST_F(SocialAccountTest, AFacebookSignInRegistersAndLoadsThePlayerWithTheSitesPicture)
{
    // The site's name is taken at the service, so the account gets the next.
    ASSERT_TRUE(Account_RegisterNewUser(1, "Ann Lee", "p4ssword", nullptr, nullptr, "other@example.org", "DE", nullptr,
                                        nullptr, 0));
    AccFacebookCC* screen = group->GetFacebookCC();
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
    _MWinButtonCallbackInfo info{};
    AccNewSelCC* choice = group->GetNewSelCC();
    // The button's callback is called by hand, in place of a click from the player.
    ASSERT_EQ(1, choice->ButtonsCallback(choice->GetButton(ACCNEWSEL_LOGIN_FACEBOOK), &info));
    ASSERT_EQ(screens->GetCurrentScreen(), (EngUInt32)ACCOUNT_SCREEN_FACEBOOK);
    EXPECT_STREQ(screen->GetStatusText(), "Please wait...");
    // Entering the screen only puts up the waiting text; it is the first tick that starts the
    // sign-in and moves the stage to 1. RunScreen carries on from there.
    screen->TickCB();
    EXPECT_EQ(screen->GetStage(), 1);
    EXPECT_STREQ(screen->GetButton(ACCSOCIAL_STATUS)->GetTextP(), "Connecting to Facebook...");
    RunScreen(ACCOUNT_SCREEN_FACEBOOK, screen->GetFacebook()->GetBrowser());

    UserClass* user = game->GetUser();
    ASSERT_TRUE(user->IsLoaded()) << EngLogErrorRecords() << PopupButtonTexts(mwin);
    // "Ann Lee" was registered above with a password, so the sign-in takes the candidate with the
    // number 2.
    EXPECT_STREQ(user->GetInfo()->Name, "Ann Lee 2");
    Account* account = user->GetAccount();
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->IsSetup());
    EXPECT_EQ(account->GetDetails()->AccountType, ACCOUNT_TYPE_FACEBOOK);
    EXPECT_STREQ(account->GetDetails()->SocialId, "F_1000234");
    EXPECT_STREQ(account->GetDetails()->Email, "ann.lee@example.org");
    EXPECT_TRUE(Exists(users + "/Ann Lee 2.acc"));
    EXPECT_TRUE(Exists(users + "/Ann Lee 2.png"));
    // The picture arrives as a temporary jpg and is kept as a png beside the account file; the
    // temporary one must be gone by the end.
    EXPECT_FALSE(Exists(PrefFolderGetMainFolderWithFileAppended("FbTemp.jpg")));
    EXPECT_GE(facebook_site.picture_requests.load(), 1);
    EXPECT_FALSE(screen->GetFacebook()->GetBrowser()->IsOn());
}

TEST_F(SocialAccountTest, AComputerThatNamesNoCountryStillSignsUpThroughTheSite)
{
    ScopedEnv no_country("LC_ALL", "C");
    AccFacebookCC* screen = group->GetFacebookCC();
    screens->GotoScreen(ACCOUNT_SCREEN_FACEBOOK, (void*)"");
    RunScreen(ACCOUNT_SCREEN_FACEBOOK, screen->GetFacebook()->GetBrowser());
    UserClass* user = game->GetUser();
    ASSERT_TRUE(user->IsLoaded()) << EngLogErrorRecords() << PopupButtonTexts(mwin);
    EXPECT_STREQ(user->GetInfo()->Name, "Ann Lee");
    EXPECT_STREQ(user->GetInfo()->CountryCode, "??");
    char country[ACCOUNT_COUNTRY_CODE_SIZE] = "";
    // Asks the service itself, by name and social identifier, so the country seen here is what was
    // stored there and not the program's own copy.
    ASSERT_TRUE(Account_GetUserInfoFromServer("Ann Lee", nullptr, nullptr, country, nullptr, "F_1000234"));
    EXPECT_STREQ(country, "??");
}

TEST_F(SocialAccountTest, AGoogleSignInNeverTakesAnAccountMadeWithAPassword)
{
    ASSERT_TRUE(Account_RegisterNewUser(1, "Bo", "p4ssword", nullptr, nullptr, "bo.quinn@example.org", "FR", nullptr,
                                        nullptr, 0));
    AccGoogleCC* screen = group->GetGoogleCC();
    screens->GotoScreen(ACCOUNT_SCREEN_GOOGLE, (void*)"");
    RunScreen(ACCOUNT_SCREEN_GOOGLE, screen->GetGPlus()->GetBrowser());
    // The site's word cannot be checked: the sign-in fails, and the password
    // still signs in to the account, which carries no social identifier.
    UserClass* user = game->GetUser();
    // Fails only if a loaded player's account carries a social identifier; the earlier conditions
    // keep a missing account from being read.
    EXPECT_FALSE(user->IsLoaded() && user->GetAccount() && user->GetAccount()->GetDetails()->SocialId[0])
        << PopupButtonTexts(mwin);
    EXPECT_TRUE(EngLogHasError("Error uploading details.")) << EngLogErrorRecords();
    char status = -1;
    EXPECT_TRUE(Account_CheckUserAndPassword(nullptr, "Bo", "p4ssword", &status, 1));
    char country[ACCOUNT_COUNTRY_CODE_SIZE] = "";
    EXPECT_FALSE(Account_GetUserInfoFromServer("Bo", nullptr, nullptr, country, nullptr, "G_118822"));
}

TEST_F(SocialAccountTest, TheRelayAddressIsRefusedBeforeAnyRequest)
{
    // The service would be asked first of all whether the address is known.
    server.Stop();
    AccFacebookCC* screen = group->GetFacebookCC();
    screens->GotoScreen(ACCOUNT_SCREEN_FACEBOOK, (void*)"");
    // Puts the screen straight at stage 3 with chosen details, so neither the browser nor the site
    // takes part.
    screen->SetStageAndDetails(3, "F_77", "Relay", "x9@relay.example.net");
    EXPECT_FALSE(screen->SetupAccount());
    EXPECT_NE(Log().find("An invalid email was returned"), std::string::npos) << Log();
    // The service is stopped, so a request would have left a connection error in the records. That
    // there is none shows that the address was refused first.
    EXPECT_EQ(EngLogErrorRecords().find("connect"), std::string::npos) << EngLogErrorRecords();
    // Without its details the set-up does not start at all.
    screen->SetStageAndDetails(3, "F_77", nullptr, "x9@example.org");
    EXPECT_FALSE(screen->SetupAccount());
    EXPECT_TRUE(EngLogHasError("Internal error."));
}
} // namespace
