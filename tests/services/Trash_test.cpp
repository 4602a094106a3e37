#include "services/Trash.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/core/NativePath.h"
#include "support/TempFolder.h"

namespace {

// Sets (or with nullptr unsets) an environment variable for the life of the guard.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A home of its own without ".local", and a working folder of its own, so that nothing can land in
// either by accident.
struct TrashHome {
    TempFolder home, work, items;
    ScopedVariable homeVariable{"HOME", home.path.c_str()};
    ScopedVariable dataVariable{"XDG_DATA_HOME", nullptr};
    std::string oldWork = std::filesystem::current_path().string();
    TrashHome() { std::filesystem::current_path(work.path); }
    ~TrashHome() { std::filesystem::current_path(oldWork); }
    std::string Trash() const { return home.path.string() + "/.local/share/Trash"; }
};

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void MakeFolder(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0777), 0) << path;
}

// Into the home trash, made with its folders where ~/.local/share is missing; names that are not
// UTF-8 keep their bytes; a name already in the trash gets a number; nothing in the working folder.
TEST(Trash, HomeTrashIsMadeWhereMissing) {
    TrashHome t;
    const std::string items = t.items.path.string();
    const struct {
        std::string name, encoded;
    } cases[] = {
        {"a\nb", "a%0Ab"},
        {"bad\xff\xfe", "bad%FF%FE"},
        {"空 格", "%E7%A9%BA%20%E6%A0%BC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        MakeFolder(items + "/" + c.name);
        ASSERT_TRUE(std::ofstream(items + "/" + c.name + "/f.txt") << "x");
        const FileResult moved = MoveToTrash(PathFromNative(items + "/" + c.name + "/"));
        ASSERT_TRUE(moved) << ToUtf8(moved.message);
        EXPECT_FALSE(Exists(items + "/" + c.name));
        EXPECT_TRUE(Exists(t.Trash() + "/files/" + c.name + "/f.txt"));
        const std::string info = FileText(t.Trash() + "/info/" + c.name + ".trashinfo");
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + items + "/" + c.encoded + "\nDeletionDate=", 0), 0u) << info;
    }
    struct stat st {};
    ASSERT_EQ(::stat(t.Trash().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The same name again: numbered.
    MakeFolder(items + "/a\nb");
    ASSERT_TRUE(MoveToTrash(PathFromNative(items + "/a\nb")));
    EXPECT_TRUE(Exists(t.Trash() + "/files/a\nb.2"));
    EXPECT_TRUE(Exists(t.Trash() + "/info/a\nb.2.trashinfo"));
    // A file, and a name too long for its record's name with the suffix: shortened in the trash.
    const std::string longName(250, 'x');
    ASSERT_TRUE(std::ofstream(items + "/" + longName) << "x");
    ASSERT_TRUE(MoveToTrash(PathFromNative(items + "/" + longName)));
    EXPECT_FALSE(Exists(items + "/" + longName));
    EXPECT_TRUE(Exists(t.Trash() + "/files/" + longName.substr(0, 241)));
    EXPECT_TRUE(std::filesystem::is_empty(t.work.path));
}

TEST(Trash, DataHomeDecidesAndARelativeOneIsIgnored) {
    TrashHome t;
    const std::string items = t.items.path.string();
    TempFolder data;
    {
        ScopedVariable absolute("XDG_DATA_HOME", data.path.c_str());
        MakeFolder(items + "/one");
        ASSERT_TRUE(MoveToTrash(PathFromNative(items + "/one")));
        EXPECT_TRUE(Exists(data.path.string() + "/Trash/files/one"));
    }
    {
        ScopedVariable relative("XDG_DATA_HOME", "share");
        MakeFolder(items + "/two");
        ASSERT_TRUE(MoveToTrash(PathFromNative(items + "/two")));
        EXPECT_TRUE(Exists(t.Trash() + "/files/two"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(t.work.path));
}

TEST(Trash, FailuresSayWhyAndLeaveTheItem) {
    TrashHome t;
    const std::string items = t.items.path.string();
    MakeFolder(items + "/stay");
    // A relative path, a missing one, and one whose trash cannot be made (a file where ~/.local is).
    const FileResult relative = MoveToTrash(u"stay");
    EXPECT_FALSE(relative);
    EXPECT_FALSE(relative.message.empty());
    EXPECT_FALSE(MoveToTrash(PathFromNative(items + "/gone")));
    ASSERT_TRUE(std::ofstream(t.home.path.string() + "/.local") << "x");
    const FileResult blocked = MoveToTrash(PathFromNative(items + "/stay"));
    EXPECT_FALSE(blocked);
    EXPECT_NE(blocked.message.find(u"无法建立回收站"), Text::npos) << ToUtf8(blocked.message);
    EXPECT_TRUE(Exists(items + "/stay"));
    EXPECT_TRUE(std::filesystem::is_empty(t.work.path));
}

// A tmpfs of its own (root only; skipped elsewhere) is another file system: its items go to the
// trash at its top, never copied to the home trash.
TEST(Trash, OtherFileSystemUsesTheTrashAtItsTop) {
    TrashHome t;
    TempFolder mountPoint;
    const std::string top = mountPoint.path.string();
    if (::mount("zt-trash-test", top.c_str(), "tmpfs", 0, "size=4m,mode=0777") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{top};
    const std::string uid = std::to_string(::getuid());

    // Without ".Trash": ".Trash-<uid>", the record's path from the top.
    MakeFolder(top + "/d");
    MakeFolder(top + "/d/x\xff");
    ASSERT_TRUE(MoveToTrash(PathFromNative(top + "/d/x\xff")));
    EXPECT_TRUE(Exists(top + "/.Trash-" + uid + "/files/x\xff"));
    EXPECT_NE(FileText(top + "/.Trash-" + uid + "/info/x\xff.trashinfo").find("\nPath=d/x%FF\n"), std::string::npos);
    EXPECT_FALSE(Exists(t.Trash()));

    // An administrator's ".Trash" with the sticky bit: ".Trash/<uid>"; without the bit it is not used.
    MakeFolder(top + "/.Trash");
    ASSERT_EQ(::chmod((top + "/.Trash").c_str(), 01777), 0);
    MakeFolder(top + "/y");
    ASSERT_TRUE(MoveToTrash(PathFromNative(top + "/y")));
    EXPECT_TRUE(Exists(top + "/.Trash/" + uid + "/files/y"));
    ASSERT_EQ(::chmod((top + "/.Trash").c_str(), 0777), 0);
    MakeFolder(top + "/z");
    ASSERT_TRUE(MoveToTrash(PathFromNative(top + "/z")));
    EXPECT_TRUE(Exists(top + "/.Trash-" + uid + "/files/z"));

    // Neither usable (".Trash-<uid>" is a link): the move fails with a message, the folder stays.
    std::filesystem::remove_all(top + "/.Trash-" + uid);
    ASSERT_EQ(::symlink(t.home.path.c_str(), (top + "/.Trash-" + uid).c_str()), 0);
    MakeFolder(top + "/w");
    const FileResult refused = MoveToTrash(PathFromNative(top + "/w"));
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message.find(u"没有可以使用的回收站"), Text::npos) << ToUtf8(refused.message);
    EXPECT_TRUE(Exists(top + "/w"));
    EXPECT_TRUE(std::filesystem::is_empty(t.work.path));
}

}  // namespace
