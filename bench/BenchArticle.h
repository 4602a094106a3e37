// Deterministic Chinese test articles and word lists for the text benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/Files.h"

namespace bench_article {

class Lcg {
  public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // Skewed towards small values, as character frequencies are.
    uint32_t Skewed(uint32_t n) {
        const uint64_t a = Next() % n, b = Next() % n;
        return uint32_t(a * b / n);
    }

  private:
    uint32_t state_;
};

// About `units` code units of CJK text (3,000 distinct characters, common ones frequent) with
// punctuation and a CR LF paragraph break every 100-300 characters.
inline Text MakeArticle(size_t units, uint32_t seed = 1) {
    Lcg rng(seed);
    Text text;
    text.reserve(units + 2);
    size_t nextBreak = 100 + rng.Next() % 200;
    while (text.size() < units) {
        const uint32_t r = rng.Next() % 20;
        if (r == 0)
            text += u'，';
        else if (r == 1)
            text += u'。';
        else
            text += char16_t(0x4E00 + rng.Skewed(3000));
        if (--nextBreak == 0) {
            text += u"\r\n";
            nextBreak = 100 + rng.Next() % 200;
        }
    }
    return text;
}

// count distinct words of 2-4 characters: every other one taken from the article (so it occurs),
// the rest made up.
inline TextList MakeWords(const Text& article, size_t count, uint32_t seed = 2) {
    Lcg rng(seed);
    TextHashSet seen;
    TextList words;
    while (words.size() < count) {
        const size_t len = 2 + rng.Next() % 3;
        Text word;
        if (words.size() % 2 == 0) {
            word = article.substr(rng.Next() % (article.size() - len), len);
            if (word.find_first_of(u"\r\n，。") != Text::npos) continue;
        } else {
            for (size_t i = 0; i < len; ++i) word += char16_t(0x4E00 + rng.Skewed(3000));
        }
        if (seen.insert(word).second) words.push_back(word);
    }
    return words;
}

inline Text Join(const TextList& items, TextView separator) {
    Text out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

// A web page of nested div sections (up to ten deep) with Chinese paragraphs, mediaCount links and
// images spread evenly, comments, a style and two scripts. 10,000 divs with 5,000 links and images
// make about 2 MB of UTF-8.
inline Text MakeHtmlPage(size_t divCount, size_t mediaCount, uint32_t seed = 7) {
    Lcg rng(seed);
    auto words = [&](size_t n) {
        Text t;
        for (size_t i = 1; i <= n; ++i) t += (i % 13 == 0) ? u'，' : char16_t(0x4E00 + rng.Skewed(3000));
        return t + u'。';
    };
    Text page =
        u"<!DOCTYPE html>\r\n<html lang=\"zh-CN\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>测试页面</title>\r\n"
        u"<style>.box{margin:0 auto}.b1>p{color:#333}</style>\r\n<script>var ok = 1 < 2;</script>\r\n</head>\r\n"
        u"<body class=\"page\">\r\n";
    size_t depth = 0, media = 0;
    for (size_t i = 0; i < divCount; ++i) {
        while (depth > 0 && (depth >= 10 || rng.Next() % 3 == 0)) {
            page += u"</div>\r\n";
            --depth;
        }
        page += u"<div class=\"box b" + IntToText(int64_t(i % 37)) + u"\" id=\"d" + IntToText(int64_t(i)) + u"\">\r\n";
        ++depth;
        page += u"<p>" + words(10 + rng.Next() % 26);
        for (; media * divCount < (i + 1) * mediaCount; ++media) {
            if (media % 2 == 0)
                page += u"<a href=\"https://www.example.com/news/" + IntToText(int64_t(media)) +
                        u".html\" target=\"_blank\">" + words(4 + rng.Next() % 6) + u"</a>";
            else
                page += u"<img src=\"/images/" + IntToText(int64_t(media)) + u".jpg\" alt=\"" + words(3) +
                        u"\" width=\"600\">";
        }
        page += words(4 + rng.Next() % 18) + u"</p>\r\n";
        if (rng.Next() % 20 == 0) page += u"<!-- 广告位 <div class=\"ad\"></div> -->\r\n";
    }
    while (depth-- > 0) page += u"</div>\r\n";
    return page + u"<script>document.write('<b>' + 1 + '</b>');</script>\r\n</body>\r\n</html>\r\n";
}

// All hits of every word by a plain scan of the text per word: what the code would do without the
// position index.
inline void FindAllPlain(const Text& text, const TextList& words, IntArray& starts, IntArray& lengths,
                         IntArray* tags) {
    for (size_t n = 0; n < words.size(); ++n) {
        if (words[n].empty()) continue;
        for (size_t p = text.find(words[n]); p != Text::npos; p = text.find(words[n], p + 1)) {
            starts.push_back(int32_t(p));
            lengths.push_back(int32_t(words[n].size()));
            if (tags) tags->push_back(int32_t(n));
        }
    }
}

// The Chinese Debian FAQ's web pages in name order; none when the package is not installed.
inline std::vector<std::filesystem::path> FaqPagePaths() {
    std::vector<std::filesystem::path> pages;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/doc/debian/FAQ/zh-cn", ec))
        if (e.path().extension() == ".html") pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// About `units` code units of real Chinese prose: the text of the Chinese Debian FAQ pages (package
// debian-faq-zh-cn, tags dropped, repeated as often as needed). Falls back to MakeArticle when the
// pages are not installed; `real` tells which.
inline Text MakeRealChineseText(size_t units, bool* real = nullptr) {
    Text plain;
    for (const auto& p : FaqPagePaths()) {
        ByteBuffer bytes;
        if (!ReadWholeFile(ToText(p.string()), bytes)) continue;
        bool inTag = false;
        for (char16_t c : ToText(bytes)) {
            if (c == u'<') inTag = true;
            if (!inTag) plain += c;
            if (c == u'>') inTag = false;
        }
    }
    if (real) *real = plain.size() > 10000;
    if (plain.size() <= 10000) return MakeArticle(units);
    Text text;
    text.reserve(units + plain.size());
    while (text.size() < units) text += plain;
    text.resize(units);
    return text;
}

}  // namespace bench_article
