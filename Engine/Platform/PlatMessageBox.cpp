#include "PlatMessageBox.h"

#include <SDL.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlatLog.h"
#include "PlatSignal.h"

namespace
{
PlatMessageBoxRecord g_record = {0, "", "", 0};

// How the box process tells its parent what became of the box: a button's
// number plus k_box_button, or one of the two others. Any other ending (a
// display library that ends the process with its own status, as Xlib does
// when the display goes away) counts as a box that could not be shown.
const int k_box_button = 10;
const int k_box_closed = 100; // closed without a button
const int k_box_failed = 101; // could not be shown

// The box process shares the program's connections to the display (and to
// anything else): SDL may write to the display's after the box (raising the
// window that had the focus), which would break the program's own use of
// it. Every inherited socket is pointed at /dev/null: writes go nowhere.
void SilenceInheritedSockets()
{
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    DIR* fds = opendir("/proc/self/fd");
    if (null_fd < 0 || !fds)
    {
        if (fds) closedir(fds);
        return;
    }
    const int own = dirfd(fds);
    while (dirent* entry = readdir(fds))
    {
        const int fd = atoi(entry->d_name);
        struct stat info;
        if (entry->d_name[0] == '.' || fd == own || fd == null_fd || fstat(fd, &info) != 0) continue;
        if (S_ISSOCK(info.st_mode)) dup2(null_fd, fd);
    }
    closedir(fds);
    close(null_fd);
}

// The box in a process of its own, in a process group of its own. SDL's box
// on X waits in a child it starts, and while it waits nothing of this
// program runs: a signal asking the program to close would wait for the
// player's click. Here this process watches the box and the signals; a signal
// ends the box's whole group (SDL's child with it). Returns the button's
// number, k_box_closed or k_box_failed, or -1 when no process could be made.
int ShowInChild(const SDL_MessageBoxData* data, bool* signalled)
{
    *signalled = false;
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0)
    {
        setpgid(0, 0);
        // A signal ends this process as it ends any other: the parent's
        // handler only takes note, and its loop is not running here.
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        SilenceInheritedSockets();
        int pressed = -1;
        if (SDL_ShowMessageBox(data, &pressed) != 0) _exit(k_box_failed);
        _exit(pressed < 0 ? k_box_closed : k_box_button + pressed);
    }
    setpgid(child, child);
    int status = 0;
    while (true)
    {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR)
        {
            return k_box_failed;
        }
        if (PlatSignalQuitRequested())
        {
            *signalled = true;
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
            return k_box_closed;
        }
        // A tenth of a second: the player does not see it, a signal is
        // answered well within its time.
        usleep(100 * 1000);
    }
    if (!WIFEXITED(status)) return k_box_failed;
    const int code = WEXITSTATUS(status);
    if (code == k_box_closed) return k_box_closed;
    if (code == k_box_button + PLAT_RESULT_OK || code == k_box_button + PLAT_RESULT_YES ||
        code == k_box_button + PLAT_RESULT_NO)
        return code - k_box_button;
    return k_box_failed;
}

int ClosedAnswer(PlatMessageBoxButtons buttons)
{
    return buttons == PLAT_BUTTONS_YES_NO ? PLAT_RESULT_NO : PLAT_RESULT_OK;
}
} // namespace

bool PlatIsHeadless()
{
    const char* flag = getenv("CRIBBAGE_HEADLESS");
    if (flag && strcmp(flag, "1") == 0) return true;
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) return true;
    return false;
}

int PlatShowMessageBox(const char* title, const char* text, PlatMessageBoxIcon icon, PlatMessageBoxButtons buttons,
                       PlatMessageBoxResult default_result)
{
    title = title ? title : "";
    text = text ? text : "";
    g_record.count++;
    snprintf(g_record.title, sizeof(g_record.title), "%s", title);
    snprintf(g_record.text, sizeof(g_record.text), "%s", text);
    g_record.buttons = buttons;

    if (PlatIsHeadless())
    {
        PlatLogNote("Message box [%s] %s (answered %d)", title, text, (int)default_result);
        return default_result;
    }
    // Once asked to close by a signal, nobody may be there to answer: the
    // box counts as closed, as by its Escape key.
    if (PlatSignalQuitRequested())
    {
        PlatLogNote("Message box [%s] %s (closed on a signal)", title, text);
        return ClosedAnswer(buttons);
    }

    SDL_MessageBoxButtonData ok_button = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, PLAT_RESULT_OK, "OK"};
    SDL_MessageBoxButtonData yes_no[2] = {
        {default_result == PLAT_RESULT_YES ? (Uint32)SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0u, PLAT_RESULT_YES,
         "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT |
             (default_result == PLAT_RESULT_NO ? (Uint32)SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0u),
         PLAT_RESULT_NO, "No"},
    };
    SDL_MessageBoxData data;
    memset(&data, 0, sizeof(data));
    data.flags = icon == PLAT_ICON_ERROR     ? SDL_MESSAGEBOX_ERROR
                 : icon == PLAT_ICON_WARNING ? SDL_MESSAGEBOX_WARNING
                                             : SDL_MESSAGEBOX_INFORMATION;
    data.title = title;
    data.message = text;
    data.numbuttons = buttons == PLAT_BUTTONS_YES_NO ? 2 : 1;
    data.buttons = buttons == PLAT_BUTTONS_YES_NO ? yes_no : &ok_button;
    bool signalled = false;
    int pressed = ShowInChild(&data, &signalled);
    if (signalled)
    {
        PlatLogNote("Message box [%s] %s (closed on a signal)", title, text);
        return ClosedAnswer(buttons);
    }
    if (pressed < 0)
    {
        // No process for it: shown here, where a signal waits for the box.
        if (SDL_ShowMessageBox(&data, &pressed) != 0) pressed = k_box_failed;
        if (pressed < 0) pressed = k_box_closed;
    }
    if (pressed == k_box_failed)
    {
        // No display to show it on, or the display went away while it
        // showed (the display library then ends the box's process): keep the
        // text where the player can find it. Nobody answered, so the box
        // counts as closed, as by its Escape key: a Yes here would open the
        // log file for nobody.
        fprintf(stderr, "%s: %s\n", title, text);
        return ClosedAnswer(buttons);
    }
    if (pressed == k_box_closed) return ClosedAnswer(buttons);
    return pressed;
}

const PlatMessageBoxRecord* PlatGetMessageBoxRecord()
{
    return &g_record;
}

void PlatResetMessageBoxRecord()
{
    memset(&g_record, 0, sizeof(g_record));
}
