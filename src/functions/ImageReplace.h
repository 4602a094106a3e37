// Image replacement: finds the images of an article (img elements, or, in an article without any,
// one address per line) and, for the images it selects, deletes their code, their line or their
// paragraph, or puts a new image in their place. It selects all images, a random number of them,
// the n-th one, or those whose address cannot be reached; for the last it asks every address over
// HTTP through the web access object, pauses between checks when told to, and shows its progress
// through a status sink (the status label of the function's settings page).
#pragma once

#include <cstdint>

#include "base/core/Containers.h"
#include "base/core/Text.h"
#include "services/NonRepeatingRandom.h"

class rg_VarnixWangYeFangWenLei;

// The stored settings of the function (the ini key of each in its comment).
struct ImageReplaceSettings {
    int32_t Target = 0;       // 替换目标: 0 unreachable images, 1 all, 2 the image ImageNumber, 3 random
    Text RandomCount;         // 随机数量: "3" or a range "1-5"
    int32_t ImageNumber = 0;  // 指定序号: n-th from 1, negative from the end, 0 none
    int32_t Action = 0;       // 替换动作: 0 delete the image, 1 its line, 2 its <p> paragraph, 3 a new image
    Text NewImages;           // 新图片: one address or img tag per line
    int32_t AddressEncoding = 0;  // 中文图片地址: 0 none, 1 by the article's encoding, 2 UTF-8, 3 ANSI
    Text BaseAddress;             // 父地址: relative addresses are resolved against it before a check
    int32_t RefererMode = 0;      // 来路: 0 none, 1 none / the address / a search engine, 2 Referer
    Text Referer;                 // 指定来路
    Text IntervalSeconds;         // 间隔秒: pause after each check, fractions allowed
};

// What the prepare step makes of the settings for one run; the picker carries its state from one
// article to the next.
struct ImageReplaceRunState {
    int32_t RandomCountMin = 0;
    int32_t RandomCountMax = 0;
    TextArray NewImageList;
    rg_VarnixSuiJiShuBuChongFuLei NewImagePicker;
};

// Where the function shows the progress of its checks: a text it sets and reads back.
class ImageCheckStatus {
  public:
    virtual ~ImageCheckStatus() = default;
    virtual void SetStatusText(const Text& text) = 0;
    virtual Text StatusText() const = 0;
};

// The third referer of referer mode 1: the home page of a large public search engine.
extern const char16_t* const kSearchEngineReferer;

// Once per run: the random count's bounds (target 3) and the new image list with a fresh picker
// (action 3).
void PrepareImageReplace(const ImageReplaceSettings& settings, ImageReplaceRunState& state);

// Rewrites the content. sourceEncoding is the article's (0 ANSI, 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE)
// and only serves address encoding 1. The status text is emptied at the end.
void ApplyImageReplace(Text& content, int32_t sourceEncoding, const ImageReplaceSettings& settings,
                       ImageReplaceRunState& state, rg_VarnixWangYeFangWenLei& web, ImageCheckStatus& status);

// Percent-encodes the bytes of non-ASCII characters, spaces, "+", CR and LF of an address in the
// ANSI code page (systemCodePage) or UTF-8; escapes already in the address stay as they are.
void EncodeUrlNonAscii(Text& address, bool systemCodePage);
