/*
 * Runs a helper program as a child process, sends it command lines and cuts the byte stream that
 * comes back into counted frames. Start forks and leaves a non-blocking socket; Poll adds what has
 * arrived to m_in, ParseFrames takes whole frames off its front, and HandleFrame keeps the newest
 * values for the caller to read. End of input or a malformed frame closes the socket but leaves
 * m_pid set, so Stop must still run to reap the child and reset the state. No lock guards the
 * members.
 */
#include "PlatBrowser.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlatLog.h"

namespace
{
// Longest frame header ("KIND <count>"); anything longer is not our program.
const size_t k_max_header = 48;
const size_t k_max_kind = 16;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The added millisecond makes up for the cut to int: with 0.4 ms left the result is 1, not 0, so a
// poll given this value sleeps instead of spinning until the deadline.
int RemainingMs(double deadline)
{
    const double left = deadline - Now();
    if (left <= 0) return 0;
    return (int)(left * 1000.0) + 1;
}

// "KIND <count>": kind in capitals, count in decimal digits and not above the limit.
bool ParseHeader(const char* header, size_t length, std::string* kind, size_t* count)
{
    size_t i = 0;
    while (i < length && header[i] >= 'A' && header[i] <= 'Z')
        i++;
    // For "URI 12" the scan stops at i = 3, on the blank. A missing kind, one over 16 letters or
    // any other separator fails here.
    if (i == 0 || i > k_max_kind || i >= length || header[i] != ' ') return false;
    kind->assign(header, i);
    i++;
    if (i >= length) return false;
    size_t value = 0;
    for (; i < length; i++)
    {
        if (header[i] < '0' || header[i] > '9') return false;
        value = value * 10 + (size_t)(header[i] - '0');
        // Checked after every digit, so value is at most k_max_frame before the next
        // multiplication and a long run of digits cannot overflow it.
        if (value > PlatBrowser::k_max_frame) return false;
    }
    *count = value;
    return true;
}

// The log gets the program's own error texts, cut short and with control
// characters blanked.
std::string Printable(const std::string& text)
{
    std::string out = text.substr(0, 200);
    for (char& c : out)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = ' ';
    return out;
}
} // namespace

PlatBrowser::~PlatBrowser()
{
    Stop(0.0);
}

bool PlatBrowser::Start(const char* program_path)
{
    // One object drives one child at a time: an earlier one is ended and reaped, and its leftover
    // input and flags are cleared, before new descriptors are made.
    Stop(0.0);
    if (!program_path || !program_path[0]) return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    {
        PlatLogError(ENG_FN, "Could not make the browser's socket (%s)", strerror(errno));
        return false;
    }
    // Written by the child only when exec fails; closed by a successful exec.
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0)
    {
        PlatLogError(ENG_FN, "Could not make the browser's status pipe (%s)", strerror(errno));
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    // The path and argv are built before the fork because the child must not allocate: another
    // thread could have held the heap's lock at that moment.
    std::string path = program_path;
    char* argv[] = {&path[0], nullptr};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Only async-signal-safe calls from here to exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before the prctl call sends no death signal. The child then has a new
        // parent, which this comparison with the pid taken before the fork detects.
        if (getppid() != parent) _exit(127);
        // The copies made by dup2 do not inherit close-on-exec, so descriptors 0 and 1 survive the
        // exec while the originals close.
        if (dup2(pair[1], 0) < 0 || dup2(pair[1], 1) < 0)
        {
            int error = errno;
            if (write(status[1], &error, sizeof(error)) < 0) _exit(127);
            _exit(127);
        }
        // Nothing else of the game's reaches the program.
        close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
        // The descriptors above were only marked, not closed, because status[1] must still carry
        // an exec error. The signal mask and ignored signals outlast an exec, so both are put back
        // to their defaults here.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execv(path.c_str(), argv);
        int error = errno;
        if (write(status[1], &error, sizeof(error)) < 0) _exit(127);
        _exit(127);
    }
    // The parent must drop its copies of the child's ends. While it held status[1], the read below
    // would never see end of file after a successful exec.
    close(pair[1]);
    close(status[1]);
    if (pid < 0)
    {
        PlatLogError(ENG_FN, "Could not start the browser program (%s)", strerror(errno));
        close(pair[0]);
        close(status[0]);
        return false;
    }
    // The read blocks until the write end is gone. Zero bytes mean it closed without an error, as
    // a successful exec does; a whole int is the child's errno.
    int error = 0;
    ssize_t got;
    do
        got = read(status[0], &error, sizeof(error));
    while (got < 0 && errno == EINTR);
    close(status[0]);
    if (got != 0)
    {
        PlatLogError(ENG_FN, "Could not run the browser program %s (%s)", path.c_str(),
                     got == (ssize_t)sizeof(error) ? strerror(error) : "no status");
        close(pair[0]);
        int child_status;
        while (waitpid(pid, &child_status, 0) < 0 && errno == EINTR)
        {
        }
        return false;
    }
    // The flag belongs to this end of the pair alone, so the child's stdin and stdout stay
    // blocking.
    const int flags = fcntl(pair[0], F_GETFL);
    fcntl(pair[0], F_SETFL, flags | O_NONBLOCK);
    m_pid = pid;
    m_socket = pair[0];
    return true;
}

bool PlatBrowser::Send(const std::string& line)
{
    if (m_socket < 0) return false;
    for (char c : line)
        if ((unsigned char)c < 0x20 || c == 0x7f)
        {
            PlatLogError(ENG_FN, "Refused a browser command holding a control character");
            return false;
        }
    const std::string out = line + "\n";
    size_t sent = 0;
    // The two seconds cover the whole line, not each attempt.
    const double deadline = Now() + 2.0;
    while (sent < out.size())
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the process.
        const ssize_t n = send(m_socket, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && RemainingMs(deadline) > 0)
        {
            pollfd p = {m_socket, POLLOUT, 0};
            poll(&p, 1, RemainingMs(deadline));
            continue;
        }
        return false;
    }
    return true;
}

void PlatBrowser::Poll()
{
    if (m_socket < 0) return;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = recv(m_socket, buffer, sizeof(buffer), 0);
        if (n > 0)
        {
            m_in.append(buffer, (size_t)n);
            // On false the socket is already closed, so the loop must not read again.
            if (!ParseFrames()) return;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // End of file or a broken socket: the program has ended.
        m_ended = true;
        CloseSocket();
        return;
    }
}

bool PlatBrowser::ParseFrames()
{
    for (;;)
    {
        const char* start = m_in.data();
        const void* newline = memchr(start, '\n', m_in.size() < k_max_header + 1 ? m_in.size() : k_max_header + 1);
        std::string kind;
        size_t count = 0;
        if (!newline)
        {
            // Up to 48 bytes without a newline may be the start of a header, so more input is
            // awaited. With 49 or more, no valid header is possible.
            if (m_in.size() <= k_max_header) return true;
        }
        else
        {
            const size_t header = (size_t)((const char*)newline - start);
            if (ParseHeader(start, header, &kind, &count))
            {
                // For "URI 5\nabcde\n" header is 5 and total is 5 + 1 + 5 + 1 = 12; the payload
                // starts at index 6. The closing newline confirms that the count was right.
                const size_t total = header + 1 + count + 1;
                if (m_in.size() < total) return true;
                if (m_in[total - 1] == '\n')
                {
                    std::string payload = m_in.substr(header + 1, count);
                    m_in.erase(0, total);
                    HandleFrame(kind, payload);
                    continue;
                }
            }
        }
        PlatLogError(ENG_FN, "The browser program sent a malformed frame; ending the conversation");
        m_ended = true;
        CloseSocket();
        return false;
    }
}

void PlatBrowser::HandleFrame(const std::string& kind, std::string& payload)
{
    if (kind == "URI")
    {
        // Swapping moves a payload that may be megabytes long without copying it, and replaces any
        // earlier value nobody has read.
        m_uri.swap(payload);
        m_has_uri = true;
    }
    else if (kind == "TITLE")
    {
        m_title.swap(payload);
        m_has_title = true;
    }
    else if (kind == "HTML")
    {
        m_html.swap(payload);
        m_has_html = true;
    }
    else if (kind == "READY")
    {
        // "<version> <window id>"
        unsigned version = 0;
        unsigned long window = 0;
        // The window id stays 0 unless both numbers can be read, but the program counts as ready
        // either way.
        if (sscanf(payload.c_str(), "%u %lu", &version, &window) == 2) m_window_id = window;
        m_ready = true;
    }
    else if (kind == "CLOSED")
        m_closed = true;
    else if (kind == "GONE")
    {
        m_gone = true;
        PlatLogError(ENG_FN, "The browser's web process has ended");
    }
    else if (kind == "ERR")
        PlatLogError(ENG_FN, "The browser program reported: %s", Printable(payload).c_str());
    // LOAD and FAIL carry addresses only; other kinds are newer than this game.
}

bool PlatBrowser::RequestHtml(double seconds, std::string* html)
{
    // Takes in frames already waiting, so that an HTML answer left from an earlier request is
    // dropped by the reset below and not returned for this one.
    Poll();
    if (!IsAlive()) return false;
    m_has_html = false;
    if (!Send("HTML")) return false;
    const double deadline = Now() + seconds;
    for (;;)
    {
        Poll();
        if (m_has_html)
        {
            html->swap(m_html);
            m_html.clear();
            m_has_html = false;
            return true;
        }
        // Tested after Poll, so an answer that has already arrived is returned even when the time
        // is up.
        if (!IsAlive() || RemainingMs(deadline) <= 0) return false;
        pollfd p = {m_socket, POLLIN, 0};
        poll(&p, 1, RemainingMs(deadline));
    }
}

void PlatBrowser::Stop(double quit_seconds)
{
    if (m_pid > 0)
    {
        Send("QUIT");
        // With quit_seconds 0 the loop checks the child once and leaves, and a child still running
        // is killed below.
        const double deadline = Now() + quit_seconds;
        bool reaped = false;
        for (;;)
        {
            int status;
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            // ECHILD means there is no such child left to wait for, so it counts as reaped and no
            // signal is sent to its pid.
            if (done == m_pid || (done < 0 && errno == ECHILD))
            {
                reaped = true;
                break;
            }
            if (RemainingMs(deadline) <= 0) break;
            // Keep reading, so a program busy writing to us sees the QUIT.
            if (m_socket >= 0)
            {
                // Frames no longer matter here; input is read only to be thrown away.
                m_in.clear();
                pollfd p = {m_socket, POLLIN, 0};
                poll(&p, 1, 10);
                char buffer[65536];
                // At end of file poll would return at once every time, so the socket is closed and
                // the usleep branch paces the loop instead.
                if (recv(m_socket, buffer, sizeof(buffer), 0) == 0) CloseSocket();
            }
            else
                usleep(10000);
        }
        if (!reaped)
        {
            if (quit_seconds > 0) PlatLogError(ENG_FN, "The browser program did not quit; killing it");
            // The child has not been reaped, so its pid cannot have passed to another process.
            kill(m_pid, SIGKILL);
            int status;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        }
    }
    CloseSocket();
    m_pid = -1;
    m_in.clear();
    m_ready = m_closed = m_gone = m_ended = false;
    m_window_id = 0;
    m_has_uri = m_has_title = m_has_html = false;
    m_uri.clear();
    m_title.clear();
    m_html.clear();
}

void PlatBrowser::Disconnect()
{
    // m_pid is kept, so IsRunning stays true until Stop has reaped the child.
    CloseSocket();
}

void PlatBrowser::CloseSocket()
{
    // Setting -1 makes a second call harmless; the old number could by then belong to another
    // descriptor.
    if (m_socket >= 0) close(m_socket);
    m_socket = -1;
}
