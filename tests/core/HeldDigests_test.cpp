// A digest held from an earlier read stands for a file only while the file is as it was read: any
// change to it, or another file put at its name, makes it read again.
#include "base/core/HeldDigests.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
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

// Holds a digest no bytes have for the file as it is now: a check that gives it back read nothing.
void HoldMadeUpDigest(const fs::path& p) {
    struct stat st {};
    ASSERT_EQ(::lstat(p.c_str(), &st), 0);
    HoldDigest(StatusOfRead(ReadBeginsNow(), st, st, uint64_t(st.st_size)), std::string(40, 'f'));
}
}  // namespace

// Each change a file can go through after its digest was held: it is read again and gives what it
// holds now, also when its bytes and size stay the same or its modification time is put back.
TEST(HeldDigests, AnyChangeToTheFileMakesItReadAgain) {
    const ScopedUnsettledTimeForTests settled(kUnsettled);
    const std::string before(4096, 'a'), after(4096, 'b');
    const struct {
        const char* change;
        std::string now;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"nothing", std::string(40, 'f'), [](const fs::path&) {}},
        {"its bytes, in place", after, [&](const fs::path& p) { WriteInPlace(p, after); }},
        {"the same bytes again, in place", before, [&](const fs::path& p) { WriteInPlace(p, before); }},
        {"cut and written again to its size", after,
         [&](const fs::path& p) {
             ::truncate(p.c_str(), 0);
             WriteInPlace(p, after);
         }},
        {"its bytes, with its modification time put back", after,
         [&](const fs::path& p) {
             struct stat st {};
             ::lstat(p.c_str(), &st);
             WriteInPlace(p, after);
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
         }},
        {"another file renamed over it", after, [&](const fs::path& p) { PutBytes(p, after); }},
        {"its permissions", before, [](const fs::path& p) { ::chmod(p.c_str(), 0600); }},
        {"a second name", before, [](const fs::path& p) { fs::create_hard_link(p, p.string() + ".2"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TempFolder dir;
        const fs::path file = dir.path / "side";
        PutBytes(file, before);
        ::chmod(file.c_str(), 0644);
        LetSettle();
        ASSERT_EQ(DigestNow(file), Sha1Of(before));
        HoldMadeUpDigest(file);
        ASSERT_EQ(DigestNow(file), std::string(40, 'f')) << "the held digest is given without a read";
        c.make(file);
        EXPECT_EQ(DigestNow(file), c.now == std::string(40, 'f') ? c.now : Sha1Of(c.now));
    }
}

// Only a read the file could not have changed under holds: one that began well after its last
// change, with the file's status the same before and after it and every byte of it read.
TEST(HeldDigests, OnlyASteadyReadIsHeld) {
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
        const ScopedUnsettledTimeForTests nothingHeldYet(std::chrono::milliseconds(200));
        const FileReadStatus read = StatusOfRead(c.began, st, c.after, c.bytes);
        EXPECT_EQ(read.steady, c.steady);
        HoldDigest(read, std::string(40, '1'));
        std::string held;
        EXPECT_EQ(HeldDigestOf(st, held), c.steady);
    }

    // Reads of the file layer say the same: soon after a write, and once the file was left alone. "Soon"
    // is within a minute, so that a test process held back by a loaded machine still reads unsteadily.
    PutBytes(file, "abcd");
    for (const bool settledFirst : {false, true}) {
        const ScopedUnsettledTimeForTests window(settledFirst ? kUnsettled : std::chrono::minutes(1));
        if (settledFirst) LetSettle();
        ByteBuffer bytes;
        FileReadStatus read;
        ASSERT_TRUE(ReadFileBelow(ToText(dir.path.string()), u"side", bytes, nullptr, &read));
        EXPECT_EQ(read.steady, settledFirst);
        std::string sha1;
        uint64_t size = 0;
        struct stat now {};
        ASSERT_TRUE(Sha1OfFileAt(AT_FDCWD, file.c_str(), sha1, size, now));
        std::string held;
        EXPECT_EQ(HeldDigestOf(now, held), settledFirst) << "a read by Sha1OfFileAt holds what it read";
    }
}

// Random changes, reads and pauses over a few files, against what each holds: whatever was held on
// the way, the digest given is always that of the file's bytes now.
TEST(HeldDigests, TheDigestGivenIsAlwaysThatOfTheBytesThere) {
    const ScopedUnsettledTimeForTests settled(kUnsettled);
    const unsigned seed = 8611;
    const int steps = RoundsUnderSanitizers(400);
    std::mt19937 random(seed);
    TempFolder dir;
    std::vector<fs::path> files;
    std::vector<std::string> held(3);
    for (int k = 0; k < 3; ++k) {
        files.push_back(dir.path / ("f" + std::to_string(k)));
        held[k] = std::string(64, char('a' + k));
        PutBytes(files[k], held[k]);
    }
    for (int step = 0; step < steps; ++step) {
        const int k = int(random() % 3);
        std::string bytes = held[k];
        bytes[random() % bytes.size()] = char('a' + random() % 26);
        switch (random() % 6) {
            case 0:
                WriteInPlace(files[k], bytes);
                held[k] = bytes;
                break;
            case 1:
                PutBytes(files[k], bytes);
                held[k] = bytes;
                break;
            case 2: {  // read through the file layer, as a side file is at start
                ByteBuffer read;
                FileReadStatus status;
                ASSERT_TRUE(ReadFileBelow(ToText(dir.path.string()), ToText(files[k].filename().string()), read,
                                          nullptr, &status));
                HoldDigest(status, Sha1Hex(read));
                break;
            }
            case 3:
                LetSettle();
                break;
            default:
                break;
        }
        ASSERT_EQ(DigestNow(files[k]), Sha1Of(held[k])) << "seed " << seed << ", step " << step;
    }
}
