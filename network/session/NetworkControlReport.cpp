// Reporting an opponent of the last rated network game to the maker's web
// server: two questions (which player, why), then one request.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "AccountRecord.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngJson.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "MWin.h"
#include "Mp.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "NetworkControl.h"
#include "NetworkRegistry.h"
#include "UserClass.h"

namespace
{
const char* const k_report_script = "/cgi-bin/network/UpdateStats2IG.cgi";
const char* const k_report_tag = "NC_RpPl";
// The most bytes asked of the server's reply, which is enough because the code below reads a reply
// as a one-letter verdict or a short text.
const EngUInt32 k_report_answer_cap = 128;
const int k_report_timeout_seconds = 15;

// The order here is the order of rows in the reason panel, while the code beside each text is what
// goes to the server. The two differ: row 0 is sent as 5 and row 3 as 4, so a row number must
// never be sent in place of its code.
const struct
{
    const char* text;
    int code;
} k_reasons[] = {
    {"Quits games", 5}, {"Is abusive to players", 3},  {"Uses vulgar language", 2}, {"Has an offensive avatar", 4},
    {"Cheats", 6},      {"Behaves inappropriately", 7}};
const int k_num_reasons = (int)(sizeof(k_reasons) / sizeof(k_reasons[0]));

// The key the statistics script shares: CRIBBAGE_REPORT_KEY, else the built-in one.
const char* ReportKey()
{
    // A variable that is set but empty counts as not set.
    const char* value = getenv("CRIBBAGE_REPORT_KEY");
    return value && value[0] ? value : "ZMK_TV_QOS_47";
}

// The pause between reports is measured on this clock, so lastReportTime must be stamped from here
// too.
double Now()
{
    return eng_main_time;
}

// The reporting player's credential, which the server asks of a report as
// of the game's results: the account's password hash, or the social
// identifier of an account without one; "" when neither is known.
std::string Credential(GameRegistry* game)
{
    UserClass* user = game ? PlayersView(game)->GetUser(1) : nullptr;
    return MpAccountCredential(user ? user->GetAccount(1) : nullptr);
}
} // namespace

// Starts a chain of popups, each of which calls back into the next step: the yes/no question,
// AfterReportPlayerCB with the player panel, AfterReportPlayerSelectedCB with the reason panel,
// then AfterReportReasonSelectedCB, which calls DoReportPlayer. The choices travel between the
// steps in selectedPlayer and selectedReason.
void NetworkControl::ReportPlayerButtonCB()
{
    if (!mwin || !mwin->IsOn() || mwin->IsPopupOn()) return;
    // Zero means that no report has been accepted yet. DoReportPlayer stamps the time just when
    // the server answers with a message or a success, so a report that failed can be tried again
    // at once.
    if (lastReportTime > 0 && lastReportTime + NC_REPORT_PAUSE > Now())
    {
        mwin->PopupMessage("You cannot make another report at this time.");
        return;
    }
    // Once the player has said yes, later presses go straight to the player panel, as if yes had
    // been pressed again.
    if (reportQuestionAnswered)
    {
        AfterReportPlayerCB(1);
        return;
    }
    mwin->PopupYesNo("Report a player", "Do you wish to report a player you recently played against?",
                     AfterReportPlayerCB_Static, this);
}

void NetworkControl::AfterReportPlayerCB_Static(MWin*, char result, void* context)
{
    if (context) ((NetworkControl*)context)->AfterReportPlayerCB(result);
}

// Reached from the yes/no popup and also directly from the button with 1. It checks everything a
// report needs before it offers the list of players.
void NetworkControl::AfterReportPlayerCB(char result)
{
    if (result != 1 || !mwin || !mwin->IsOn() || mwin->IsPopupOn()) return;
    if (!mp)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    // Set ahead of the checks below, so a player turned away by one of them is not asked the
    // yes/no question again on the next press.
    reportQuestionAnswered = 1;
    _MpSystemUserInfo info;
    // Cleared first, so that a field GetDetails leaves alone reads as zero or empty and is caught
    // by the test that follows.
    memset(&info, 0, sizeof(info));
    mp->GetDetails(&info);
    if (info.userId == 0 || !info.userName[0] || !info.netProgramName[0] || info.gameType == 0)
    {
        mwin->PopupError("An error occurred.");
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    if (!info.extraFlag)
    {
        mwin->PopupMessage("You need to verify your account first.\n\nYou can do this from the \"Profile\" section in "
                           "the game.");
        return;
    }
    _MpSavedPlayers* saved = mp->GetSavedPlayers(1);
    if (!saved)
    {
        mwin->PopupMessage("You can only use this feature after you have played a network game.");
        return;
    }
    // The count includes the player's own entry, so two is the least that leaves somebody to
    // report.
    if (saved->numPlayers < 2)
    {
        mwin->PopupMessage("No players to report.");
        return;
    }
    // Forgets the pick of an earlier report. The panel gets one row fewer than there are saved
    // players, since the own entry is left out: four saved players make three rows, numbered 0 to
    // 2.
    selectedPlayer = -1;
    mwin->PopupPanel("Select a player to report", nullptr, saved->numPlayers - 1, -1, 300, 300,
                     GetReportablePlayerName_Static, 1, &selectedPlayerP, nullptr, AfterReportPlayerSelectedCB_Static,
                     this);
}

// Turns a panel row into an index in the saved players, or -1 when there is no such row. With
// saved players A, B and C, where B is the player's own entry, row 0 gives 0, row 1 gives 2 and
// row 2 gives -1.
int NetworkControl::GetReportablePlayerIndex(int row)
{
    _MpSavedPlayers* saved = mp ? mp->GetSavedPlayers(1) : nullptr;
    if (!saved || row < 0) return -1;
    // The player's own entry is left out; a namesake of hers is not.
    bool ownSkipped = false;
    int remaining = 0;
    for (int i = 0; i < saved->numPlayers && i < MP_MAX_SAVED_PLAYERS; i++)
    {
        if (!ownSkipped && strcmp(saved->players[i].name, saved->userName) == 0)
        {
            ownSkipped = true;
            continue;
        }
        // Compares the count before raising it, so the first entry that is not skipped answers to
        // row 0.
        if (remaining++ == row) return i;
    }
    return -1;
}

const char* NetworkControl::GetReportablePlayerName_Static(int row, MWinButton*, void* context)
{
    return context ? ((NetworkControl*)context)->GetReportablePlayerName(row) : nullptr;
}

// Uses the same mapping as the final report, so the name shown in a row and the entry reported for
// it agree as long as the saved players do not change in between.
const char* NetworkControl::GetReportablePlayerName(int row)
{
    const int index = GetReportablePlayerIndex(row);
    _MpSavedPlayers* saved = index >= 0 && mp ? mp->GetSavedPlayers(1) : nullptr;
    return saved ? saved->players[index].name : nullptr;
}

void NetworkControl::AfterReportPlayerSelectedCB_Static(MWin*, char result, void* context)
{
    if (context) ((NetworkControl*)context)->AfterReportPlayerSelectedCB(result);
}

void NetworkControl::AfterReportPlayerSelectedCB(char result)
{
    if (result != 1 || !mwin) return;
    // Cleared for the same reason as the player's row: a reason left from an earlier report must
    // not pass the range check later.
    selectedReason = -1;
    mwin->PopupPanel("Select a reason for reporting this player", nullptr, k_num_reasons, -1, 300, 300,
                     GetReportReasonText_Static, 1, &selectedReasonP, nullptr, AfterReportReasonSelectedCB_Static,
                     this);
}

const char* NetworkControl::GetReportReasonText_Static(int row, MWinButton*, void* context)
{
    return context ? ((NetworkControl*)context)->GetReportReasonText(row) : nullptr;
}

const char* NetworkControl::GetReportReasonText(int row)
{
    return row >= 0 && row < k_num_reasons ? k_reasons[row].text : nullptr;
}

void NetworkControl::AfterReportReasonSelectedCB_Static(MWin*, char result, void* context)
{
    if (context) ((NetworkControl*)context)->AfterReportReasonSelectedCB(result);
}

void NetworkControl::AfterReportReasonSelectedCB(char result)
{
    if (result != 1) return;
    // Must come before k_reasons is indexed; it also catches the -1 that stands for no choice.
    if (selectedReason < 0 || selectedReason >= k_num_reasons)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    if (!mp || !mp->GetSavedPlayers(1))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    // The row's own entry, not the first player of that name.
    const int index = GetReportablePlayerIndex(selectedPlayer);
    // A row without an entry gives -1, which is passed on as 255 for DoReportPlayer to hold
    // against its limits.
    DoReportPlayer((char)(index < 0 ? 255 : index), (char)k_reasons[selectedReason].code);
}

// Packs the report as JSON, posts it and waits for the reply before returning. True means that the
// server answered with a message or a success; each other outcome is false, some with a popup and
// some with just a debug line.
bool NetworkControl::DoReportPlayer(char playerArg, char reason)
{
    if (!mp)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    _MpSavedPlayers* saved = mp->GetSavedPlayers(1);
    // Goes through an unsigned byte because a plain char may be signed: 255 would then read as -1
    // and slip under the upper limits below.
    const int player = (EngUInt8)playerArg;
    if (!saved || player >= saved->numPlayers || player >= MP_MAX_SAVED_PLAYERS)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    // A reference and not a copy, so that the mark set after a successful report lands in the
    // saved players and stops a second one.
    _MpSavedPlayer& reported = saved->players[player];
    DebugNote("%d [%s] %d", player, reported.name, (int)reason);
    if (reported.reported)
    {
        if (mwin) mwin->PopupError("You have already reported this player.");
        return false;
    }

    // Both start out empty because the result of GetDetails is not looked at.
    char programName[MP_PROGRAM_NAME_SIZE] = "";
    float programVersion = 0;
    mp->GetDetails(nullptr, programName, &programVersion, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const NetworkControlHooks& hooks = NetworkControlGetHooks();
    const float gameVersion = hooks.gameVersion ? hooks.gameVersion() : MP_LOGIN_PROGRAM_VERSION;
    const char* title = game ? PlayersView(game)->GetProgramTitle() : nullptr;
    // Declared outside the try block because it is used and freed after the JSON object is gone.
    char* text = nullptr;
    try
    {
        json::Object object;
        // The chain stops at the first field that cannot be added; text then stays null and
        // nothing is sent. The user, room and game fields come from the saved game, while "lv" and
        // "lp" come from the current MpSystem details.
        bool ok = EngJsonAddFloatToObject(&object, "v", 1.0f) && EngJsonAddFloatToObject(&object, "gv", gameVersion) &&
                  EngJsonAddStringToObject(&object, "gn", title ? title : "") &&
                  EngJsonAddUInt32ToObject(&object, "ui", saved->userId) &&
                  EngJsonAddStringToObject(&object, "un", saved->userName) &&
                  EngJsonAddFloatToObject(&object, "lv", programVersion) &&
                  EngJsonAddStringToObject(&object, "lp", programName) &&
                  EngJsonAddStringToObject(&object, "pn", saved->netProgramName) &&
                  EngJsonAddStringToObject(&object, "rn", saved->roomName) &&
                  EngJsonAddCharToObject(&object, "gt", (char)saved->gameType) &&
                  EngJsonAddCharToObject(&object, "np", (char)saved->numPlayers) &&
                  EngJsonAddStringToObject(&object, "rp", reported.name) &&
                  EngJsonAddInt32ToObject(&object, "br", reason) &&
                  EngJsonAddStringToObject(&object, "ph", Credential(game).c_str());
        if (ok)
        {
            // Lists everyone in the saved game, the reporting player included, up to the array's
            // limit.
            json::UnknownElement names = json::UnknownElement::array();
            for (int i = 0; i < saved->numPlayers && i < MP_MAX_SAVED_PLAYERS; i++)
                names.push_back(std::string(saved->players[i].name));
            object["PNames"] = names;
            text = EngJsonWriteObjectToString(&object);
        }
    }
    catch (const json::Exception& e)
    {
        DebugError(ENG_FN, "json::Exception <%s>", e.what());
        return false;
    }
    if (!text) return false;
    // The length counts the closing zero, so the unpacked data ends as a C string.
    char* body =
        EngZlibEncryptCompressAndEncodeToBase64Data(ReportKey(), text, (EngUInt32)strlen(text) + 1, 0, 0, nullptr);
    EngFree(text, 0, ENG_FN);
    if (!body)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    const char* site = MpSystemGetWebSite();
    bool answered = false;
    std::string answer;
    if (site && site[0])
    {
        const std::string address = std::string(site) + k_report_script;
        // A failed allocation gives null here instead of throwing, and counts as no answer.
        std::unique_ptr<CurlInterface> curl(new (std::nothrow) CurlInterface(k_report_tag, 0));
        if (curl && curl->DownloadFromUrlWithPost(address.c_str(), nullptr, k_report_answer_cap, body,
                                                  (EngUInt32)strlen(body), 1, k_report_timeout_seconds, nullptr))
        {
            answered = true;
            answer.assign(curl->GetDownloadedData() ? curl->GetDownloadedData() : "", curl->GetDownloadedDataSize());
            // Cuts the reply at its first zero byte, so that the tests below see the text and
            // nothing after it.
            answer.resize(strnlen(answer.c_str(), answer.size()));
        }
    }
    else
        DebugNote("NC> No web site set (CRIBBAGE_WEB_SITE): the report is not sent.");
    // Freed before the outcome is examined, so none of the returns below has to do it.
    EngFree(body, 0, ENG_FN);
    // Also covers a web site that is not set, in which case no request was made.
    if (!answered)
    {
        DebugError(ENG_FN, "Could not connect to server.");
        return false;
    }
    if (answer.empty())
    {
        if (mwin) mwin->PopupError("No communication was received from the server.");
        return false;
    }
    // "M " introduces a text for the player, shown without those two characters: "M Thanks"
    // appears as "Thanks". At least one character must follow the prefix. This starts the pause
    // but does not mark the player as reported.
    if (answer.size() >= 3 && answer[0] == 'M' && answer[1] == ' ')
    {
        DebugNote("Msg: <%s>", answer.c_str());
        if (mwin) mwin->PopupMessage(answer.c_str() + 2);
        lastReportTime = Now();
        return true;
    }
    // The first letter alone decides, so whatever follows the Y is ignored.
    if (answer[0] == 'Y')
    {
        if (mwin) mwin->PopupMessage("Your report was successful.");
        lastReportTime = Now();
        reported.reported = 1;
        return true;
    }
    DebugError(ENG_FN, "Data: <%s>", answer.c_str());
    if (mwin) mwin->PopupError("Your report did not complete.");
    return false;
}
