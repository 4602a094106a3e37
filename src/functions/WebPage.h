// Web page cleaning: deletes or extracts tag ranges, removes tags keeping their text, tidies lines,
// strips attributes, decodes escapes, titles the images and replaces links by anchors of a list.
#pragma once

#include "base/core/Text.h"
#include "engine/FunctionSettings.h"

void PrepareWebPage(rg_WangYeGongNeng& settings);
// The title is read, never changed.
void ApplyWebPage(rg_WangYeGongNeng& settings, Text& content, const Text& title);
