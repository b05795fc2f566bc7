#pragma once
// An X server of a test's own (Xvfb) on a display number it takes itself and
// holds until the test ends. Test programs run side by side, each starting X
// servers: a number picked as free and taken later (as `xvfb-run -a` does)
// can be taken by another server meanwhile, and a client then finds that
// server, or none, on it.
//
// Xvfb's -displayfd has the server itself take the first number whose
// sockets it can bind, and name it once it takes connections. Those sockets
// are all that other -displayfd servers look at; servers started on a number
// given to them (xvfb-run's) look at the number's lock file instead, which a
// -displayfd server does not make. The test makes it, naming itself, so that
// the number stays its own while it lives. A test whose display is to go away
// (the server ended on purpose) keeps the number after the server ended: it
// binds the number's local socket name itself without listening, so that a
// client finds nobody there and no server can take the number.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

class OwnXServer
{
  public:
    OwnXServer() = default;
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    ~OwnXServer() { Release(); }

    // Whether Xvfb is there to be started.
    static bool Available() { return access(Program(), X_OK) == 0; }

    // Starts the server with one screen of the size given ("640x480x24") and
    // the further arguments, and waits until it names its display (a minute
    // at most: a busy machine's server takes seconds). False, with why, when
    // no server could be started: the test then says skipped. The server
    // does not reset when its last client leaves (unless asked to end then,
    // -terminate): a client that connects while it resets can lose its
    // connection before it is set up, and tests' clients come and go (a
    // window list taken with xdotool just before a box is shown).
    bool Start(const std::string& screen = "640x480x24", const std::vector<std::string>& extra = {},
               std::string* why = nullptr)
    {
        Release();
        std::string reason = "no Xvfb";
        // A number whose lock file another server has just taken (it will
        // not get the number's sockets, which this server has) is given back
        // and another server started.
        for (int attempt = 0; attempt < 5 && Available(); attempt++)
        {
            if (!StartOnce(screen, extra, &reason)) break;
            if (TakeLockFile()) return true;
            reason = "another server holds the lock file of display :" + std::to_string(m_number);
            EndServer(SIGTERM);
            m_number = -1;
        }
        if (why) *why = reason;
        return false;
    }

    // Takes a display number with no server on it, held as one that has gone
    // away: DISPLAY naming it reaches nobody, whatever else runs meanwhile.
    bool TakeNumberWithoutServer()
    {
        Release();
        for (int number = 100; number < 1000; number++)
        {
            m_number = number;
            if (TakeSocketName() && TakeLockFile()) return true;
            Release();
        }
        return false;
    }

    int Number() const { return m_number; }
    std::string Display() const { return ":" + std::to_string(m_number); }
    pid_t Pid() const { return m_pid; }

    // The display goes away now: the server is killed, its clients lose it at
    // once. The number stays this test's (see KeepNumber).
    bool KillKeepingNumber()
    {
        if (m_pid <= 0) return false;
        EndServer(SIGKILL);
        // A killed server leaves its socket file behind: nobody listens there.
        unlink(SocketPath().c_str());
        return KeepNumber();
    }

    // For a server that ended by itself (-terminate): true once it has, false
    // when it is still running after the seconds given.
    bool WaitForServerEnd(int seconds)
    {
        for (int i = 0; i < seconds * 10 && m_pid > 0; i++)
        {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_pid = -1;
            else
                usleep(100 * 1000);
        }
        return m_pid <= 0;
    }

    // Once the server has ended, the number's socket name is taken by the
    // test: a client finds nobody there, no server can start on it. False
    // when another server took the number in the moment between (the test
    // then cannot count on the display staying gone).
    bool KeepNumber()
    {
        if (m_number < 0 || m_pid > 0) return false;
        return TakeSocketName();
    }

    // The server ended (if still running), the number given back.
    void Release()
    {
        if (m_pid > 0) EndServer(SIGTERM);
        if (m_held_socket >= 0) close(m_held_socket);
        m_held_socket = -1;
        if (m_lock_taken) unlink(LockPath().c_str());
        m_lock_taken = false;
        m_number = -1;
    }

  private:
    static const char* Program() { return "/usr/bin/Xvfb"; }
    std::string LockPath() const { return "/tmp/.X" + std::to_string(m_number) + "-lock"; }
    std::string SocketPath() const { return "/tmp/.X11-unix/X" + std::to_string(m_number); }

    bool StartOnce(const std::string& screen, const std::vector<std::string>& extra, std::string* why)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
        {
            *why = "no pipe";
            return false;
        }
        std::vector<std::string> args = {Program(), "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen};
        args.insert(args.end(), extra.begin(), extra.end());
        bool terminate = false;
        for (const std::string& arg : extra)
            terminate = terminate || arg == "-terminate";
        if (!terminate) args.push_back("-noreset");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // In the test's process group: whatever ends the test's group (a
        // time-out) ends the server too.
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, Program(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0)
        {
            close(fds[0]);
            *why = "Xvfb could not be run";
            return false;
        }
        m_pid = pid;
        // The server writes its number once it takes connections; the pipe
        // closes without it when the server ends first.
        std::string number;
        pollfd entry{fds[0], POLLIN, 0};
        char buffer[32];
        while (number.find('\n') == std::string::npos && poll(&entry, 1, 60000) > 0)
        {
            const ssize_t got = read(fds[0], buffer, sizeof(buffer));
            if (got <= 0) break;
            number.append(buffer, (size_t)got);
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos)
        {
            EndServer(SIGKILL);
            *why = "Xvfb did not start";
            return false;
        }
        m_number = atoi(number.c_str());
        return true;
    }

    void EndServer(int signal_number)
    {
        if (m_pid <= 0) return;
        kill(m_pid, signal_number);
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR)
        {
        }
        m_pid = -1;
    }

    // The number's lock file, naming this process, made as X servers make
    // theirs: written whole under another name, then linked, which fails
    // when the file is there. One left by a process that is gone is stale.
    bool TakeLockFile()
    {
        const std::string path = LockPath();
        const std::string temporary = "/tmp/.tX" + std::to_string(m_number) + "-lock." + std::to_string(getpid());
        const int fd = open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0444);
        if (fd < 0) return false;
        char text[16];
        snprintf(text, sizeof(text), "%10d\n", (int)getpid());
        const bool written = write(fd, text, 11) == 11;
        close(fd);
        bool taken = written && link(temporary.c_str(), path.c_str()) == 0;
        if (!taken && written && errno == EEXIST && LockHolderGone(path))
        {
            unlink(path.c_str());
            taken = link(temporary.c_str(), path.c_str()) == 0;
        }
        unlink(temporary.c_str());
        m_lock_taken = taken;
        return taken;
    }

    static bool LockHolderGone(const std::string& path)
    {
        FILE* file = fopen(path.c_str(), "r");
        if (!file) return false;
        int pid = 0;
        const bool read_pid = fscanf(file, "%d", &pid) == 1;
        fclose(file);
        return read_pid && pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
    }

    // The number's abstract socket name, where clients look first and the
    // servers that choose their own number look: bound, never listened on.
    bool TakeSocketName()
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        const std::string name = SocketPath();
        memcpy(at.sun_path + 1, name.data(), name.size());
        const socklen_t size = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(fd, (sockaddr*)&at, size) != 0)
        {
            close(fd);
            return false;
        }
        m_held_socket = fd;
        return true;
    }

    int m_number = -1;
    pid_t m_pid = -1;
    int m_held_socket = -1;
    bool m_lock_taken = false;
};
