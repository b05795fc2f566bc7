// The account requests against the project's web service: registering,
// confirming through the mailed link, signing in, renaming, changing the
// e-mail address, the account refresh and program record, and the ratings
// and recent games the service keeps in its data folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "ServiceRecords.h"
#include "Account.h"
#include "AccountAvatar.h"
#include "Country.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "EngZlib.h"
#include "MWin.h"
#include "MWinButton.h"
#include "OnlineSettings.h"
#include "PopupTexts.h"
#include "ScopedEnv.h"
#include "ServiceMail.h"
#include "ToolServer.h"
#include "WebServiceCodec.h"

namespace
{
// Each message gets its own newline, so one search covers the whole log and a match cannot arise
// from two messages running together.
std::string LogText()
{
    std::string all;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        all += std::string(DebugGetMessage(i)) + "\n";
    return all;
}

// Opened in binary so that a downloaded file can be compared byte for byte. A file that cannot be
// opened gives an empty string, which then shows up as a mismatch in the caller's comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test runs against its own service process with an empty data folder of its own, so accounts
// made in one test do not exist in the next. The requests find the service through the
// CRIBBAGE_WEB_SITE variable, and the refusals are read back from the popup that the window
// manager shows.
class AccountServiceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        CurlInterface_InitCurl();
        Account_SetupGlobals(1, 1, 0, 1, 2);
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/cribbage-accounts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // A failure here leaves SetUp before the window manager exists. TearDown still runs then,
        // which is why mwin starts as null: deleting null does nothing.
        ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "300"})) << server.Error();
        // Set after Start because the port is read from the running server. It is held in a member
        // so that the variable outlives SetUp and lasts through the test body.
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE",
                                           ("http://127.0.0.1:" + std::to_string(server.Port())).c_str());
        eng_screen_width = 640;
        eng_screen_height = 480;
        mwin = new MWin(nullptr);
        mwin->Startup();
    }
    void TearDown() override
    {
        delete mwin;
        server.Stop();
        DebugResetForTests();
        // Removed after the server has stopped, so that the service cannot write into the folder
        // while it is being deleted.
        EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
    }
    // The popup's texts, and the popup closed for the next request.
    std::string PopupTexts()
    {
        // The texts are copied before the popup is turned off. Some tests call this and drop the
        // result, just to clear a popup left by an earlier refusal.
        std::string texts = PopupButtonTexts(mwin);
        if (mwin->IsPopupOn()) mwin->PopupTurnOff();
        return texts;
    }
    // The service's mail is looked up in its data folder, so the tests need no mail server.
    std::string TakeLink(const std::string& address) { return TakeMailedLink(folder, address); }
    int Open(const std::string& link) { return OpenServiceLink(server.Port(), link); }
    void WriteData(const std::string& name, const nlohmann::json& document)
    {
        // A fatal assertion in a helper returns from the helper alone; the test that called it
        // carries on with the failure recorded. The document is written while the service is
        // running, so the tests that use this count on the service reading the file when a request
        // comes.
        ASSERT_TRUE(ServiceWriteDocument(folder + "/" + name, document));
    }
    // The credential the game keeps for a password: its hash.
    static std::string Hash(const char* password)
    {
        // The hash comes in a buffer that the caller has to free, so it is copied into a string
        // first. No hash gives an empty string. Callers may pass Hash(...).c_str() straight to a
        // request, since the temporary string lives until that whole call has ended.
        char* hash = Account_GetPasswordHashFromPassword(password);
        const std::string kept = hash ? hash : "";
        if (hash) EngFree(hash, 0, "test");
        return kept;
    }
    bool Register(const char* name, const char* password, const char* email)
    {
        return Account_RegisterNewUser(1, name, password, nullptr, nullptr, email, "GB", nullptr, mwin, 1);
    }

    ToolServer server;
    std::string folder;
    std::unique_ptr<ScopedEnv> site;
    MWin* mwin = nullptr;
};

TEST_F(AccountServiceTest, ARegisteredPlayerConfirmsThroughTheMailAndSignsIn)
{
    EXPECT_EQ(Account_IsUserNameAvaliable("Ben"), 1);
    ASSERT_TRUE(Register("Ben", "p4ss!word", "ben@example.org"));
    EXPECT_EQ(Account_IsUserNameAvaliable("Ben"), 0);
    EXPECT_EQ(Account_IsUserNameAvaliable("ben"), 0);
    EXPECT_EQ(Account_IsEmailAvaliable("Ben@Example.org"), 0);
    EXPECT_EQ(Account_IsEmailAvaliable("ann@example.org"), 1);
    char taken = 0;
    // The name Benny is free, so the address alone can cause this refusal, and it is reported
    // through the taken flag too. The next attempt turns this round: a taken name with a free
    // address.
    EXPECT_FALSE(Account_RegisterNewUser(1, "Benny", "pw", nullptr, nullptr, "ben@example.org", "GB", &taken, mwin, 1));
    EXPECT_EQ(taken, 1);
    EXPECT_NE(PopupTexts().find("That e-mail address is already associated with an account."), std::string::npos);
    EXPECT_FALSE(Register("Ben", "pw", "other@example.org"));
    EXPECT_NE(PopupTexts().find("That username is already associated with an account."), std::string::npos);

    // Not confirmed yet: the password works, the status is 0.
    char status = -1;
    // The status starts at -1, so reading 0 afterwards proves that the call filled it in.
    ASSERT_TRUE(Account_CheckUserAndPassword(mwin, "Ben", "p4ss!word", &status, 1));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Account_CheckUserAndPassword(mwin, "Ben", "p4ss!wore", &status, 1));
    EXPECT_NE(PopupTexts().find("The password entered was not correct."), std::string::npos);
    EXPECT_FALSE(Account_CheckUserAndPassword(mwin, "nobody@example.org", "p4ss!word", &status, 1));
    EXPECT_NE(PopupTexts().find("The name or email entered is not associated with an account."), std::string::npos);
    ASSERT_TRUE(
        Account_GetStatusOnServerAndSendEmailIfNotVerified("ben@example.org", &status, Hash("p4ss!word").c_str()));
    EXPECT_EQ(status, 0);

    // The mailed link confirms the account.
    const std::string link = TakeLink("ben@example.org");
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(Open(link), 200);
    // The link works once: the second visit finds nothing to confirm.
    EXPECT_EQ(Open(link), 404);
    ASSERT_TRUE(Account_GetStatusOnServerAndSendEmailIfNotVerified("Ben", &status, Hash("p4ss!word").c_str()));
    EXPECT_EQ(status, 1);
    ASSERT_TRUE(Account_CheckUserAndPassword(mwin, "ben@example.org", "p4ss!word", &status, 1));
    EXPECT_EQ(status, 1);

    // The service keeps a salted slow hash, never the password or its digest.
    const std::string users = ServiceDocument(folder + "/users.json").dump();
    EXPECT_EQ(users.find("p4ss"), std::string::npos);
    char* hash = Account_GetPasswordHashFromPassword("p4ss!word");
    std::string block;
    // The hash the game sends is URL-style Base64 text. Decoded, it gives a block whose 32 bytes
    // from offset 2 are the digest looked for below.
    ASSERT_TRUE(webcodec::Base64UrlDecode(hash, &block));
    EngFree(hash, 0, "test");
    char digest[65];
    // Each byte becomes two hex digits and a terminator that the next byte overwrites; the last
    // one, for i = 31, lands in digest[64]. The cast matters: where char is signed, a byte 0xAB
    // would widen to ffffffab and be cut to "ff", and the search would pass without testing the
    // real digest.
    for (int i = 0; i < 32; i++)
        snprintf(digest + 2 * i, 3, "%02x", (unsigned char)block[2 + i]);
    EXPECT_EQ(users.find(digest), std::string::npos);
    // Registered as "Ben" but stored under "ben": the lower-case key goes with the name check that
    // ignores case.
    const nlohmann::json stored = nlohmann::json::parse(users)["users"]["ben"];
    EXPECT_EQ(stored["hash"].get<std::string>().size(), 64u);
    EXPECT_EQ(stored["salt"].get<std::string>().size(), 32u);
    EXPECT_GE(stored["iterations"].get<int>(), 10000);

    // Read last, so that it covers the requests made above. The mistyped password is searched for
    // as well, and "ph=" would catch a query logged with that field in it.
    const std::string log = LogText();
    for (const char* secret : {"p4ss!word", "p4ss!wore", "ph="})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(AccountServiceTest, RenamingOnceEmailChangeAndTheSocialOnlyAccount)
{
    ASSERT_TRUE(Register("Ben", "p4ssword", "ben@example.org"));
    ASSERT_TRUE(Register("Cy", "p4ssword", "cy@example.org"));
    // The hash is made from the password alone, so it stays valid after the renaming and the
    // address change below. Cy has the same password, so the refusal that follows comes from the
    // name and not from the credential.
    const std::string ben = Hash("p4ssword");
    EXPECT_FALSE(Account_UpdateUserNameOnServer(mwin, "Ben", "Cy", ben.c_str()));
    EXPECT_NE(PopupTexts().find("That username is already taken."), std::string::npos);
    // Only with the account's own credential.
    EXPECT_FALSE(Account_UpdateUserNameOnServer(nullptr, "Ben", "Benjamin", nullptr));
    EXPECT_FALSE(Account_UpdateUserNameOnServer(nullptr, "Ben", "Benjamin", Hash("p4ssw0rd").c_str()));
    // This succeeds after three refused attempts, so a refusal does not use up the one renaming
    // allowed.
    ASSERT_TRUE(Account_UpdateUserNameOnServer(mwin, "Ben", "Benjamin", ben.c_str()));
    EXPECT_FALSE(Account_UpdateUserNameOnServer(mwin, "Benjamin", "Benji", ben.c_str()));
    EXPECT_NE(PopupTexts().find("You have already changed your username."), std::string::npos);
    // The old name no longer leads to the account, even with the right credential.
    EXPECT_FALSE(Account_UpdateUserNameOnServer(mwin, "Ben", "Benji", ben.c_str()));
    char status = -1;
    EXPECT_TRUE(Account_CheckUserAndPassword(mwin, "Benjamin", "p4ssword", &status, 1));
    EXPECT_FALSE(Account_CheckUserAndPassword(mwin, "Ben", "p4ssword", &status, 1));
    // Closes what the refusals above left open, so that the popup read at the end of the test
    // belongs to the last sign-in.
    PopupTexts();

    // The e-mail change waits for the new address's link.
    EXPECT_FALSE(Account_ChangeEmailAddress(nullptr, "Benjamin", "ben@example.org", "benj@example.org", nullptr));
    ASSERT_TRUE(Account_ChangeEmailAddress(mwin, "Benjamin", "ben@example.org", "benj@example.org", ben.c_str()));
    EXPECT_FALSE(Account_ChangeEmailAddress(nullptr, "Benjamin", "wrong@example.org", "x@example.org", ben.c_str()));
    char email[ACCOUNT_EMAIL_SIZE] = "", country[ACCOUNT_COUNTRY_CODE_SIZE] = "", user[ACCOUNT_USER_NAME_SIZE] = "";
    ASSERT_TRUE(Account_GetUserInfoFromServer("Benjamin", user, email, country, nullptr, ben.c_str()));
    EXPECT_STREQ(email, "ben@example.org");
    EXPECT_EQ(Open(TakeLink("benj@example.org")), 200);
    // Looked up by the new address, which finds the account now that the link has been opened.
    ASSERT_TRUE(Account_GetUserInfoFromServer("benj@example.org", user, email, country, nullptr, ben.c_str()));
    EXPECT_STREQ(user, "Benjamin");
    EXPECT_STREQ(email, "benj@example.org");
    EXPECT_STREQ(country, "GB");
    EXPECT_FALSE(Account_UpdateCountryCodeOnServer("Benjamin", "US", nullptr));
    ASSERT_TRUE(Account_UpdateCountryCodeOnServer("Benjamin", "US", ben.c_str()));
    // Null is passed for each value that is not wanted; here the country alone is read back.
    ASSERT_TRUE(Account_GetUserInfoFromServer("Benjamin", nullptr, nullptr, country, nullptr, ben.c_str()));
    EXPECT_STREQ(country, "US");

    // An account made through a social site has no password to sign in
    // with, and the service says so only to the holder of its identifier.
    ASSERT_TRUE(
        Account_RegisterNewUser(2, "Ann", nullptr, "F_4242", nullptr, "ann@example.org", "DE", nullptr, mwin, 0));
    // The refusal has the same wording as a wrong password, so it does not tell a stranger that
    // the account has none.
    EXPECT_FALSE(Account_CheckUserAndPassword(mwin, "Ann", "anything", &status, 1));
    EXPECT_NE(PopupTexts().find("The password entered was not correct."), std::string::npos);
}

TEST_F(AccountServiceTest, TheComputersCountryOrNoneIsKeptAsTheGameSentIt)
{
    // A locale that names no country gives "??": sent as it stands, its
    // question marks would end the query before the code.
    const struct
    {
        const char* locale;
        const char* code;
    } locales[] = {{"en_GB.UTF-8", "GB"}, {"de_DE", "DE"}, {"C", "??"}, {"POSIX", "??"}};
    int number = 0;
    for (const auto& c : locales)
    {
        SCOPED_TRACE(c.locale);
        // Lives to the end of the loop body, because the country is read twice: in the check below
        // and again when registering.
        ScopedEnv locale("LC_ALL", c.locale);
        ASSERT_STREQ(CountryGetLocalCountryCode(), c.code);
        const std::string name = "Player" + std::to_string(++number);
        const std::string email = "p" + std::to_string(number) + "@example.org";
        const std::string social = "F_" + std::to_string(number);
        ASSERT_TRUE(Account_RegisterNewUser(ACCOUNT_TYPE_FACEBOOK, name.c_str(), nullptr, social.c_str(), nullptr,
                                            email.c_str(), CountryGetLocalCountryCode(), nullptr, mwin, 1))
            << PopupTexts();
        char country[ACCOUNT_COUNTRY_CODE_SIZE] = "";
        // The social identifier stands where the other tests pass the password's hash: it is this
        // account's credential.
        ASSERT_TRUE(Account_GetUserInfoFromServer(name.c_str(), nullptr, nullptr, country, nullptr, social.c_str()));
        EXPECT_STREQ(country, c.code);
    }
}

TEST_F(AccountServiceTest, TheAccountRefreshesItselfItsRatingAndItsGames)
{
    ASSERT_TRUE(Register("Ben", "p4ssword", "ben@example.org"));
    Account account(nullptr, "Cribbage");
    // The address, country and last argument differ from what the service holds, so the checks
    // after the refresh can pass only if the service's values replaced them.
    ASSERT_TRUE(
        account.SetupFromNetworkAccount(1, "Ben", Hash("p4ssword").c_str(), nullptr, "stale@example.org", "FR", 0));
    ASSERT_TRUE(account.GetUserInfoFromServer());
    EXPECT_TRUE(account.IsSetup());
    EXPECT_STREQ(account.GetDetails()->Email, "ben@example.org");
    EXPECT_STREQ(account.GetCountryCode(), "GB");

    EXPECT_EQ(account.AddGameToNetUsersDbIfNeeded(), 1);
    EXPECT_EQ(account.GetDetails()->ProgramRecorded, 1);
    const nlohmann::json users = ServiceDocument(folder + "/users.json");
    // The recorded program is the name given to the Account's constructor.
    EXPECT_EQ(users["users"]["ben"]["programs"], nlohmann::json::array({"Cribbage"}));

    // The extra level of braces makes "ratings" an array holding one object; the pairs inside
    // become that object's fields.
    WriteData("ratings.json", {{"ratings",
                                {{{"program", "Cribbage"},
                                  {"room_name", "Lounge"},
                                  {"game_type", 1},
                                  {"user_name", "Ben"},
                                  {"level", 1520},
                                  {"played", 12},
                                  {"won", 7},
                                  {"lost", 4}}}}});
    // Three games of Ben's, oldest first: i = 0, 1, 2 gives the dates 20, 21 and 22 June and Ann's
    // scores 100, 101 and 102.
    nlohmann::json games = nlohmann::json::array();
    for (int i = 0; i < 3; i++)
        games.push_back({{"program", "Cribbage"},
                         {"room_name", "Lounge"},
                         {"game_type", 1},
                         {"players", {"Ben", "Ann"}},
                         {"scores", {121, 100 + i}},
                         {"date", "2026-06-2" + std::to_string(i) + " 10:00:00"},
                         {"mask", 0}});
    // The newest game of all, but Ben did not play in it. If games were not picked by player, it
    // would raise the count to 4 and come first in the list.
    games.push_back({{"program", "Cribbage"},
                     {"room_name", "Lounge"},
                     {"game_type", 1},
                     {"players", {"Cy", "Ann"}},
                     {"scores", {121, 90}},
                     {"date", "2026-06-23"},
                     {"mask", 0}});
    WriteData("games.json", {{"games", games}});

    // The refresh and the lookup below work on the room and game type chosen here, so this has to
    // come first.
    ASSERT_TRUE(account.SetCurrentRoomAndGameType("Lounge", 1));
    ASSERT_TRUE(account.UpdateCurrentRatingFromServer());
    const _AccountRating* entry = account.GetCurrentRating(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Level, 1520);
    EXPECT_EQ(entry->GamesPlayed, 12u);
    EXPECT_EQ(entry->GamesWon, 7u);
    EXPECT_EQ(entry->GamesLost, 4u);
    EXPECT_EQ(entry->NeedsRefresh, 0);
    ASSERT_EQ(entry->GameCount, 3u);
    // Newest first, the reverse of the order written: the game with i = 2 leads, its date cut to
    // the day and Ann's score 100 + 2 = 102. Ben is the first player and is marked as the local
    // one.
    EXPECT_STREQ(entry->Games[0].Date, "2026-06-22");
    EXPECT_EQ(entry->Games[0].Players[1].Score, 102);
    EXPECT_EQ(entry->Games[0].Players[0].IsLocal, 1);

    // No rating at the service: the entry is zero and the refresh succeeds.
    ASSERT_TRUE(account.SetCurrentRoomAndGameType("Lounge", 2));
    ASSERT_TRUE(account.UpdateCurrentRatingFromServer());
    // The argument stays 1 although the game type is now 2, so it does not select the game type.
    EXPECT_EQ(account.GetCurrentRating(1)->Level, 0);

    // A quitter report is kept only with its sender's own credential.
    EXPECT_FALSE(Account_ReportQuitter("Ann", "Cribbage", "L", 1, "Ben", nullptr));
    EXPECT_FALSE(Account_ReportQuitter("Ann", "Cribbage", "L", 1, "Ben", Hash("p4ssw0rd").c_str()));
    EXPECT_TRUE(ServiceRecords(folder + "/quitters.json").empty());
    // The first name is the player reported and the fifth argument the sender, whose credential is
    // checked. Ann has no account in this test, and the report is kept all the same.
    EXPECT_TRUE(Account_ReportQuitter("Ann", "Cribbage", "L", 1, "Ben", Hash("p4ssword").c_str()));
    const nlohmann::json quitters = ServiceRecords(folder + "/quitters.json");
    ASSERT_EQ(quitters.size(), 1u);
    EXPECT_EQ(quitters[0]["quitter"], "Ann");
    // The credential sent with the report is not written into the record.
    EXPECT_FALSE(quitters[0].contains("ph"));
}

TEST_F(AccountServiceTest, AnAvatarGoesUpAndComesBackWhole)
{
    ASSERT_TRUE(Register("Ben", "p4ssword", "ben@example.org"));
    // A file that is not a picture travels as it is, with its own extension.
    const std::string notes = folder + "-notes.txt";
    const std::string text = std::string("not a picture\n") + std::string(3000, 'x');
    // The temporary stream closes at the end of this statement, so all 3014 bytes are on disk
    // before the upload reads them.
    std::ofstream(notes, std::ios::binary) << text;
    char* hash = Account_GetPasswordHashFromPassword("p4ssword");
    char* other_hash = Account_GetPasswordHashFromPassword("p4ssw0rd");
    ASSERT_TRUE(Account_UploadAvatarToServer("Ben", hash, notes.c_str()));
    char extension[ACCOUNT_AVATAR_EXTENSION_SIZE] = "";
    ASSERT_TRUE(Account_GetUserInfoFromServer("Ben", nullptr, nullptr, nullptr, extension, hash));
    EXPECT_STREQ(extension, "txt");
    const std::string back = folder + "-back.txt";
    // The stored picture is asked for by player name and extension, which is why the extension is
    // fetched first.
    ASSERT_TRUE(Account_DownloadAvatarToFile("Ben.txt", back.c_str()));
    EXPECT_EQ(ReadFile(back), text);
    // Nobody's avatar, and no account to upload for.
    EXPECT_FALSE(Account_DownloadAvatarToFile("Nobody.png", back.c_str()));
    EXPECT_FALSE(Account_UploadAvatarToServer("Nobody", hash, notes.c_str()));

    // Only the account's own credential replaces its picture: a wrong
    // password, another account's social identifier or a credential made to
    // look like the packet's end leave the stored picture as it was.
    const std::string intruder = folder + "-intruder.bin";
    // The other extension and content make a wrongly accepted upload visible: the account would
    // report "bin", or the bytes read back would differ.
    std::ofstream(intruder, std::ios::binary) << "replaced";
    // In turn: a well-formed hash of another password, a social identifier, text containing the
    // "_#_" that comes before the file's bytes in a packet, and no credential at all.
    const char* credentials[] = {other_hash, "F_1234", "x_#_y", ""};
    for (const char* credential : credentials)
        EXPECT_FALSE(Account_UploadAvatarToServer("Ben", credential, intruder.c_str())) << credential;
    ASSERT_TRUE(Account_GetUserInfoFromServer("Ben", nullptr, nullptr, nullptr, extension, hash));
    EXPECT_STREQ(extension, "txt");
    ASSERT_TRUE(Account_DownloadAvatarToFile("Ben.txt", back.c_str()));
    EXPECT_EQ(ReadFile(back), text);
    // A hand-made packet without any credential, as an older client sent it.
    {
        // The player's name, the extension and the file's bytes, parted by "_^_" and "_#_". It is
        // packed and posted by hand because the upload function takes a credential as an argument.
        std::string packet = "UN:Ben_^_bin_#_replaced";
        EngUInt32 packed_size = 0;
        void* packed = EngZlibEncryptAndCompressData(OnlineSettingsGetKey(ONLINE_KEY_AVATAR), packet.data(),
                                                     (EngUInt32)packet.size(), &packed_size, 0);
        ASSERT_NE(packed, nullptr);
        httplib::Client client("127.0.0.1", server.Port());
        auto answer = client.Post("/cgi-bin/network/UploadAvatarIG.cgi", (const char*)packed, packed_size, "text/xml");
        EngFree(packed, 0, ENG_FN);
        // The result is empty when no answer arrived, so this has to stop the test before the body
        // is read.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body.substr(0, 1), "N");
    }
    ASSERT_TRUE(Account_GetUserInfoFromServer("Ben", nullptr, nullptr, nullptr, extension, hash));
    EXPECT_STREQ(extension, "txt");
    // Freed this late because the credentials array above still points at other_hash.
    EngFree(hash, 0, ENG_FN);
    EngFree(other_hash, 0, ENG_FN);
    // These three files lie beside the data folder, not in it, so TearDown's removal of the folder
    // does not reach them.
    unlink(intruder.c_str());
    unlink(notes.c_str());
    unlink(back.c_str());
}
} // namespace
