// A digest is always that of the bytes read for it: whatever changed a file (also a write through a
// shared mapping, which leaves its size, times and inode as they were), the digest given, or read
// ahead while a save writes, is of what the file holds. And only a read the file could not have
// changed under is steady.
#include "base/core/FileDigests.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/core/Files.h"
#include "base/core/Sha1.h"
#include "support/SanitizerRounds.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
constexpr auto kUnsettled = std::chrono::milliseconds(15);

// Past the time within which a change leaves a read unsteady.
void LetSettle() {
    ::usleep(30'000);
}

void PutBytes(const fs::path& p, const std::string& bytes) {
    ASSERT_TRUE(WriteFileAtomically(ToText(p.string()), ByteBuffer(bytes)));
}

void WriteInPlace(const fs::path& p, const std::string& bytes) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    ::close(fd);
}

std::string DigestNow(const fs::path& p) {
    std::string sha1;
    uint64_t size = 0;
    struct stat st {};
    if (!Sha1OfFileAt(AT_FDCWD, p.c_str(), sha1, size, st)) return "(unreadable)";
    EXPECT_EQ(size, uint64_t(st.st_size));
    return sha1;
}

std::string Sha1Of(const std::string& bytes) {
    return Sha1Hex(bytes.data(), bytes.size());
}

}  // namespace

// Only a read the file could not have changed under is steady: one that began well after its last
// change, with the file's status the same before and after it and every byte of it read.
TEST(FileDigests, OnlyAReadTheFileCouldNotHaveChangedUnderIsSteady) {
    const ScopedUnsettledTimeForTests settled(std::chrono::milliseconds(200));
    TempFolder dir;
    const fs::path file = dir.path / "side";
    PutBytes(file, "abc");
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    const auto after = [&](int64_t nanoseconds) {
        const int64_t t = Nanoseconds(st.st_ctim) + nanoseconds;
        return timespec{time_t(t / 1'000'000'000), long(t % 1'000'000'000)};
    };
    const timespec longAfter = after(1'000'000'000), justAfter = after(100'000'000);
    struct stat grown = st, touched = st;
    grown.st_size += 1;
    touched.st_ctim = after(1);
    const struct {
        const char* read;
        timespec began;
        struct stat after;
        uint64_t bytes;
        bool steady;
    } cases[] = {
        {"long after the last change", longAfter, st, 3, true},
        {"just after the last change", justAfter, st, 3, false},
        {"while the file grew", longAfter, grown, 4, false},
        {"while the file was changed", longAfter, touched, 3, false},
        {"of fewer bytes than the file has", longAfter, st, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        EXPECT_EQ(StatusOfRead(c.began, st, c.after, c.bytes).steady, c.steady);
    }
}

// Random changes over a few files (written in place, renamed over, written through a shared mapping
// that a second process holds, which leaves size, times and inode as they were), with reads, reads
// ahead and pauses in between, on the disk and on a tmpfs, against what each holds: the digest given
// is always that of the file's bytes then.
TEST(FileDigests, TheDigestGivenIsAlwaysThatOfTheBytesThere) {
    const ScopedUnsettledTimeForTests settled(kUnsettled);
    const unsigned seed = 8611;
    std::vector<fs::path> roots = {fs::temp_directory_path()};
    if (::access("/dev/shm", W_OK) == 0) roots.push_back("/dev/shm");
    for (const fs::path& root : roots) {
        SCOPED_TRACE(root.string());
        std::mt19937 random(seed);
        TempFolder dir(root);
        std::vector<fs::path> files;
        std::vector<std::string> held(3);
        std::vector<char*> mapped(3, nullptr);
        for (int k = 0; k < 3; ++k) {
            files.push_back(dir.path / ("f" + std::to_string(k)));
            held[k] = std::string(4096, char('a' + k));
            PutBytes(files[k], held[k]);
        }
        const auto map = [&](int k) {
            const int fd = ::open(files[k].c_str(), O_RDWR | O_CLOEXEC);
            EXPECT_GE(fd, 0);
            void* at = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            ::close(fd);
            EXPECT_NE(at, MAP_FAILED);
            mapped[k] = static_cast<char*>(at);
        };
        for (int k = 0; k < 3; ++k) map(k);
        for (int step = 0, steps = RoundsUnderSanitizers(400); step < steps; ++step) {
            const int k = int(random() % 3);
            std::string bytes = held[k];
            const size_t at = random() % bytes.size();
            bytes[at] = char('a' + random() % 26);
            switch (random() % 6) {
                case 0:
                    WriteInPlace(files[k], bytes);
                    held[k] = bytes;
                    break;
                case 1:  // another file: the mapping is of the one it replaced
                    PutBytes(files[k], bytes);
                    held[k] = bytes;
                    ::munmap(mapped[k], 4096);
                    map(k);
                    break;
                case 2:
                    std::memcpy(mapped[k] + at, bytes.data() + at, 1);
                    held[k] = bytes;
                    break;
                case 3:
                    LetSettle();
                    break;
                default:
                    break;
            }
            ASSERT_EQ(DigestNow(files[k]), Sha1Of(held[k])) << "seed " << seed << ", step " << step;
            const std::shared_future<FileDigest> ahead = DigestAhead(files[k].string(), 0);
            ASSERT_TRUE(ahead.valid());
            ASSERT_TRUE(ahead.get().read);
            ASSERT_EQ(ahead.get().sha1, Sha1Of(held[k])) << "seed " << seed << ", step " << step;
        }
        for (char* m : mapped) ::munmap(m, 4096);
    }
}
