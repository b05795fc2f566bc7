#pragma once
// The browser program (cribbage-web) run as a child and driven over a
// socketpair. The child's stdin and stdout are its end of the pair.
//
// To the program, one line each: "NAV <url>", "SHOW x y w h", "MOVE x y w h",
// "HIDE", "HTML", "QUIT". From the program, frames "KIND <byte count>\n<bytes>\n":
// READY (version, window id), URI and TITLE (on every change), LOAD, FAIL,
// HTML (the body's outer HTML), CLOSED (the user closed the window), GONE (the
// web process died), ERR. End of file means the program has ended.
//
// URI, LOAD, FAIL and HTML payloads can carry sign-in tokens: nothing here logs them.
#include <string>
#include <sys/types.h>

class PlatBrowser
{
  public:
    PlatBrowser() = default;
    ~PlatBrowser();
    PlatBrowser(const PlatBrowser&) = delete;
    PlatBrowser& operator=(const PlatBrowser&) = delete;

    // Runs the program with a parent-death signal; false at once when it is
    // missing or cannot be run. Never waits for the program's READY.
    bool Start(const char* program_path);
    // Sends one command line (the newline is added). Refuses a line that
    // holds a control character, so an address cannot add commands.
    bool Send(const std::string& line);
    // Reads every frame that is waiting, without blocking.
    void Poll();
    // Asks for the page's HTML and waits for it at most seconds.
    bool RequestHtml(double seconds, std::string* html);
    // Closes the game's end of the socket without a word: the program sees
    // the end of its input and ends by itself. Stop still reaps it.
    void Disconnect();
    // QUIT, then waits up to quit_seconds for the program to end; after that
    // it is killed. Always reaped. Safe to call again.
    void Stop(double quit_seconds);

    bool IsRunning() const { return m_pid > 0; }
    // False once the window was closed, the web process died or the program
    // ended (or spoke nonsense).
    bool IsAlive() const { return m_pid > 0 && !m_closed && !m_gone && !m_ended; }
    bool IsReady() const { return m_ready; }
    bool IsClosed() const { return m_closed; }
    // The program's window on the X server (from READY), 0 before it or without X.
    unsigned long WindowId() const { return m_window_id; }
    bool HasUri() const { return m_has_uri; }
    const std::string& Uri() const { return m_uri; }
    bool HasTitle() const { return m_has_title; }
    const std::string& Title() const { return m_title; }
    pid_t Pid() const { return m_pid; }

    // The largest frame accepted; a larger one ends the conversation.
    static const size_t k_max_frame = 64u * 1024u * 1024u;

  private:
    void HandleFrame(const std::string& kind, std::string& payload);
    bool ParseFrames();
    void CloseSocket();

    pid_t m_pid = -1;
    int m_socket = -1;
    std::string m_in;
    bool m_ready = false;
    unsigned long m_window_id = 0;
    bool m_closed = false;
    bool m_gone = false;
    bool m_ended = false;
    bool m_has_uri = false;
    bool m_has_title = false;
    bool m_has_html = false;
    std::string m_uri;
    std::string m_title;
    std::string m_html;
};
