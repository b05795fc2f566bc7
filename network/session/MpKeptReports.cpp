// Game reports the web site never answered, kept and sent again.
#include "MpKeptReports.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngProgram.h"
#include "EngThread.h"
#include "GameRegistry.h"
#include "PlayersRegistry.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
const char* const k_heading = "Kept game reports 1";
const char* const k_extension = ".rep";
// The pauses before each send again within a run, counted from the last
// send that got no answer. The web site pairs the two sides' reports of a
// game for ten minutes: the sends of one run fall within them.
const double k_pauses[] = {5.0, 15.0, 45.0, 135.0, 405.0};
const int k_sends_a_run = (int)(sizeof(k_pauses) / sizeof(k_pauses[0]));
const double k_next_start = 1e300;

// One send on a worker of its own, so that a site that does not answer
// holds up no frame.
class ReportSender : public EngThread
{
  public:
    explicit ReportSender(const std::string& envelope) : EngThread("KeptReport", 0, 0), envelope(envelope) {}
    ~ReportSender() override { Destroy(1); }

    char TickCB() override
    {
        std::string got;
        const MpReportSent sent = MpSendGameReport(envelope.c_str(), &got);
        answer = got;
        result = (int)sent;
        done = true;
        // The answer is taken at the main loop's next pass, a still one too.
        EngProgramWakeMainLoop();
        return 0; // one send, then the worker ends
    }
    // The owner gives the worker up; false when it had already ended.
    bool LetGo() { return Abandon(); }

    const std::string envelope;
    // Written by the worker before done is set; read by the owner after.
    std::string answer;
    std::atomic<int> result{0};
    std::atomic<bool> done{false};
};

// Whose reports: the player's name (her file's) and her account's user
// name, empty without a set-up account.
struct Owner
{
    std::string player, account;
    bool operator==(const Owner& other) const { return player == other.player && account == other.account; }
};

Owner MakeOwner(const char* player, const char* account)
{
    return Owner{player ? player : "", account ? account : ""};
}

Owner OwnerOf(GameRegistry* game)
{
    _UserInfo* info = game && game->IsUserLoaded() ? game->GetUserInfo(1) : nullptr;
    if (!info) return Owner();
    UserClass* user = PlayersView(game)->GetUser(1);
    Account* account = user ? user->GetAccount(1) : nullptr;
    return MakeOwner(info->Name, account && account->IsSetup() ? account->GetUserNameA() : nullptr);
}

struct KeptReports
{
    Owner owner; // whose file the reports below were read from
    std::vector<std::string> reports;
    int sends = 0;     // sends this run that got no answer, since the last answer
    double next = 0.0; // the engine's time of the next send
    ReportSender* sender = nullptr;
} g_kept;

MpKeptReportAnsweredCB g_answeredCB = nullptr;
void* g_answeredContext = nullptr;

bool FilePath(const char* player, char* path)
{
    return player && player[0] && UserGetUserFileName(player, path, k_extension) && path[0];
}

// A kept report as read back: a line of the file that is a game report the
// player sent.
bool SoundEnvelope(const std::string& line, const Owner& owner)
{
    if (line.empty() || line.size() > MP_KEPT_REPORT_SIZE) return false;
    for (char c : line)
        if (c < 0x21 || c > 0x7E) return false;
    return MpIsGameReport(line.c_str(), owner.player.c_str(), owner.account.c_str());
}

// The reports of the player's file; dropped tells whether lines that are no
// reports were left out.
std::vector<std::string> ReadReports(const Owner& owner, bool* dropped = nullptr)
{
    std::vector<std::string> reports;
    if (dropped) *dropped = false;
    char path[USER_FILE_NAME_SIZE];
    if (!FilePath(owner.player.c_str(), path) || !EngFileExists(path, 0)) return reports;
    const EngUInt32 limit = (EngUInt32)(strlen(k_heading) + 1 + MP_KEPT_REPORTS_MAX * (MP_KEPT_REPORT_SIZE + 2));
    EngFile file;
    // A FIFO or a device of that name would hold the reader up, and a link
    // would read another's file as hers: only a regular file at the name
    // itself is read.
    if (!file.OpenRegularForReading(path, 0))
    {
        DebugError(ENG_FN, "The kept reports file is not a regular file of its own that can be read; left alone.");
        return reports;
    }
    const EngUInt32 size = file.GetSize();
    if (size == 0 || size > limit)
    {
        DebugError(ENG_FN, "Kept reports file of %u bytes left alone.", (unsigned)size);
        return reports;
    }
    std::string text(size, '\0');
    if (!file.Read(&text[0], size, 1)) return reports;
    size_t at = text.find('\n');
    if (at == std::string::npos || text.compare(0, at, k_heading) != 0)
    {
        DebugError(ENG_FN, "Not a kept reports file; left alone.");
        return reports;
    }
    while (++at < text.size() && (int)reports.size() < MP_KEPT_REPORTS_MAX)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (SoundEnvelope(line, owner))
            reports.push_back(line);
        else if (!line.empty())
        {
            DebugError(ENG_FN, "A kept report of %u bytes is not one; left out.", (unsigned)line.size());
            if (dropped) *dropped = true;
        }
        at = end;
    }
    return reports;
}

// The player's file as the list stands; no file for an empty list.
bool WriteReports(const char* player, const std::vector<std::string>& reports)
{
    char path[USER_FILE_NAME_SIZE];
    if (!FilePath(player, path)) return false;
    if (reports.empty()) return !EngFileExists(path, 0) || EngFileDelete(path, 1);
    std::string text = std::string(k_heading) + "\n";
    for (const std::string& report : reports)
        text += report + "\n";
    EngFile file;
    // A report carries its sender's credential: the file is the player's alone.
    const bool written = file.CreateForReplacing(path, 0, 0600) && file.Write(text.data(), (EngUInt32)text.size()) &&
                         file.FinishReplacing();
    if (!written) DebugError(ENG_FN, "Could not write the kept reports file.");
    return written;
}

void LetTheSenderGo()
{
    ReportSender* sender = g_kept.sender;
    g_kept.sender = nullptr;
    if (!sender) return;
    // A send still under way ends on its own within its time-out, and its
    // worker then frees it.
    if (sender->done.load() || !sender->LetGo()) delete sender;
}

// The list of this player, read from the file when another player's (or
// none, or her account before a change) was held.
void TakeOwner(const Owner& owner)
{
    if (g_kept.owner == owner) return;
    LetTheSenderGo();
    g_kept.owner = owner;
    bool dropped = false;
    g_kept.reports = ReadReports(owner, &dropped);
    // What is no report of hers is never sent, and does not stay in the file
    // either.
    if (dropped) WriteReports(owner.player.c_str(), g_kept.reports);
    g_kept.sends = 0;
    // At a start, kept reports go out at once.
    g_kept.next = eng_main_time;
}

void TakeAnswer()
{
    ReportSender* sender = g_kept.sender;
    g_kept.sender = nullptr;
    const MpReportSent sent = (MpReportSent)sender->result.load();
    const std::string envelope = sender->envelope, answer = sender->answer;
    delete sender;
    const double now = eng_main_time;
    if (sent == MpReportSent::ANSWERED)
    {
        DebugNote("MP> A kept game report was answered: <%.40s>", answer.c_str());
        g_kept.reports.erase(std::remove(g_kept.reports.begin(), g_kept.reports.end(), envelope), g_kept.reports.end());
        WriteReports(g_kept.owner.player.c_str(), g_kept.reports);
        g_kept.sends = 0;
        g_kept.next = now;
        if (g_answeredCB) g_answeredCB(envelope, answer, g_answeredContext);
        return;
    }
    if (sent == MpReportSent::NO_SITE)
    {
        g_kept.next = k_next_start;
        return;
    }
    g_kept.sends++;
    DebugNote("MP> A kept game report got no answer again (%d).", g_kept.sends);
    g_kept.next = g_kept.sends < k_sends_a_run ? now + k_pauses[g_kept.sends] : k_next_start;
}
} // namespace

bool MpKeptReportsKeep(const char* player, const char* account, const char* envelope)
{
    const Owner owner = MakeOwner(player, account);
    if (owner.player.empty() || !envelope || !SoundEnvelope(envelope, owner))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    TakeOwner(owner);
    std::vector<std::string>& reports = g_kept.reports;
    if (std::find(reports.begin(), reports.end(), envelope) == reports.end()) reports.push_back(envelope);
    // The oldest goes first: later games are the likelier to be paired still.
    while ((int)reports.size() > MP_KEPT_REPORTS_MAX)
        reports.erase(reports.begin());
    if (!WriteReports(player, reports)) return false;
    DebugNote("MP> The game report is kept, to be sent again.");
    // The report's own send was the first.
    g_kept.sends = 0;
    if (!g_kept.sender) g_kept.next = eng_main_time + k_pauses[0];
    return true;
}

bool MpKeptReportsKeep(GameRegistry* game, const char* envelope)
{
    const Owner owner = OwnerOf(game);
    return MpKeptReportsKeep(owner.player.c_str(), owner.account.c_str(), envelope);
}

bool MpKeptReportsTick(const char* player, const char* account)
{
    if (!player || !player[0]) return false;
    TakeOwner(MakeOwner(player, account));
    if (g_kept.sender)
    {
        if (!g_kept.sender->done.load()) return true;
        TakeAnswer();
    }
    // The next send is due at a time of the engine's clock, which a still
    // main loop wakes for.
    if (g_kept.reports.empty() || g_kept.next >= k_next_start || !EngDue(g_kept.next)) return false;
    ReportSender* sender = new (std::nothrow) ReportSender(g_kept.reports.front());
    if (!sender || !sender->Create("KeptReport"))
    {
        delete sender;
        g_kept.next = k_next_start;
        return false;
    }
    g_kept.sender = sender;
    return true;
}

bool MpKeptReportsTick(GameRegistry* game)
{
    const Owner owner = OwnerOf(game);
    return MpKeptReportsTick(owner.player.c_str(), owner.account.c_str());
}

void MpKeptReportsSetAnsweredCB(MpKeptReportAnsweredCB callback, void* context)
{
    if (callback)
    {
        g_answeredCB = callback;
        g_answeredContext = context;
    }
    else if (g_answeredContext == context)
    {
        g_answeredCB = nullptr;
        g_answeredContext = nullptr;
    }
}

void MpKeptReportsStop()
{
    LetTheSenderGo();
    g_kept = KeptReports();
}

int MpKeptReportsCount(const char* player, const char* account)
{
    return (int)ReadReports(MakeOwner(player, account)).size();
}

int MpKeptReportsCount(GameRegistry* game)
{
    return (int)ReadReports(OwnerOf(game)).size();
}
