// cribbage-web: the game's browser window. One GTK window holding one web
// view, driven by the game over the socket it gets as stdin and stdout.
//
// From the game, one line each: "NAV <url>", "SHOW x y w h", "MOVE x y w h",
// "HIDE", "HTML", "QUIT". To the game, frames "KIND <byte count>\n<bytes>\n":
// READY (version and window id), URI and TITLE on every change, LOAD, FAIL,
// HTML (the body's outer HTML), CLOSED (the user closed the window with its
// close button or Escape), GONE (the web process died), ERR. End of file from
// the game ends the program.
//
// Addresses and pages can carry sign-in tokens: nothing here prints them.
// Website data lives in memory only. CRIBBAGE_WEB_SANDBOX=0 turns the web
// process's sandbox off, for systems that refuse user namespaces.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace
{
const char* const k_version = "1";
const int k_default_width = 800;
const int k_default_height = 600;
// The window's title until the page has one.
const char* const k_window_title = "Brindlewood Cribbage";
// A command line longer than this is not from the game.
const size_t k_max_line = 64 * 1024;

int g_in = -1;
int g_out = -1;
std::string g_pending;
GtkWidget* g_window = nullptr;
WebKitWebView* g_view = nullptr;
bool g_closed = false;

void WriteAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(g_out, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(0); // the game is gone
        done += (size_t)n;
    }
}

void Frame(const char* kind, const char* payload, size_t length)
{
    std::string out = kind;
    out += ' ';
    out += std::to_string(length);
    out += '\n';
    out.append(payload, length);
    out += '\n';
    WriteAll(out);
}

void Frame(const char* kind, const char* payload)
{
    Frame(kind, payload ? payload : "", payload ? strlen(payload) : 0);
}

guint32 ServerTime()
{
#ifdef GDK_WINDOWING_X11
    GdkWindow* window = gtk_widget_get_window(g_window);
    if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
#endif
    return GDK_CURRENT_TIME;
}

unsigned long WindowId()
{
#ifdef GDK_WINDOWING_X11
    GdkWindow* window = gtk_widget_get_window(g_window);
    if (window && GDK_IS_X11_WINDOW(window)) return GDK_WINDOW_XID(window);
#endif
    return 0;
}

void OnUri(WebKitWebView* view, GParamSpec*, gpointer)
{
    Frame("URI", webkit_web_view_get_uri(view));
}

void OnTitle(WebKitWebView* view, GParamSpec*, gpointer)
{
    Frame("TITLE", webkit_web_view_get_title(view));
    const gchar* title = webkit_web_view_get_title(view);
    gtk_window_set_title(GTK_WINDOW(g_window), title && title[0] ? title : k_window_title);
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    if (event == WEBKIT_LOAD_FINISHED) Frame("LOAD", webkit_web_view_get_uri(view));
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer)
{
    Frame("FAIL", uri);
    return FALSE;
}

void OnWebProcessGone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer)
{
    Frame("GONE", "");
}

// Pages that ask for a new window (target=_blank, window.open) load in this one.
GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer)
{
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (request) webkit_web_view_load_request(view, request);
    return nullptr;
}

// The user's close: the page and its web process go, the window hides, and
// the game is told; the program stays until the game ends it.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer)
{
    if (!g_closed)
    {
        g_closed = true;
        if (g_view) gtk_widget_destroy(GTK_WIDGET(g_view));
        g_view = nullptr;
        gtk_widget_hide(g_window);
        Frame("CLOSED", "");
    }
    return TRUE;
}

// Escape closes the window as its close button does: the page may be an
// error page or blank, and the player must always have a way back.
gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer)
{
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    return OnDelete(widget, nullptr, nullptr);
}

void OnHtml(GObject* object, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
    if (!value)
    {
        if (error) g_error_free(error);
        Frame("HTML", "");
        return;
    }
    gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    Frame("HTML", text ? text : "");
    g_free(text);
    g_object_unref(value);
}

// "x y w h" with a positive size.
bool ParsePlace(const char* text, int* x, int* y, int* w, int* h)
{
    char tail;
    return sscanf(text, "%d %d %d %d%c", x, y, w, h, &tail) == 4 && *w > 0 && *h > 0 && *w <= 32767 && *h <= 32767;
}

void Command(const std::string& line)
{
    int x, y, w, h;
    if (line.compare(0, 4, "NAV ") == 0)
    {
        if (g_view) webkit_web_view_load_uri(g_view, line.c_str() + 4);
    }
    else if (line.compare(0, 5, "SHOW ") == 0 && ParsePlace(line.c_str() + 5, &x, &y, &w, &h))
    {
        if (g_closed) return;
        gtk_window_resize(GTK_WINDOW(g_window), w, h);
        gtk_window_move(GTK_WINDOW(g_window), x, y);
        gtk_window_set_keep_above(GTK_WINDOW(g_window), TRUE);
        gtk_widget_show_all(g_window);
        gtk_window_present_with_time(GTK_WINDOW(g_window), ServerTime());
    }
    else if (line.compare(0, 5, "MOVE ") == 0 && ParsePlace(line.c_str() + 5, &x, &y, &w, &h))
    {
        gtk_window_resize(GTK_WINDOW(g_window), w, h);
        gtk_window_move(GTK_WINDOW(g_window), x, y);
    }
    else if (line == "HIDE")
        gtk_widget_hide(g_window);
    else if (line == "HTML")
    {
        if (!g_view)
        {
            Frame("HTML", "");
            return;
        }
        const char* script = "document.body ? document.body.outerHTML : ''";
        webkit_web_view_evaluate_javascript(g_view, script, -1, nullptr, nullptr, nullptr, OnHtml, nullptr);
    }
    else if (line == "QUIT")
        gtk_main_quit();
    else
        Frame("ERR", "unknown command");
}

gboolean OnInput(gint fd, GIOCondition, gpointer)
{
    // One read per wake-up: the socket stays blocking, for the frames we write.
    char buffer[16384];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) return G_SOURCE_CONTINUE;
    if (n <= 0)
    {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    g_pending.append(buffer, (size_t)n);
    size_t newline;
    while ((newline = g_pending.find('\n')) != std::string::npos)
    {
        const std::string line = g_pending.substr(0, newline);
        g_pending.erase(0, newline + 1);
        Command(line);
    }
    if (g_pending.size() > k_max_line)
    {
        Frame("ERR", "command too long");
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}
} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    // The socket moves to private descriptors that no child inherits; stdout
    // then points at stderr, so nothing a library prints reaches the game.
    g_in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    g_out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (g_in < 0 || g_out < 0) return 1;
    const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_fd >= 0)
    {
        dup2(null_fd, 0);
        close(null_fd);
    }
    dup2(2, 1);

    if (getenv("DISPLAY")) setenv("GDK_BACKEND", "x11", 1);
    if (!gtk_init_check(&argc, &argv))
    {
        Frame("ERR", "no display");
        return 1;
    }

    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    const char* sandbox = getenv("CRIBBAGE_WEB_SANDBOX");
    webkit_web_context_set_sandbox_enabled(context, !(sandbox && strcmp(sandbox, "0") == 0));
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_object_unref(context);

    g_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(g_window), k_default_width, k_default_height);
    gtk_window_set_title(GTK_WINDOW(g_window), k_window_title);
    gtk_container_add(GTK_CONTAINER(g_window), GTK_WIDGET(g_view));
    gtk_widget_realize(g_window);

    g_signal_connect(g_view, "notify::uri", G_CALLBACK(OnUri), nullptr);
    g_signal_connect(g_view, "notify::title", G_CALLBACK(OnTitle), nullptr);
    g_signal_connect(g_view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    g_signal_connect(g_view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
    g_signal_connect(g_view, "web-process-terminated", G_CALLBACK(OnWebProcessGone), nullptr);
    g_signal_connect(g_view, "create", G_CALLBACK(OnCreate), nullptr);
    g_signal_connect(g_window, "delete-event", G_CALLBACK(OnDelete), nullptr);
    g_signal_connect(g_window, "key-press-event", G_CALLBACK(OnKey), nullptr);
    g_unix_fd_add(g_in, (GIOCondition)(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, nullptr);

    const std::string ready = std::string(k_version) + " " + std::to_string(WindowId());
    Frame("READY", ready.c_str());
    gtk_main();

    // Destroying the view ends its web process before we go.
    gtk_widget_destroy(g_window);
    while (gtk_events_pending())
        gtk_main_iteration();
    return 0;
}
