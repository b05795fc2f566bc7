// The driven program: one instance of the whole program (its Program and
// Game, on the renderer the environment picks) that a test steers over a
// pipe. Commands arrive on standard input, one a line; each gets one answer
// line on the original standard output. The program's own prints go to
// standard error, so they never mix with the answers. Between commands the
// program runs its frames as the main loop does, so that two driven
// programs move on together while a test waits on either.
#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DrivenCommands.h"
#include "EngBrowser.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "PrefFolder.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "CribScreens.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "PlatClock.h"
#include "PlatInput.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Resolution.h"
#include "Splash.h"

namespace driven
{
namespace
{
struct Entry
{
    std::string usage;
    Command command;
};
std::map<std::string, Entry>& Commands()
{
    static std::map<std::string, Entry> all;
    return all;
}
std::map<std::string, Query>& Queries()
{
    static std::map<std::string, Query> all;
    return all;
}
std::vector<std::pair<std::string, std::function<void()>>>& FrameHooks()
{
    static std::vector<std::pair<std::string, std::function<void()>>> all;
    return all;
}

Program* g_program = nullptr;
Game* g_game = nullptr;
int g_answers = -1;
bool g_running = true;
bool g_quit = false;
std::string g_player = "Anna";

// The clock the program runs on: the real one, or a faster one. A faster
// clock makes everything timed (pauses, animations, waits between network
// requests) take that many times less real time; the network transport's own
// time-outs stay on the real clock.
struct FastClock
{
    std::mutex lock;
    double rate = 1;
    double anchor_real = 0, anchor_seen = 0;

    static double Real()
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    double Now()
    {
        std::lock_guard<std::mutex> guard(lock);
        return anchor_seen + (Real() - anchor_real) * rate;
    }
    void SetRate(double new_rate)
    {
        const double seen = Now();
        std::lock_guard<std::mutex> guard(lock);
        anchor_real = Real();
        anchor_seen = seen;
        rate = new_rate;
    }
    void SleepMs(int milliseconds)
    {
        double each;
        {
            std::lock_guard<std::mutex> guard(lock);
            each = rate;
        }
        if (milliseconds > 0) usleep((useconds_t)(milliseconds * 1000.0 / each));
    }
} g_clock;

// A wait for a query's value, answered once it holds or its time is up.
struct Wait
{
    bool active = false;
    double deadline = 0;
    std::string query, expected;
} g_wait;

void Answer(const std::string& text)
{
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    size_t done = 0;
    while (done < line.size())
    {
        ssize_t n = write(g_answers, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) exit(3);
        done += (size_t)n;
    }
}

std::string Trim(const std::string& text)
{
    size_t a = text.find_first_not_of(" \t\r");
    size_t b = text.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

std::string RunQuery(const std::string& line)
{
    std::string arg;
    const std::string name = FirstWord(line, &arg);
    auto found = Queries().find(name);
    if (found == Queries().end()) return Error("no query " + name);
    return Ok(found->second(arg));
}

// The value a query answers, without its "ok".
std::string QueryValue(const std::string& line)
{
    const std::string answer = RunQuery(line);
    return IsOk(answer) ? Trim(answer.substr(2)) : answer;
}

long long g_frames = 0;
// The frames left out at rest one after the other, up to the last one, and
// the program's time from the start of the first of them to the end of the
// last.
long long g_still_frames = 0;
double g_still_from = 0.0, g_still_to = 0.0;

// One frame as the main loop runs it, then the frame hooks.
void Frame()
{
    if (!g_program) return;
    g_frames++;
    const long long left_out = g_program->GetFramesLeftOut();
    const double start = eng_main_time;
    g_program->DoConstantFrameRateTick();
    // A frame the program has not ended meanwhile.
    if (g_program)
    {
        g_still_frames = g_program->GetFramesLeftOut() > left_out ? g_still_frames + 1 : 0;
        if (g_still_frames == 1) g_still_from = start;
        g_still_to = eng_main_time;
    }
    for (auto& hook : FrameHooks())
        hook.second();
}

bool CheckWait()
{
    if (!g_wait.active) return false;
    const std::string value = QueryValue(g_wait.query);
    if (value == g_wait.expected)
    {
        g_wait.active = false;
        Answer(Ok(value));
        return true;
    }
    if (FastClock::Real() > g_wait.deadline)
    {
        g_wait.active = false;
        Answer(Error("timeout: " + g_wait.query + " is \"" + value + "\", not \"" + g_wait.expected + "\""));
        return true;
    }
    return false;
}

void Handle(const std::string& raw)
{
    const std::string line = Trim(raw);
    if (line.empty()) return;
    std::string args;
    const std::string name = FirstWord(line, &args);
    auto found = Commands().find(name);
    if (found == Commands().end())
    {
        Answer(Error("no command " + name));
        return;
    }
    if (name != "start" && name != "warm" && name != "open" && name != "quit" && name != "help" && name != "get" &&
        !g_program)
    {
        Answer(Error("not started"));
        return;
    }
    const std::string answer = found->second.command(Trim(args));
    // A wait answers by itself later.
    if (!answer.empty()) Answer(answer);
}

// The button of the desktop whose id or caption is the name, shown ones first.
MWinButton* FindButton(const std::string& name)
{
    MWin* mwin = g_game ? g_game->GetMWin(1) : nullptr;
    if (!mwin) return nullptr;
    MWinButton* hidden = nullptr;
    for (MWinCollection* c = mwin->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
        for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
            for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
            {
                const char* text = b->HasText() ? b->GetTextP() : nullptr;
                if (name != b->GetID() && !(text && name == text)) continue;
                if (b->IsShown()) return b;
                if (!hidden) hidden = b;
            }
    return hidden;
}

// How the home is when the program starts in it.
enum class Home
{
    fresh,  // nothing of the program's
    player, // the player laid down as an earlier run of hers leaves her
    as_left // the program's own files as an earlier run left them, untouched
};

// The program started up to its window. With a player she is laid down as an
// earlier run of hers leaves her, so that the start screen loads her; without
// one the home is a fresh one. A home as left is read as the program itself
// reads it: its display settings file, nothing laid down.
bool OpenProgram(const std::string& command_line, Home home, std::string* why)
{
    FreshPrefFolder();
    ResetProgramModules();
    // The log goes where the program keeps it, in the player's own home.
    PrefFolderSetupLogFile(nullptr);
    ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
    if (home == Home::as_left) ResolutionUseFileForTests();
    // The start reads the display settings: the player is laid down then.
    if (home == Home::player)
        ResolutionSetLoadHookForTests(
            []
            {
                LayDownPlayer(g_player.c_str(), 1);
                ResolutionSetStoredLastPlayerForTests(g_player.c_str());
            });
    g_program = new Program();
    std::string line = command_line;
    if (g_program->Init(nullptr, &line[0]) != 1)
    {
        *why = "the program did not start";
        return false;
    }
    // The window the program opens on a desktop of its own.
    _EngCreateWindowParms parms = WindowedParms(1024, 768);
    if (g_program->CreateMainWindowAndDevice("Brindlewood Cribbage", "Cribbage Class", &parms) != 1)
    {
        *why = "no window";
        return false;
    }
    g_game = g_program->GetGame();
    if (!g_game)
    {
        *why = "no game";
        return false;
    }
    return true;
}

bool StartProgram(const std::string& command_line, std::string* why, Home home = Home::player)
{
    if (!OpenProgram(command_line, home, why)) return false;
    const double end = FastClock::Real() + 60;
    while (g_game->GetMWin()->GetCurrentScreen() != GAME_MAIN_SCREEN_ID || !g_game->IsUserLoaded())
    {
        if (FastClock::Real() > end)
        {
            *why = "no main menu";
            return false;
        }
        Frame();
    }
    // A home as left has the question answered by its earlier run, or it shows.
    if (home == Home::player) SkipPlayerTypeQuestion(g_game);
    return true;
}

void StopProgram()
{
    if (!g_program) return;
    g_program->Shutdown();
    delete g_program;
    g_program = nullptr;
    g_game = nullptr;
}
} // namespace

Program* TheProgram()
{
    return g_program;
}
Game* TheGame()
{
    return g_game;
}

bool RegisterCommand(const char* name, const char* usage, Command command)
{
    Commands()[name] = Entry{usage, command};
    return true;
}

bool RegisterQuery(const char* name, Query query)
{
    Queries()[name] = query;
    return true;
}

bool RegisterFrameHook(const char* name, std::function<void()> hook)
{
    FrameHooks().emplace_back(name, hook);
    return true;
}

std::string FourccText(unsigned id)
{
    if (!id) return "none";
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (char)((id >> shift) & 0xFF);
    return text;
}

unsigned FourccFromText(const std::string& text)
{
    if (text.size() != 4) return 0;
    return ENG_FOURCC(text[0], text[1], text[2], text[3]);
}

std::string FirstWord(const std::string& text, std::string* rest)
{
    const std::string trimmed = Trim(text);
    const size_t blank = trimmed.find(' ');
    if (rest) *rest = blank == std::string::npos ? "" : Trim(trimmed.substr(blank + 1));
    return trimmed.substr(0, blank);
}
} // namespace driven

using namespace driven;

DRIVEN_COMMAND(help, "help: the commands, one per answer word separated by '; '")
{
    (void)args;
    std::string all;
    for (auto& c : Commands())
        all += c.second.usage + "; ";
    return Ok(all);
}

DRIVEN_COMMAND(start, "start [player] [-- command line]: the program up to its main menu with the player loaded")
{
    if (g_program) return Error("already started");
    std::string rest;
    std::string player = FirstWord(args, &rest);
    std::string command_line;
    if (player == "--")
    {
        command_line = rest;
        player.clear();
    }
    else if (rest.compare(0, 2, "--") == 0)
        command_line = Trim(rest.substr(2));
    if (!player.empty())
        g_player = player;
    else if (getenv("USER") && getenv("USER")[0])
        g_player = getenv("USER");
    std::string why;
    if (!StartProgram(command_line, &why)) return Error(why);
    return Ok(FourccText(g_game->GetMWin()->GetCurrentScreen()));
}

DRIVEN_COMMAND(warm, "warm [-- command line]: the program started in its home as an earlier run left it (its own "
                     "display settings file, nothing laid down), up to its main menu with the last player loaded")
{
    if (g_program) return Error("already started");
    const std::string command_line = args.compare(0, 2, "--") == 0 ? Trim(args.substr(2)) : "";
    if (getenv("USER") && getenv("USER")[0]) g_player = getenv("USER");
    std::string why;
    if (!StartProgram(command_line, &why, Home::as_left)) return Error(why);
    return Ok(FourccText(g_game->GetMWin()->GetCurrentScreen()));
}

DRIVEN_COMMAND(open, "open fresh|saved [-- command line]: the program started up to its start screen, in a fresh "
                     "home or with the player saved as an earlier run leaves her")
{
    if (g_program) return Error("already started");
    std::string rest;
    const std::string home = FirstWord(args, &rest);
    if (home != "fresh" && home != "saved") return Error("no home " + home);
    const std::string command_line = rest.compare(0, 2, "--") == 0 ? Trim(rest.substr(2)) : "";
    if (getenv("USER") && getenv("USER")[0]) g_player = getenv("USER");
    std::string why;
    if (!OpenProgram(command_line, home == "saved" ? Home::player : Home::fresh, &why)) return Error(why);
    return Ok(FourccText(g_game->GetMWin()->GetCurrentScreen()));
}

DRIVEN_COMMAND(quit, "quit: the program shut down, then the driver ends")
{
    (void)args;
    StopProgram();
    g_quit = true;
    return Ok();
}

DRIVEN_COMMAND(frames, "frames N: N frames now")
{
    const int n = atoi(args.c_str());
    for (int i = 0; i < n && g_program; i++)
        Frame();
    return Ok(std::to_string(n));
}

DRIVEN_COMMAND(run, "run on|off: frames between commands (on at first)")
{
    g_running = args != "off";
    return Ok(g_running ? "on" : "off");
}

DRIVEN_COMMAND(fps, "fps RATE: the frame rate of the frames between commands (60 at first)")
{
    const double rate = atof(args.c_str());
    if (rate <= 0) return Error("bad rate");
    g_program->SetTargetFrameRate((float)rate);
    return Ok();
}

DRIVEN_COMMAND(clock, "clock RATE: the program's clock runs RATE times as fast as the real one (1 at first)")
{
    const double rate = atof(args.c_str());
    if (rate <= 0 || rate > 100) return Error("bad rate");
    static bool installed = false;
    if (!installed)
    {
        g_clock.SetRate(1);
        g_clock.anchor_seen = FastClock::Real();
        static const PlatClockSource source = {[](void*) { return g_clock.Now(); },
                                               [](void*, int ms) { g_clock.SleepMs(ms); }, nullptr};
        PlatClockSetSource(&source);
        installed = true;
    }
    g_clock.SetRate(rate);
    return Ok();
}

DRIVEN_COMMAND(get, "get QUERY [ARG]: the query's value")
{
    return RunQuery(args);
}

DRIVEN_COMMAND(until, "until SECONDS QUERY [ARG] = VALUE: frames until the query answers VALUE")
{
    std::string rest;
    const double seconds = atof(FirstWord(args, &rest).c_str());
    const size_t equals = rest.find(" = ");
    std::string expected;
    if (equals != std::string::npos)
        expected = rest.substr(equals + 3);
    else if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, " =") == 0)
        expected.clear();
    else
        return Error("no ' = ' in until");
    g_wait.active = true;
    g_wait.query = Trim(rest.substr(0, rest.find(" =")));
    g_wait.expected = Trim(expected);
    g_wait.deadline = FastClock::Real() + (seconds > 0 ? seconds : 30);
    // It may hold already.
    if (CheckWait()) return "";
    return "";
}

DRIVEN_COMMAND(goto, "goto FOURCC: the screens go to that screen")
{
    const unsigned id = FourccFromText(args);
    if (!id) return Error("not a screen id: " + args);
    MWinScreens* screens = g_game->GetScreens();
    if (!screens) return Error("no screens");
    screens->GotoScreen(id, nullptr);
    return Ok(FourccText(g_game->GetMWin()->GetCurrentScreen()));
}

DRIVEN_COMMAND(press, "press NAME: the button of that id or caption is pressed (its callback)")
{
    MWinButton* button = FindButton(args);
    if (!button) return Error("no button " + args);
    if (!button->IsActive()) return Error("inactive button " + args);
    button->CallCallback();
    return Ok();
}

DRIVEN_COMMAND(popup, "popup N: the popup's answer N (its buttons count from 1)")
{
    MWin* mwin = g_game->GetMWin();
    if (!mwin->IsPopupOn()) return Error("no popup");
    mwin->PopupButtonPressed((char)atoi(args.c_str()));
    return Ok();
}

DRIVEN_COMMAND(key, "key CODE: a key pressed and let go, as the window reports it")
{
    const int code = atoi(args.c_str());
    g_program->InputEventCB(ENG_INPUT_KEY_DOWN, code, 0);
    g_program->InputEventCB(ENG_INPUT_KEY_UP, code, 0);
    return Ok();
}

DRIVEN_QUERY(screen)
{
    (void)arg;
    MWin* mwin = g_game ? g_game->GetMWin(1) : nullptr;
    if (!mwin || !mwin->AreScreensOn()) return std::string("none");
    return FourccText(mwin->GetCurrentScreen());
}

DRIVEN_QUERY(mode)
{
    (void)arg;
    return g_game ? std::to_string((int)g_game->GetScreenMode()) : std::string("-");
}

DRIVEN_QUERY(popup)
{
    (void)arg;
    MWin* mwin = g_game ? g_game->GetMWin(1) : nullptr;
    if (!mwin || !mwin->IsPopupOn()) return std::string();
    std::string texts;
    MWinCollection* popup = mwin->GetPopupCollection();
    for (MWinWindow* w = popup ? popup->GetFirstWindow() : nullptr; w; w = w->GetNext())
        for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
            if (b->HasText() && b->GetTextP()[0]) texts += std::string(b->GetTextP()) + "|";
    return texts.empty() ? std::string("|") : texts;
}

// Each popup shown since the start, with its texts as the popup query gives
// them: a message shown for a moment is gone by the time a test asks.
// A popup shown for a time holds the frames and draws itself through the
// frame's render-now hook, so the watch looks there too.
namespace
{
std::vector<std::string> g_popups_seen;
std::string g_popup_last;
void (*g_render_frame)(char, char) = nullptr;

void NotePopup()
{
    const std::string shown = QueryValue("popup");
    if (!shown.empty() && shown != g_popup_last) g_popups_seen.push_back(shown);
    g_popup_last = shown;
}

void RenderFrameAndNotePopup(char render, char statistics)
{
    NotePopup();
    if (g_render_frame) g_render_frame(render, statistics);
}

const bool g_watching_popups =
    RegisterFrameHook("popups",
                      []
                      {
                          NotePopup();
                          EngFrameHooks hooks = EngFrameGetHooks();
                          if (hooks.render_frame && hooks.render_frame != RenderFrameAndNotePopup)
                          {
                              g_render_frame = hooks.render_frame;
                              hooks.render_frame = RenderFrameAndNotePopup;
                              EngFrameSetHooks(&hooks);
                          }
                      });
} // namespace

DRIVEN_QUERY(popupsseen)
{
    if (arg.empty())
    {
        std::string all;
        for (const std::string& shown : g_popups_seen)
            all += (all.empty() ? "" : " / ") + shown;
        return all;
    }
    int count = 0;
    for (const std::string& shown : g_popups_seen)
        count += shown.find(arg) != std::string::npos ? 1 : 0;
    return std::to_string(count);
}

DRIVEN_QUERY(button)
{
    MWinButton* button = FindButton(arg);
    if (!button) return std::string("none");
    const char* text = button->HasText() ? button->GetTextP() : nullptr;
    return std::string(button->IsShown() ? "shown" : "hidden") + (button->IsActive() ? " active " : " inactive ") +
           (text ? text : "");
}

// How many of this run's log records hold TEXT. The log file has them all;
// the records kept in memory are only the latest ones, where a fault early
// in a whole match would no longer be found.
DRIVEN_QUERY(log)
{
    char path[4096] = "";
    std::ifstream file;
    if (EngFileMakeSystemPath(DebugGetLogFilename(), path, sizeof(path))) file.open(path, std::ios::binary);
    int found = 0;
    if (!file)
    {
        for (int i = 0; i < DebugGetNumMessages(); i++)
            if (strstr(DebugGetMessage(i), arg.c_str())) found++;
        return std::to_string(found);
    }
    for (std::string line; std::getline(file, line);)
        if (line.find(arg) != std::string::npos) found++;
    return std::to_string(found);
}

// The log's last N lines (1 unless given), separated by " | ".
DRIVEN_QUERY(logtail)
{
    const int n = arg.empty() ? 1 : atoi(arg.c_str());
    std::string lines;
    const int count = DebugGetNumMessages();
    for (int i = count - n < 0 ? 0 : count - n; i < count; i++)
        lines += std::string(DebugGetMessage(i)) + (i + 1 < count ? " | " : "");
    return lines;
}

DRIVEN_QUERY(errors)
{
    (void)arg;
    std::string all;
    int count = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (DebugGetMessageCode(i) == DEBUG_MSG_ERROR)
        {
            count++;
            all += std::string(" | ") + DebugGetMessage(i);
        }
    return std::to_string(count) + all;
}

// The log file's path in the system's form.
DRIVEN_QUERY(logfile)
{
    (void)arg;
    char path[4096] = "";
    if (!EngFileMakeSystemPath(DebugGetLogFilename(), path, sizeof(path))) return std::string("none");
    return std::string(path);
}

// The engine clock, and whether the program was asked to end: "SECONDS 0|1".
DRIVEN_QUERY(clock)
{
    (void)arg;
    return std::to_string(eng_main_time) + (g_program && g_program->IsQuitRequested() ? " 1" : " 0");
}

// The main loop's waits between frames that have ended, and the frames run:
// "WAKEUPS FRAMES", both counted since the driver started.
DRIVEN_QUERY(wakeups)
{
    (void)arg;
    return std::to_string(g_program ? g_program->GetWaitWakeups() : 0) + " " + std::to_string(g_frames);
}

// The main loop's passes and its waits that ended, both counted since the
// driver started, and the program's clock, at one moment: "PASSES WAITS
// SECONDS". What the loop itself did, whatever else the machine was doing.
// Then what made it pass: "drawn N" frames drawn, "woken N" and "input N"
// waits cut short by another thread's wake and by input, "network 0|1"
// whether the network's messages are polled, "atonce N" passes that followed
// a frame drawn at rest without a wait and "rested N" waits on at rest.
DRIVEN_QUERY(passes)
{
    (void)arg;
    if (!g_program) return std::string("0 0 ") + std::to_string(eng_main_time);
    return std::to_string(g_frames) + " " + std::to_string(g_program->GetWaitWakeups()) + " " +
           std::to_string(eng_main_time) + " drawn " + std::to_string(g_program->GetFramesDrawn()) + " woken " +
           std::to_string(g_program->GetWaitsEndedByWake()) + " input " +
           std::to_string(g_program->GetWaitsEndedByInput()) + " network " +
           std::string(g_game && g_game->IsNetworkLive() ? "1" : "0") + " atonce " +
           std::to_string(g_program->GetPassesAtOnce()) + " rested " + std::to_string(g_program->GetRestWaits());
}

// The splash over the first screen: "off", else its phase (1 fading in, 2
// shown, 3 fading out, 4 finished).
DRIVEN_QUERY(splash)
{
    (void)arg;
    return SplashIsOn() ? std::to_string(SplashGetPhase()) : std::string("off");
}

// "1" while the program is at rest (left alone long enough that a still
// screen waits on until what is due next), else "0".
DRIVEN_QUERY(atrest)
{
    (void)arg;
    return std::string(g_program && g_program->IsAtRest() ? "1" : "0");
}

// Frames presented and frames left out at rest so far: "DRAWN LEFTOUT".
DRIVEN_QUERY(rest)
{
    (void)arg;
    if (!g_program) return std::string("0 0");
    return std::to_string(g_program->GetFramesDrawn()) + " " + std::to_string(g_program->GetFramesLeftOut());
}

// "1" once the frames of the last SECONDS of the program's time (half a
// second unless given), two at least, were all left out at rest: the picture
// stood still that long and nothing was drawn or presented; else "0". A span,
// not a number of frames: frames at rest are far apart.
DRIVEN_QUERY(still)
{
    const double seconds = arg.empty() ? 0.5 : atof(arg.c_str());
    return std::string(g_still_frames >= 2 && g_still_to - g_still_from >= seconds ? "1" : "0");
}

// A pointer move put in the window system's event queue from another thread
// MS milliseconds from now, as the system's input arrives while the main
// loop waits between frames.
DRIVEN_COMMAND(nudge, "nudge MS: a pointer move reaches the event queue from another thread MS ms from now")
{
    const int ms = atoi(args.c_str());
    if (ms < 0) return Error("bad time");
    std::thread(
        [ms]
        {
            usleep((useconds_t)ms * 1000);
            PlatQueuePointerMoveForTests(20, 20);
        })
        .detach();
    return Ok();
}

// A key held down: after every frame a repeat of it reaches the event queue,
// so that input arrives at every pass although nothing it does changes.
int g_held_key = 0;
const bool g_holding = RegisterFrameHook("hold",
                                         []
                                         {
                                             if (g_held_key) PlatQueueKeyRepeatForTests(g_held_key);
                                         });

DRIVEN_COMMAND(hold, "hold CODE|off: the key of that SDL key code held down, its repeats arriving at every frame")
{
    g_held_key = args == "off" ? 0 : atoi(args.c_str());
    return Ok();
}

DRIVEN_QUERY(player)
{
    (void)arg;
    return g_player;
}

DRIVEN_COMMAND(settings, "settings save: the program's display settings file written with their defaults and the "
                         "player as the last one, so that the program started in this home loads her by itself")
{
    if (args != "save") return Error("no settings " + args);
    // From here on the settings are the program's own file, as outside tests.
    ResolutionUseFileForTests();
    ResolutionSetDefaults();
    _ResolutionSettings* settings = ResolutionGetSettings();
    EngSafeStrcpy(settings->LastPlayer, g_player.c_str(), sizeof(settings->LastPlayer));
    if (!ResolutionSaveSettings()) return Error("the display settings were not saved");
    return Ok();
}

// The process's resident memory in kB, as the system counts it.
DRIVEN_QUERY(memory)
{
    (void)arg;
    FILE* status = fopen("/proc/self/status", "r");
    if (!status) return std::string("-");
    char line[256];
    std::string kb = "-";
    while (fgets(line, sizeof(line), status))
        if (strncmp(line, "VmRSS:", 6) == 0)
        {
            kb = std::to_string(atol(line + 6));
            break;
        }
    fclose(status);
    return kb;
}

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    // Answers on a descriptor of their own; whatever the program prints goes
    // to standard error.
    g_answers = dup(1);
    dup2(2, 1);
    std::string pending;
    bool input_open = true;
    // Commands are read on a thread of their own, which wakes the main loop
    // resting on a still screen: a command is answered after the next frame.
    std::mutex input_lock;
    std::string arrived;
    bool arrived_end = false;
    std::thread(
        [&]
        {
            char chunk[4096];
            for (;;)
            {
                const ssize_t n = read(0, chunk, sizeof(chunk));
                if (n < 0 && errno == EINTR) continue;
                {
                    std::lock_guard<std::mutex> guard(input_lock);
                    if (n <= 0)
                        arrived_end = true;
                    else
                        arrived.append(chunk, (size_t)n);
                }
                EngProgramWakeMainLoop();
                if (n <= 0) return;
            }
        })
        .detach();
    while (!g_quit)
    {
        // A wait takes no new command until it is answered.
        if (!g_wait.active && input_open)
        {
            const bool frames = g_program && g_running;
            {
                std::lock_guard<std::mutex> guard(input_lock);
                pending += arrived;
                arrived.clear();
                if (arrived_end && pending.find('\n') == std::string::npos) input_open = false;
            }
            if (!frames && pending.find('\n') == std::string::npos && input_open) usleep(10 * 1000);
            size_t end;
            while (!g_wait.active && !g_quit && (end = pending.find('\n')) != std::string::npos)
            {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                Handle(line);
            }
        }
        if (g_quit) break;
        // The test has gone: the program closes as a player would close it.
        if (!input_open && !g_wait.active) break;
        if (g_program && (g_running || g_wait.active))
        {
            Frame();
            if (g_program && g_program->IsQuitRequested() && !g_wait.active) g_running = false;
        }
        CheckWait();
    }
    StopProgram();
    return 0;
}

// The program the main menu's help pages open in: "fake" for the window-less
// stand-in beside the driver, or a path.
DRIVEN_COMMAND(browser, "browser fake|PATH: the browser program the help pages open in")
{
    if (args.empty()) return Error("no browser program");
    const std::string path = args == "fake" ? std::string(EngFileGetExecutableFolder()) + "/cribbage-web-fake" : args;
    EngBrowser::SetProgramForTests(path.c_str());
    return Ok();
}

// The main menu's help browser: "off", "on" (running, its window not shown) or "shown".
DRIVEN_QUERY(browser)
{
    (void)arg;
    MainCC* menu = g_game && g_game->GetScreens(1) ? g_game->GetScreens()->GetMainCC() : nullptr;
    EngBrowser* browser = menu ? menu->GetBrowser() : nullptr;
    if (!browser || !browser->IsOn()) return std::string("off");
    return std::string(browser->IsShown() ? "shown" : "on");
}

// The program's child processes, ended ones not yet reaped included.
DRIVEN_QUERY(children)
{
    (void)arg;
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return std::string("-");
    while (dirent* entry = readdir(proc))
    {
        const int pid = atoi(entry->d_name);
        if (pid <= 0) continue;
        char path[64];
        snprintf(path, sizeof(path), "/proc/%d/stat", pid);
        FILE* file = fopen(path, "r");
        if (!file) continue;
        char line[512] = {0};
        const bool got = fgets(line, sizeof(line), file) != nullptr;
        fclose(file);
        const char* name_end = got ? strrchr(line, ')') : nullptr;
        char state = 0;
        int parent = 0;
        if (name_end && sscanf(name_end + 1, " %c %d", &state, &parent) == 2 && parent == (int)getpid()) count++;
    }
    closedir(proc);
    return std::to_string(count);
}

// The display: "window" or "full" (screen).
DRIVEN_QUERY(display)
{
    (void)arg;
    const EngFrameHooks& hooks = EngFrameGetHooks();
    return std::string(hooks.is_windowed && hooks.is_windowed() ? "window" : "full");
}

DRIVEN_COMMAND(display, "display full|window: the program's window goes to full screen or back, as its key does")
{
    if (args != "full" && args != "window") return Error("no display " + args);
    const EngFrameHooks& hooks = EngFrameGetHooks();
    const bool windowed = hooks.is_windowed && hooks.is_windowed();
    if (windowed == (args == "window")) return Ok(args);
    if (!hooks.toggle_fullscreen || !hooks.toggle_fullscreen()) return Error("the display did not change");
    return Ok(args);
}
