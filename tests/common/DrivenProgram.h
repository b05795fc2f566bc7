#pragma once
// One instance of the whole program, driven over a pipe: cribbage-driven
// (built beside the test programs) runs in a child process with a home of
// its own, takes commands on its standard input and answers each with one
// line on its standard output. Only one Game may exist in a process, so a
// test of two programs (a network match, the lobby) runs two of these.
//
//   DrivenProgram anna("Anna"), otto("Otto");
//   ASSERT_TRUE(anna.Launch()) << anna.Failure();
//   ASSERT_TRUE(anna.Ok("start")) << anna.Failure();
//   EXPECT_EQ(anna.Get("screen"), "MAIN");
//   anna.Send("until 20 screen = mpNW");   // both wait together...
//   otto.Send("until 20 screen = mpNW");
//   EXPECT_TRUE(DrivenProgram::IsOk(anna.Reply())) << anna.Failure();
//   EXPECT_TRUE(DrivenProgram::IsOk(otto.Reply())) << otto.Failure();
//
// Every answer is "ok [value]" or "error <why>". After "start" the program
// runs its frames on the real clock between commands (60 a second unless
// "fps" says otherwise), so a test waits on events with "until", never with
// sleeps. The commands:
//   start [PLAYER] [-- COMMAND LINE]
//                        the program's start as a player's first run after an
//                        earlier one: PLAYER (the name given to the harness
//                        unless another) is laid down as the last player, the
//                        start screen loads her, the main menu shows and the
//                        first-run question is set aside. Answers the screen.
//   warm [-- COMMAND LINE]
//                        the program's start in its home as an earlier run
//                        left it ("start", "settings save", "quit", then
//                        Relaunch): its own display settings file and player
//                        files, nothing laid down; up to the main menu with
//                        the last player loaded. Answers the screen.
//   open fresh|saved [-- COMMAND LINE]
//                        the program's start up to its start screen, in a
//                        fresh home or with the player saved as "start" lays
//                        her down. Answers the screen.
//   quit                 the program shuts down and the driver ends (also
//                        when the test closes the pipe).
//   frames N             N frames at once.
//   run on|off           frames between commands, or none until asked.
//   fps RATE             the frame rate between commands.
//   clock RATE           the program's clock runs RATE times as fast as the
//                        real one (the game's pauses and animations with it);
//                        "until" still waits in real seconds.
//   get QUERY [ARG]      a query's value (below).
//   until SECS QUERY [ARG] = VALUE
//                        frames until the query answers VALUE (answer "ok
//                        VALUE"), or "error timeout: ..." with the last value.
//                        No other command is read meanwhile.
//   goto FOURCC          the screens go to a screen ("OPTN", "mpNW", ...).
//   press NAME           the shown button with that id or caption is pressed
//                        (its callback), as a click on it does.
//   popup N              the popup's button N is pressed.
//   key CODE             a key (virtual-key code) pressed and let go.
//   settings save        the program's display settings file written with
//                        their defaults and the player as the last one: the
//                        program itself, started later in this home, loads
//                        her by itself and shows the main menu.
//   type TEXT            each character of TEXT typed (DrivenChat.cpp).
//   browser fake|PATH    the browser program the help pages open in ("fake":
//                        the window-less stand-in beside the driver).
//   display full|window  the window to full screen or back, as its key does.
//   nudge MS             a pointer move put in the window system's event
//                        queue from another thread MS ms from now.
//   help                 the commands' usage lines.
// The queries:
//   screen               the current screen's id, "none" with the screens off.
//   mode                 the game's screen mode (2 menus, 3 table).
//   popup                the popup's texts joined by '|', "" without a popup.
//   popupsseen [TEXT]    how many popups shown since the start held TEXT (one
//                        that stays up counts once); without TEXT, their texts
//                        joined by " / ".
//   button NAME          "shown|hidden active|inactive CAPTION", or "none".
//   log TEXT             how many log lines hold TEXT.
//   logtail [N]          the log's last N lines, joined by " | ".
//   errors               the count of error records, then " | " and each.
//   logfile              the log file's path.
//   clock                the engine clock's seconds and 1 when the program
//                        was asked to end (else 0).
//   player               the player's name.
//   memory               the process's resident memory in kB.
//   browser              the help pages' browser: off, on or shown.
//   children             the program's child processes, unreaped ones included.
//   display              full or window.
//   wakeups              "WAKEUPS FRAMES": the main loop's waits between
//                        frames that ended, and the frames run, so far.
//   rest                 "DRAWN LEFTOUT": frames presented and frames left
//                        out at rest (the picture unchanged), so far.
//   still [SECONDS]      1 once the frames of the last SECONDS (0.5), two at
//                        least, were all left out at rest, else 0.
//   passes               "PASSES WAITS SECONDS" of the main loop, then what
//                        made it pass (frames drawn, waits cut short).
//   splash               the splash over the first screen: off, or its phase.
// At the table (DrivenTable.cpp beside the driver):
//   autoplay on|off      the local player plays itself: cuts at a random place,
//                        throws, plays and counts as the computer player chooses,
//                        each move through the game's key entry.
//   option NAME VALUE    a player's option: GameSpeed, CountSpeed, AnimSpeed,
//                        CompLevel, MugginsTime, NetGameLength, NetMuggins,
//                        Port, ExperienceLevel (the player type),
//                        ExperienceAsked.
//   queries: scores ("OWN OPPONENT"), gameover (0 running, 1 decided, 2 done),
//   winner (0 the local player), gametime (the game clock's text), status (the
//   table's status line), gamestate, count ("STATE SIDE CRIB SHOWN": the
//   count's state by name, the side counting, 1 for a crib, 1 while the
//   count's lines are on screen; "-" away from a count),
//   moves (the autoplayer's),
//   option NAME, cards hand|opp|crib|deck ("SUIT:RANK" words),
//   gameseconds [N] (the game clock's seconds in the player's record; with N,
//   1 once they are N or more, else 0).
// The network game (DrivenNetwork.cpp):
//   net port N           the player's game port.
//   net setup TYPE TO_LOBBY [ROOM]
//                        the session as the game-type choice makes it (10 a
//                        private room), to the Network screen when TO_LOBBY is 1.
//   net login|logout|remove
//   lobby create|join|accept|start
//                        the lobby interface's Create Game, Join Game (the only
//                        table) and Start, and Accept in the host's request box;
//                        without the Network screen's table or box, the lobby
//                        client's own join and accept.
//   match start          the pre-game control's Start.
//   queries: loggedin, players, hosting, tables, seated (the own table's
//   players connected), request (1 while the host is asked), pregame
//   ("details" once every player's details and the match record are in),
//   startstate, netgame (1 during a match), messages ("SENT TAKEN" game
//   messages of the match), chat TEXT (how many of the match chat's lines,
//   "NAME: TEXT", hold TEXT), chatdrawn (1 when it draws itself).
//   keptreports (DrivenMatch.cpp): the game reports the player's file keeps
//   to send again.
//   rating (DrivenMatch.cpp): the account's "LEVEL PLAYED WON LOST GAMES" in
//   the session's room and game type, then its recent games, fetched from
//   the web site as the profile's Update fetches them.
// "help" lists every command.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PlatClock.h"
#include "ToolServer.h"

extern char** environ;

class DrivenProgram
{
  public:
    // The player the program makes and loads, and settings (NAME, VALUE)
    // added to its environment on top of the test's own.
    explicit DrivenProgram(std::string player = "Anna", std::vector<std::pair<std::string, std::string>> settings = {})
        : m_player(std::move(player)), m_settings(std::move(settings))
    {
    }
    ~DrivenProgram() { Close(); }
    DrivenProgram(const DrivenProgram&) = delete;
    DrivenProgram& operator=(const DrivenProgram&) = delete;

    static bool IsOk(const std::string& answer) { return answer.compare(0, 2, "ok") == 0; }

    // Starts the driver in a home of its own under /tmp (HOME, the data
    // folder following it, USER the player). False when it cannot start.
    bool Launch()
    {
        Close();
        char pattern[] = "/tmp/crib_driven_XXXXXX";
        if (!mkdtemp(pattern)) return Fail("no home folder");
        m_home = pattern;
        return Spawn();
    }
    // Later launches start the program with its home as its working folder
    // (by default the test's own, the build folder beside its data).
    void StartInHome() { m_in_home = true; }

    // The program dies at once (nothing is said to its peers, nothing saved
    // on the way out), as in a crash, and a new one starts in the same home.
    bool CrashAndRelaunch()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_in >= 0) close(m_in);
        if (m_out >= 0) close(m_out);
        m_in = m_out = -1;
        m_buffer.clear();
        if (m_home.empty()) return Fail("never launched");
        return Spawn();
    }

    // The driver ends as "quit" ends it (the program shut down in order) and
    // a new one starts in the same home.
    bool Relaunch(double seconds = 60)
    {
        if (m_home.empty()) return Fail("never launched");
        if (m_pid > 0)
        {
            if (m_in >= 0) Send("quit");
            const double end = PlatClockNowSeconds() + seconds;
            pid_t done = 0;
            while ((done = waitpid(m_pid, nullptr, WNOHANG)) == 0 && PlatClockNowSeconds() < end)
                usleep(10000);
            if (done == 0) return Fail("the driver did not end");
            m_pid = -1;
        }
        if (m_in >= 0) close(m_in);
        if (m_out >= 0) close(m_out);
        m_in = m_out = -1;
        m_buffer.clear();
        return Spawn();
    }

  private:
    // The driver in the home made for it.
    bool Spawn()
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return Fail("no pipe");
        const std::string path = ToolServer::ProgramPath("cribbage-driven");
        const std::string errors = m_home + "/driver.stderr";
        std::vector<std::string> env;
        for (char** e = environ; *e; e++)
        {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name == "HOME" || name == "USER" || name == "XDG_DATA_HOME") continue;
            bool replaced = false;
            for (auto& s : m_settings)
                if (s.first == name) replaced = true;
            if (!replaced) env.push_back(entry);
        }
        env.push_back("HOME=" + m_home);
        env.push_back("USER=" + m_player);
        for (auto& s : m_settings)
            env.push_back(s.first + "=" + s.second);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);
        std::string arg0 = path;
        char* argv[] = {&arg0[0], nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (m_in_home) posix_spawn_file_actions_addchdir_np(&actions, m_home.c_str());
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        const int spawned = posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        // A driver that has gone must not end the test with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        if (spawned != 0)
        {
            m_pid = -1;
            return Fail("cannot start " + path + ": " + strerror(spawned));
        }
        return true;
    }

  public:
    // Sends one command line.
    bool Send(const std::string& command)
    {
        m_last = command;
        const std::string line = command + "\n";
        size_t done = 0;
        while (done < line.size())
        {
            const ssize_t n = write(m_in, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Fail("the driver took no more commands");
            done += (size_t)n;
        }
        return true;
    }

    // The next answer line; "error no answer ..." when none came in time.
    std::string Reply(double seconds = 120)
    {
        const double end = PlatClockNowSeconds() + seconds;
        for (;;)
        {
            const size_t newline = m_buffer.find('\n');
            if (newline != std::string::npos)
            {
                std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                if (!IsOk(line)) m_failure = m_last + " -> " + line;
                return line;
            }
            const double left = end - PlatClockNowSeconds();
            if (left <= 0 || m_out < 0) break;
            pollfd entry{m_out, POLLIN, 0};
            const int ready = poll(&entry, 1, (int)(left * 1000) + 1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char chunk[4096];
            const ssize_t n = read(m_out, chunk, sizeof(chunk));
            if (n <= 0) break;
            m_buffer.append(chunk, (size_t)n);
        }
        const std::string none = "error no answer to: " + m_last;
        m_failure = none;
        return none;
    }

    // A command and its answer.
    std::string Ask(const std::string& command, double seconds = 120)
    {
        if (!Send(command)) return "error " + m_failure;
        return Reply(seconds);
    }
    bool Ok(const std::string& command, double seconds = 120) { return IsOk(Ask(command, seconds)); }
    // A query's value ("" after an error, which Failure() then tells).
    std::string Get(const std::string& query)
    {
        const std::string answer = Ask("get " + query);
        if (!IsOk(answer)) return "";
        return answer.size() > 3 ? answer.substr(3) : "";
    }
    // Frames until the query answers the value, within the time.
    bool Until(const std::string& query, const std::string& value, double seconds = 30)
    {
        return IsOk(Ask("until " + std::to_string(seconds) + " " + query + " = " + value, seconds + 60));
    }

    // The last failed command with its answer, and what the driver printed.
    std::string Failure() const
    {
        std::ifstream in(m_home + "/driver.stderr");
        std::stringstream text;
        text << in.rdbuf();
        std::string printed = text.str();
        if (printed.size() > 4000) printed = "..." + printed.substr(printed.size() - 4000);
        return m_player + ": " + m_failure + (m_error.empty() ? "" : " (" + m_error + ")") + "\n" + printed;
    }
    // The last lines of the program's log file, for a failure's message.
    std::string LogTail(size_t lines = 40)
    {
        const std::string path = Get("logfile");
        std::ifstream in(path);
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        std::string tail = m_player + "'s log:\n";
        for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); i++)
            tail += all[i] + "\n";
        return tail;
    }
    // The log file's lines around each line holding TEXT (at most the first
    // few such places), for a failure's message.
    std::string LogAround(const std::string& text, size_t before = 30, size_t after = 5, int places = 3)
    {
        std::ifstream in(Get("logfile"));
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        std::string around = m_player + "'s log around \"" + text + "\":\n";
        size_t shownTo = 0;
        for (size_t i = 0; i < all.size() && places > 0; i++)
        {
            if (all[i].find(text) == std::string::npos) continue;
            places--;
            const size_t from = std::max(shownTo, i > before ? i - before : 0);
            if (from > shownTo) around += "...\n";
            const size_t to = std::min(all.size(), i + after + 1);
            for (size_t j = from; j < to; j++)
                around += all[j] + "\n";
            shownTo = to;
        }
        return around;
    }
    const std::string& Home() const { return m_home; }
    const std::string& Player() const { return m_player; }

    // Ends the driver ("quit", then SIGKILL if it does not end in time) and
    // removes its home. Answers the driver's exit status, -1 without one.
    int Close(double seconds = 30)
    {
        int status = -1;
        if (m_pid > 0)
        {
            if (m_in >= 0) Send("quit");
            if (m_in >= 0) close(m_in);
            m_in = -1;
            const double end = PlatClockNowSeconds() + seconds;
            int raw = 0;
            pid_t done = 0;
            while ((done = waitpid(m_pid, &raw, WNOHANG)) == 0 && PlatClockNowSeconds() < end)
                usleep(10000);
            if (done == 0)
            {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &raw, 0);
            }
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            m_pid = -1;
        }
        if (m_in >= 0) close(m_in);
        if (m_out >= 0) close(m_out);
        m_in = m_out = -1;
        m_buffer.clear();
        if (!m_home.empty()) (void)!system(("rm -rf '" + m_home + "'").c_str());
        m_home.clear();
        return status;
    }

  private:
    bool Fail(const std::string& why)
    {
        m_error = why;
        return false;
    }

    std::string m_player;
    std::vector<std::pair<std::string, std::string>> m_settings;
    std::string m_home;
    bool m_in_home = false;
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
    std::string m_last;
    std::string m_failure;
    std::string m_error;
};
