#pragma once
// Runs one of the project's servers (cribbage-webservice, cribbage-stun, ...)
// as a child process on 127.0.0.1 for the length of a test or a test program.
// The program lies beside the test program. Start waits for the line in which
// the server says where it listens ("... listening on 127.0.0.1:PORT ..."),
// and keeps every port of that line; Stop ends it with SIGTERM and reaps it.
// With CaptureErrors, its standard error goes into the same pipe, so that a
// start that fails says why in Output().
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// A process's memory in kB from its status file: "VmHWM:" its peak,
// "VmRSS:" what it holds now; -1 when the field cannot be read.
inline long MemoryKb(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, strlen(field), field) == 0) return atol(line.c_str() + strlen(field) + 1);
    return -1;
}

// The sanitizer options for a server whose memory a test measures: under the
// address sanitizer a freed block waits in a quarantine (256 MB by default)
// before it is reused, so without one the server's own memory is measured.
inline std::string AsanOptionsWithoutQuarantine()
{
    const char* options = getenv("ASAN_OPTIONS");
    return std::string(options ? options : "") + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

class ToolServer
{
  public:
    ToolServer() = default;
    ~ToolServer() { Stop(); }
    ToolServer(const ToolServer&) = delete;
    ToolServer& operator=(const ToolServer&) = delete;

    // The path of a program built beside the running test program.
    static std::string ProgramPath(const std::string& program)
    {
        // A system program (one that starts the project's, say) as it stands.
        if (!program.empty() && program[0] == '/') return program;
        char self[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (length <= 0) return program;
        self[length] = 0;
        std::string dir(self);
        return dir.substr(0, dir.rfind('/') + 1) + program;
    }

    // False when the program could not start or did not say where it listens
    // within the time-out; the reason is in Error().
    bool Start(const std::string& program, const std::vector<std::string>& args, int timeout_ms = 120000)
    {
        Stop();
        m_error.clear();
        m_line.clear();
        m_output.clear();
        m_ports.clear();
        m_failed_status = -1;
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return Fail("pipe failed");
        std::string path = ProgramPath(program);
        std::vector<std::string> all{path};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        if (m_capture_errors) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
        int spawned = posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_fds[1]);
        m_out = pipe_fds[0];
        if (spawned != 0)
        {
            m_pid = -1;
            return Fail("cannot start " + path + ": " + strerror(spawned));
        }
        // Read up to the ready line, within the time-out.
        for (;;)
        {
            pollfd entry{m_out, POLLIN, 0};
            int ready = poll(&entry, 1, timeout_ms);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return Fail(program + " did not say where it listens: " + m_line);
            char c;
            ssize_t got = read(m_out, &c, 1);
            if (got <= 0) return Fail(program + " ended before it listened: " + m_line);
            m_output += c;
            if (c != '\n')
            {
                m_line += c;
                continue;
            }
            if (m_line.find("listening on") != std::string::npos) break;
            m_line.clear();
        }
        // Every "ADDRESS:PORT" of the line, in order.
        for (size_t at = m_line.find(':'); at != std::string::npos; at = m_line.find(':', at + 1))
        {
            size_t end = at + 1;
            while (end < m_line.size() && isdigit((unsigned char)m_line[end]))
                end++;
            if (end > at + 1) m_ports.push_back(std::stoi(m_line.substr(at + 1, end - at - 1)));
        }
        if (m_ports.empty()) return Fail("no port in: " + m_line);
        return true;
    }

    // Ends the server (SIGTERM) and waits for it; returns its exit status, or
    // -1 when nothing was running. A server still there after 20 s is killed,
    // and its status says so (128 + SIGKILL), so that a server that ignores
    // its signal fails the test instead of holding it for ever.
    int Stop()
    {
        int status = -1;
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            int raw = 0;
            pid_t ended = 0;
            for (int i = 0; i < 2000 && ended == 0; i++)
            {
                ended = waitpid(m_pid, &raw, WNOHANG);
                if (ended < 0 && errno == EINTR) ended = 0;
                if (ended == 0) usleep(10000);
            }
            if (ended == 0)
            {
                kill(m_pid, SIGKILL);
                while (waitpid(m_pid, &raw, 0) < 0 && errno == EINTR)
                {
                }
            }
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            m_pid = -1;
        }
        if (m_out >= 0)
        {
            // What it wrote after its ready line, all in the pipe now that it
            // has ended (a child it left holding the pipe is not waited for).
            char piece[4096];
            for (;;)
            {
                pollfd entry{m_out, POLLIN, 0};
                if (poll(&entry, 1, 0) <= 0) break;
                const ssize_t got = read(m_out, piece, sizeof(piece));
                if (got <= 0) break;
                m_output.append(piece, (size_t)got);
            }
            close(m_out);
            m_out = -1;
        }
        return status;
    }

    // Reads what the running server writes until text is in its output;
    // false when it ended or the time-out passed first.
    bool WaitForOutput(const std::string& text, int timeout_ms = 60000)
    {
        for (int left = timeout_ms; m_output.find(text) == std::string::npos;)
        {
            if (m_out < 0 || left <= 0) return false;
            pollfd entry{m_out, POLLIN, 0};
            const int ready = poll(&entry, 1, 100);
            if (ready < 0 && errno != EINTR) return false;
            left -= 100;
            if (ready <= 0) continue;
            char piece[4096];
            const ssize_t got = read(m_out, piece, sizeof(piece));
            if (got <= 0) return false;
            m_output.append(piece, (size_t)got);
        }
        return true;
    }

    // Waits until the server ends by itself (a request or run-time limit);
    // returns its exit status, or -1 when it is still running after the time-out.
    int WaitForExit(int timeout_ms)
    {
        for (int waited = 0; m_pid > 0 && waited <= timeout_ms; waited += 10)
        {
            int raw = 0;
            pid_t done = waitpid(m_pid, &raw, WNOHANG);
            if (done == m_pid)
            {
                m_pid = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            usleep(10 * 1000);
        }
        return -1;
    }

    bool IsRunning() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    int Port(size_t index = 0) const { return index < m_ports.size() ? m_ports[index] : 0; }
    const std::vector<int>& Ports() const { return m_ports; }
    const std::string& ReadyLine() const { return m_line; }
    const std::string& Error() const { return m_error; }
    // The standard error stream too, from the next Start on.
    void CaptureErrors(bool on) { m_capture_errors = on; }
    // What the program wrote before it said where it listens, or before it
    // ended; once stopped, all it wrote.
    const std::string& Output() const { return m_output; }
    // The exit status of a program whose start failed (as Stop gives it).
    int FailedStatus() const { return m_failed_status; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port()) + path; }

  private:
    bool Fail(const std::string& why)
    {
        std::string line = m_line;
        m_failed_status = Stop();
        m_line = line;
        m_error = why;
        return false;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_line;
    std::string m_error;
    std::string m_output;
    bool m_capture_errors = false;
    int m_failed_status = -1;
    std::vector<int> m_ports;
};
