// The registration screen, its account changes and the profile screen inside
// a game without a device, against the web service on 127.0.0.1: what each
// start keeps, when Create and Update may be pressed, the checks with their
// texts, a whole registration with a photo, the changes of photo, country and
// user name, and the profile's cells, colours, Verify and Disconnect.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Account.h"
#include "AccountAvatar.h"
#include "AccountScreens.h"
#include "Country.h"
#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngFrameHooks.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMiscDate.h"
#include "EngPictureChooser.h"
#include "Game.h"
#include "GetFile.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "MainScreen.h"
#include "PopupTexts.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "ServiceMail.h"
#include "ToolServer.h"
#include "UserClass.h"
#include "Various.h"
#include "ServiceRecords.h"

namespace
{
// The frame hooks are plain functions and cannot capture the fixture, so the window manager is
// passed to them here; SetUp fills it and TearDown clears it.
MWin* g_mwin = nullptr;
std::string g_seen; // every popup text drawn, each followed by "|"

// The texts of popups shown for a time are caught as they are drawn, and
// their waits pass at once.
double FastClock()
{
    // A second passes at each reading of the clock, so a popup that waits for some seconds is over
    // after a few readings instead of holding up the test.
    eng_main_time = (double)eng_main_time + 1.0;
    return eng_main_time;
}
// Runs for each frame drawn, so a popup that stays for several frames is recorded several times.
// Tests therefore look for a text inside g_seen and clear it before the step they check.
void RecordFrame(char, char)
{
    g_seen += PopupButtonTexts(g_mwin);
}

// A 2 x 2 bitmap, 24 bits.
void WriteBitmap(const std::string& path)
{
    const unsigned char bmp[] = {'B', 'M', 70,   0,    0, 0, 0,    0,    0, 0, 54, 0, 0,   0,   40,  0,   0,  0,
                                 2,   0,   0,    0,    2, 0, 0,    0,    1, 0, 24, 0, 0,   0,   0,   0,   16, 0,
                                 0,   0,   0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0,  0, 0,   0,   0,   0,   0,  0,
                                 0,   0,   255,  0,    0, 0, 255,  0,    0, 0, 0,  0, 255, 255, 255, 255, 0,  0};
    // The temporary stream closes at the end of the statement, so the whole picture is on disk
    // before the chooser lists the folder. The folder must exist already.
    std::ofstream(path, std::ios::binary).write((const char*)bmp, sizeof(bmp));
}

// Fixture that joins a game without a device to a real web service process with its own data
// folder. Tests press buttons or call the screens' callbacks, read the popups, and compare the
// screen's fields with the records the service wrote.
class AccountRegProfileTest : public ::testing::Test
{
  protected:
    // Builds the world in order of need: a temporary home, the preference folder and key, the game
    // and its screens, the frame hooks, then the service and the variable that points at it. Ben
    // is registered last, as that already talks to the service.
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/cribbage-accreg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // Both variables are set before the preference folder is set up, so that it lies inside
        // the temporary home.
        home_env = std::make_unique<ScopedEnv>("HOME", home.c_str());
        data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (home + "/data").c_str());
        PrefFolderResetForTests();
        PrefFolderSetup("Cribbage Test", 0, nullptr);
        ASSERT_TRUE(EngEncryptionInit("accounts-key"));
        program = std::make_unique<Program>();
        game = std::make_unique<Game>(program.get(), nullptr, -1);
        screens = game->GetScreens();
        mwin = game->GetMWin();
        ASSERT_EQ(1, screens->SetupAllScreens()) << EngLogErrorRecords();
        screens->StartScreen(CRIB_SCREEN_MAIN, 1);
        if (mwin->IsPopupOn()) mwin->PopupTurnOff(); // the first run's question
        group = screens->GetAccountScreens();
        reg = group->GetRegCC();
        profile = group->GetProfileCC();

        // The current hooks are copied and only the clock and the frame drawing are replaced; the
        // saved copy goes back in TearDown. They are installed after the first screen, so nothing
        // from the start-up lands in g_seen.
        saved_hooks = EngFrameGetHooks();
        EngFrameHooks hooks = saved_hooks;
        hooks.update_time = FastClock;
        hooks.render_frame = RecordFrame;
        EngFrameSetHooks(&hooks);
        g_mwin = mwin;
        g_seen.clear();

        CurlInterface_InitCurl();
        web_folder = home + "/web";
        mkdir(web_folder.c_str(), 0700);
        for (const char* folder : {"/Desktop", "/Documents"})
            mkdir((home + folder).c_str(), 0700);
        ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", web_folder, "--seconds", "300"})) << server.Error();
        // The address needs the port, which is asked of the server once it has started.
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE",
                                           ("http://127.0.0.1:" + std::to_string(server.Port())).c_str());
        // Another player's account, with its e-mail address and name taken.
        ASSERT_TRUE(Account_RegisterNewUser(1, "Ben", "p4ssword", nullptr, nullptr, "ben@example.org", "DE", nullptr,
                                            nullptr, 0));
        // Web pages are noted here instead of being opened, and the opener reports success. The
        // lambda captures nothing, which is why `opened` is a static member.
        VariousSetOpenerForTests(
            [](const char* url, double)
            {
                opened = url;
                return true;
            });
        opened.clear();
    }
    void TearDown() override
    {
        VariousSetOpenerForTests(nullptr);
        VariousResetForTests();
        // The hooks go back before the game is destroyed, because RecordFrame reads the window
        // manager the game owns.
        EngFrameSetHooks(&saved_hooks);
        g_mwin = nullptr;
        server.Stop();
        // The game was built with a pointer to the program, so it is destroyed first.
        game.reset();
        program.reset();
        EngMainResetForTests();
        PrefFolderResetForTests();
        DebugResetForTests();
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }

    // A member without a button counts as not shown, so a false result does not prove that the
    // button exists.
    bool Shown(ScreenLayoutController* screen, int member)
    {
        MWinButton* button = screen->GetButton(member);
        return button && button->IsShown();
    }
    bool Active(ScreenLayoutController* screen, int member)
    {
        MWinButton* button = screen->GetButton(member);
        return button && button->IsActive();
    }
    std::string Popup()
    {
        // Gives "title|" followed by the button texts. The title is added only while a popup is
        // on, so the title of one already closed does not appear.
        MWinWindow* window = mwin->PopupGetWindow();
        const char* title = window && mwin->IsPopupOn() ? window->GetTitleText() : nullptr;
        return (title ? std::string(title) + "|" : std::string()) + PopupButtonTexts(mwin);
    }
    // Closes the open popup as its first button (OK) or as Cancel would.
    void Answer(char result)
    {
        // PopupFinish runs what the popup leads to, which may open the next popup or change the
        // screen. A test therefore reads Popup() again after each answer.
        ASSERT_TRUE(mwin->IsPopupOn());
        mwin->PopupFinish(result);
    }
    // What the player types into the open text popup, key by key.
    void TypeIntoPopup(const char* text)
    {
        // The popup's text field must already be taking keys; otherwise the typing would go
        // nowhere and a later check would fail without showing why.
        MWinButton* edit = mwin->PopupGetButton(5);
        ASSERT_TRUE(edit && edit->TextEditIsEditing());
        // The cast keeps a byte above 127 from reaching the key handler as a negative number.
        for (const char* c = text; *c; c++)
            edit->TextEditHandleKeyDownUChar((unsigned char)*c);
    }
    // Looks up what the service has stored, under the user name in lower case: Anna is found as
    // "anna". An unknown key gives a null document, on which value() throws, so a missing user
    // fails the test instead of passing with a default.
    nlohmann::json ServiceUser(const std::string& key)
    {
        const nlohmann::json users = ServiceDocument(web_folder + "/users.json");
        return users["users"].contains(key) ? users["users"][key] : nlohmann::json();
    }
    void Type(const char* email, const char* name, const char* password)
    {
        // Writes straight into the screen's own buffers, not through the edit fields, so
        // UpdateButtons has to be called to bring the buttons in line. The texts must fit those
        // buffers, as strcpy does not check.
        strcpy(reg->GetEmail(), email);
        strcpy(reg->GetUserName(), name);
        strcpy(reg->GetPassword(), password);
        reg->UpdateButtons();
    }
    // Chooses a new picture through the open chooser: the bitmap is written
    // into a new folder below the one it shows, which it then opens.
    std::string ChooseInChooser(const char* folder, const char* file)
    {
        // Needs an open chooser, that is, a press on the photo button and one tick before. Returns
        // the folder that was made, or a short message in its place, so a failure shows up when
        // the caller compares the path.
        EngPictureChooser* picker = reg->GetPictureChooser();
        if (!picker) return "no chooser";
        GetFile* chooser = picker->GetFileWindow()->GetGetFile();
        auto open = [&](const char* name)
        {
            // The listing is read again on each call, because the folder and the picture were made
            // only a moment ago.
            chooser->UpdateFiles();
            for (int n = 0; n < chooser->GetNumEntries(); n++)
            {
                char kind = 0;
                const char* entry = chooser->GetFileEntry(n, &kind);
                if (entry && !strcmp(entry, name))
                {
                    // Opening an entry can change the listing that is being searched, so the
                    // search ends here.
                    chooser->OpenEntry(n, 2);
                    return true;
                }
            }
            return false;
        };
        const std::string where = std::string(chooser->GetCurrentDir()) + "/" + folder;
        mkdir(where.c_str(), 0700);
        WriteBitmap(where + "/" + file);
        // The order counts: the folder has to be opened before the file in it can be found, and ||
        // stops at the first that fails.
        if (!open(folder) || !open(file)) return "not found";
        // The chooser only holds the result; the screen takes it over on its next tick.
        reg->TickCB();
        return where;
    }
    // A registration through the screen, which loads the new player.
    void RegisterAnna(bool with_photo)
    {
        // Goes through the whole form as a player would: start for Anna, fill the fields, choose a
        // photo if wanted, press Create. Success is not reported, so callers check that the player
        // is loaded or that there is an account.
        screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"Anna");
        Type("anna@example.org", "Anna", "s3cret");
        if (with_photo)
        {
            // The press only asks for a choice; the following tick opens the chooser, and the tick
            // inside ChooseInChooser collects the picture.
            reg->ButtonsCallback(reg->GetButton(ACCREG_PHOTO), nullptr);
            reg->TickCB();
            const std::string folder = ChooseInChooser("pics", "me.bmp");
            ASSERT_STREQ(reg->GetPhotoPath(), (folder + "/me.bmp").c_str());
        }
        reg->CreateCB();
    }
    // Null until a player is loaded, so tests assert on the result before using it.
    Account* PlayersAccount()
    {
        UserClass* user = game->GetUser();
        return user && user->IsLoaded() ? user->GetAccount() : nullptr;
    }

    static std::string opened;
    std::string home, web_folder;
    std::unique_ptr<ScopedEnv> home_env, data_env, site;
    std::unique_ptr<Program> program;
    std::unique_ptr<Game> game;
    CribScreens* screens = nullptr;
    MWin* mwin = nullptr;
    AccountScreens* group = nullptr;
    AccRegCC* reg = nullptr;
    AccProfileCC* profile = nullptr;
    EngFrameHooks saved_hooks{};
    ToolServer server;
};
std::string AccountRegProfileTest::opened;

TEST_F(AccountRegProfileTest, EachStartKeepsOrSetsTheModeAndCreateWaitsForAllThreeFields)
{
    // The parameter decides the form: a name starts a registration for that player, "" goes on as
    // before, and ACCREG_CHANGE_PARAMETER switches to changing the signed-in account. The buttons
    // that change single details are hidden during registration.
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"Anna");
    EXPECT_FALSE(reg->IsChangeMode());
    EXPECT_STREQ(reg->GetPlayerName(), "Anna");
    EXPECT_EQ(reg->GetFocusStep(), 1);
    for (int member : {ACCREG_EMAIL_CHANGE, ACCREG_USER_NAME_CHANGE, ACCREG_PASSWORD_CHANGE})
        EXPECT_FALSE(Shown(reg, member)) << member;

    const struct
    {
        const char *email, *name, *password;
        bool name_on, password_on, create_on;
    } fields[] = {{"", "", "", false, false, false},           {"a@b.org", "", "", true, false, false},
                  {"a@b.org", "Anna", "", true, true, false},  {"", "Anna", "pass", false, false, false},
                  {"a@b.org", "", "pass", true, false, false}, {"a@b.org", "Anna", "pass", true, true, true}};
    for (const auto& f : fields)
    {
        Type(f.email, f.name, f.password);
        EXPECT_EQ(Active(reg, ACCREG_USER_NAME), f.name_on) << f.email << "/" << f.name << "/" << f.password;
        EXPECT_EQ(Active(reg, ACCREG_PASSWORD), f.password_on) << f.email << "/" << f.name << "/" << f.password;
        EXPECT_EQ(Active(reg, ACCREG_CREATE), f.create_on) << f.email << "/" << f.name << "/" << f.password;
        EXPECT_EQ(Active(reg, ACCREG_COUNTRY), f.create_on) << f.email << "/" << f.name << "/" << f.password;
    }

    // "" keeps mode and player; the change text switches modes and forgets
    // the player; Back makes it registration with no player again.
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"");
    EXPECT_FALSE(reg->IsChangeMode());
    EXPECT_STREQ(reg->GetPlayerName(), "Anna");
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)ACCREG_CHANGE_PARAMETER);
    EXPECT_TRUE(reg->IsChangeMode());
    EXPECT_STREQ(reg->GetPlayerName(), "");
    EXPECT_STREQ(reg->GetPassword(), "");
    EXPECT_STREQ(reg->GetWindow()->GetTitleText(), "Network Account Profile");
    EXPECT_STREQ(reg->GetButton(ACCREG_CREATE)->GetTextP(), "Update");
    // "" keeps change mode just as it kept registration above, so it takes BackCB to leave the
    // mode.
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"");
    EXPECT_TRUE(reg->IsChangeMode());
    reg->BackCB();
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, nullptr);
    EXPECT_FALSE(reg->IsChangeMode());
    EXPECT_STREQ(reg->GetPlayerName(), "");
    EXPECT_STREQ(reg->GetWindow()->GetTitleText(), "Create a Brindlewood Network Account");
    EXPECT_STREQ(reg->GetButton(ACCREG_CREATE)->GetTextP(), "Create");
}

TEST_F(AccountRegProfileTest, AnAccountForAnOfflinePlayerStartsFromThatPlayersNameAndCountry)
{
    // The computer says Germany; the offline player lives in France.
    ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
    // Makes a player on disk without loading it into the game. It must be saved before the form
    // opens, since the form looks the player up by the name it is given.
    UserClass maker(nullptr, "Cribbage", 0, 2);
    ASSERT_TRUE(maker.CreateNewUser("Carla", "FR", 0));
    ASSERT_TRUE(maker.Save(0));

    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"Carla");
    EXPECT_STREQ(reg->GetUserName(), "Carla");
    // The buffer and the edit field are separate copies of the name, so both are checked.
    EXPECT_STREQ(reg->GetButton(ACCREG_USER_NAME)->TextEditGetTextOrEmpty(), "Carla");
    EXPECT_EQ(reg->GetButton(ACCREG_COUNTRY)->ListGetPos(), CountryGetCountryNumFromCode("FR", 0));

    // A new player's form takes the computer's country.
    reg->BackCB();
    // Empties the name by hand, so the form starts without any trace of Carla and the country can
    // only come from the locale.
    strcpy(reg->GetUserName(), "");
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"");
    EXPECT_STREQ(reg->GetUserName(), "");
    EXPECT_EQ(reg->GetButton(ACCREG_COUNTRY)->ListGetPos(), CountryGetCountryNumFromCode("DE", 1));
}

// Each form starts from its own player's record only: what was typed for one
// player is offered to no other, whether that player left the form, finished
// a registration or looked at the signed-in account; a password is never
// offered again, even to the player who typed it.
TEST_F(AccountRegProfileTest, NoFormOffersOnePlayersEntriesToAnother)
{
    // Compares the buffers as well as the texts in the edit fields, because an entry left in
    // either would be offered to the next player. The password is expected empty whatever came
    // before.
    auto expect_form = [&](const char* email, const char* name, const char* where)
    {
        EXPECT_STREQ(reg->GetEmail(), email) << where;
        EXPECT_STREQ(reg->GetUserName(), name) << where;
        EXPECT_STREQ(reg->GetPassword(), "") << where;
        const struct
        {
            int member;
            const char* shown;
        } edits[] = {{ACCREG_EMAIL, email}, {ACCREG_USER_NAME, name}, {ACCREG_PASSWORD, ""}};
        for (const auto& e : edits)
            EXPECT_STREQ(reg->GetButton(e.member)->TextEditGetTextOrEmpty(), e.shown) << where << " " << e.member;
    };
    // Carla types her entries and leaves; then Dora's form.
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"Carla");
    Type("carla@example.org", "Carla", "p4ssword");
    reg->BackCB();
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"Dora");
    // Dora has no saved player here, so the name comes from the parameter alone and the address
    // stays empty.
    expect_form("", "Dora", "after another player left");
    // Dora's own entries stay while she comes and goes, all but the password.
    Type("dora@example.org", "Dora", "p4ssword");
    // Leaves by going to another screen, not by BackCB. Coming back with "" means the same player,
    // so her address and name are still there.
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, nullptr);
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"");
    expect_form("dora@example.org", "Dora", "the same player again");
    reg->BackCB();

    // Anna registers; a new player's form from the account choice then has
    // neither her entries nor her as its player.
    RegisterAnna(false);
    ASSERT_TRUE(game->GetUser()->IsLoaded()) << EngLogErrorRecords() << Popup();
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
    // Takes the way a player takes, through the Create button of the account choice, so the
    // parameter that screen passes on is tested too.
    group->GetNewSelCC()->ButtonsCallback(group->GetNewSelCC()->GetButton(ACCNEWSEL_CREATE), nullptr);
    ASSERT_EQ((EngUInt32)ACCOUNT_SCREEN_REGISTER, screens->GetCurrentScreen());
    EXPECT_STREQ(reg->GetPlayerName(), "");
    expect_form("", "", "a new player after a registration");

    // The signed-in account's details, shown in change mode, stay there.
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)ACCREG_CHANGE_PARAMETER);
    EXPECT_STREQ(reg->GetEmail(), "anna@example.org");
    reg->BackCB();
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"Dora");
    expect_form("", "Dora", "after the account's changes");

    // The sign-in likewise.
    AccLoginCC* login = group->GetLoginCC();
    screens->GotoScreen(ACCOUNT_SCREEN_LOGIN, (void*)"Carla");
    strcpy(login->GetNameOrEmail(), "carla@example.org");
    strcpy(login->GetPassword(), "p4ssword");
    // The sign-in is started for another player without being left first, so it is this start that
    // has to clear the two fields.
    screens->GotoScreen(ACCOUNT_SCREEN_LOGIN, (void*)"Dora");
    EXPECT_STREQ(login->GetNameOrEmail(), "");
    EXPECT_STREQ(login->GetPassword(), "");
    for (int member : {ACCLOGIN_NAME_OR_EMAIL, ACCLOGIN_PASSWORD})
        EXPECT_STREQ(login->GetButton(member)->TextEditGetTextOrEmpty(), "") << member;
}

TEST_F(AccountRegProfileTest, TheChecksShowTheirTextsAndAnAddressInUseLeadsToTheSignIn)
{
    screens->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"");
    const struct
    {
        const char *email, *name, *password;
        // Selects which check is called; the other fields stay empty, so each case depends on one
        // field only. "ben" is refused although the account is "Ben", so names are compared
        // without regard to case. Three characters are too few for a password and four are enough.
        int check; // 0 e-mail, 1 user name, 2 password
        bool passes;
        // Null where no text is looked for: the password that passes has no message to check.
        const char* text;
    } checks[] = {
        {"not-an-address", "", "", 0, false, "The email entered is not valid."},
        {"new@example.org", "", "", 0, true, "Checking email..."},
        {"", "ab", "", 1, false, "Username is too short."},
        {"", "a_b", "", 1, false, "Invalid username."},
        {"", "ben", "", 1, false, "That user name is already taken."},
        {"", "Carla", "", 1, true, "Checking username..."},
        // The sign-in refuses any blank in a password.
        {"", "", "a b c d", 2, false, "Invalid password."},
        {"", "", "abc", 2, false, "Password too short."},
        {"", "", "abcd", 2, true, nullptr},
    };
    for (const auto& c : checks)
    {
        Type(c.email, c.name, c.password);
        // These messages are shown for a time and are gone when the check returns, so they are
        // caught in g_seen, which must hold nothing from the case before.
        g_seen.clear();
        const bool passed = c.check == 0   ? reg->CheckEmail(reg->GetEmail())
                            : c.check == 1 ? reg->CheckUserName()
                                           : reg->CheckPassword();
        EXPECT_EQ(passed, c.passes) << c.email << c.name << c.password;
        if (c.text)
        {
            EXPECT_NE(g_seen.find(c.text), std::string::npos) << g_seen;
        }
    }

    // A server that does not answer.
    {
        // Port 1 on this machine stands for an unreachable service. The block ends the setting, so
        // the checks after it reach the real one again.
        ScopedEnv nowhere("CRIBBAGE_WEB_SITE", "http://127.0.0.1:1");
        Type("", "Carla", "");
        g_seen.clear();
        EXPECT_FALSE(reg->CheckUserName());
        EXPECT_NE(g_seen.find("A problem occurred trying to connect to the server."), std::string::npos) << g_seen;
    }

    // The address is taken: the question, Cancel stays, OK goes to the sign-in
    // with the address.
    Type("ben@example.org", "", "");
    // Unlike the timed messages, this question stays open after the check has returned, so it is
    // read with Popup().
    EXPECT_FALSE(reg->CheckEmail(reg->GetEmail()));
    EXPECT_NE(Popup().find("You may have registered already.\nDo you wish to sign-in instead?"), std::string::npos);
    EXPECT_NE(Popup().find("Email already in use"), std::string::npos);
    Answer(0);
    EXPECT_EQ((EngUInt32)ACCOUNT_SCREEN_REGISTER, screens->GetCurrentScreen());
    // Cancel has closed the question, so the check is run a second time to bring it back for the
    // OK.
    reg->CheckEmail(reg->GetEmail());
    Answer(1);
    EXPECT_EQ((EngUInt32)ACCOUNT_SCREEN_LOGIN, screens->GetCurrentScreen());
    EXPECT_STREQ(group->GetLoginCC()->GetNameOrEmail(), "ben@example.org");

    // The same through Create: the registration is refused with the question.
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"");
    Type("ben@example.org", "Carla", "s3cret");
    // All three fields are filled, so Create itself may be pressed; the refusal must also leave
    // the game without a loaded player.
    reg->CreateCB();
    EXPECT_NE(Popup().find("Email already in use"), std::string::npos) << Popup();
    EXPECT_FALSE(game->GetUser()->IsLoaded());
}

TEST_F(AccountRegProfileTest, ARegistrationWithAPhotoMakesThePlayerAndUploadsTheAvatar)
{
    RegisterAnna(true);
    ASSERT_TRUE(game->GetUser()->IsLoaded()) << EngLogErrorRecords() << Popup();
    EXPECT_STREQ(game->GetUser()->GetName(), "Anna");
    Account* account = PlayersAccount();
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->IsSetup());
    // A new account starts unconfirmed, here and at the service, whose status is 0 as well. The
    // default of -1 below keeps a missing status from passing for 0.
    EXPECT_EQ(account->GetDetails()->Verified, 0);
    EXPECT_STREQ(account->GetDetails()->Email, "anna@example.org");
    const nlohmann::json user = ServiceUser("anna");
    // The chosen picture was a bitmap, but the service records png.
    EXPECT_EQ(user.value("ave", ""), "png");
    EXPECT_EQ(user.value("status", -1), 0);
    EXPECT_EQ(user.value("cc", ""), account->GetCountryCode());
    EXPECT_EQ(strlen(account->GetCountryCode()), 2u);
    // The avatar's file keeps the spelling of the name, "Anna", while the user record is filed
    // under "anna".
    EXPECT_TRUE(access((web_folder + "/avatars/Anna.png").c_str(), F_OK) == 0);

    // Choosing again opens the chooser where the held photo was, and the
    // held photo is let go.
    screens->GotoScreen(ACCOUNT_SCREEN_REGISTER, (void*)"Carla");
    reg->ButtonsCallback(reg->GetButton(ACCREG_PHOTO), nullptr);
    reg->TickCB();
    const std::string folder = ChooseInChooser("more", "other.bmp");
    ASSERT_STREQ(reg->GetPhotoPath(), (folder + "/other.bmp").c_str());
    // A press on the picture itself starts a choice just like the photo button. Step 1 means asked
    // for, step 2 that the chooser is open, and 0 that no choice is under way.
    reg->ButtonsCallback(reg->GetButton(ACCREG_PHOTO_PIC), nullptr);
    EXPECT_EQ(reg->GetPhotoStep(), 1);
    reg->TickCB();
    EXPECT_EQ(reg->GetPhotoPath(), nullptr);
    ASSERT_NE(reg->GetPictureChooser(), nullptr);
    EXPECT_STREQ(reg->GetPictureChooser()->GetFileWindow()->GetGetFile()->GetCurrentDir(), folder.c_str());
    // A choice under way ignores another press; cancelling keeps nothing.
    reg->ButtonsCallback(reg->GetButton(ACCREG_PHOTO), nullptr);
    // Had the press started a new choice, the step would be back at 1.
    EXPECT_EQ(reg->GetPhotoStep(), 2);
    // Finishing with 0 cancels the choice. As with a picture that was chosen, the screen notices
    // only on its next tick.
    reg->GetPictureChooser()->GetFileWindow()->Finish(0);
    reg->TickCB();
    EXPECT_EQ(reg->GetPhotoStep(), 0);
    EXPECT_EQ(reg->GetPictureChooser(), nullptr);
    EXPECT_EQ(reg->GetPhotoPath(), nullptr);
    reg->BackCB();
    EXPECT_EQ(reg->GetPictureChooser(), nullptr);
}

TEST_F(AccountRegProfileTest, ChangesUploadThePhotoThenTheCountryAndARenameLeavesBothScreens)
{
    RegisterAnna(false);
    Account* account = PlayersAccount();
    ASSERT_NE(account, nullptr);
    screens->GotoScreen(ACCOUNT_SCREEN_PROFILE, nullptr);
    profile->ChangeCB();
    ASSERT_EQ((EngUInt32)ACCOUNT_SCREEN_REGISTER, screens->GetCurrentScreen());
    EXPECT_TRUE(reg->IsChangeMode());
    EXPECT_STREQ(reg->GetEmail(), "anna@example.org");
    EXPECT_STREQ(reg->GetUserName(), "Anna");
    for (int member : {ACCREG_EMAIL_CHANGE, ACCREG_USER_NAME_CHANGE, ACCREG_PASSWORD_CHANGE})
        EXPECT_TRUE(Shown(reg, member)) << member;
    // In change mode the address cannot be typed over; it goes through its own change button and a
    // popup.
    EXPECT_FALSE(Active(reg, ACCREG_EMAIL));
    // Nothing pending.
    EXPECT_FALSE(Active(reg, ACCREG_CREATE));

    // A photo and another country together: the photo first, the country
    // after its popup; then nothing is pending.
    const std::string before = account->GetCountryCode();
    // Picks whichever of France and Germany the account does not have, so the change is a real one
    // whatever the computer's locale says.
    const int other = CountryGetCountryNumFromCode(before == "FR" ? "DE" : "FR", 0);
    // Sets the list without its callback, so UpdateButtons must be called for the change to switch
    // Update on.
    reg->GetButton(ACCREG_COUNTRY)->ListSetPosNoCallback(other);
    reg->UpdateButtons();
    EXPECT_TRUE(Active(reg, ACCREG_CREATE));
    reg->ButtonsCallback(reg->GetButton(ACCREG_PHOTO), nullptr);
    reg->TickCB();
    ChooseInChooser("faces", "face.bmp");
    reg->ButtonsCallback(reg->GetButton(ACCREG_CREATE), nullptr);
    EXPECT_NE(Popup().find("Your photo has been updated."), std::string::npos) << Popup() << EngLogErrorRecords();
    EXPECT_EQ(ServiceUser("anna").value("ave", ""), "png");
    // While the photo's popup is open the country has not been sent yet; the OK that follows is
    // what sends it.
    EXPECT_EQ(ServiceUser("anna").value("cc", ""), before);
    EXPECT_EQ(reg->GetPhotoPath(), nullptr);
    Answer(1);
    EXPECT_NE(Popup().find("Your country has been updated."), std::string::npos) << Popup();
    EXPECT_STREQ(account->GetCountryCode(), CountryGetCountryCodeFromNum(other));
    EXPECT_EQ(ServiceUser("anna").value("cc", ""), CountryGetCountryCodeFromNum(other));
    mwin->PopupTurnOff();
    EXPECT_FALSE(Active(reg, ACCREG_CREATE));
    // With no photo held and the country equal to the account's, there is nothing to send and the
    // call returns false.
    EXPECT_FALSE(reg->ChangeCB(true));

    // The password is changed on the web site.
    reg->PasswordChangeCB();
    Answer(1);
    EXPECT_NE(opened.find("/network"), std::string::npos) << opened;
    EXPECT_EQ((EngUInt32)ACCOUNT_SCREEN_REGISTER, screens->GetCurrentScreen());
    EXPECT_TRUE(reg->IsChangeMode());

    // The same user name sends nothing: no answer, no popup.
    reg->UserNameChangeCB();
    EXPECT_NE(Popup().find("You can only do this once."), std::string::npos) << Popup();
    Answer(1);
    EXPECT_NE(Popup().find("Enter your desired user name:"), std::string::npos) << Popup();
    TypeIntoPopup("Anna");
    Answer(1);
    EXPECT_FALSE(mwin->IsPopupOn()) << Popup();
    EXPECT_TRUE(account->IsSetup());

    // A new one: the account leaves this computer and both screens are left.
    reg->UserNameChangeCB();
    Answer(1);
    TypeIntoPopup("Annabel");
    Answer(1);
    EXPECT_NE(Popup().find("Your username has been updated."), std::string::npos) << Popup() << EngLogErrorRecords();
    // The rename is used up, so its button goes off while the form already shows the new name.
    EXPECT_FALSE(Active(reg, ACCREG_USER_NAME_CHANGE));
    EXPECT_STREQ(reg->GetUserName(), "Annabel");
    // The service files the user under the new name in lower case.
    EXPECT_EQ(ServiceUser("annabel").value("un", ""), "Annabel");
    // After a rename the account is no longer set up on this computer, so the OK leads to the main
    // screen and not back to the profile.
    EXPECT_FALSE(account->GetDetails()->Setup);
    Answer(1);
    EXPECT_EQ((EngUInt32)CRIB_SCREEN_MAIN, screens->GetCurrentScreen());
}

TEST_F(AccountRegProfileTest, TheProfileFillsItsPanelsFromTheAccount)
{
    RegisterAnna(false);
    Account* account = PlayersAccount();
    ASSERT_NE(account, nullptr);
    // A thirty-character address shows whole on the Normal layout, and
    // shortened to sixteen on a portrait one.
    strcpy(account->GetDetails()->Email, "abcdefghijklmnopqrst@exam.org");
    strcat(account->GetDetails()->Email, "x");
    ASSERT_EQ(strlen(account->GetDetails()->Email), 30u);
    screens->GotoScreen(ACCOUNT_SCREEN_PROFILE, nullptr);
    ASSERT_EQ((EngUInt32)ACCOUNT_SCREEN_PROFILE, screens->GetCurrentScreen());
    EXPECT_STREQ(profile->GetEmailShown(), account->GetDetails()->Email);
    EXPECT_EQ(AccProfileCC::EmailLimitForLayout(1), 16);
    // A limit of 0 means that the address is not shortened.
    EXPECT_EQ(AccProfileCC::EmailLimitForLayout(0), 0);

    MWinTabPanel* info = profile->GetTabPanel(ACCPRO_INFO);
    MWinTabPanel* levels = profile->GetTabPanel(ACCPRO_RANKINGS);
    MWinTabPanel* games = profile->GetTabPanel(ACCPRO_GAMES);
    ASSERT_TRUE(info && levels && games);
    EXPECT_STREQ(AccProfileCC::FillInfoCB(0, 0, info), "Name:");
    EXPECT_STREQ(AccProfileCC::FillInfoCB(0, 1, info), "Anna");
    EXPECT_STREQ(AccProfileCC::FillInfoCB(1, 1, info), account->GetDetails()->Email);
    EXPECT_STREQ(AccProfileCC::FillInfoCB(2, 1, info), CountryGetCountryNameFromCode(account->GetCountryCode()));
    EXPECT_STRNE(AccProfileCC::FillInfoCB(2, 1, info), "");
    // Only competitive games are rated here, so the start makes the entry;
    // without one: one level row, no game rows.
    EXPECT_EQ(levels->GetNumRows(), 5);
    // Takes the current rating away. The panels show it only after UpdateScreen, which works out
    // their row counts again.
    account->SetCurrentRoomAndGameType(nullptr, -1);
    profile->UpdateScreen();
    EXPECT_EQ(levels->GetNumRows(), 1);
    EXPECT_EQ(games->GetNumRows(), 0);
    EXPECT_STREQ(AccProfileCC::FillRankingsCB(0, 0, levels), "(Not logged in)");
    EXPECT_TRUE(Shown(profile, ACCPRO_VERIFY));

    // An entry with games.
    ASSERT_TRUE(account->SetCurrentRoomAndGameType("", 2));
    _AccountRating* rating = account->GetCurrentRating(1);
    ASSERT_NE(rating, nullptr);
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    // The current year is used because the games list leaves the year out for games of this year.
    const std::string this_year = std::to_string(today.year);
    rating->Level = 1234;
    // GameCount decides how many of the entries in Games are listed, so two rows are expected
    // below.
    rating->GameCount = 2;
    strcpy(rating->Games[0].Date, (this_year + "-06-22").c_str());
    strcpy(rating->Games[1].Date, "2009-06-22");
    rating->Games[0].PlayerCount = 2;
    strcpy(rating->Games[0].Players[0].Name, "Anna");
    rating->Games[0].Players[0].Score = 121;
    const struct
    {
        EngUInt32 played, won, lost;
        const char *level, *won_text, *placed_text, *lost_text;
    } counts[] = {{4, 3, 1, "1234", "3 (75.0%)", "0 (0.0%)", "1 (25.0%)"},
                  {0, 0, 0, "1234", "0", "0", "0"},
                  {10, 4, 5, "1234", "4 (40.0%)", "1 (10.0%)", "5 (50.0%)"}};
    for (const auto& c : counts)
    {
        // Asked for again on each pass instead of relying on the pointer from before UpdateScreen.
        rating = account->GetCurrentRating(1);
        rating->GamesPlayed = c.played;
        rating->GamesWon = c.won;
        rating->GamesLost = c.lost;
        profile->UpdateScreen();
        EXPECT_EQ(levels->GetNumRows(), 5);
        EXPECT_STREQ(AccProfileCC::FillRankingsCB(0, 1, levels), c.level);
        EXPECT_STREQ(AccProfileCC::FillRankingsCB(2, 1, levels), c.won_text) << c.played;
        EXPECT_STREQ(AccProfileCC::FillRankingsCB(3, 1, levels), c.placed_text) << c.played;
        EXPECT_STREQ(AccProfileCC::FillRankingsCB(4, 1, levels), c.lost_text) << c.played;
        EXPECT_STREQ(AccProfileCC::FillRankingsCB(3, 0, levels), "Placed:");
    }
    EXPECT_EQ(games->GetNumRows(), 2);
    // One column for the date and two for each of the two players, name and score: 1 + 2 * 2 = 5.
    // The heading "Player 2" stands over the name, and the score column has none.
    EXPECT_EQ(games->GetNumColumns(), 5);
    EXPECT_STREQ(AccProfileCC::FillGamesCB(-1, 3, games), "Player 2");
    EXPECT_EQ(AccProfileCC::FillGamesCB(-1, 2, games), nullptr);
    EXPECT_STREQ(AccProfileCC::FillGamesCB(0, 0, games), "22/6");
    // The year is the remainder of the century without a leading zero, so 2009 gives 9.
    EXPECT_STREQ(AccProfileCC::FillGamesCB(1, 0, games), "22/6/9");
    EXPECT_STREQ(AccProfileCC::FillGamesCB(0, 1, games), "Anna");
    EXPECT_STREQ(AccProfileCC::FillGamesCB(0, 2, games), "121");

    // A date from the given year shows day and month only, and another year is added as one or two
    // digits: 2016 gives 16 and 2000 gives 0. The US form puts the month first. A text that is not
    // such a date is shown as stored.
    const struct
    {
        const char* stored;
        int year;
        bool us;
        const char* shown;
    } dates[] = {{"2026-06-22", 2026, false, "22/6"},   {"2026-06-22", 2026, true, "6/22"},
                 {"2009-06-22", 2026, false, "22/6/9"}, {"2016-12-01", 2026, true, "12/1/16"},
                 {"22 June", 2026, false, "22 June"},   {"2000-01-05", 2026, false, "5/1/0"}};
    for (const auto& d : dates)
    {
        char out[48];
        AccProfileCC::FormatDate(d.stored, d.year, d.us, out, sizeof(out));
        EXPECT_STREQ(out, d.shown) << d.stored;
    }

    // The colours: flagged over first over last over placed, full strength
    // for the local account's own cells.
    const _ColourRGBA label = {1, 1, 1, 0.5f}, value = {1, 1, 1, 1};
    const _ColourRGBA win = {0.498f, 1, 0.498f, 1}, win_faint = {0.498f, 1, 0.498f, 0.5f};
    const _ColourRGBA placed = {1, 0.9255f, 0.8902f, 0.8f}, placed_faint = {1, 0.9255f, 0.8902f, 0.5f};
    const _ColourRGBA loss = {1, 0.2824f, 0.2353f, 1}, loss_faint = {1, 0.2824f, 0.2353f, 0.5f};
    const _ColourRGBA flagged = {0.8f, 0.5208f, 0.5616f, 0.3f};
    const struct
    {
        // Shows the precedence: a flagged player gets the flagged colour whatever else is set, and
        // one who is both first and last counts as first. Being local raises the alpha from 0.5 to
        // 1, or to 0.8 for a placed player; the flagged colour is the same for both.
        EngUInt8 flagged, local, first, last;
        const _ColourRGBA* colour;
    } players[] = {{1, 1, 1, 0, &flagged},   {1, 0, 0, 1, &flagged},     {0, 1, 1, 1, &win},
                   {0, 0, 1, 0, &win_faint}, {0, 1, 0, 1, &loss},        {0, 0, 0, 1, &loss_faint},
                   {0, 1, 0, 0, &placed},    {0, 0, 0, 0, &placed_faint}};
    // Compares the floats exactly and treats null as different, so a missing colour fails instead
    // of crashing the test.
    auto same = [](const _ColourRGBA* a, const _ColourRGBA* b)
    { return a && b && a->r == b->r && a->g == b->g && a->b == b->b && a->a == b->a; };
    rating = account->GetCurrentRating(1);
    for (const auto& p : players)
    {
        // The second player fills columns 3 and 4, so both cells must take the colour set here.
        _AccountNetGamePlayer& who = rating->Games[0].Players[1];
        who.Flagged = p.flagged;
        who.IsLocal = p.local;
        who.FirstUnflaggedScore = p.first;
        who.LastUnflaggedScore = p.last;
        EXPECT_TRUE(same(AccProfileCC::GetGamesTextColourCB(0, 3, games), p.colour))
            << (int)p.flagged << (int)p.local << (int)p.first << (int)p.last;
        EXPECT_TRUE(same(AccProfileCC::GetGamesTextColourCB(0, 4, games), p.colour));
    }
    // The date column has no colour of its own, and row 2 lies past the two games; both give null.
    EXPECT_EQ(AccProfileCC::GetGamesTextColourCB(0, 0, games), nullptr);
    EXPECT_EQ(AccProfileCC::GetGamesTextColourCB(2, 1, games), nullptr);
    EXPECT_TRUE(same(AccProfileCC::GetInfoTextColourCB(0, 0, info), &label));
    EXPECT_TRUE(same(AccProfileCC::GetInfoTextColourCB(0, 1, info), &value));
    EXPECT_TRUE(same(AccProfileCC::GetRankingsTextColourCB(0, 0, levels), &label));
    EXPECT_TRUE(same(AccProfileCC::GetRankingsTextColourCB(1, 1, levels), &value));
    // Rows 2, 3 and 4 are the won, placed and lost counts and take the same colours as the players
    // in the games list.
    EXPECT_TRUE(same(AccProfileCC::GetRankingsTextColourCB(2, 1, levels), &win));
    EXPECT_TRUE(same(AccProfileCC::GetRankingsTextColourCB(3, 1, levels), &placed));
    EXPECT_TRUE(same(AccProfileCC::GetRankingsTextColourCB(4, 1, levels), &loss));

    // The level information leads to the web site unless Ok is pressed.
    AccProfileCC_RankingsInfoCB(mwin);
    EXPECT_NE(Popup().find("More Info..."), std::string::npos) << Popup();
    // Here 1 is Ok, which only closes the popup, and 0 is "More Info...", which opens the page.
    // The empty `opened` in between proves that Ok opened nothing.
    Answer(1);
    EXPECT_TRUE(opened.empty());
    AccProfileCC_RankingsInfoCB(mwin);
    Answer(0);
    EXPECT_NE(opened.find("/network/rankings"), std::string::npos) << opened;
}

// The profile's Update asks the service for the figures: when it cannot be
// reached the page says so instead of showing what it had without a word.
TEST_F(AccountRegProfileTest, TheProfilesUpdateSaysWhenTheServiceCannotBeReached)
{
    RegisterAnna(false);
    screens->GotoScreen(ACCOUNT_SCREEN_PROFILE, nullptr);
    ASSERT_EQ((EngUInt32)ACCOUNT_SCREEN_PROFILE, screens->GetCurrentScreen());
    MWinButton* update = profile->GetButton(ACCPRO_RANKINGS_UPDATE);
    ASSERT_NE(update, nullptr);
    {
        // Only the press inside this block meets an unreachable service. The second press, after
        // it, goes to the running one.
        ScopedEnv nowhere("CRIBBAGE_WEB_SITE", "http://127.0.0.1:1");
        profile->ButtonsCallback(update, nullptr);
    }
    EXPECT_NE(Popup().find("Problem contacting the server"), std::string::npos) << Popup();
    // The first popup has to be closed, or its text would still be found by the check that expects
    // none.
    Answer(1);
    // With the service there, the update ends quietly.
    profile->ButtonsCallback(update, nullptr);
    EXPECT_EQ(Popup().find("Problem contacting the server"), std::string::npos) << Popup();
}

// A new e-mail address is mailed at most once in a few minutes: a second
// change asked so soon is refused by the service, which the screen says in
// words of its own.
TEST_F(AccountRegProfileTest, AnEmailChangeSoonAfterAnotherIsRefusedInWordsOfItsOwn)
{
    RegisterAnna(false);
    screens->GotoScreen(ACCOUNT_SCREEN_PROFILE, nullptr);
    profile->ChangeCB();
    ASSERT_EQ((EngUInt32)ACCOUNT_SCREEN_REGISTER, screens->GetCurrentScreen());
    // The order is the point: the first request is accepted and mailed, and the second meets the
    // wait that the first one started.
    const struct
    {
        const char* address;
        const char* said;
    } changes[] = {
        {"anna.new@example.org", "An email has been sent to your new email address."},
        {"anna.other@example.org",
         "An email was sent to your new address a short while ago. Please check your mail, or try again later."},
    };
    for (const auto& change : changes)
    {
        reg->ButtonsCallback(reg->GetButton(ACCREG_EMAIL_CHANGE), nullptr);
        EXPECT_NE(Popup().find("Enter your new email address:"), std::string::npos) << Popup();
        TypeIntoPopup(change.address);
        // The OK sends the request and puts the answer in a popup of its own, which the later OK
        // closes before the next round.
        Answer(1);
        EXPECT_NE(Popup().find(change.said), std::string::npos) << change.address << ": " << Popup();
        Answer(1);
    }
    // The service still has the old address: asking for a change does not replace it.
    EXPECT_EQ(ServiceUser("anna").value("em", ""), "anna@example.org");
}

TEST_F(AccountRegProfileTest, VerifyFollowsTheMailedLinkAndDisconnectLeavesTheAccount)
{
    RegisterAnna(false);
    Account* account = PlayersAccount();
    ASSERT_NE(account, nullptr);
    screens->GotoScreen(ACCOUNT_SCREEN_PROFILE, nullptr);
    // The Verify button is there as long as the account is unconfirmed, so its disappearance
    // further down shows the result.
    ASSERT_TRUE(Shown(profile, ACCPRO_VERIFY));

    // Not confirmed yet: the explanation with the re-send, which the service
    // refuses so soon after the registration's mail, in words of its own.
    profile->VerifyCB();
    EXPECT_NE(Popup().find("Re-send email"), std::string::npos) << Popup();
    // The OK asks for the mail to be sent again. The registration has only just sent one, so this
    // request is refused.
    Answer(1);
    EXPECT_NE(Popup().find("An activation email was sent a short while ago. Please check your mail, or try again "
                           "later."),
              std::string::npos)
        << Popup();
    Answer(1);
    // A day on, it is sent again.
    server.Stop();
    ASSERT_TRUE(
        server.Start("cribbage-webservice", {"--data", web_folder, "--seconds", "300", "--minutes-ahead", "1440"}))
        << server.Error();
    // The old setting must go before the new one is made. In a plain assignment the new one would
    // be set first, and the old one, destroyed after it, would then put back its earlier value
    // over it.
    site.reset();
    site =
        std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(server.Port())).c_str());
    g_seen.clear();
    // Called directly with the OK result, as if the explanation had been open. The reply is a
    // message shown for a time, so it is looked for in g_seen.
    profile->AfterVerifyPopupCB(1);
    EXPECT_NE(g_seen.find("The activation email was re-sent."), std::string::npos) << g_seen;

    // The mailed link confirms the account at the service.
    const std::string link = TakeMailedLink(web_folder, "anna@example.org");
    ASSERT_FALSE(link.empty());
    ASSERT_EQ(OpenServiceLink(server.Port(), link), 200);
    // Opening the link changed only the service's record. The account here learns of it when
    // VerifyCB asks again, and then the button goes.
    profile->VerifyCB();
    EXPECT_EQ(account->GetDetails()->Verified, 1);
    EXPECT_FALSE(Shown(profile, ACCPRO_VERIFY));

    // Disconnect: Cancel keeps everything, OK leaves without the account.
    profile->DisconnectCB();
    // Cancel must leave the player on the profile, so that the second round starts from the same
    // state.
    Answer(0);
    EXPECT_EQ((EngUInt32)ACCOUNT_SCREEN_PROFILE, screens->GetCurrentScreen());
    profile->DisconnectCB();
    Answer(1);
    EXPECT_NE((EngUInt32)ACCOUNT_SCREEN_PROFILE, screens->GetCurrentScreen());
    EXPECT_FALSE(account->GetDetails()->Setup);
    // And Change then asks to connect first.
    screens->GotoScreen(ACCOUNT_SCREEN_PROFILE, nullptr);
    EXPECT_STREQ(AccProfileCC::FillInfoCB(0, 0, profile->GetTabPanel(ACCPRO_INFO)), "( Not Connected. )");
    profile->ChangeCB();
    EXPECT_NE(Popup().find("Connect or Register first"), std::string::npos) << Popup();
}
} // namespace
