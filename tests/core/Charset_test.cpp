#include "base/core/Charset.h"

#include <gtest/gtest.h>

#include <random>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "base/core/LargeBuffer.h"
#include "support/SanitizerRounds.h"

namespace {
// The code pages read through tables, each beside another of its names, which ICU serves without them.
const struct {
    const char* tables;
    const char* icuOnly;
} kTableCodePages[] = {
    {"windows-936", "windows-936-2000"}, {"windows-950", "ms950"}, {"gb18030", "windows-54936"}};

Text Decoded(std::string_view bytes, const char* charset) {
    Text out;
    EXPECT_TRUE(DecodeCharset(bytes, charset, out)) << charset;
    return out;
}
// The code page through ICU under another of its names, which takes no table.
void ConvertWithIcuOnly(const Text& text, ByteBuffer& out) {
    EXPECT_STRNE(AnsiConverterName(), "windows-936-2000");
    EXPECT_TRUE(EncodeCharset(text, "windows-936-2000", out));
}
}  // namespace

// GBK (AnsiToText), Big5 and GB18030 are read through lookup tables; they must agree with the ICU
// converter byte for byte: every byte and pair, and mixed text with stray lead bytes, truncated pairs,
// 0xFF and four-byte sequences.
TEST(Charset, TablesAgreeWithConverter) {
    for (const auto& page : kTableCodePages) {
        ByteBuffer allValid;
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            for (int trail = 0x00; trail <= 0xFF; ++trail) {
                ByteBuffer pair{char(lead), char(trail)};
                Text expected = Decoded(pair, page.icuOnly);
                ASSERT_EQ(Decoded(pair, page.tables), expected)
                    << page.tables << std::hex << " " << lead << " " << trail;
                if (expected.size() == 1 && expected[0] != 0xFFFD && expected[0] != 0x1A) allValid += pair;
            }
        }
        EXPECT_EQ(Decoded(allValid, page.tables), Decoded(allValid, page.icuOnly)) << page.tables;
        std::mt19937 random(7);
        const char pieces[][5] = {"a",        "\r\n",     "\xD6\xD0",         "\x80",     "\xFF", "\x81",
                                  "\xA1\x7F", "\x95\x34", "\x95\x34\xB2\x35", "\xA4\x40", "0",    ""};
        for (int round = 0; round < 500; ++round) {
            ByteBuffer bytes;
            // Now and then a long text, whose runs of pairs fill the decoder's room and meet a stray
            // byte anywhere.
            for (int k = 0, count = round % 50 == 0 ? 4000 : 12; k < count; ++k) {
                const char* piece = pieces[random() % std::size(pieces)];
                bytes += piece[0] ? ByteBuffer(piece) : ByteBuffer(1, '\0');
            }
            ASSERT_EQ(Decoded(bytes, page.tables), Decoded(bytes, page.icuOnly))
                << page.tables << " " << round;
        }
    }
    EXPECT_EQ(AnsiToText("\xD6\xD0\xCE\xC4"), u"中文");
}

// TextToAnsi writes through a lookup table; it must give the converter's bytes for every
// character, the ones the code page cannot hold and lone surrogate halves included.
TEST(Charset, AnsiEncodingAgreesWithConverter) {
    ByteBuffer icu;
    auto viaConverter = [&](const Text& text) {
        ConvertWithIcuOnly(text, icu);
        return icu;
    };
    Text everyUnit;
    for (uint32_t u = 1; u < 0x10000; ++u)
        if (u < 0xD800 || u > 0xDFFF) everyUnit += char16_t(u);
    // Each character alone, then all of them at once (the table cannot hold some: ICU's way).
    for (size_t i = 0; i < everyUnit.size(); ++i) {
        const Text one = everyUnit.substr(i, 1) + u"中a";
        ASSERT_EQ(TextToAnsi(one), viaConverter(one)) << std::hex << int(one[0]);
    }
    EXPECT_EQ(TextToAnsi(everyUnit), viaConverter(everyUnit));
    const Text mixed = u"中文，ABC。\U0001F600" + Text(1, char16_t(0xD800)) + u"€";
    EXPECT_EQ(TextToAnsi(mixed), viaConverter(mixed));
}

// The ANSI encoder writes through a table by code unit; it must agree with the ICU converter (here
// under its own name, which bypasses the table) for every unit, and where units the table leaves to
// the converter (U+0000, surrogates, characters GBK lacks) stand among others.
TEST(Charset, AnsiEncodeTableAgreesWithConverter) {
    auto icu = [](TextView text) {
        ByteBuffer out;
        EXPECT_TRUE(EncodeCharset(text, "windows-936-2000", out));
        return out;
    };
    Text all;
    for (uint32_t u = 0; u < 0x10000; ++u) all.push_back(char16_t(u));
    EXPECT_EQ(TextToAnsi(all), icu(all));
    for (uint32_t u = 0; u < 0x10000; u += 7) {
        const Text one(1, char16_t(u));
        ASSERT_EQ(TextToAnsi(one), icu(one)) << std::hex << u;
    }

    std::mt19937 random(11);
    const Text pieces[] = {u"a", u"\r\n", u"中", u"€", u"\U0001F600", Text(1, char16_t(0xD83D)),
                           Text(1, char16_t(0xDE00)), u"\u0E01", Text(1, u'\0'), u"\uE5E5"};
    for (int round = 0; round < 500; ++round) {
        Text text;
        for (int k = 0; k < 12; ++k) text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(TextToAnsi(text), icu(text)) << round;
    }
}

// Long texts are converted in chunks; a surrogate pair or an ASCII run across a chunk edge must
// come out as it does in a short text.
TEST(Charset, ChunkEdgesChangeNothing) {
    const Text pieces[] = {u"a", u"中", u"\U0001F600", Text(1, char16_t(0xD83D)), Text(1, char16_t(0xDE00)),
                           u"abcdefghij"};
    std::mt19937 random(3);
    Text text;
    std::vector<Text> parts;  // the text cut between characters
    while (text.size() < 3 * Utf16Reader::kChunk + 100) {
        // Pairs placed so that they straddle each chunk edge now and then.
        const size_t edge = Utf16Reader::kChunk - text.size() % Utf16Reader::kChunk;
        const Text& piece = edge == 1 && random() % 2 ? pieces[2] : pieces[random() % std::size(pieces)];
        text += piece;
        parts.push_back(piece);
    }
    // Lone halves next to each other would pair up; that is no longer a cut between characters.
    Utf8Text expectedUtf8;
    Text expectedText;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool pairs = i + 1 < parts.size() && parts[i] == pieces[3] && parts[i + 1] == pieces[4];
        const Text piece = pairs ? parts[i] + parts[i + 1] : parts[i];
        expectedUtf8 += ToUtf8(piece);
        expectedText += ToText(ToUtf8(piece));
        i += pairs;
    }
    EXPECT_EQ(ToUtf8(text), expectedUtf8);
    EXPECT_EQ(ToText(expectedUtf8), expectedText);

    // The encoders read UTF-16 bytes in chunks the same way.
    ByteBuffer le, be, fromText, fromLe, fromBe;
    for (char16_t c : text) {
        le += {char(c & 0xFF), char(c >> 8)};
        be += {char(c >> 8), char(c & 0xFF)};
    }
    ASSERT_TRUE(EncodeCharset(text, "gb18030", fromText));
    Utf16Reader leUnits(le, false), beUnits(be, true);
    ASSERT_TRUE(EncodeCharset(leUnits, "gb18030", fromLe));
    ASSERT_TRUE(EncodeCharset(beUnits, "gb18030", fromBe));
    EXPECT_EQ(fromLe, fromText);
    EXPECT_EQ(fromBe, fromText);
    Text back;
    ASSERT_TRUE(DecodeCharset(fromText, "gb18030", back));
    EXPECT_EQ(back.size(), text.size());
}

TEST(Charset, Utf8LengthMatchesTheEncoding) {
    const Text lone(1, char16_t(0xDC00)), high(1, char16_t(0xD800));
    // Lone halves before, between and after pairs, and a high half followed by a pair.
    for (const Text& t : {Text(), Text(u"aé中😀"), u"x" + lone + u"😀" + high, high + u"😀" + lone + lone, high})
        EXPECT_EQ(Utf8Length(t), ToUtf8(t).size());
}

// Decoding with line breaks widened: every LF without a CR before it gets one, whatever the bytes
// around it (ASCII taken eight at a time, a run of three-byte characters, an invalid byte).
TEST(Charset, Utf8WithLineBreaksAsCrLf) {
    const struct {
        std::string utf8;
        Text text;
    } cases[] = {
        {"", u""},
        {"\n", u"\r\n"},
        {"\n\n", u"\r\n\r\n"},
        {"a\r\nb\rc\r\r\n", u"a\r\nb\rc\r\r\n"},
        {"abcdefgh\nijklmnopq\n", u"abcdefgh\r\nijklmnopq\r\n"},
        {"abc\ndefghijklmnop", u"abc\r\ndefghijklmnop"},
        {"\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\n\xe6\x96\x87",
         u"中中中中中中\r\n文"},
        {"\xe4\n\xe4\xb8\r\n", u"\uFFFD\r\n\uFFFD\uFFFD\r\n"},
    };
    for (const auto& c : cases) {
        Text text = u"x";  // appended to
        {
            Utf16Writer out(text);
            DecodeUtf8CrLf(c.utf8, out);
        }
        EXPECT_EQ(text, u"x" + c.text) << c.utf8;
    }
}

namespace {

// An exact decoder's answer checked against decoding leniently and encoding again: every byte comes
// back exactly when it says so; otherwise the bytes before the one it names come back from its text,
// and the whole does not.
template <class Exact, class Encode>
void ExpectExact(std::string_view bytes, Exact exact, Encode encode, const Text& lenient,
                 const std::string& label) {
    Text text;
    size_t notBack;
    {
        Utf16Writer writer(text);
        notBack = exact(bytes, writer);
    }
    if (notBack == kAllBytesBack) {
        ASSERT_EQ(encode(text), bytes) << label;
        ASSERT_EQ(text, lenient) << label;
        return;
    }
    ASSERT_LT(notBack, bytes.size()) << label;
    ASSERT_EQ(encode(text), bytes.substr(0, notBack)) << label;
    ASSERT_NE(encode(lenient), bytes) << label;
}

}  // namespace

// The exact decoders: UTF-8 and the GBK tables prove while they decode, any other charset by
// encoding again as it goes. Every GBK byte and pair, and random mixes of valid characters, stray
// bytes, cut sequences, overlong forms and surrogate halves in each charset.
TEST(Charset, ExactDecodersStopWhereBytesDoNotComeBack) {
    auto gbk = [](const Text& t) { return TextToAnsi(t); };
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        const ByteBuffer one(1, char(lead));
        ExpectExact(one, DecodeAnsiExact, gbk, AnsiToText(one), "single " + std::to_string(lead));
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            const ByteBuffer pair{char(lead), char(trail)};
            ExpectExact(pair, DecodeAnsiExact, gbk, AnsiToText(pair),
                        "pair " + std::to_string(lead * 256 + trail));
        }
    }

    auto utf8 = [](const Text& t) { return ToUtf8(t); };
    auto viaIcu = [](const char* charset) {
        return [charset](const Text& t) {
            ByteBuffer b;
            EXPECT_TRUE(EncodeCharset(t, charset, b));
            return b;
        };
    };
    auto lenientIcu = [](std::string_view bytes, const char* charset) {
        Text t;
        EXPECT_TRUE(DecodeCharset(bytes, charset, t));
        return t;
    };
    // Each charset through its own exact decoder (tables for the two-byte code pages) and through
    // ICU alone under another of its names (a converter that encodes again and compares).
    const struct {
        const char* charset;
        const char* icuOnly;
        std::vector<std::string> pieces;
    } mixes[] = {
        {"UTF-8",
         "UTF8",
         {"a", "\r\n", "\xE4\xB8\xAD", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xE9", "\xC0\x80",
          "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\x80", std::string(1, '\0')}},
        {"windows-936",
         "windows-936-2000",
         {"a", "\r\n", "\xD6\xD0", "\x80", "\xFF", "\x81", "\xA1\x7F", "\x95\x34", "\xA2\xE3"}},
        {"gb18030",
         "windows-54936",
         {"a", "\r\n", "\xD6\xD0", "\x95\x34\xB2\x35", "\x81\x30", "\xFF", "\x80", "\x84\x31\xA4\x39", "0"}},
        {"windows-950",
         "ms950",
         {"a", "\r\n", "\xA4\x40", "\xB1\x60", "\xFF", "\xA1", "\xF9\xFE", "\xC8\x7F", "\x80"}},
        {"UTF-32LE",
         "UTF32_LittleEndian",
         {std::string("\x41\0\0\0", 4), std::string("\x2D\x4E\0\0", 4), std::string("\xB7\x0B\x02\0", 4),
          std::string("\0\xD8\0\0", 4), std::string("\0\0\x11\0", 4), std::string("\x41\0", 2)}},
    };
    std::mt19937 random(11);
    for (const auto& mix : mixes) {
        for (int round = 0; round < 400; ++round) {
            std::string bytes;
            for (int k = int(random() % 10); k > 0; --k) bytes += mix.pieces[random() % mix.pieces.size()];
            const std::string label = std::string(mix.charset) + " round " + std::to_string(round);
            const Text lenient = lenientIcu(bytes, mix.icuOnly);
            if (std::string_view(mix.charset) == "UTF-8")
                ExpectExact(bytes, DecodeUtf8Exact, utf8, lenient, label);
            if (std::string_view(mix.charset) == "windows-936")
                ExpectExact(bytes, DecodeAnsiExact, gbk, lenient, label);
            for (const char* name : {mix.charset, mix.icuOnly}) {
                auto exact = [&](std::string_view b, Utf16Writer& w) {
                    return DecodeCharsetExact(b, name, w);
                };
                ExpectExact(bytes, exact, viaIcu(mix.icuOnly), lenient, label + " " + name);
            }
        }
    }
}

// UTF-8 handed out a range at a time and decoded slice by slice gives the bytes of the whole text
// decoded at once, wherever the slices end: inside characters of every length, inside broken ones
// and inside runs of stray continuation bytes.
TEST(Charset, Utf8DecodedInPiecesAsWhole) {
    const std::string fragments[] = {"a",        "abcdefghij", "\xc3\xa9",         "\xe4\xb8\xad", "\xf0\x9f\x98\x80",
                                     "\xe4\xb8", "\xf0\x9f",   "\x80\x80\x80\x80\x80\x80", "\xf8",    "\xc0\xaf",
                                     "\xed\xa0\x80", "\r\n"};
    std::mt19937 random(11);
    std::string utf8;
    while (utf8.size() < 5000) utf8 += fragments[random() % std::size(fragments)];
    Text whole = ToText(utf8);
    const ByteBuffer expected(reinterpret_cast<const char*>(whole.data()), whole.size() * 2);
    for (size_t slice : {4, 5, 6, 7, 8, 13, 64, 1 << 16}) {
        ByteBuffer got;
        size_t pieces = 0, beyond = 0;
        DecodeUtf8InPieces(
            utf8.size(),
            [&](size_t from, size_t size) {
                beyond = std::max(beyond, from + size);
                return std::string_view(utf8).substr(from, size);
            },
            [&](std::string_view bytes) {
                got += bytes;
                ++pieces;
                return true;
            },
            slice);
        EXPECT_TRUE(got == expected) << "slices of " << slice;
        EXPECT_LE(beyond, utf8.size());
        if (slice < utf8.size()) {
            EXPECT_GE(pieces, utf8.size() / (slice + 3)) << "slices of " << slice;
        }
    }

    // A take that says stop ends it; so does a store that gives fewer bytes than asked for.
    size_t taken = 0;
    DecodeUtf8InPieces(
        utf8.size(), [&](size_t from, size_t size) { return std::string_view(utf8).substr(from, size); },
        [&](std::string_view) { return ++taken < 2; }, 64);
    EXPECT_EQ(taken, 2u);
    ByteBuffer got;
    DecodeUtf8InPieces(
        utf8.size(), [&](size_t from, size_t size) { return std::string_view(utf8).substr(from, size).substr(0, 10); },
        [&](std::string_view bytes) {
            got += bytes;
            return true;
        },
        64);
    EXPECT_TRUE(got.empty());
}

// UTF-8 made of random tokens, each decoding to known units on its own and never joining its
// neighbours: ASCII runs of every length (LFs among them) at every offset, Chinese runs, two- and
// four-byte characters, and bytes that are no character. Decoded from every token's start in its
// first 48 bytes, and whole with line breaks as CR LF, it gives the tokens' units in order.
TEST(Charset, Utf8DecodesAsItsTokensDo) {
    const unsigned seed = 2061;
    std::mt19937 random(seed);
    const struct {
        std::string utf8;
        Text text;
    } singles[] = {
        {"\xc3\xa9", u"é"},        {"\xe4\xb8\xad", u"中"},       {"\xf0\x9f\x98\x80", u"\U0001F600"},
        {"\xff", u"\uFFFD"},       {"\x80", u"\uFFFD"},           {"\xed\xa0\x80", u"\uFFFD"},
        {"\xe0\x80\xaf", u"\uFFFD"}, {"\r\n", u"\r\n"},            {"\n", u"\n"},
    };
    for (int round = 0; round < 200; ++round) {
        std::string utf8;
        Text text, crLf;
        bool afterCr = false;
        std::vector<std::pair<size_t, size_t>> starts;  // of each token: its byte, its unit
        while (utf8.size() < 300) {
            const unsigned kind = random() % 4;
            if (kind == 0) {  // ASCII, now and then an LF or a CR in it
                for (size_t n = random() % 41; n > 0; --n) {
                    starts.emplace_back(utf8.size(), text.size());
                    const unsigned r = random() % 20;
                    const char c = r == 0 ? '\n' : r == 1 ? '\r' : char(' ' + random() % 95);
                    utf8 += c;
                    text += char16_t(c);
                    if (c == '\n' && !afterCr) crLf += u'\r';
                    crLf += char16_t(c);
                    afterCr = c == '\r';
                }
                continue;
            }
            if (kind == 1) {  // a Chinese run
                for (size_t n = 1 + random() % 20; n > 0; --n) {
                    starts.emplace_back(utf8.size(), text.size());
                    const char16_t c = char16_t(0x4E00 + random() % 0x5000);
                    utf8 += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
                    text += c;
                    crLf += c;
                }
                afterCr = false;
                continue;
            }
            const auto& single = singles[random() % std::size(singles)];
            starts.emplace_back(utf8.size(), text.size());
            utf8 += single.utf8;
            text += single.text;
            crLf += single.utf8 == "\n" && !afterCr ? Text(u"\r\n") : single.text;
            afterCr = false;
        }
        for (const auto& [byte, unit] : starts) {
            if (byte >= 48) break;
            Text got;
            {
                Utf16Writer out(got);
                DecodeUtf8(std::string_view(utf8).substr(byte), out);
            }
            ASSERT_EQ(got, text.substr(unit)) << "seed " << seed << ", round " << round << ", from byte " << byte;
        }
        Text gotCrLf;
        {
            Utf16Writer out(gotCrLf);
            DecodeUtf8CrLf(utf8, out);
        }
        ASSERT_EQ(gotCrLf, crLf) << "seed " << seed << ", round " << round;
    }
}

namespace {

// UTF-16 -> UTF-8 one code point at a time, a lone surrogate half as U+FFFD: the plain form of what
// EncodeUtf8 writes.
ByteBuffer PlainUtf8(const Text& text) {
    ByteBuffer out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        } else {
            out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                    char(0x80 | (c & 0x3F))};
        }
    }
    return out;
}

// Text as articles have it: runs of ASCII (line breaks among it) and runs of Chinese of every length
// between 1 and 40, mixed with characters of every other kind, at every offset against the vector
// steps; now and then long enough to fill the converters' rooms and chunks.
template <class Draw, class Random>
std::basic_string<typename std::invoke_result_t<Draw, Random&, int>::value_type> MixedRuns(Random& random,
                                                                                          size_t size, Draw draw) {
    std::basic_string<typename std::invoke_result_t<Draw, Random&, int>::value_type> out;
    while (out.size() < size) {
        const int kind = int(random() % 4);
        for (size_t n = kind < 2 ? 1 + random() % 40 : 1; n > 0; --n) out += draw(random, kind);
    }
    return out;
}

}  // namespace

// Every way text turns into bytes and back by table or by vector, against a plain model, on random
// texts shaped as articles are: each code page read through tables against ICU alone (leniently and
// exactly, where each offset and unit must agree), UTF-8 read exactly against ICU alone, and UTF-16
// with lone surrogate halves, U+0000 and characters the code page lacks written in the ANSI code page
// (its bytes, whether it holds it all, the characters it cannot hold) and in UTF-8.
TEST(Charset, ConvertsMixedRunsAsThePlainModels) {
    const unsigned seed = 8686;
    std::mt19937 random(seed);
    const int rounds = RoundsUnderSanitizers(240);
    auto sizeOf = [&](int round) { return round % 40 == 0 ? size_t(70000 + random() % 5000) : size_t(random() % 600); };
    auto exactly = [](std::string_view bytes, const char* charset) {
        Text text;
        size_t notBack;
        {
            Utf16Writer out(text);
            // "UTF-8" by the program's own decoder (the charset name takes ICU's).
            notBack = std::string_view(charset) == "UTF-8" ? DecodeUtf8Exact(bytes, out)
                                                           : DecodeCharsetExact(bytes, charset, out);
        }
        return std::make_pair(notBack, text);
    };
    // An exact decoder's offset is that of ICU alone proving its own decoding; its text is the bytes
    // before that offset decoded. (ICU alone leaves out the units of the piece where it stopped.)
    auto expectExact = [&](std::string_view bytes, const char* charset, const char* icuOnly, const std::string& label) {
        const auto [notBack, text] = exactly(bytes, charset);
        ASSERT_EQ(notBack, exactly(bytes, icuOnly).first) << label;
        ASSERT_EQ(text, Decoded(bytes.substr(0, notBack == kAllBytesBack ? bytes.size() : notBack), icuOnly)) << label;
    };

    struct Page {
        const char* tables;
        const char* icuOnly;
        std::vector<std::string> valid;  // every pair that is one character
        std::vector<std::string> broken;  // stray leads, leads before a byte that is no trail, four-byte forms
    };
    std::vector<Page> pages;
    for (const auto& page : kTableCodePages) {
        Page p{page.tables, page.icuOnly, {}, {"\x80", "\xFF", "\xA1\x7F", "\x81\x0A", "\xFE\x20", "\x95\x34\xB2\x35"}};
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const std::string pair{char(lead), char(trail)};
                const Text t = Decoded(pair, page.icuOnly);
                if (t.size() == 1 && t[0] != 0xFFFD && t[0] != 0x1A) p.valid.push_back(pair);
            }
        ASSERT_GT(p.valid.size(), 10000u) << page.tables;
        pages.push_back(std::move(p));
    }
    for (const Page& page : pages) {
        for (int round = 0; round < rounds; ++round) {
            std::string bytes = MixedRuns(random, sizeOf(round), [&](std::mt19937& r, int kind) -> std::string {
                if (kind == 0) return std::string(1, r() % 12 == 0 ? '\n' : char(' ' + r() % 95));
                if (kind == 1 || kind == 2) return page.valid[r() % page.valid.size()];
                return r() % 8 == 0 ? std::string(1, '\0') : page.broken[r() % page.broken.size()];
            });
            if (round % 3 == 0) bytes += page.valid[random() % page.valid.size()].substr(0, 1);  // cut at the end
            const std::string label = std::string(page.tables) + ", seed " + std::to_string(seed) + ", round " +
                                      std::to_string(round);
            ASSERT_EQ(Decoded(bytes, page.tables), Decoded(bytes, page.icuOnly)) << label;
            expectExact(bytes, page.tables, page.icuOnly, label);
            if (HasFatalFailure()) return;
        }
    }

    for (int round = 0; round < rounds; ++round) {
        const std::string bytes = MixedRuns(random, sizeOf(round), [&](std::mt19937& r, int kind) -> std::string {
            if (kind == 0) return std::string(1, r() % 12 == 0 ? '\n' : char(' ' + r() % 95));
            if (kind == 1) return ToUtf8(Text(1, char16_t(0x4E00 + r() % 0x5000)));
            const char* others[] = {"\xC3\xA9", "\xF0\x9F\x98\x80", "\xE9", "\xC0\x80", "\xED\xA0\x80",
                                    "\xE4\xB8", "\x80",             "\xEF\xBF\xBD"};
            return others[r() % std::size(others)];
        });
        expectExact(bytes, "UTF-8", "UTF8", "UTF-8, seed " + std::to_string(seed) + ", round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }

    const Text units[] = {u"\U0001F600", Text(1, char16_t(0xD83D)), Text(1, char16_t(0xDE00)), Text(1, u'\0'),
                          u"\u0E01",     u"\uE5E5",                 u"€",                     u"é",
                          u"，",         u"\u00B7"};
    for (int round = 0; round < rounds; ++round) {
        const Text text = MixedRuns(random, sizeOf(round), [&](std::mt19937& r, int kind) -> Text {
            if (kind == 0) return Text(1, r() % 12 == 0 ? u'\n' : char16_t(' ' + r() % 95));
            if (kind == 1) return Text(1, char16_t(0x4E00 + r() % 0x51A6));
            if (kind == 2 && r() % 2) return Text(1, char16_t(1 + r() % 0xFFFF));
            return units[r() % std::size(units)];
        });
        const std::string label = "seed " + std::to_string(seed) + ", round " + std::to_string(round);
        ByteBuffer icu, whole;
        ConvertWithIcuOnly(text, icu);
        ASSERT_EQ(TextToAnsi(text), icu) << label;
        if (EncodeAnsiWhole(text, whole))
            ASSERT_EQ(whole, icu) << label;
        else
            ASSERT_TRUE(whole.empty()) << label;
        ASSERT_EQ(UnencodableCharacters(text, AnsiConverterName(), 8),
                  UnencodableCharacters(text, "windows-936-2000", 8))
            << label;
        ASSERT_EQ(ToUtf8(text), PlainUtf8(text)) << label;
    }
}
