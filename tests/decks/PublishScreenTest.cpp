// Publishing a deck: the packet of a user deck made with the deck designer,
// the query's name coding, the verdicts on the service's replies (fed to the
// reply collector, no network), the screen's own checks, and whole sends to
// the project's web service and to a server that never answers. The whole
// program runs on the null renderer in a home folder of its own.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Cards.h"
#include "CardsDecks.h"
#include "CardsGenerate.h"
#include "Country.h"
#include "CribScreens.h"
#include "DecksManage.h"
#include "EngLogProbe.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "EngZlib.h"
#include "Game.h"
#include "LocalWebServer.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "Modules.h"
#include "OnlineSettings.h"
#include "PopupTexts.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "PublishScreen.h"
#include "Resolution.h"
#include "ScopedEnv.h"
#include "ToolServer.h"
#include "UserInfo.h"
#include "ServiceRecords.h"

namespace
{
// A file that can't be opened gives an empty string, since the iterators of a failed stream are at
// their end at once. Callers that need contents check for that themselves.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Works on its own copy of the path, so the caller's string stays as it was. The result can then
// be joined with "/Settings.dat" or "/Base.jpg" without mixing separators.
std::string Slashed(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Reads four bytes, lowest first, as a signed number: D2 04 00 00 gives 0x04D2, which is 1234. The
// caller must make sure that at + 4 lies within the string.
int32_t Int32At(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // The loop starts at the highest byte and shifts it up. Without the cast to unsigned char, a
    // byte of 0x80 or more would be sign-extended and fill the bits above it with ones.
    for (int i = 3; i >= 0; i--)
        value = (value << 8) | (unsigned char)bytes[at + (size_t)i];
    return (int32_t)value;
}

// Holds one running program per test. The program is owned here; game, mwin, cards, info and
// publish are borrowed from it and are of no use once TearDown has shut it down.
class PublishTest : public ::testing::Test
{
  protected:
    // The home folder and the environment are settled before the program is created, so that it
    // starts in them. A test that wants a service sets CRIBBAGE_WEB_SITE with its own guard, which
    // ends with the test body, before TearDown drops this one.
    void SetUp() override
    {
        char pattern[] = "/tmp/publish_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        home_env = std::make_unique<ProgramHome>(home);
        site_env = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE", nullptr);
        FreshPrefFolder();
        ResetProgramModules();
        SetUpDisplaySettings();
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        mwin = game->GetMWin();
        cards = game->GetCards();
        RunFrames(*program, 1);
        SkipPlayerTypeQuestion(game);
        RunFrames(*program, 1);
        publish = game->GetScreens()->GetCardsScreens()->GetPublishCC();
        info = game->GetUserInfo();
        // These values turn up again in the expected results: "abc" is sent as 097098099, 4242 is
        // the uid, and FR selects France on the publish screen.
        snprintf(info->Name, sizeof(info->Name), "%s", "abc");
        snprintf(info->CountryCode, sizeof(info->CountryCode), "%s", "FR");
        info->RandomNumber = 4242;
        // Cleared so that a test can tell when a send has turned the start-up window on.
        ResolutionGetSettings()->StartupWindow = 0;
    }
    // Popup and reply go first, while the program still stands; the resets for tests follow once
    // it is gone. The environment guards end in the reverse order of their making, and the folder
    // is removed last.
    void TearDown() override
    {
        mwin->PopupTurnOff();
        PublishFreeReply();
        program->Shutdown();
        program.reset();
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        OnlineSettingsResetForTests();
        site_env.reset();
        home_env.reset();
        EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));
    }

    // A user deck "Mine" made in the deck designer, with own pictures for
    // the elements whose types are given (base, suits, ranks, aces, kings,
    // queens, jacks), chosen and its settings loaded, as the decks screen's
    // Upload leaves them; then the publish screen opened.
    void MakeDeck(const int types[7])
    {
        // The new deck gets its number in the list only after the refresh, and that number is what
        // the Deck option must hold before the settings are loaded.
        ASSERT_EQ(DeckGenCreateNewDeck(game, "Mine"), 1);
        DecksRefreshDeckList(game);
        const int mine = DecksFindDeckByName(game, "Mine");
        ASSERT_GE(mine, 0);
        folder = Slashed(cards->DecksGetUserDecksDirectory("Mine", 0, 1));
        const std::string settings = folder + "/Settings.dat";
        std::string text = ReadAll(settings);
        const char* const keys[7] = {"DG_BASE_TYPE",  "DG_SUITS_TYPE",  "DG_RANKS_TYPE", "DG_ACES_TYPE",
                                     "DG_KINGS_TYPE", "DG_QUEENS_TYPE", "DG_JACKS_TYPE"};
        for (int i = 0; i < 7; i++)
        {
            // Expects a new deck's settings file to hold each of these keys with the value 0. For
            // aces of type 2, "DG_ACES_TYPE: 0" becomes "DG_ACES_TYPE: 2".
            const std::string from = std::string(keys[i]) + ": 0";
            const size_t at = text.find(from);
            // Stops before replace is called with a position that doesn't exist, which would
            // throw. A failed ASSERT leaves only this helper, not the test that called it.
            ASSERT_NE(at, std::string::npos) << keys[i];
            text.replace(at, from.size(), std::string(keys[i]) + ": " + std::to_string(types[i]));
        }
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before DeckGenLoadSettings below needs the new values.
        std::ofstream(settings, std::ios::binary) << text;
        game->GetUserOptions()->DeckOptions.Deck = (EngInt16)mine;
        DeckGenLoadSettings(game);
        OpenScreen();
    }
    void OpenScreen()
    {
        game->GetScreens()->GotoScreen(PUBLISH_SCREEN_ID, nullptr);
        RunFrames(*program, 1);
    }
    // Has to come after the screen is opened, because each opening puts both choices back to No.
    void Agree()
    {
        publish->GetButton(PUBLISH_COPY)->ChoiceSetSelNoCallback(1);
        publish->GetButton(PUBLISH_ALLOW)->ChoiceSetSelNoCallback(1);
    }
    std::string PopupTexts() { return PopupTitlesAndTexts(mwin); }
    // Reads the texts before closing the popup, so that the next call sees only what came up
    // since. With no popup the result is empty, which is how the tables below express success.
    std::string TakePopup()
    {
        std::string texts = PopupTexts();
        mwin->PopupTurnOff();
        return texts;
    }
    // The packet buffer belongs to the caller and is freed here once it is copied. The copy goes
    // by size, because the packet is full of zero bytes. A packet that could not be made becomes
    // an empty string.
    std::string RawPacket()
    {
        EngUInt32 size = 0;
        char* raw = publish->MakeRawPacket(&size);
        if (!raw) return "";
        std::string bytes(raw, size);
        EngFree(raw, 0, "test");
        return bytes;
    }
    // The reply collector given one reply, as the client hands it over.
    void Reply(const std::string& reply)
    {
        // Dropping the old reply and clearing reply_started makes the block below count as the
        // first of a new request.
        PublishFreeReply();
        PublishGetTransfer()->reply_started = 0;
        PublishCurlWriteDataCB((char*)reply.data(), 1, reply.size(), nullptr);
    }

    std::string home, folder;
    std::unique_ptr<ProgramHome> home_env;
    std::unique_ptr<ScopedEnv> site_env;
    std::unique_ptr<Program> program;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    Cards* cards = nullptr;
    _UserInfo* info = nullptr;
    PublishCC* publish = nullptr;
};

// In the order of MakeDeck's types: base, suits, ranks, aces, kings, queens, jacks. Aces are 2 so
// that the packet test can tell a stored type from a mere yes; the two zeros leave queens and
// jacks without a picture.
const int k_no_courts[7] = {1, 1, 1, 2, 1, 0, 0};
const int k_all_own[7] = {1, 1, 1, 1, 1, 1, 1};
// Indexed by the packet's part number, so part 1 is the base and belongs to types[0]. Part 0 has
// no file, and parts 8 to 10 lie past this table; the packet test expects them empty.
const char* const k_element_files[8] = {"", "Base", "Suits", "Ranks", "Aces", "Kings", "Queens", "Jacks"};
} // namespace

TEST_F(PublishTest, ThePacketHoldsTheHeaderBlocksAndOnlyTheDecksOwnPictures)
{
    for (const int* types : {k_no_courts, k_all_own})
    {
        SCOPED_TRACE(types == k_all_own ? "all own" : "no own queens and jacks");
        if (types == k_all_own)
        {
            // The second round makes a deck of the same name, so the first one is deleted and the
            // list refreshed before MakeDeck runs again.
            game->GetScreens()->GoBack();
            DeckGenDeleteCurrentDeck(game);
            DecksRefreshDeckList(game);
        }
        MakeDeck(types);
        snprintf(game->GetUserOptions()->DeckGenOptions.PublishTexts[0], 64, "%s", "Ann Publisher");
        const std::string raw = RawPacket();
        ASSERT_FALSE(raw.empty()) << PopupTexts();

        // The fields follow one another at fixed places: publisher name at 0 (64 bytes), zeros at
        // 64 (80), country at 144 (128), deck name at 272 (32), four bytes at 304, then settings
        // at 308 (64) and 372 (204). The pictures therefore begin at 372 + 204 = 576.
        EXPECT_STREQ(raw.c_str(), "Ann Publisher");
        EXPECT_EQ(raw.substr(64, 80), std::string(80, '\0'));
        EXPECT_STREQ(raw.c_str() + 144,
                     CountryGetCountryNameFromNum(publish->GetButton(PUBLISH_COUNTRY)->ListGetPos()));
        EXPECT_STREQ(raw.c_str() + 144, "France"); // the player's country chosen at the start
        // The last byte of the country field must stay zero so that the text ends inside its
        // field; the service refuses a packet where it does not.
        EXPECT_EQ(raw[271], 0);
        EXPECT_STREQ(raw.c_str() + 272, "Mine");
        EXPECT_EQ(raw.substr(304, 4), std::string("\1\1\1\0", 4));
        // The expected bytes are made from the loaded settings with the program's own converters.
        // The two Int32At checks below don't depend on those, and fix the byte order and the
        // places of base and aces.
        EngUInt8 dg[DECKS_DG_SETTINGS_BYTES], mcg[DECKS_MCG_SETTINGS_BYTES];
        DecksDgSettingsToBytes(cards->DecksGetDgSettings(), dg);
        DecksMcgSettingsToBytes(cards->DecksGetMcgSettings(), mcg);
        EXPECT_EQ(raw.substr(308, 64), std::string((const char*)dg, sizeof(dg)));
        EXPECT_EQ(raw.substr(372, 204), std::string((const char*)mcg, sizeof(mcg)));
        EXPECT_EQ(Int32At(raw, 308), 1);             // the base is the deck's own
        EXPECT_EQ(Int32At(raw, 308 + 12), types[3]); // aces

        // Walks the eleven parts, each a four-byte length followed by that many bytes. A picture
        // file of 5000 bytes gives a length of 5003, for "jpg" and the file, and moves the
        // position on by 5007. An empty part moves it by 4.
        size_t at = 576, pictures = 0;
        for (int part = 0; part < 11; part++)
        {
            SCOPED_TRACE(part);
            // Int32At does no bounds check of its own, so a packet that ends early has to stop
            // here.
            ASSERT_LE(at + 4, raw.size());
            const int32_t length = Int32At(raw, at);
            at += 4;
            const bool own = part >= 1 && part <= 7 && types[part - 1] > 0;
            if (!own)
            {
                EXPECT_EQ(length, 0);
                continue;
            }
            const std::string file = ReadAll(folder + "/" + k_element_files[part] + ".jpg");
            ASSERT_FALSE(file.empty());
            ASSERT_EQ(length, (int32_t)file.size() + 3);
            EXPECT_EQ(raw.substr(at, 3), "jpg");
            EXPECT_EQ(raw.substr(at + 3, file.size()), file);
            at += (size_t)length;
            pictures += (size_t)length;
        }
        // The 44 bytes are the eleven lengths of four bytes each. Together with the check below,
        // this leaves no room for stray bytes after the last part.
        EXPECT_EQ(raw.size(), 576u + 44u + pictures);
        EXPECT_EQ(at, raw.size());
    }
}

TEST_F(PublishTest, AMissingOwnPictureStopsTheSendBeforeAnyRequest)
{
    LocalSilentPort silent(true);
    ASSERT_GT(silent.Port(), 0);
    ScopedEnv site("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(silent.Port())).c_str());
    MakeDeck(k_no_courts);
    // The settings still say that the base is the deck's own, but its picture is gone, so the
    // packet can't be completed.
    ASSERT_EQ(unlink((folder + "/Base.jpg").c_str()), 0);
    EXPECT_EQ(publish->SendTheDeck(), 0);
    EXPECT_EQ(TakePopup(), "Internal Error 01.|OK|");
    // The silent port would have noticed a connection. That none came shows that the packet is
    // made before the service is asked for anything.
    EXPECT_FALSE(silent.WaitForConnection(0));
}

TEST_F(PublishTest, WithoutAWebSiteTheCompressedDeckStopsAtTheCheck)
{
    // Pictures made as JPEG files do not shrink: the compression must still fit.
    MakeDeck(k_all_own);
    // SendTheDeck goes straight to packing and sending. The two agreements are checked in SendCB,
    // so they need not be set here.
    EXPECT_EQ(publish->SendTheDeck(), 0);
    EXPECT_EQ(TakePopup(), "Error|Could not connect to Brindlewood. Please check your internet connection and try "
                           "again later.|OK|");
    // The popup about the connection shows that the send got past the compression, and the
    // compressed copy must not be left behind when the send then fails.
    EXPECT_FALSE(EngLogHasError("compression"));
    EXPECT_EQ(PublishGetTransfer()->compressed, nullptr);
}

TEST_F(PublishTest, TheScreenStartsFromThePlayerAndChecksBothAgreements)
{
    MakeDeck(k_no_courts);
    // An empty publisher name becomes the player's; the country is the player's.
    EXPECT_STREQ(game->GetUserOptions()->DeckGenOptions.PublishTexts[0], "abc");
    MWinButton* country = publish->GetButton(PUBLISH_COUNTRY);
    EXPECT_STREQ(CountryGetCountryCodeFromNum(country->ListGetPos()), "FR");
    EXPECT_EQ(publish->GetButton(PUBLISH_COPY)->ChoiceGetSel(), 0);
    EXPECT_EQ(publish->GetButton(PUBLISH_ALLOW)->ChoiceGetSel(), 0);
    EXPECT_FALSE(publish->GetButton(PUBLISH_STATUS)->IsShown());

    publish->SendCB();
    EXPECT_EQ(TakePopup(),
              "Please confirm that your deck does not contain any copyright images before sending it.|OK|");
    publish->GetButton(PUBLISH_COPY)->ChoiceSetSelNoCallback(1);
    publish->SendCB();
    EXPECT_EQ(TakePopup(), "Please allow Brindlewood to modify and distribute your deck before sending it.|OK|");

    // A name typed in is the packet's, and stays for the next visit, where
    // the agreements start at No again.
    MWinButton* name = publish->GetButton(PUBLISH_NAME);
    // Three backspaces take away the "abc" filled in from the player. Inputs of kind 5 carry a key
    // number (8 and 13 here), those of kind 7 a typed character.
    name->TextEditTurnOnEditing(1);
    for (int i = 0; i < 3; i++)
        mwin->HandleInput(5, 8, 0); // backspace
    for (unsigned char c : std::string("Deck Maker"))
        mwin->HandleInput(7, c, 0);
    mwin->HandleInput(5, 13, 0);
    EXPECT_STREQ(RawPacket().c_str(), "Deck Maker");
    game->GetScreens()->GoBack();
    // Turns the code FR into ZR, which matches no country in the list. The publisher name is no
    // longer empty, so this visit keeps it rather than filling in the player's.
    info->CountryCode[0] = 'Z';
    OpenScreen();
    EXPECT_STREQ(game->GetUserOptions()->DeckGenOptions.PublishTexts[0], "Deck Maker");
    EXPECT_EQ(publish->GetButton(PUBLISH_COPY)->ChoiceGetSel(), 0);
    EXPECT_EQ(publish->GetButton(PUBLISH_COUNTRY)->ListGetPos(), 0); // no such country: the first
}

TEST_F(PublishTest, InFullScreenTheInternetNoticeComesFirstUntilTheTestHasPassed)
{
    MakeDeck(k_no_courts);
    Agree();
    const char windowed = eng_screen_windowed;
    eng_screen_windowed = 0;
    ModulesResetForTests();
    ResolutionGetSettings()->InternetTest[0] = 0;
    publish->SendCB();
    const std::string notice = TakePopup();
    EXPECT_NE(notice.find("Before you can access the internet"), std::string::npos) << notice;
    // SetUp left this at 0, so the notice itself has turned the start-up window on.
    EXPECT_EQ(ResolutionGetSettings()->StartupWindow, 1);
    // Once the test has passed, Send goes on to the service (none set here).
    ResolutionGetSettings()->InternetTest[0] = 1;
    publish->SendCB();
    EXPECT_EQ(TakePopup(), "Error|Could not connect to Brindlewood. Please check your internet connection and try "
                           "again later.|OK|");
    // The flag is a global that outlives the fixture's program, so the value found at the start is
    // put back for later tests.
    eng_screen_windowed = windowed;
}

TEST_F(PublishTest, SendAndBackAreInactiveWhileTheRequestsRunAndTheServicesNoIsShown)
{
    MakeDeck(k_no_courts);
    Agree();
    MWinButton* send = publish->GetButton(PUBLISH_SEND);
    MWinButton* back = publish->GetWindow()->GetHideButton();
    ASSERT_NE(back, nullptr);
    // The script looks at the buttons while the game waits for its answer.
    bool send_active = true, back_active = true;
    std::string query;
    LocalWebServer web;
    web.server.Get(PUBLISH_CHECK_SCRIPT,
                   [&](const httplib::Request& request, httplib::Response& response)
                   {
                       // Runs while SendCB waits for the answer, so this is the state during the
                       // request. The variables it writes are declared before the server and read
                       // only after it is stopped.
                       send_active = send->IsActive();
                       back_active = back->IsActive();
                       query = request.target;
                       response.set_content("\nN Decks are not taken today.", "text/plain");
                   });
    ASSERT_TRUE(web.Start());
    ScopedEnv site("CRIBBAGE_WEB_SITE", web.Url("").c_str());
    publish->SendCB();
    web.Stop();
    // Both flags began as true, so these checks also fail if the request never reached the
    // handler.
    EXPECT_FALSE(send_active);
    EXPECT_FALSE(back_active);
    EXPECT_TRUE(send->IsActive());
    EXPECT_TRUE(back->IsActive());
    EXPECT_EQ(TakePopup(), "Error Sending Deck|Decks are not taken today.|OK|");
    EXPECT_EQ(query, std::string(PUBLISH_CHECK_SCRIPT) + "?game=Cribbage&v=430&p=W&un=097098099&uid=4242&check=1");
}

TEST_F(PublishTest, NamesAreSentAsSignedByteNumbers)
{
    // Every byte is written as a signed number padded to three places. E9 is 233, and 233 - 256 =
    // -23; FF is -1 and becomes "-01"; 80 is -128 and takes four places, so the coded length is
    // not always three times the name's.
    const struct
    {
        const char* name;
        const char* coded;
    } cases[] = {{"abc", "097098099"}, {"\xE9", "-23"}, {"A \xFF", "065032-01"}, {"\x80", "-128"}, {"", ""}};
    for (const auto& c : cases)
    {
        char out[64];
        ASSERT_TRUE(PublishEncodeName(c.name, out, sizeof(out))) << c.coded;
        EXPECT_STREQ(out, c.coded);
    }
    // "abc" needs nine digits and the closing zero, ten bytes in all. A buffer that is too small
    // makes the coding fail instead of cutting the name short.
    char small[6];
    EXPECT_FALSE(PublishEncodeName("abc", small, sizeof(small)));

    char query[PUBLISH_QUERY_SIZE];
    // The last argument decides whether "&check=1" is added: with it the query is the check made
    // before the upload, without it the final request after the upload.
    ASSERT_TRUE(PublishMakeQuery(query, sizeof(query), "http://h/c.cgi", "abc", 4242, true));
    EXPECT_STREQ(query, "http://h/c.cgi?game=Cribbage&v=430&p=W&un=097098099&uid=4242&check=1");
    ASSERT_TRUE(PublishMakeQuery(query, sizeof(query), "http://h/c.cgi", "abc", 4242, false));
    EXPECT_STREQ(query, "http://h/c.cgi?game=Cribbage&v=430&p=W&un=097098099&uid=4242");
}

TEST_F(PublishTest, CheckRepliesAreJudgedByTheirSecondCharacter)
{
    OpenScreen();
    const struct
    {
        // A reply starts with a newline, so the verdict letter is the second character and a bare
        // "Y" is refused. After V come the game's version and the service's: 430 431 offers the
        // update, while a lower, an equal or a foreign first number is reported as a problem.
        std::string reply;
        char result;
        const char* popup;
        bool startup;
    } cases[] = {
        {"\nY", 1, "", false},
        {"Y", 0, "Error|Problem sending [99]|OK|", false},
        {"\nX 5", 0, "Error|Problem sending [10005]|OK|", false},
        {"\nN Not today.", 0, "Error Sending Deck|Not today.|OK|", false},
        {"\nV 430 431", 0,
         "Newer Version Available|Decks can only be sent from the newest version of the game.\n\nThe start-up window "
         "will offer the update the next time you start the game.|OK|",
         true},
        {"\nV 430 429", 0, "Error|Problem sending [V430 > V429]|OK|", false},
        {"\nV 430 430", 0, "Error|Problem sending [V SAME 430]|OK|", false},
        {"\nV 431 430", 0, "Error|Problem sending [GV430 != CGV431]|OK|", false},
        {std::string(512, 'Y'), 0,
         "Error|Could not get the information needed to send your deck. Please try again "
         "later.|OK|",
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reply.substr(0, 12));
        // The case that offers the update leaves this at 1, so it is cleared before each reply is
        // judged.
        ResolutionGetSettings()->StartupWindow = 0;
        Reply(c.reply);
        EXPECT_EQ(publish->JudgeCheckReply(), c.result);
        EXPECT_EQ(TakePopup(), c.popup);
        EXPECT_EQ(ResolutionGetSettings()->StartupWindow, c.startup ? 1 : 0);
    }
    // No reply at all is a case of its own, reported as a failed connection and not as a problem
    // with the answer.
    PublishFreeReply();
    EXPECT_EQ(publish->JudgeCheckReply(), 0);
    EXPECT_EQ(TakePopup(), "Error|Could not connect to Brindlewood. Please check your internet connection and try "
                           "again later.|OK|");
}

TEST_F(PublishTest, UploadAndFinalRepliesAreJudgedAsTheirTablesSay)
{
    OpenScreen();
    _PublishTransfer* transfer = PublishGetTransfer();
    // The service repeats the number of bytes it received, and the verdict compares it with this
    // length: "Y 1234" passes, "Y 1000" means that part of the deck was lost.
    transfer->compressed_length = 1234;
    const struct
    {
        const char* reply;
        char result;
        const char* popup;
    } uploads[] = {
        {"Y 1234", 1, ""},
        {"Y 1000", -1, "Error|Your deck could not be sent: Brindlewood did not receive all of it.|OK|"},
        {"N The deck is damaged.", -1, "Error|Your deck could not be sent: Brindlewood received none of it.|OK|"},
        {"\nY 1234", -1, "Error|Your deck could not be sent: Brindlewood received none of it.|OK|"}};
    for (const auto& c : uploads)
    {
        SCOPED_TRACE(c.reply);
        // Upload replies have a collector of their own. They are judged by their first character,
        // so the leading newline that the check and final replies need makes this one a refusal.
        PublishCC::UploadWriteDataCB((char*)c.reply, 1, strlen(c.reply), nullptr);
        EXPECT_EQ(publish->JudgeUploadReply(), c.result);
        EXPECT_EQ(TakePopup(), c.popup);
    }
    // The transfer is shared and outlives this test's program, so the made-up length is taken
    // back.
    transfer->compressed_length = 0;

    const struct
    {
        std::string reply;
        char result;
        const char* popup;
    } finals[] = {{"\nY", 1, ""},
                  {std::string(512, ' '), 0, "Error|Error completing transfer.|OK|"},
                  {"\nX Too many decks.", 0, "Error|Problem completing transfer [Too many decks.]|OK|"},
                  {"\nN", 0, "Error|Unknown problem completing transfer|OK|"}};
    for (const auto& c : finals)
    {
        SCOPED_TRACE(c.reply.substr(0, 12));
        Reply(c.reply);
        EXPECT_EQ(publish->JudgeFinalReply(), c.result);
        EXPECT_EQ(TakePopup(), c.popup);
    }
    PublishFreeReply();
    EXPECT_EQ(publish->JudgeFinalReply(), 0);
    EXPECT_EQ(TakePopup(), "Error|Could not complete transfer.|OK|");
}

TEST_F(PublishTest, AReplyCollectorKeepsEveryBlockOfOneRequestAndDropsAnEarlierOnesReply)
{
    Reply("\nN first");
    // A new request's first block replaces the old reply, later blocks add to it.
    PublishGetTransfer()->reply_started = 0;
    char second[] = "\nN sec", rest[] = "ond";
    // The collector returns size times count, the number of bytes it took, which is what curl
    // expects of a write callback. The second block comes as one item of three bytes to check that
    // both factors count.
    EXPECT_EQ(PublishCurlWriteDataCB(second, 1, 6, nullptr), 6u);
    EXPECT_EQ(PublishCurlWriteDataCB(rest, 3, 1, nullptr), 3u);
    EXPECT_STREQ(PublishGetTransfer()->reply, "\nN second");
    EXPECT_EQ(PublishGetTransfer()->reply_length, 9u);
    // A reply past the cap ends its transfer and counts as too long.
    std::string huge(PUBLISH_REPLY_CAP, 'x');
    // With nine bytes already held, this block goes past the cap. Returning 0 for a block that
    // isn't empty makes curl give up the transfer.
    EXPECT_EQ(PublishCurlWriteDataCB(&huge[0], 1, huge.size(), nullptr), 0u);
    EXPECT_TRUE(PublishGetTransfer()->reply_too_long);
}

// Whole sends to the project's web service.
class PublishServiceTest : public PublishTest
{
  protected:
    // Both servers run for the whole suite, so what one test stores is still there for the next.
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/publishweb_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_data = pattern;
        s_server = new ToolServer();
        ASSERT_TRUE(s_server->Start("cribbage-webservice", {"--data", s_data, "--seconds", "600"}))
            << s_server->Error();
        // This one takes decks of version 431 only in the sense that it reports 431 to a game of
        // version 430. It keeps its data in a folder of its own below the shared one.
        s_old = new ToolServer();
        ASSERT_TRUE(s_old->Start("cribbage-webservice",
                                 {"--data", s_data + "/old", "--decks-version", "431", "--seconds", "600"}))
            << s_old->Error();
    }
    static void TearDownTestSuite()
    {
        // The servers are stopped before the folder they write to is removed.
        delete s_server;
        delete s_old;
        s_server = s_old = nullptr;
        EXPECT_EQ(0, system(("rm -rf '" + s_data + "'").c_str()));
    }
    static std::string Site(ToolServer* server) { return "http://127.0.0.1:" + std::to_string(server->Port()); }

    static std::string s_data;
    static ToolServer* s_server;
    static ToolServer* s_old;
};
std::string PublishServiceTest::s_data;
ToolServer* PublishServiceTest::s_server = nullptr;
ToolServer* PublishServiceTest::s_old = nullptr;

TEST_F(PublishServiceTest, ADeckIsStoredWholeAndTheSameDeckAgainIsRefusedInTheServicesWords)
{
    ScopedEnv site("CRIBBAGE_WEB_SITE", Site(s_server).c_str());
    MakeDeck(k_all_own);
    Agree();
    // Taken before the send, to be compared with what the service has stored.
    const std::string raw = RawPacket();
    ASSERT_FALSE(raw.empty());

    publish->SendCB();
    EXPECT_EQ(PopupTexts(), "Thank you! Your deck was sent to Brindlewood.|OK|");
    EXPECT_TRUE(publish->GetButton(PUBLISH_SEND)->IsActive());
    EXPECT_EQ(PublishGetTransfer()->compressed, nullptr);
    mwin->PopupTurnOff();

    const nlohmann::json index = ServiceDocument(s_data + "/decks/index.json");
    // Counts the decks accepted by s_server since the suite began, so a test that gets a deck
    // stored there has to come after this one.
    ASSERT_EQ(index["decks"].size(), 1u);
    EXPECT_EQ(index["decks"][0]["deck"], "Mine");
    // The service tells players apart by the coded name and the uid, joined by a dash.
    EXPECT_EQ(index["decks"][0]["user"], "097098099-4242");
    const std::string stored = ReadAll(s_data + "/" + index["decks"][0]["file"].get<std::string>());
    EngUInt32 size = 0;
    void* inflated = EngZlibInflateData(stored.data(), (EngUInt32)stored.size(), &size);
    ASSERT_NE(inflated, nullptr);
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two whole binary packets.
    EXPECT_TRUE(std::string((const char*)inflated, size) == raw);
    EngFree(inflated, 0, "test");

    EXPECT_EQ(publish->SendTheDeck(), 0);
    EXPECT_EQ(TakePopup(), "Error|Problem completing transfer [You have already sent a deck named \"Mine\".]|OK|");
    EXPECT_EQ(ServiceDocument(s_data + "/decks/index.json")["decks"].size(), 1u);
}

TEST_F(PublishServiceTest, AServiceOfANewerVersionAsksForTheUpdate)
{
    ScopedEnv site("CRIBBAGE_WEB_SITE", Site(s_old).c_str());
    MakeDeck(k_no_courts);
    EXPECT_EQ(publish->SendTheDeck(), 0);
    // The first 24 characters are the title and its bar; the full text is checked with the table
    // of check replies.
    EXPECT_EQ(TakePopup().substr(0, 24), "Newer Version Available|");
    EXPECT_EQ(ResolutionGetSettings()->StartupWindow, 1);
}

TEST_F(PublishServiceTest, AServerThatNeverAnswersEndsTheSendAtItsTimeOut)
{
    LocalSilentPort silent(true);
    ASSERT_GT(silent.Port(), 0);
    ScopedEnv site("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(silent.Port())).c_str());
    MakeDeck(k_no_courts);
    const auto start = std::chrono::steady_clock::now();
    // The port takes the connection but sends nothing back, so the send can end only by its time
    // limit.
    EXPECT_EQ(publish->SendTheDeck(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(silent.WaitForConnection(0));
    EXPECT_EQ(TakePopup(), "Error|Could not connect to Brindlewood. Please check your internet connection and try "
                           "again later.|OK|");
    // Ended by the request's own limit, not by the server.
    EXPECT_GE(seconds, PUBLISH_TIMEOUT_SECONDS - 1.0);
    // The upper bound leaves room for a slow machine, yet still fails if the send waits for
    // several time limits in a row.
    EXPECT_LT(seconds, PUBLISH_TIMEOUT_SECONDS * 3.0);
}

namespace
{
// A packet of the given parts' lengths (each part's bytes "jpg" and filler),
// its names set unless a test damages them.
std::string Packet(const std::vector<int32_t>& lengths, size_t real_bytes = (size_t)-1)
{
    // The same layout as the program's packet: 576 bytes of header, with the names at 0, 144 and
    // 272 and three ones at 304.
    std::string raw(576, '\0');
    raw.replace(0, 3, "Ann");
    raw.replace(144, 6, "France");
    raw.replace(272, 4, "Mine");
    raw[304] = raw[305] = raw[306] = 1;
    for (int32_t length : lengths)
    {
        // The length is written lowest byte first and exactly as given, even when it is wrong: -5
        // becomes FB FF FF FF.
        for (int i = 0; i < 4; i++)
            raw += (char)(((uint32_t)length >> (8 * i)) & 0xFF);
        // A length of 50 brings "jpg" and 47 filler bytes, a length of 2 just "jp". Zero and
        // negative lengths bring no bytes.
        if (length > 0)
            raw += std::string("jpg").substr(0, (size_t)length) + std::string(length > 3 ? (size_t)length - 3 : 0, 'x');
    }
    // Cuts the finished packet to a given size, so that a length can promise more than follows it.
    if (real_bytes != (size_t)-1) raw.resize(real_bytes);
    return raw;
}

std::string Deflated(const std::string& raw)
{
    // compressBound gives the largest size the result can have. compress2 then puts the real size
    // into the same variable, and the string is cut to it.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress2((Bytef*)&out[0], &size, (const Bytef*)raw.data(), raw.size(), 9);
    out.resize(size);
    return out;
}
} // namespace

TEST_F(PublishServiceTest, TheServiceChecksEveryPacketBeforeItKeepsIt)
{
    httplib::Client client("127.0.0.1", s_server->Port());
    // A large packet is unpacked and checked before the answer: on a busy
    // machine under the sanitizers that takes longer than the client's default.
    client.set_read_timeout(120, 0);
    // The user is X (088) with uid 7, so these packets don't mix with the deck sent by the
    // program's player.
    const std::string check = "/cgi-bin/common/decks/CheckOrSendEmail.cgi?game=Cribbage&v=430&p=W&un=088&uid=7";
    // Nothing uploaded before a check.
    auto early =
        client.Post("/cgi-bin/common/decks/UploadDeck.cgi", Deflated(Packet(std::vector<int32_t>(11, 0))), "text/xml");
    ASSERT_TRUE(early);
    EXPECT_EQ(early->body, "N No check was made.");
    auto checked = client.Get(check + "&check=1");
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->body, "\nY");
    // The answer names the version that was asked with and then the one the service takes, the
    // same order in which JudgeCheckReply reads them.
    auto other = client.Get("/cgi-bin/common/decks/CheckOrSendEmail.cgi?game=Cribbage&v=429&p=W&un=088&uid=7&check=1");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->body, "\nV 429 430");

    std::vector<int32_t> too_long(11, 0), negative(11, 0), short_part(11, 0), good(11, 0), huge(11, 0);
    // Cut to 576 + 44 + 50 = 670 bytes below. The data of part 1 starts at 584, so 86 bytes are
    // left where the length promises 100.
    too_long[1] = 100;
    huge[1] = 33 * 1024 * 1024;
    negative[2] = -5;
    // Too short to hold even the three letters "jpg" that begin a picture.
    short_part[3] = 2;
    good[1] = 50;
    std::string unnamed = Packet(good);
    // Fills all 32 bytes of the deck name, so no closing zero is left in the field. The country
    // below is damaged by its last byte alone, though its text still ends early.
    memset(&unnamed[272], 'z', 32);
    std::string countryless = Packet(good);
    countryless[271] = 'q';
    const struct
    {
        std::string body;
        const char* answer;
    } cases[] = {
        {"not a zlib stream", "N The deck is damaged."},
        // Read as they inflate: a part that says it passes the cap, and zeros
        // that go on past a packet of empty parts.
        {Deflated(Packet(huge, 576 + 8)), "N The deck is too large."},
        {Deflated(std::string(33u * 1024u * 1024u, '\0')), "N The deck's pictures are damaged."},
        {Deflated(Packet(good, 600)), "N The deck is incomplete."},
        {Deflated(Packet(too_long, 576 + 44 + 50)), "N The deck's pictures are damaged."},
        {Deflated(Packet(negative)), "N The deck's pictures are damaged."},
        {Deflated(Packet(short_part)), "N The deck's pictures are damaged."},
        {Deflated(Packet(good) + "extra"), "N The deck's pictures are damaged."},
        {Deflated(unnamed), "N The deck's names are damaged."},
        {Deflated(countryless), "N The deck's names are damaged."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        auto answer = client.Post("/cgi-bin/common/decks/UploadDeck.cgi", c.body, "text/xml");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, c.answer);
    }
    // A refused packet is not kept: the final request finds none.
    auto final_answer = client.Get(check);
    ASSERT_TRUE(final_answer);
    EXPECT_EQ(final_answer->body, "\nX No deck was received.");

    const std::string body = Deflated(Packet(good));
    // An upload is refused when no check came before it, so the good packet begins with a new one.
    // Upload and final request follow in the order the program uses.
    ASSERT_TRUE(client.Get(check + "&check=1"));
    auto uploaded = client.Post("/cgi-bin/common/decks/UploadDeck.cgi", body, "text/xml");
    ASSERT_TRUE(uploaded);
    // The number is the size of the compressed body, not of the packet inside it; the program
    // compares it with its compressed_length.
    EXPECT_EQ(uploaded->body, "Y " + std::to_string(body.size()));
    auto completed = client.Get(check);
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->body, "\nY");
}
