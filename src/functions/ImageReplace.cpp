#include "functions/ImageReplace.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "base/core/MessagePump.h"
#include "base/core/Random.h"
#include "base/core/Utf16Bytes.h"
#include "engine/RunEngine.h"
#include "functions/FunctionFrame.h"
#include "services/PageRedirects.h"
#include "services/WebAccess.h"
#include "text/Escapes.h"
#include "text/HtmlParser.h"
#include "text/HtmlTag.h"
#include "text/MatchRanges.h"
#include "text/TextHelpers.h"

const char16_t* const kSearchEngineReferer = u"https://www.baidu.com/";

namespace {

// One image: its code (the element's text, or the line), its address and its range in the content.
struct Image {
    Text code;
    Text address;
    int32_t start = 0;
    int32_t length = 0;
    bool skipped = false;  // a line that is no address: neither checked nor changed
};

// The length of the line break at position (CR LF 2, a lone CR or LF 1, none 0).
int32_t LineBreakLength(const Text& content, int32_t position) {
    const size_t p = size_t(position);
    if (p >= content.size()) return 0;
    if (content[p] == u'\r') return p + 1 < content.size() && content[p + 1] == u'\n' ? 2 : 1;
    return content[p] == u'\n' ? 1 : 0;
}

std::vector<Image> FindImages(const Text& content, bool& elementMode) {
    std::vector<Image> images;
    elementMode = false;
    if (TextFind(content, u"<img", 0, true) >= 0) {
        rg_VarnixWangYeJieXiLei parser;
        const int32_t count = parser.FindElements(content, u"img", 0, 0, 0);
        if (count > 0) {
            elementMode = true;
            for (int32_t i = 0; i < count; ++i) {
                Image image;
                image.code = parser.GetElementText(i);
                image.address = AccessHtmlAttribute(image.code, u"src", nullptr);
                image.start = parser.Elements[i].P10 / 2;
                image.length = (parser.Elements[i].P11 - parser.Elements[i].P10) / 2;
                images.push_back(std::move(image));
            }
            return images;
        }
    }
    // Lines end at CR LF, a lone CR or a lone LF, so an article of any line ends is split into its
    // lines and no line runs over the next.
    const int32_t size = int32_t(content.size());
    for (int32_t start = 0;;) {
        int32_t end = start;
        while (end < size && content[size_t(end)] != u'\r' && content[size_t(end)] != u'\n') ++end;
        Image image;
        image.start = start;
        image.length = end - start;
        // Only an address line is copied: a long article is mostly other lines.
        const TextView line = TextView(content).substr(size_t(start), size_t(image.length));
        image.skipped = !TextStartsWith(line, u"http://", true) && !TextStartsWith(line, u"https:/", true);
        if (!image.skipped) {
            image.code = line;
            image.address = TrimmedCopy(image.code, 0);
        }
        images.push_back(std::move(image));
        if (end >= size) break;
        start = end + LineBreakLength(content, end);
    }
    return images;
}

// The status of an image address: HEAD, and for a 200 a GET whose page title's leading number
// replaces it (a "200" error page titled "404 Not Found" is no image).
int32_t CheckAddress(const Text& address, const rg_TuPianTiHuanGongNeng& settings, rg_VarnixWangYeFangWenLei& web) {
    Text headers;
    Text referer = u"-1";
    int32_t status = 0;
    if (settings.来路 == 1) {
        for (const Text& candidate : {Text(u"-1"), Text(), Text(kSearchEngineReferer)}) {
            referer = candidate;
            status = web.GetStatusCode(address, Text(), Text(), referer, Text(), Text(), headers);
            if (status == 200 || (web.StopFlag && web.StopFlag->load() != 0)) break;
        }
    } else {
        if (settings.来路 == 2) referer = settings.指定来路;
        status = web.GetStatusCode(address, Text(), Text(), referer, Text(), Text(), headers);
    }
    if (status != 200) return status;

    const ByteBuffer body = web.Request(address, std::nullopt, 0, 20000, Text(), Text(), referer, Text(), Text(),
                                        Text(), nullptr, nullptr, true, 0, 0);
    const Text page = Utf16LeBytesToText(body);
    if (TextFind(page, u"<title>", 0, true) >= 0)
        status = TextToInt(ExtractTextBetween(page, u"<title>", u"</title>", nullptr, false, true));
    return status;
}

// The pause after a check, whole milliseconds of the seconds text; 0 when none.
int32_t PauseMilliseconds(const Text& seconds) {
    const double ms = TextToDouble(seconds) * 1000.0;
    if (!(ms > 0)) return 0;
    return ms >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(ms);
}

bool EncodesInSystemCodePage(int32_t addressEncoding, int32_t sourceEncoding) {
    return addressEncoding == 3 || (addressEncoding == 1 && sourceEncoding != 1);
}

// The range an action takes away for an image at [s, s + l).
void WidenRange(const Text& content, int32_t action, int32_t& s, int32_t& l) {
    const int32_t size = int32_t(content.size());
    if (action == 1) {
        // The image's line with one line break: the one before it, or, on the first line, the one after.
        // A line break is CR LF, a lone CR or a lone LF.
        int32_t before = s - 1;
        while (before >= 0 && content[size_t(before)] != u'\r' && content[size_t(before)] != u'\n') --before;
        if (before > 0 && content[size_t(before)] == u'\n' && content[size_t(before - 1)] == u'\r') --before;
        int32_t after = s + l;
        while (after < size && content[size_t(after)] != u'\r' && content[size_t(after)] != u'\n') ++after;
        if (before >= 0) {
            l = after - before;
            s = before;
        } else {
            l = after + LineBreakLength(content, after);
            s = 0;
        }
    } else if (action == 2) {
        // The enclosing paragraph: the nearest "<p" before the image and the first "</p>" after it,
        // only when no "</p>" closes that paragraph before the image and no "<p" opens another before
        // that "</p>"; otherwise the image alone goes, and the neighbouring paragraphs stay.
        const int32_t open = s >= 1 ? TextFindLast(content, u"<p", s - 1, true) : -1;
        const int32_t close = TextFind(content, u"</p>", s + l, true);
        if (open >= 0 && close >= 0) {
            const int32_t closedBefore = TextFind(content, u"</p>", open, true);
            const int32_t openedAfter = TextFind(content, u"<p", s + l, true);
            const bool enclosed =
                !(closedBefore >= 0 && closedBefore + 4 <= s) && !(openedAfter >= 0 && openedAfter < close);
            if (enclosed) {
                s = open;
                l = close + 4 - open;
            }
        }
    }
}

}  // namespace

void PrepareImageReplace(rg_TuPianTiHuanGongNeng& settings) {
    if (settings.替换目标 == 3) ParseNumberRange(settings.随机数量, settings.RandomCountMin, settings.RandomCountMax, u"-");
    if (settings.替换动作 == 3) {
        settings.NewImageList = TextSplitChars(settings.新图片, u"\r\n", true, true);
        settings.NewImagePicker.Reset();  // the draw over the new images starts afresh
    }
}

void ApplyImageReplace(rg_TuPianTiHuanGongNeng& settings, Text& content, int32_t sourceEncoding,
                       rg_VarnixWangYeFangWenLei& web, ImageCheckStatus& status, const std::atomic<int32_t>* stop) {
    // The run's stop reaches the web checks and the pauses; a stopped article is left unfinished.
    struct StopScope {
        rg_VarnixWangYeFangWenLei& web;
        const std::atomic<int32_t>* previous;
        StopScope(rg_VarnixWangYeFangWenLei& w, const std::atomic<int32_t>* stop) : web(w), previous(w.StopFlag) {
            if (stop) web.StopFlag = stop;
        }
        ~StopScope() { web.StopFlag = previous; }
    } scope(web, stop);
    auto stopped = [&] { return stop && stop->load() != 0; };
    // No target or no action chosen: no image is selected or changed, and no address is asked for.
    if (!IsChosen(settings.替换目标, 3) || !IsChosen(settings.替换动作, 3)) {
        status.SetStatusText(Text());
        return;
    }
    bool elementMode = false;
    const std::vector<Image> images = FindImages(content, elementMode);
    const int32_t n = int32_t(images.size());

    std::set<int32_t> randomPicks;
    if (settings.替换目标 == 3 && n > 0) {
        // More draws than images select every image; drawing more would change nothing.
        const int32_t k = std::min(RandomInRange(settings.RandomCountMin, settings.RandomCountMax), n);
        rg_VarnixSuiJiShuBuChongFuLei source;
        for (int32_t j = 0; j < k; ++j) randomPicks.insert(source.Next(0, n - 1));
    }

    IntArray starts, lengths;
    std::map<int32_t, Text> replacements;
    const int32_t pause = PauseMilliseconds(settings.间隔秒);
    for (int32_t i = 0; i < n; ++i) {
        const Image& image = images[size_t(i)];
        if (image.skipped) continue;

        bool selected = false;
        switch (settings.替换目标) {
            case 0: {
                Text address = image.address;
                if (!settings.父地址.empty()) address = ResolveRelativeUrl(settings.父地址, address);
                if (settings.中文图片地址 > 0)  // 0 and none (-1) leave the address as it is
                    EncodeUrlNonAscii(address, EncodesInSystemCodePage(settings.中文图片地址, sourceEncoding));
                status.SetStatusText(u"正在检测图片 (" + IntToText(i + 1) + u"/" + IntToText(n) + u") " + address);
                int32_t code = 404;
                Text shown;
                if (address.find(u"://") != Text::npos) {
                    shown = status.StatusText();
                    code = CheckAddress(address, settings, web);
                }
                if (stopped()) throw RunStopped();
                if (pause > 0) {
                    status.SetStatusText(shown + u"(间隔秒 " + settings.间隔秒 + u" )");
                    static const std::atomic<int32_t> never{0};
                    if (WaitWithMessagePump(stop ? *stop : never, int64_t(pause))) throw RunStopped();
                }
                selected = code != 200;
                break;
            }
            case 1:
                selected = true;
                break;
            case 2:
                selected = settings.指定序号 > 0   ? i == settings.指定序号 - 1
                           : settings.指定序号 < 0 ? i == n + settings.指定序号
                                                   : false;
                break;
            default:  // 3
                selected = randomPicks.count(i) > 0;
                break;
        }
        if (!selected) continue;

        int32_t s = image.start, l = image.length;
        if (settings.替换动作 == 1 || settings.替换动作 == 2) WidenRange(content, settings.替换动作, s, l);
        if (settings.替换动作 == 3) {
            const Text fresh = PickRandomTextNoRepeat(settings.NewImageList, settings.NewImagePicker);
            Text replacement = fresh;
            if (elementMode && TextFind(fresh, u"<img", 0, true) < 0) {
                replacement = image.code;
                // A tag that takes no "src" (malformed) keeps its image.
                if (!WriteHtmlAttribute(replacement, u"src", fresh)) continue;
            }
            replacements[s] = std::move(replacement);
        }
        starts.push_back(s);
        lengths.push_back(l);
    }

    if (!starts.empty()) {
        // Deleted ranges are merged, so that every selected image goes even where its range touches or
        // overlaps another's (two images side by side, two neighbouring lines). Replaced images keep
        // their own ranges, side by side too.
        const bool replacing = settings.替换动作 == 3;
        ResolveMatchRanges(starts, lengths, replacing ? 1 : 0, replacing ? 1 : 0, nullptr);
        Text out;
        out.reserve(content.size());
        int32_t position = 0;
        for (size_t r = 0; r < starts.size(); ++r) {
            const int32_t s = starts[r], end = s + lengths[r];
            if (s > position) out.append(content, size_t(position), size_t(s - position));
            if (auto it = replacements.find(s); it != replacements.end()) out += it->second;
            position = std::max(position, end);
        }
        if (position < int32_t(content.size())) out.append(content, size_t(position), Text::npos);
        content = std::move(out);
    }
    status.SetStatusText(Text());
}

void EncodeUrlNonAscii(Text& address, bool systemCodePage) {
    TextReplace(address, u"%", u"[-25-]");
    UrlEncodeText(address, systemCodePage ? 0 : 1, false, true, false);
    TextReplace(address, u"[-25-]", u"%");
}

void RunEngine::PrepareImageReplaceFunction(rg_TuPianTiHuanGongNeng& settings) {
    PrepareImageReplace(settings);
}

void RunEngine::ApplyImageReplaceFunction(rg_TuPianTiHuanGongNeng& settings, Text& content, Text&,
                                          int32_t sourceEncoding) {
    ApplyImageReplace(settings, content, sourceEncoding, ImageCheckWebAccess(), ImageCheckStatusLabel(),
                      &stopRequested);
}
