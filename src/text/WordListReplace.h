// Word-list replacement: source word n becomes replacement line n (or one of its alternatives).
#pragma once

#include <cstdint>
#include <memory>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "text/WordSet.h"

class rg_VarnixCiTiHuanLei : public Object<rg_VarnixCiTiHuanLei> {
  public:
    // Empty: a replacement line is used whole; otherwise every code unit separates alternatives.
    Text Separator;
    TextArray SourceWords;       // trimmed; empty items keep the two lists paired and never match
    TextArray ReplacementWords;  // item n replaces source word n
    int32_t Counter = 0;

    // source is the list itself, or the absolute path of an existing file that holds it (its encoding
    // is detected). The list is split at the whole itemSeparator; items are trimmed, empty ones kept.
    void LoadSourceWords(const Text& source, TextView itemSeparator);
    // Indexes SourceWords once, as read-only data that copies of this object share, so that entries
    // running side by side or one after another never index a list again. A prepared replacer
    // searches the list as it was prepared: call it again after changing SourceWords (a change of
    // the word count drops the index). Unprepared, the list is searched as it is at each call, through
    // an index of the calling thread that is rebuilt whenever another list comes along.
    void PrepareIndex();
    // The shared index; nullptr when unprepared.
    const WordSet* Index() const { return index_.get(); }
    void LoadReplacementWords(const Text& source, TextView itemSeparator);
    // Finds every source word in the unchanged content, lets the longer of overlapping hits win and
    // replaces each hit once; replaced text is never searched again.
    void ReplaceInText(Text& content) const;
    void Assign(const rg_VarnixCiTiHuanLei& other) { *this = other; }

  private:
    std::shared_ptr<const WordSet> index_;

  public:
    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixCiTiHuanLei, Separator, SourceWords, ReplacementWords, Counter)
};
