// Extraction: replaces an article's content by pieces taken out of it, or deletes those pieces.
// Pieces are found between head and tail markers, as HTML elements by tag path, by a regular
// expression (with an output template), by a wildcard pattern or by a path into a JSON document;
// every piece, or the n-th from the start or the end, is chosen.
#pragma once

#include "base/core/Containers.h"
#include "base/core/Text.h"
#include "engine/FunctionSettings.h"

// Extraction methods.
enum : int32_t {
    kExtractBetweenMarkers = 0,
    kExtractTags = 1,
    kExtractRegex = 2,
    kExtractWildcard = 3,
    kExtractJsonPath = 4,
};

// The matches of the expression as pieces: each whole match, or, with a template and its group
// numbers, the template with every "<g>" replaced by group g (0: the whole match). positions
// receives each match's start.
void FormatExtractMatches(rg_VarnixZhengZeBiaoDaShiLei& regex, const Text& content, TextArray& pieces,
                          IntArray& positions, const Text& templateText, const IntArray& groups);

// Every non-empty text between the markers (ASCII case ignored; with rightFirst the right marker
// is found first, then the nearest left marker before it), each search continuing after the previous
// right marker; withMarkers keeps both markers as the text writes them. starts receives where each
// piece begins.
void CollectMarkedPieces(const Text& text, const Text& left, const Text& right, bool rightFirst, bool withMarkers,
                         TextArray& pieces, IntArray& starts);

void PrepareExtract(rg_DiQuGongNeng& settings);
// False, with the content unchanged and the reason in error, when the expression of methods 2 and 3
// did not compile.
bool ApplyExtract(rg_DiQuGongNeng& settings, Text& content, Text* error = nullptr);
