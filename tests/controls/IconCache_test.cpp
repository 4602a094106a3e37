#include "controls/IconCache.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <optional>

#include "base/core/Files.h"
#include "base/core/PathHelpers.h"
#include "base/core/Resources.h"
#include "base/ui/Pictures.h"
#include "support/ScopedDpi.h"
#include "support/TempFolder.h"
#include "text/TextHelpers.h"

namespace {

// Draws nothing: its bytes name the request, so a test sees what was rendered and at what size.
ByteBuffer NamingRenderer(const ByteBuffer&, int32_t width, int32_t height, int32_t colour, bool oneColour) {
    ByteBuffer out = "img " + std::to_string(width) + "x" + std::to_string(height);
    if (oneColour) out += " colour " + std::to_string(colour);
    return out;
}

ByteBuffer Le(std::initializer_list<uint32_t> words) {
    ByteBuffer out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out += char((w >> (8 * i)) & 0xFF);
    return out;
}

ByteBuffer FileBytes(const Text& path) {
    ByteBuffer b;
    (void)ReadWholeFile(path, b);
    return b;
}

const ByteBuffer kSvgA = "<svg id='a'/>";
const ByteBuffer kSvgB = "<svg id='b'/>";

class IconCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetProgramFolderForTests(folder_.Join());
        ForgetIconCacheForTests();
        previous_ = SetIconRendererForTests(NamingRenderer);
    }
    void TearDown() override {
        SetBuiltInIconCache({});
        SetIconRendererForTests(previous_);
        ForgetIconCacheForTests();
        SetProgramFolderForTests(u"");
    }
    // Renders done by the cache since the mark.
    int64_t RendersSince(const IconCacheCounts& mark) const {
        return IconCacheCountsNow().renders - mark.renders;
    }
    ByteBuffer Render(ByteBuffer source, int32_t w, int32_t h, int32_t colour = 0, bool noScale = false) {
        return RenderSvgIconCached(0, source, w, h, colour != 0, noScale, colour);
    }

    TempFolder folder_;
    IconRenderer previous_;
};

TEST_F(IconCacheTest, SourceHashIsTheFileFormatsOwn) {
    EXPECT_EQ(ByteBufferHash(""), 0);
    EXPECT_EQ(ByteBufferHash("abc"), 3389);
    EXPECT_EQ(ByteBufferHash("abcd"), int32_t((4u * 5u + 0x64636261u) & 0x7FFFFFFFu));
}

TEST_F(IconCacheTest, FileHoldsRecordsByteForByte) {
    ScopedDpiFactor dpi(1.0);
    EXPECT_EQ(Render(kSvgA, 16, 16), "img 16x16");
    EXPECT_EQ(Render(kSvgA, 24, 24, 0x0000FF), "img 24x24 colour 255");
    ASSERT_TRUE(WriteIconCacheIfChanged());
    const uint32_t hash = uint32_t(ByteBufferHash(kSvgA));
    const ByteBuffer expected = Le({9, hash, 16, 16, 0}) + "img 16x16" +                   // four-word key
                                Le({20, hash, 24, 24, 1, 0xFF}) + "img 24x24 colour 255";  // five words
    EXPECT_EQ(FileBytes(IconCacheFilePath()), expected);
    EXPECT_EQ(IconCacheFilePath(), folder_.Join("varnix.svgs"));
}

TEST_F(IconCacheTest, HitsSizesColoursAndDpi) {
    const IconCacheCounts mark = IconCacheCountsNow();
    {
        ScopedDpiFactor dpi(1.0);
        Render(kSvgA, 16, 16);
        EXPECT_EQ(Render(kSvgA, 16, 16), "img 16x16");
        EXPECT_EQ(RendersSince(mark), 1) << "the same request again is a hit";
        Render(kSvgA, 24, 24);
        Render(kSvgA, 16, 16, 0x00FF00);
        Render(kSvgB, 16, 16);
        EXPECT_EQ(RendersSince(mark), 4)
            << "another size, a colour or another picture is a record of its own";
        // A colour of 0 is no colour: the same four-word key.
        ByteBuffer a = kSvgA;
        RenderSvgIconCached(0, a, 16, 16, true, false, 0);
        EXPECT_EQ(RendersSince(mark), 4);
    }
    {
        ScopedDpiFactor dpi(1.5);
        EXPECT_EQ(Render(kSvgA, 16, 16), "img 24x24") << "stored at the scaled size";
        EXPECT_EQ(RendersSince(mark), 4) << "and that is the 24 x 24 record made before";
        EXPECT_EQ(Render(kSvgA, 16, 16, 0, true), "img 16x16") << "no-scale keeps the size";
        EXPECT_EQ(Render(kSvgA, 17, 17), "img 25x25") << "truncated";
    }
    // Empty source bytes are filled from the resource.
    ByteBuffer source;
    RenderSvgIconCached(530, source, 17, 17, false, true, 0);
    EXPECT_EQ(source, LoadResourceData(530));
}

TEST_F(IconCacheTest, UnchangedCacheLeavesTheFileAlone) {
    // Nothing rendered: nothing to write, no file made.
    EXPECT_FALSE(WriteIconCacheIfChanged());
    EXPECT_FALSE(FileExists(IconCacheFilePath()));

    Render(kSvgA, 16, 16);
    ASSERT_TRUE(WriteIconCacheIfChanged());
    const auto path = std::filesystem::path(ToUtf8(IconCacheFilePath()));
    const auto written = std::filesystem::last_write_time(path);
    const ByteBuffer before = FileBytes(IconCacheFilePath());
    EXPECT_FALSE(WriteIconCacheIfChanged()) << "written once, unchanged since";

    // Read again (as at the next start) and only hit: the file stays as it is.
    ForgetIconCacheForTests();
    std::filesystem::last_write_time(path, written - std::chrono::hours(1));
    Render(kSvgA, 16, 16);
    EXPECT_FALSE(WriteIconCacheIfChanged());
    EXPECT_EQ(std::filesystem::last_write_time(path), written - std::chrono::hours(1));
    EXPECT_EQ(FileBytes(IconCacheFilePath()), before);
}

TEST_F(IconCacheTest, DamagedFilesAreReadAsFarAsTheirRecordsAreWhole) {
    Render(kSvgA, 16, 16);
    Render(kSvgA, 20, 20, 0xFF);
    Render(kSvgB, 16, 16);
    ASSERT_TRUE(WriteIconCacheIfChanged());
    const ByteBuffer whole = FileBytes(IconCacheFilePath());
    const size_t third = whole.rfind(Le({9}));  // the last record starts with its length word

    const struct {
        const char* what;
        ByteBuffer bytes;
        int64_t rendersOfThree;
    } cases[] = {
        {"torn in the last record's image", whole.substr(0, whole.size() - 3), 1},
        {"torn in the last record's key", whole.substr(0, third + 10), 1},
        {"ending after a whole record", whole.substr(0, third), 1},
        {"shorter than a key", whole.substr(0, 7), 3},
        {"a length beyond the end", Le({0xFFFFFFF0u, 1, 16, 16, 0}) + whole, 3},
        {"not a cache at all", ByteBuffer(100, '\xFF'), 3},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileAtomically(IconCacheFilePath(), c.bytes)) << c.what;
        ForgetIconCacheForTests();
        const IconCacheCounts mark = IconCacheCountsNow();
        EXPECT_EQ(Render(kSvgA, 16, 16), "img 16x16") << c.what;
        EXPECT_EQ(Render(kSvgA, 20, 20, 0xFF), "img 20x20 colour 255") << c.what;
        EXPECT_EQ(Render(kSvgB, 16, 16), "img 16x16") << c.what;
        EXPECT_EQ(RendersSince(mark), c.rendersOfThree) << c.what;
        // The repaired block goes back to the file.
        EXPECT_TRUE(WriteIconCacheIfChanged()) << c.what;
        ForgetIconCacheForTests();
        const IconCacheCounts again = IconCacheCountsNow();
        Render(kSvgA, 16, 16);
        Render(kSvgA, 20, 20, 0xFF);
        Render(kSvgB, 16, 16);
        EXPECT_EQ(RendersSince(again), 0) << c.what;
    }
}

TEST_F(IconCacheTest, ANewProcessReadsTheFileAndRendersNothing) {
    Render(kSvgA, 16, 16);
    Render(kSvgA, 24, 24, 0x0000FF);
    Render(kSvgB, 32, 32, 0, true);
    ASSERT_TRUE(WriteIconCacheIfChanged());

    QProcess child;
    child.setProgram(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()));
    child.setArguments({QStringLiteral("--gtest_filter=IconCacheInChildProcess.*")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZT_ICON_CACHE_CHILD_FOLDER"), QString::fromStdString(ToUtf8(folder_.Join())));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// Runs only as the child of the test above.
TEST(IconCacheInChildProcess, RendersNothing) {
    const QByteArray folder = qgetenv("ZT_ICON_CACHE_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as the child process of ANewProcessReadsTheFileAndRendersNothing";
    SetProgramFolderForTests(ToText(folder.toStdString()));
    ForgetIconCacheForTests();
    // A renderer that would show itself, in case anything were rendered.
    SetIconRendererForTests(
        [](const ByteBuffer&, int32_t, int32_t, int32_t, bool) { return ByteBuffer("new"); });
    const IconCacheCounts mark = IconCacheCountsNow();
    ByteBuffer a = kSvgA, a2 = kSvgA, b = kSvgB;
    EXPECT_EQ(RenderSvgIconCached(0, a, 16, 16, false, false, 0), "img 16x16");
    EXPECT_EQ(RenderSvgIconCached(0, a2, 24, 24, true, false, 0x0000FF), "img 24x24 colour 255");
    EXPECT_EQ(RenderSvgIconCached(0, b, 32, 32, false, true, 0), "img 32x32");
    EXPECT_EQ(IconCacheCountsNow().renders - mark.renders, 0);
    EXPECT_EQ(IconCacheCountsNow().hits - mark.hits, 3);
    EXPECT_FALSE(WriteIconCacheIfChanged());
}

// A start whose cache file gives it no record takes the records built into the program: it draws
// none of them, and its first write leaves them in the file, as a start that drew them would. A file
// with a record of its own is read as ever, without them; so is a repaired one that keeps a record.
TEST_F(IconCacheTest, AStartWithoutRecordsTakesTheBuiltInOnes) {
    ScopedDpiFactor dpi(1.0);
    Render(kSvgA, 16, 16);
    Render(kSvgA, 24, 24, 0x0000FF);
    ASSERT_TRUE(WriteIconCacheIfChanged());
    const ByteBuffer builtIn = FileBytes(IconCacheFilePath());  // A's two records
    Render(kSvgB, 16, 16);
    ASSERT_TRUE(WriteIconCacheIfChanged());
    const ByteBuffer recordB = FileBytes(IconCacheFilePath()).substr(builtIn.size());
    SetBuiltInIconCache(builtIn);
    struct Given {
        const char* what;
        std::optional<ByteBuffer> file;  // none: no file
        bool builtInTaken;
    };
    const Given cases[] = {
        {"no file", std::nullopt, true},
        {"an empty file", ByteBuffer(), true},
        {"a file cut inside its first record", recordB.substr(0, 10), true},
        {"a file of its own records", recordB, false},
        {"a file with a whole record and a cut one", recordB + recordB.substr(0, 7), false},
    };
    for (const Given& c : cases) {
        SCOPED_TRACE(c.what);
        (void)RemoveFile(IconCacheFilePath());
        if (c.file) {
            ASSERT_TRUE(WriteFileAtomically(IconCacheFilePath(), *c.file));
        }
        ForgetIconCacheForTests();
        const IconCacheCounts mark = IconCacheCountsNow();
        EXPECT_EQ(Render(kSvgA, 16, 16), "img 16x16");
        EXPECT_EQ(Render(kSvgA, 24, 24, 0x0000FF), "img 24x24 colour 255");
        Render(kSvgB, 16, 16);
        // Drawn: A's two pictures where the built-in records were not taken, B where it was not read.
        EXPECT_EQ(RendersSince(mark), c.builtInTaken ? 1 : 2);
        ASSERT_TRUE(WriteIconCacheIfChanged());
        EXPECT_EQ(FileBytes(IconCacheFilePath()), c.builtInTaken ? builtIn + recordB : recordB + builtIn)
            << "the records in the order they came: read, taken built in, drawn";
    }
}

TEST_F(IconCacheTest, TheSvgRendererBehindTheCache) {
    SetIconRendererForTests(nullptr);
    // Bytes that are not SVG come back as they are, and are cached like a rendering.
    const ByteBuffer png = ImageToPngBytes(QImage(3, 3, QImage::Format_RGB32));
    EXPECT_EQ(Render(png, 16, 16), png);
    const IconCacheCounts mark = IconCacheCountsNow();
    EXPECT_EQ(Render(png, 16, 16), png);
    EXPECT_EQ(RendersSince(mark), 0);

    // An SVG document becomes pixel bytes of the asked size; one colour keeps each pixel's transparency.
    const QImage own = BitmapFromImageBytes(RenderSvgResourceIcon(514, 32, 32, true));
    ByteBuffer source;
    const QImage red = BitmapFromImageBytes(RenderSvgIconCached(514, source, 32, 32, true, true, 0x0000FF));
    ASSERT_EQ(own.size(), QSize(32, 32));
    ASSERT_EQ(red.size(), QSize(32, 32));
    for (const QPoint p : {QPoint(0, 0), QPoint(16, 16), QPoint(16, 4), QPoint(2, 16)}) {
        EXPECT_EQ(qAlpha(red.pixel(p)), qAlpha(own.pixel(p))) << p.x() << "," << p.y();
        if (qAlpha(red.pixel(p)) == 255) {
            EXPECT_EQ(red.pixel(p) & 0xFFFFFF, 0xFF0000u) << p.x() << "," << p.y();
        }
    }
    EXPECT_EQ(qAlpha(own.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(own.pixel(16, 4)), 255);
}

// A rendering is kept as pixel bytes, which give the very bitmap its PNG would (same format, same
// pixels, translucent ones too), and bytes that only look like them give no bitmap.
TEST_F(IconCacheTest, PixelBytesGiveTheBitmapThePngGives) {
    SetIconRendererForTests(nullptr);
    ByteBuffer source;
    const ByteBuffer rendered = RenderSvgIconCached(514, source, 20, 20, true, true, 0x3366CC);
    ASSERT_EQ(rendered.substr(0, 5), ByteBuffer("\x89ZTPX"));
    EXPECT_EQ(rendered.size(), 16u + 20 * 20 * 4);
    const QImage image = BitmapFromImageBytes(rendered);
    ASSERT_EQ(image.size(), QSize(20, 20));
    EXPECT_EQ(image, BitmapFromImageBytes(ImageToPngBytes(image)));
    EXPECT_EQ(image.format(), BitmapFromImageBytes(ImageToPngBytes(image)).format());
    bool translucent = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) translucent |= qAlpha(image.pixel(x, y)) > 0 && qAlpha(image.pixel(x, y)) < 255;
    EXPECT_TRUE(translucent);

    QImage odd(3, 2, QImage::Format_ARGB32_Premultiplied);
    odd.fill(QColor(10, 200, 30, 128));
    EXPECT_EQ(BitmapFromImageBytes(ImageToPixelBytes(odd)), odd.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(ImageToPixelBytes(QImage()).empty());
    const ByteBuffer good = ImageToPixelBytes(odd);
    for (const ByteBuffer& bad : {good.substr(0, good.size() - 1), good + "x", good.substr(0, 12)})
        EXPECT_TRUE(BitmapFromImageBytes(bad).isNull()) << bad.size();
}

// The banner's pictures kept as pixels: the same picture as the file decodes to, whether decoded now,
// found in this process's block or read back from the cache file as at a later start; a record whose
// pixels do not make a picture is decoded again, never shown.
TEST_F(IconCacheTest, ImageResourcesComeBackAsTheyDecode) {
    const IconCacheCounts mark = IconCacheCountsNow();
    for (int32_t id = 547; id <= 566; ++id) {
        EXPECT_EQ(CachedResourceBitmap(id), LoadBitmapResource(id)) << id << " decoded";
        EXPECT_EQ(CachedResourceBitmap(id), LoadBitmapResource(id)) << id << " from the block";
    }
    EXPECT_EQ(RendersSince(mark), 20);
    ASSERT_TRUE(WriteIconCacheIfChanged());
    ForgetIconCacheForTests();
    const IconCacheCounts read = IconCacheCountsNow();
    for (int32_t id = 547; id <= 566; ++id)
        EXPECT_EQ(CachedResourceBitmap(id), LoadBitmapResource(id)) << id << " from the file";
    EXPECT_EQ(RendersSince(read), 0);

    // The record of 547 with its pixel count one short: decoded again.
    ByteBuffer block = FileBytes(IconCacheFilePath());
    const ByteBuffer key = Le({uint32_t(ByteBufferHash(GetResourceData(547))), 0, 0, 0});
    const size_t at = block.find(key);
    ASSERT_NE(at, ByteBuffer::npos);
    block[at + key.size() + 12] = char(block[at + key.size() + 12] - 1);  // the height word
    ASSERT_TRUE(WriteBytesToFile(IconCacheFilePath(), block).ok);
    ForgetIconCacheForTests();
    const IconCacheCounts damaged = IconCacheCountsNow();
    EXPECT_EQ(CachedResourceBitmap(547), LoadBitmapResource(547));
    EXPECT_EQ(RendersSince(damaged), 1);
}

}  // namespace
