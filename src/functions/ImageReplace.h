// Image replacement: finds the images of an article (img elements, or, in an article without any,
// one address per line) and, for the images it selects, deletes their code, their line or their
// paragraph, or puts a new image in their place. It selects all images, a random number of them,
// the n-th one, or those whose address cannot be reached; for the last it asks every address over
// HTTP through the web access object, pauses between checks when told to, and shows its progress
// through a status sink (the status label of the function's settings page).
#pragma once

#include <cstdint>

#include "base/core/Text.h"
#include "engine/FunctionSettings.h"
#include "engine/ImageCheckStatus.h"

class rg_VarnixWangYeFangWenLei;

// The third referer of referer mode 1: the home page of a large public search engine.
extern const char16_t* const kSearchEngineReferer;

// Once per run, on the run copy's settings (the type's prepare in the run's prepare pass): the
// random count's bounds (target 3) and the new image list with an emptied picker (action 3).
void PrepareImageReplace(rg_TuPianTiHuanGongNeng& settings);

// Rewrites the content. sourceEncoding is the article's (0 ANSI, 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE)
// and only serves "中文图片地址" 1. The new image picker carries its state to the next article of the
// run. The status text is emptied at the end.
void ApplyImageReplace(rg_TuPianTiHuanGongNeng& settings, Text& content, int32_t sourceEncoding,
                       rg_VarnixWangYeFangWenLei& web, ImageCheckStatus& status);

// Percent-encodes the bytes of non-ASCII characters, spaces, "+", CR and LF of an address in the
// ANSI code page (systemCodePage) or UTF-8; escapes already in the address stay as they are.
void EncodeUrlNonAscii(Text& address, bool systemCodePage);
