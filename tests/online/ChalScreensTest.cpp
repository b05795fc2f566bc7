// The challenges screen and the challenge games viewer inside a game without
// a device, against a web server on 127.0.0.1 whose clock the test sets: the
// server time, the periods and the dates asked for, the standings with their
// shared places, Play with and without an account, and the viewer's games and
// replay controls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Account.h"
#include "Cameras.h"
#include "ChalScreens.h"
#include "CribScreens.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngLanguages.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "Game.h"
#include "HeadlessGame.h"
#include "GenClass.h"
#include "LocalWebServer.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinScrollbar.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "OnlineSettings.h"
#include "PopupTexts.h"
#include "PrefFolder.h"
#include "Program.h"
#include "Replay.h"
#include "ScopedEnv.h"
#include "UserClass.h"
#include "WebServiceCodec.h"

namespace
{
class ChalScreensTest : public ::testing::Test, protected HeadlessGame
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeHome("cribbage-chal", "challenges-key"));
        // The month names come from the common texts.
        ASSERT_TRUE(EngLanguagesInit("Data\\Texts", nullptr, 1));
        ASSERT_TRUE(EngLanguagesAddCommonTextsPath());
        ASSERT_TRUE(EngLanguagesInitFinished());
        ASSERT_NO_FATAL_FAILURE(MakeGame());
        StartMainMenu();
        group = screens->GetChalScreens();
        ASSERT_NE(group, nullptr);
        main_cc = group->GetMainCC();
        games_cc = group->GetGamesCC();
        challenges = game->GetChallenges();
        CurlInterface_InitCurl();

        web.server.Get("/cgi-bin/common/GetServerTime.cgi",
                       [this](const httplib::Request&, httplib::Response& r)
                       {
                           std::string envelope;
                           webcodec::Seal(OnlineSettingsGetKey(ONLINE_KEY_SERVER_TIME), server_time, &envelope);
                           r.set_content(envelope, "text/plain");
                       });
        auto list = [this](const std::string& lines, std::vector<std::string>* queries)
        {
            return [this, &lines, queries](const httplib::Request& request, httplib::Response& response)
            {
                queries->push_back(request.get_param_value("range_type") + "/" + request.get_param_value("date"));
                std::string packed;
                if (!lines.empty()) webcodec::Pack(OnlineSettingsGetKey(ONLINE_KEY_CHALLENGES), lines, &packed);
                response.set_content(packed, "application/octet-stream");
            };
        };
        web.server.Get("/cgi-bin/cribbage/challenges/GetStandings.cgi", list(standings, &standings_asked));
        web.server.Get("/cgi-bin/cribbage/challenges/GetGamesList.cgi", list(games, &games_asked));
        ASSERT_TRUE(web.Start());
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE", web.Url("").c_str());
    }
    void TearDown() override
    {
        web.Stop();
        site.reset();
        EndGame();
        EngLanguagesReleaseAll();
    }
    // The challenges screen opened and its first refresh made.
    void OpenChallenges()
    {
        eng_main_time = 500.0;
        screens->GotoScreen(CHAL_SCREEN_MAIN, nullptr);
        ASSERT_EQ((EngUInt32)CHAL_SCREEN_MAIN, screens->GetCurrentScreen());
        main_cc->TickCB();
    }
    // A choice changed as the player does it.
    void Choose(int member, int entry)
    {
        MWinButton* choice = main_cc->GetButton(member);
        ASSERT_TRUE(choice->ChoiceSetSel(entry, MWIN_NOTIFY_NEVER));
        main_cc->ButtonsCallback(choice, nullptr);
    }
    std::vector<std::string> RangeNumTexts()
    {
        std::vector<std::string> texts;
        MWinButton* choice = main_cc->GetButton(CHMN_RANGE_NUM);
        // A choice keeps its entries as a panel does.
        for (int i = 0; i < choice->PanelGetNumEntries(); i++)
            texts.push_back(choice->PanelGetEntryString(i));
        return texts;
    }
    std::string MainCell(int row, int column)
    {
        return ChalMainCC::GetStandingsCellText(row, column, main_cc->GetTabPanel(CHMN_GAMES));
    }
    std::string GamesCell(int row, int column)
    {
        return ChalGamesCC::GetGamesCellText(row, column, games_cc->GetTabPanel(CHGM_GAMES));
    }
    bool Active(ScreenLayoutController* screen, int member) { return screen->GetButton(member)->IsActive(); }
    std::string PopupTexts() { return PopupButtonTexts(mwin); }
    // The viewer opened on the standing at row, through View Games.
    void ViewGamesOf(int row)
    {
        main_cc->TickCB();
        MWinTabPanel* panel = main_cc->GetTabPanel(CHMN_GAMES);
        ASSERT_TRUE(panel->SelectRow(row, 1, 0, 0));
        main_cc->ButtonsCallback(panel, nullptr);
        ASSERT_TRUE(Active(main_cc, CHMN_VIEW_GAMES));
        main_cc->ButtonsCallback(main_cc->GetButton(CHMN_VIEW_GAMES), nullptr);
    }

    std::unique_ptr<ScopedEnv> site;
    ChalScreens* group = nullptr;
    ChalMainCC* main_cc = nullptr;
    ChalGamesCC* games_cc = nullptr;
    Challenges* challenges = nullptr;
    LocalWebServer web;
    std::string server_time = "2026-03-10 14:05:33";
    std::string standings = "1#A#3#2#15\n1#B#3#2#15\n1#C#3#1#10\n1#Bob#2#1#4\n";
    std::string games;
    std::vector<std::string> standings_asked, games_asked;
};

TEST_F(ChalScreensTest, ThePeriodsAskForDatesInsideThemselves)
{
    OpenChallenges();
    EXPECT_STREQ(main_cc->GetButton(CHMN_SERVER_TIME)->GetTextP(), "Server Time:  Mar 10 - 14:05.");
    EXPECT_EQ(RangeNumTexts(),
              (std::vector<std::string>{"Mar 10", "Mar 9", "Mar 8", "Mar 7", "Mar 6", "Mar 5", "Mar 4"}));
    const struct
    {
        int member, entry;
        const char* asked;
        bool play;
    } steps[] = {{CHMN_RANGE_NUM, 2, "0/20260308", false}, {CHMN_RANGE_NUM, 0, "0/20260310", true},
                 {CHMN_RANGE_TYPE, 1, "1/20260310", true}, {CHMN_RANGE_NUM, 1, "1/20260303", false},
                 {CHMN_RANGE_TYPE, 2, "2/20260310", true}, {CHMN_RANGE_NUM, 1, "2/20260228", false}};
    ASSERT_EQ(standings_asked.back(), "0/20260310");
    for (const auto& step : steps)
    {
        Choose(step.member, step.entry);
        EXPECT_EQ(standings_asked.back(), step.asked) << step.member << " " << step.entry;
        EXPECT_EQ(Active(main_cc, CHMN_PLAY), step.play) << step.asked;
    }
    Choose(CHMN_RANGE_TYPE, 1);
    EXPECT_EQ(RangeNumTexts(), (std::vector<std::string>{"This Week", "Last Week"}));
    EXPECT_EQ(challenges->GetChoices()->WeeklyIndex, 1);
    EXPECT_EQ(challenges->GetChoices()->MonthlyIndex, 1);

    // A day index out of range from the file starts again at today.
    challenges->GetChoices()->RangeType = CHALLENGE_RANGE_DAILY;
    challenges->GetChoices()->DailyIndex = 9;
    main_cc->ButtonsCallback(main_cc->GetButton(CHMN_RANGE_TYPE), nullptr);
    EXPECT_EQ(challenges->GetChoices()->DailyIndex, 0);
    EXPECT_EQ(standings_asked.back(), "0/20260310");

    // An unknown range type becomes daily and waits for the next minute.
    challenges->GetChoices()->RangeType = 3;
    const size_t asked = standings_asked.size();
    main_cc->ButtonsCallback(main_cc->GetButton(CHMN_RANGE_TYPE), nullptr);
    EXPECT_TRUE(EngLogHasError("Invalid range type [3]."));
    EXPECT_EQ(challenges->GetChoices()->RangeType, CHALLENGE_RANGE_DAILY);
    EXPECT_EQ(standings_asked.size(), asked);
    eng_main_time = 559.0;
    main_cc->TickCB();
    EXPECT_EQ(standings_asked.size(), asked);
    server_time = "2026-03-01 00:30:00";
    eng_main_time = 560.0;
    main_cc->TickCB();
    ASSERT_EQ(standings_asked.size(), asked + 1);
    EXPECT_EQ(standings_asked.back(), "0/20260301");
    EXPECT_EQ(main_cc->GetDayLabel(1), std::string("Feb 28"));
    EXPECT_STREQ(main_cc->GetButton(CHMN_SERVER_TIME)->GetTextP(), "Server Time:  Mar 1 - 00:30.");
}

TEST_F(ChalScreensTest, StandingsShareTiedPlacesAndPlayNeedsAnAccount)
{
    OpenChallenges();
    MWinTabPanel* panel = main_cc->GetTabPanel(CHMN_GAMES);
    ASSERT_EQ(panel->GetNumRows(), 4);
    const char* rows[][6] = {{"1.", "B", "3", "2", "15", "415"},
                             {"1.", "A", "3", "2", "15", "415"},
                             {"3.", "C", "3", "1", "10", "210"},
                             {"4.", "Bob", "2", "1", "4", "204"}};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 6; c++)
            EXPECT_EQ(MainCell(r, c), rows[r][c]) << r << " " << c;
    EXPECT_EQ(MainCell(-1, 4), "Points Diff.");
    EXPECT_EQ(MainCell(4, 0), "?");
    EXPECT_EQ(MainCell(0, 6), "?");
    EXPECT_FALSE(Active(main_cc, CHMN_VIEW_GAMES));
    main_cc->ButtonsCallback(main_cc->GetButton(CHMN_VIEW_GAMES), nullptr);
    EXPECT_TRUE(EngLogHasError("Invalid standing num -1."));
    EXPECT_EQ((EngUInt32)CHAL_SCREEN_MAIN, screens->GetCurrentScreen());

    // Without a set-up account: the question, and Login only logs.
    main_cc->ButtonsCallback(main_cc->GetButton(CHMN_PLAY), nullptr);
    ASSERT_TRUE(mwin->IsPopupOn());
    const std::string popup = PopupTexts();
    EXPECT_NE(popup.find("You need to be logged in to your Brindlewood Network Account first."), std::string::npos);
    EXPECT_NE(popup.find("Login|"), std::string::npos) << popup;
    EXPECT_NE(popup.find("Cancel|"), std::string::npos) << popup;
    mwin->PopupFinish(1);
    EXPECT_TRUE(EngLogHasError("UPDATE"));
    EXPECT_EQ((EngUInt32)CHAL_SCREEN_MAIN, screens->GetCurrentScreen());

    // With one: today's challenge game.
    SignInOwnAccount();
    screens->GotoScreen(CHAL_SCREEN_MAIN, nullptr);
    challenges->GetChoices()->GameNumber = 3;
    const EngUInt32 seed = challenges->GetSeed(3);
    main_cc->ButtonsCallback(main_cc->GetButton(CHMN_PLAY), nullptr);
    EXPECT_EQ(game->GetGen()->Seed, seed);
    EXPECT_EQ(game->GetGen()->ChallengeFlag, 1);
}

TEST_F(ChalScreensTest, TheViewerListsOnlyThePlayersGamesAndStepsTheReplay)
{
    games = "1#Bob#1#121#98#754\n1#bob#2#121#90#100\n1#Bob2#3#100#121#200\n1#Bob#4#98#121#3725\n";
    // A player whose replay camera was moved: the viewer puts it back.
    SignInOwnAccount();
    _UserOptions* options = game->GetUserOptions();
    _CameraPreset moved = options->CameraPresets[11];
    CamerasSetDefaultOptions(options->CameraPresets, 11);
    const _CameraPreset replay_camera = options->CameraPresets[11];
    options->CameraPresets[11] = moved;
    options->CameraPresets[11].Fov *= 2;
    auto looks_from = [&](const _CameraPreset& preset)
    {
        double eye[3], target[3];
        if (!CamerasGetPresetView(&preset, eye, target, nullptr)) return false;
        const _Vector3d& at = game->GetCameras()->GetEye();
        return std::abs(at.x - eye[0]) < 1e-3 && std::abs(at.y - eye[1]) < 1e-3 && std::abs(at.z - eye[2]) < 1e-3;
    };
    OpenChallenges();
    Choose(CHMN_RANGE_TYPE, 1);
    Choose(CHMN_RANGE_NUM, 1);
    ViewGamesOf(3);
    ASSERT_EQ((EngUInt32)CHAL_SCREEN_GAMES, screens->GetCurrentScreen()) << EngLogErrorRecords();
    EXPECT_EQ(games_asked.back(), "1/20260303");
    ASSERT_EQ(games_cc->GetNumMatches(), 2);
    EXPECT_EQ(games_cc->GetTabPanel(CHGM_GAMES)->GetNumRows(), 2);
    EXPECT_EQ(GamesCell(0, 1), "1");
    EXPECT_EQ(GamesCell(0, 4), "0:12:34");
    EXPECT_EQ(GamesCell(1, 1), "4");
    EXPECT_EQ(GamesCell(1, 4), "1:02:05");
    EXPECT_EQ(GamesCell(-1, 3), "Comp Score");
    EXPECT_EQ(GamesCell(2, 0), "?");

    // The replay plays from its first frame, shown at the first tick, at one
    // frame a second.
    Replay* replay = games_cc->GetReplay();
    ASSERT_NE(replay, nullptr);
    const int frames = replay->GetNumFrames();
    ASSERT_GT(frames, 3);
    EXPECT_EQ(memcmp(&options->CameraPresets[11], &replay_camera, sizeof(replay_camera)), 0);
    EXPECT_TRUE(looks_from(replay_camera));
    MWinButton* play = games_cc->GetButton(CHGM_PLAY);
    MWinHorzScrollbar* position = games_cc->GetHorzScrollbar(CHGM_REPLAY_POS);
    EXPECT_TRUE(replay->IsPlaying());
    games_cc->TickCB();
    EXPECT_EQ(replay->GetCurrentFrameIndex(), 0);
    games_cc->TickCB();
    EXPECT_EQ(replay->GetCurrentFrameIndex(), 0);
    EXPECT_STREQ(play->GetTextP(), "Pause");
    EXPECT_EQ(position->GetMin(), 1);
    EXPECT_EQ(position->GetMax(), frames);
    eng_main_time = (double)eng_main_time + 1.0;
    games_cc->TickCB();
    EXPECT_EQ(replay->GetCurrentFrameIndex(), 1);
    EXPECT_EQ((int)position->GetPos(), 2);

    // Play while playing pauses; the arrows step once per press and stop at
    // the last frame; Play there starts again at the first. A key's press
    // reaches the toolkit as the window's key-down does.
    auto press = [&](int key) { game->GetMWin()->KeyEventGoesNowhere(ENG_INPUT_KEY_DOWN, key, 0); };
    games_cc->ButtonsCallback(play, nullptr);
    EXPECT_FALSE(replay->IsPlaying());
    EXPECT_STREQ(play->GetTextP(), "Play");
    position->SetPosInt(frames, MWIN_NOTIFY_NEVER);
    games_cc->ButtonsCallback(position, nullptr);
    EXPECT_EQ(replay->GetCurrentFrameIndex(), frames - 1);
    press(0x27);
    games_cc->TickCB();
    EXPECT_EQ(replay->GetCurrentFrameIndex(), frames - 1);
    EXPECT_FALSE(game->GetMWin()->TakeKeyPress(0x27)) << "the press is taken";
    press(0x25);
    games_cc->TickCB();
    games_cc->TickCB();
    EXPECT_EQ(replay->GetCurrentFrameIndex(), frames - 2);
    press(0x27);
    games_cc->TickCB();
    games_cc->ButtonsCallback(play, nullptr);
    EXPECT_EQ(replay->GetCurrentFrameIndex(), 0);
    EXPECT_TRUE(replay->IsPlaying());
    press(0x20);
    games_cc->TickCB();
    EXPECT_FALSE(replay->IsPlaying());
    position->SetPosInt(1, MWIN_NOTIFY_NEVER);
    games_cc->ButtonsCallback(position, nullptr);
    EXPECT_EQ(replay->GetCurrentFrameIndex(), 0);

    // Done forgets the replay; the next visit plays a new one from the start.
    press(0x27);
    games_cc->TickCB();
    games_cc->ButtonsCallback(games_cc->GetButton(CHGM_DONE), nullptr);
    EXPECT_EQ(games_cc->GetReplay(), nullptr);
    EXPECT_EQ(games_cc->GetStandingNum(), -1);
    EXPECT_TRUE(looks_from(options->CameraPresets[10]));
    EXPECT_EQ((EngUInt32)CHAL_SCREEN_MAIN, screens->GetCurrentScreen());
    ViewGamesOf(3);
    ASSERT_NE(games_cc->GetReplay(), nullptr);
    games_cc->TickCB();
    EXPECT_EQ(games_cc->GetReplay()->GetCurrentFrameIndex(), 0);
    EXPECT_TRUE(games_cc->GetReplay()->IsPlaying());
    games_cc->ButtonsCallback(games_cc->GetButton(CHGM_DONE), nullptr);

    // A player without games in the list: back, with the popup.
    ViewGamesOf(0);
    EXPECT_EQ((EngUInt32)CHAL_SCREEN_MAIN, screens->GetCurrentScreen());
    EXPECT_NE(PopupTexts().find("Sorry - no games were found on the server for this listing."), std::string::npos)
        << PopupTexts();
    mwin->PopupTurnOff();
    // A standing that is not there: back at once.
    games_cc->SetListing(CHALLENGE_RANGE_DAILY, nullptr, 9);
    screens->GotoScreen(CHAL_SCREEN_GAMES, nullptr);
    EXPECT_TRUE(EngLogHasError("Invalid standing num 9."));
    EXPECT_EQ((EngUInt32)CHAL_SCREEN_MAIN, screens->GetCurrentScreen());
}

TEST_F(ChalScreensTest, InfoShowsFourPagesInTurn)
{
    OpenChallenges();
    main_cc->ButtonsCallback(main_cc->GetButton(CHMN_INFO), nullptr);
    const char* starts[] = {"Challenges test your Cribbage skills", "In challenge games, then deck",
                            "After you complete the challenge set", "For challenge games, muggins"};
    for (int page = 0; page < 4; page++)
    {
        ASSERT_TRUE(mwin->IsPopupOn()) << page;
        const std::string texts = PopupTexts();
        EXPECT_NE(texts.find(starts[page]), std::string::npos) << page << " " << texts;
        EXPECT_EQ(texts.find("Next|") != std::string::npos, page < 3) << page << " " << texts;
        mwin->PopupFinish(1);
    }
    EXPECT_FALSE(mwin->IsPopupOn());
}
} // namespace
