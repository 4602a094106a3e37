#include "services/Trash.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/core/NativePath.h"
#include "support/ScopedMount.h"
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
    const ScopedMount tmpfs(top);
    if (tmpfs.Error() != 0) GTEST_SKIP() << tmpfs.Why();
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

// Mount points come from the mount table: a tmpfs below a folder and a bind mount of a folder on the
// same disk (root only; skipped where mounting is not allowed). Neither a mount point nor a folder
// that holds one goes to the trash, and nothing is made for it; inside the bind mount an item goes to
// the trash at that mount's top, since a rename cannot leave the mount.
TEST(Trash, MountsStayAndABindMountHasItsOwnTrash) {
    TrashHome t;
    const std::string items = t.items.path.string();
    const std::string data = items + "/data", source = items + "/源", bound = items + "/绑 定";
    for (const std::string& folder : {data, data + "/usb", data + "/keep", source, source + "/里面", bound})
        MakeFolder(folder);
    const ScopedMount usb(data + "/usb");
    if (usb.Error() != 0) GTEST_SKIP() << usb.Why();
    const ScopedMount bind(bound, source);
    ASSERT_EQ(bind.Error(), 0) << bind.Why();
    ASSERT_TRUE(std::ofstream(data + "/usb/盘上.txt") << "x");

    const struct {
        std::string path;
        const char16_t* reason;
    } refused[] = {
        {data, u"其中有挂载点"},
        {data + "/usb", u"这是一个挂载点"},
        {bound, u"这是一个挂载点"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        const FileResult moved = MoveToTrash(PathFromNative(c.path));
        EXPECT_FALSE(moved);
        EXPECT_EQ(moved.message, c.reason);
        EXPECT_TRUE(Exists(c.path));
    }
    EXPECT_TRUE(Exists(data + "/usb/盘上.txt"));
    EXPECT_FALSE(Exists(t.Trash()));

    // The mount point's name holds a space, as the table writes it: "\040".
    const FileResult moved = MoveToTrash(PathFromNative(bound + "/里面"));
    ASSERT_TRUE(moved) << ToUtf8(moved.message);
    const std::string trash = bound + "/.Trash-" + std::to_string(::getuid());
    EXPECT_TRUE(Exists(trash + "/files/里面"));
    EXPECT_FALSE(Exists(source + "/里面"));
    EXPECT_NE(FileText(trash + "/info/里面.trashinfo").find("\nPath=%E9%87%8C%E9%9D%A2\n"), std::string::npos);
    EXPECT_FALSE(Exists(t.Trash()));
    EXPECT_TRUE(std::filesystem::is_empty(t.work.path));
}

// A home trash that lies in the item itself, through a link (the trash, or the folder above it), is
// refused before anything is made there.
TEST(Trash, AHomeTrashInsideTheItemIsRefusedBeforeAnythingIsMade) {
    const struct {
        const char* what;
        std::string link;    // under the home
        std::string target;  // under the item
        std::string trash;   // where the trash would be, under the item
    } cases[] = {
        {"the trash", ".local/share/Trash", "t", "t"},
        {"the folder above it", ".local/share", "s", "s/Trash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrashHome t;
        const std::string item = t.items.path.string() + "/data";
        MakeFolder(item);
        MakeFolder(item + "/" + c.target);
        std::filesystem::create_directories(t.home.path / c.link);
        std::filesystem::remove(t.home.path / c.link);
        ASSERT_EQ(::symlink((item + "/" + c.target).c_str(), (t.home.path / c.link).c_str()), 0);
        const FileResult moved = MoveToTrash(PathFromNative(item));
        EXPECT_FALSE(moved);
        EXPECT_EQ(moved.message, u"回收站就在它里面");
        EXPECT_FALSE(Exists(item + "/" + c.trash + "/files"));
        EXPECT_FALSE(Exists(item + "/" + c.trash + "/info"));
        EXPECT_TRUE(Exists(item));
    }
}

}  // namespace
