// A stand-in for the browser program that speaks its protocol without a
// window, for the game side's tests. Every command line it receives is
// appended to the file named by CRIBBAGE_FAKE_BROWSER_LOG. The mode in
// CRIBBAGE_FAKE_BROWSER_MODE picks its behaviour:
//   (unset)  answers like the real program: READY, then URI, TITLE and LOAD per NAV;
//   die      ends right after answering the first NAV;
//   deaf     ignores QUIT, end of file and SIGTERM;
//   follow   loads pages from web servers on this machine as a browser
//            would: redirects are followed (a fragment is kept), and the
//            address shown is the last one, with the page's <title>.
// Otherwise a NAV address holding "title=" gets the rest of the address as
// its title; any other page has an empty title.
// When the file named by CRIBBAGE_FAKE_BROWSER_CLOSE appears, the player has
// closed the window: CLOSED is sent once and the program stays until QUIT or
// the end of its input, as the real one does.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

#include <httplib.h>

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
// Loads the address and its redirects; only servers on 127.0.0.1 are asked.
void Follow(std::string url, std::string* shown, std::string* title)
{
    *shown = url;
    title->clear();
    std::string fragment;
    for (int hop = 0; hop < 10; hop++)
    {
        const size_t hash = url.find('#');
        if (hash != std::string::npos)
        {
            fragment = url.substr(hash);
            url.resize(hash);
        }
        *shown = url + fragment;
        const std::string prefix = "http://127.0.0.1:";
        if (url.compare(0, prefix.size(), prefix) != 0) return;
        const size_t slash = url.find('/', prefix.size());
        const std::string origin = slash == std::string::npos ? url : url.substr(0, slash);
        const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
        httplib::Client client(origin);
        client.set_follow_location(false);
        client.set_connection_timeout(60);
        client.set_read_timeout(60);
        auto answer = client.Get(path);
        if (!answer) return;
        if (answer->status >= 300 && answer->status < 400 && answer->has_header("Location"))
        {
            url = answer->get_header_value("Location");
            if (url.find('#') == std::string::npos) fragment.clear();
            continue;
        }
        const size_t open = answer->body.find("<title>");
        const size_t close = answer->body.find("</title>");
        if (open != std::string::npos && close != std::string::npos && close > open)
            *title = answer->body.substr(open + 7, close - open - 7);
        return;
    }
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

    const char* close_file = getenv("CRIBBAGE_FAKE_BROWSER_CLOSE");
    bool closed = false;
    std::string pending;
    char buffer[4096];
    for (;;)
    {
        if (close_file && !closed)
        {
            pollfd input = {0, POLLIN, 0};
            if (poll(&input, 1, 20) == 0)
            {
                if (access(close_file, F_OK) == 0)
                {
                    closed = true;
                    Frame("CLOSED", "");
                }
                continue;
            }
        }
        ssize_t n = read(0, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
        {
            if (!deaf) return 0;
            for (;;)
                pause();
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
                if (mode == "follow")
                {
                    std::string shown, page_title;
                    Follow(url, &shown, &page_title);
                    Frame("URI", shown);
                    Frame("TITLE", page_title);
                    Frame("LOAD", shown);
                    continue;
                }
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
