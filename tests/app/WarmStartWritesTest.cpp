// A start writes only what it changes: in a home an earlier run left, the
// program reaches its main menu without writing any file, and its end
// replaces each file at most once. The test watches the whole home with
// inotify. Every file the program rewrites goes through the file layer's
// replacement, which makes a temporary file beside it and renames it over the
// old one (and only it syncs), so a start that creates, changes or renames
// nothing also syncs nothing.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "DrivenProgram.h"

namespace
{
// The changes made under a folder tree since the watch began (or since the
// last look): each one as "EVENT path".
class TreeWatch
{
  public:
    explicit TreeWatch(const std::string& root)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0) Add(root);
    }
    ~TreeWatch()
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool Ok() const { return m_fd >= 0 && !m_folders.empty(); }

    // The changes queued so far, with the log and the driver's own prints left out.
    std::vector<std::string> Take()
    {
        std::vector<std::string> changes;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;)
        {
            const ssize_t n = read(m_fd, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;)
            {
                const inotify_event* e = (const inotify_event*)(buffer + at);
                at += (ssize_t)(sizeof(inotify_event) + e->len);
                const std::string name = e->len ? e->name : "";
                if (name == "LogFile.txt" || name == "driver.stderr") continue;
                const std::string path = m_folders[e->wd] + "/" + name;
                const char* what = e->mask & IN_MOVED_TO     ? "replaced"
                                   : e->mask & IN_CREATE     ? "created"
                                   : e->mask & IN_MODIFY     ? "written"
                                   : e->mask & IN_DELETE     ? "deleted"
                                   : e->mask & IN_MOVED_FROM ? "moved"
                                                             : nullptr;
                if (what) changes.push_back(std::string(what) + " " + path);
            }
        }
        return changes;
    }

  private:
    void Add(const std::string& folder)
    {
        const int wd =
            inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE);
        if (wd < 0) return;
        m_folders[wd] = folder;
        DIR* dir = opendir(folder.c_str());
        if (!dir) return;
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && entry->d_type == DT_DIR) Add(folder + "/" + name);
        }
        closedir(dir);
    }

    int m_fd = -1;
    std::map<int, std::string> m_folders;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}
} // namespace

TEST(WarmStartWritesTest, AWarmStartWritesNothingUpToTheMenuAndItsEndSavesEachFileOnce)
{
    // The home as Anna's earlier run leaves it: her file, marked to be loaded
    // at every start, and the display settings naming her the last player.
    // A first start of the program itself there makes the deck's faces and
    // settles the display settings, as a cold start does.
    DrivenProgram anna("Anna");
    ASSERT_TRUE(anna.Launch()) << anna.Failure();
    ASSERT_TRUE(anna.Ok("start")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("settings save")) << anna.Failure();
    ASSERT_TRUE(anna.Relaunch()) << anna.Failure();
    ASSERT_EQ(anna.Ask("warm"), "ok MAIN") << anna.Failure();
    ASSERT_TRUE(anna.Relaunch()) << anna.Failure();

    TreeWatch watch(anna.Home());
    ASSERT_TRUE(watch.Ok()) << "no inotify watch on " << anna.Home();
    ASSERT_EQ(anna.Ask("warm"), "ok MAIN") << anna.Failure();
    EXPECT_EQ(anna.Get("player"), "Anna");
    const std::vector<std::string> start = watch.Take();
    EXPECT_TRUE(start.empty()) << "written on the way to the menu:\n" << Joined(start) << anna.LogTail();

    // The end: each file replaced at most once, the player's own (which
    // counts her loads) exactly once.
    ASSERT_TRUE(anna.Relaunch()) << anna.Failure();
    std::map<std::string, int> replaced;
    for (const std::string& change : watch.Take())
        if (change.compare(0, 9, "replaced ") == 0) replaced[change.substr(9)]++;
    const std::string folder = anna.Home() + "/.local/share/Brindlewood/Brindlewood Cribbage";
    EXPECT_EQ(replaced[folder + "/Users/Anna.usr"], 1);
    for (const auto& file : replaced)
        EXPECT_LE(file.second, 1) << file.first;
    EXPECT_EQ(anna.Close(), 0);
}
