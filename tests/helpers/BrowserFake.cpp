// A stand-in for the browser program that speaks its protocol without a
// window, for the game side's tests. Every command line it receives is
// appended to the file named by CRIBBAGE_FAKE_BROWSER_LOG. The mode in
// CRIBBAGE_FAKE_BROWSER_MODE picks its behaviour:
//   (unset)  answers like the real program: READY, then URI, TITLE and LOAD per NAV;
//   die      ends right after answering the first NAV;
//   deaf     ignores QUIT, end of file and SIGTERM.
// A NAV address holding "title=" gets the rest of the address as its title;
// any other page has an empty title.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
int g_out = -1;

void WriteAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t n = write(g_out, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) exit(3);
        done += (size_t)n;
    }
}

void Frame(const char* kind, const std::string& payload)
{
    WriteAll(std::string(kind) + " " + std::to_string(payload.size()) + "\n" + payload + "\n");
}

void Record(const std::string& line)
{
    const char* path = getenv("CRIBBAGE_FAKE_BROWSER_LOG");
    if (!path) return;
    FILE* file = fopen(path, "a");
    if (!file) return;
    fprintf(file, "%s\n", line.c_str());
    fclose(file);
}
} // namespace

int main()
{
    const char* mode_env = getenv("CRIBBAGE_FAKE_BROWSER_MODE");
    const std::string mode = mode_env ? mode_env : "";
    const bool deaf = mode == "deaf";
    if (deaf) signal(SIGTERM, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    // Frames go out on a private copy; anything printed lands on stderr.
    g_out = dup(1);
    dup2(2, 1);
    Frame("READY", "1 0");

    std::string pending;
    char buffer[4096];
    for (;;)
    {
        ssize_t n = read(0, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
        {
            if (!deaf) return 0;
            for (;;) pause();
        }
        pending.append(buffer, (size_t)n);
        size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos)
        {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            Record(line);
            if (line.compare(0, 4, "NAV ") == 0)
            {
                const std::string url = line.substr(4);
                const size_t title = url.find("title=");
                Frame("URI", url);
                Frame("TITLE", title == std::string::npos ? "" : url.substr(title + 6));
                Frame("LOAD", url);
                if (mode == "die") return 0;
            }
            else if (line == "HTML")
                Frame("HTML", "<body><p>fake page</p></body>");
            else if (line == "QUIT")
            {
                if (!deaf) return 0;
            }
        }
    }
}
