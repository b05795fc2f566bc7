// The network session owner's own records: the account rule, the record of a
// quit game, the players of the last rated game.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AccountRecord.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMiscDate.h"
#include "Game.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpSystem.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
struct Report
{
    std::string quitter, program, room;
    int gameType = 0;
};
std::vector<Report> g_reports;
bool g_reportAnswer = true;

bool RecordReport(const char* quitter, const char* program, const char* room, EngInt8 gameType, const char*)
{
    g_reports.push_back({quitter, program, room, gameType});
    return g_reportAnswer;
}

class MpTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EngMainResetForTests();
        DebugResetForTests();
        MpBaseSetup(0);
        g_reports.clear();
        g_reportAnswer = true;
        MpSetReportQuitterHook(RecordReport);
        ASSERT_TRUE(game.GetUser()->CreateNewUser("Mabel", "GB", 0));
    }
    void TearDown() override
    {
        mp.reset();
        MpFinalExit(0);
        MpSetReportQuitterHook(nullptr);
        EngMainResetForTests();
        DebugResetForTests();
    }

    void SetUpAccount(const char* name = "Mabel Net", const char* country = "IE")
    {
        Account* account = game.GetUser()->GetAccount(1);
        ASSERT_NE(account, nullptr);
        ASSERT_TRUE(account->SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, name, "", nullptr, "m@example.org", country, 1));
    }

    Mp* Make(EngUInt8 type, const char* room = "")
    {
        _MpSetup setup = {};
        setup.gameType = type;
        setup.programName = MP_LOGIN_PROGRAM_NAME;
        setup.programVersion = MP_LOGIN_PROGRAM_VERSION;
        setup.roomName = room;
        setup.userId = 77;
        setup.userName = "Mabel";
        setup.countryCode = "GB";
        setup.gameExtraText = "C";
        setup.lobbyServerIP = &options.LobbyServerIP;
        setup.quittingRecord = &options.QuittingRecord;
        setup.lobby.font = &font;
        setup.lobby.mwin = game.GetMWin();
        setup.lobby.port = 3000;
        mp.reset(new Mp(&game, setup));
        return mp.get();
    }

    Program program;
    Game game{&program, nullptr, -1};
    EngFont font;
    _MpOptions options{};
    std::unique_ptr<Mp> mp;
};

TEST_F(MpTest, RatedGamesNeedTheNetworkAccountAndPlayUnderIt)
{
    // Without an account: 'IERR' and no lobby control.
    Make(MPS_GAME_TYPE_COMPETITIVE);
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_IERR)));
    EXPECT_EQ(mp->GetNetworkControl(1), nullptr);

    SetUpAccount();
    for (EngUInt8 type : {MPS_GAME_TYPE_COMPETITIVE, MPS_GAME_TYPE_CASUAL, MPS_GAME_TYPE_PRIVATE})
    {
        SCOPED_TRACE(type);
        Make(type, "Back Room");
        EXPECT_NE(mp->GetNetworkControl(1), nullptr);
        EngUInt16 userId = 0;
        char name[MP_USER_NAME_SIZE], country[MP_COUNTRY_SIZE];
        mp->GetDetails(nullptr, nullptr, nullptr, nullptr, nullptr, &userId, name, country, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr);
        const bool rated = type != MPS_GAME_TYPE_PRIVATE;
        EXPECT_EQ(userId, rated ? MP_NETWORK_ACCOUNT_USER_ID : 77);
        EXPECT_STREQ(name, rated ? "Mabel Net" : "Mabel");
        EXPECT_STREQ(country, rated ? "IE" : "GB");
    }
}

_EngMiscDate DaysFromToday(int days)
{
    _EngMiscDate date;
    EngMiscGetTodaysDate(&date);
    for (; days < 0; days++)
        EngMiscGetPreviousDay(&date);
    for (; days > 0; days--)
        EngMiscGetNextDay(&date);
    return date;
}

TEST_F(MpTest, AQuitOfTheLastThreeDaysIsReportedOnceAndOlderOrOddRecordsAreNot)
{
    SetUpAccount();
    struct Case
    {
        const char* name;
        int days;
        EngUInt8 flag, mark, type;
        int month; // 0: the date's own
        bool reported, cleared;
        const char* logged;
    } cases[] = {
        {"three days ago", -3, 1, 'c', 2, 0, true, true, nullptr},
        {"today, casual", 0, 1, 'c', 3, 0, true, true, nullptr},
        {"four days ago", -4, 1, 'c', 2, 0, false, true, nullptr},
        {"tomorrow", 1, 1, 'c', 2, 0, false, false, "Date later"},
        {"bad flag", -1, 2, 'c', 2, 0, false, false, "Started: 2."},
        {"no 'c'", -1, 1, 'x', 2, 0, false, false, "extra: 120."},
        {"private type", -1, 1, 'c', 10, 0, false, false, "GameType: 10."},
        {"invalid date", -1, 1, 'c', 2, 13, false, false, "Date invalid."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DebugResetForTests();
        g_reports.clear();
        Make(MPS_GAME_TYPE_COMPETITIVE);
        _MpSystemPlayerQuittingGameVars& record = options.QuittingRecord;
        const _EngMiscDate date = DaysFromToday(c.days);
        record = {};
        record.Flag = c.flag;
        record.GameType = c.type;
        strcpy(record.RoomName, "Snug");
        record.Mark = c.mark;
        record.Year = (EngUInt8)(date.year % 1000);
        record.Month = (EngUInt8)(c.month ? c.month : date.month);
        record.Day = (EngUInt8)date.day;
        EXPECT_EQ(mp->CheckLocalPlayerQuittingVar(), c.reported);
        ASSERT_EQ(g_reports.size(), c.reported ? 1u : 0u);
        if (c.reported)
        {
            EXPECT_EQ(g_reports[0].quitter, "Mabel Net");
            EXPECT_EQ(g_reports[0].program, "Cribbage");
            EXPECT_EQ(g_reports[0].room, "Snug");
            EXPECT_EQ(g_reports[0].gameType, c.type);
        }
        EXPECT_EQ(record.Flag == 0 && record.Mark == 0, c.cleared);
        if (c.logged)
        {
            EXPECT_TRUE(EngLogHasError(c.logged));
        }
    }

    // A report the server refuses keeps the record for the next log-in.
    g_reportAnswer = false;
    options.QuittingRecord.Flag = 1;
    options.QuittingRecord.Mark = 'c';
    options.QuittingRecord.GameType = 2;
    const _EngMiscDate today = DaysFromToday(0);
    options.QuittingRecord.Year = (EngUInt8)(today.year % 1000);
    options.QuittingRecord.Month = (EngUInt8)today.month;
    options.QuittingRecord.Day = (EngUInt8)today.day;
    EXPECT_FALSE(mp->CheckLocalPlayerQuittingVar());
    EXPECT_TRUE(EngLogHasError("Failed."));
    EXPECT_EQ(options.QuittingRecord.Flag, 1);
}

TEST_F(MpTest, TheQuittingRecordIsClearedOnlyForRatedGamesUnlessAskedForAny)
{
    SetUpAccount();
    Make(MPS_GAME_TYPE_PRIVATE, "Snug");
    memset(&options.QuittingRecord, 0x5a, sizeof(options.QuittingRecord));
    EXPECT_FALSE(mp->UpdateLocalPlayerQuittingVar(0, 0));
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_IERR)));
    EXPECT_EQ(options.QuittingRecord.Flag, 0x5a);
    EXPECT_TRUE(mp->UpdateLocalPlayerQuittingVar(0, 1));
    const std::vector<EngUInt8> zero(sizeof(options.QuittingRecord), 0);
    EXPECT_EQ(memcmp(&options.QuittingRecord, zero.data(), zero.size()), 0);
    EXPECT_FALSE(mp->UpdateLocalPlayerQuittingVar(2, 1));
    EXPECT_TRUE(EngLogHasError("Bad value 2."));
}
} // namespace
