// Hides the HTML tags of a text behind a placeholder so that an operation can work on the text as if
// it had no markup, then puts the tags back in order. The k-th placeholder found from the start
// receives the k-th tag of the hidden text, so an operation may change anything but the placeholders
// themselves. The placeholder is assumed not to occur in the text.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

class rg_VarnixHTMLZhanWeiHuiFuLei : public Object<rg_VarnixHTMLZhanWeiHuiFuLei> {
  public:
    ByteBuffer Placeholder;        // UTF-16LE bytes; empty until HideTags
    std::vector<ByteBuffer> Tags;  // UTF-16LE bytes of each hidden tag, the last tag of the text first

    // Replaces every tag (a "<" up to the nearest ">" after it with no other ">" between) by the
    // placeholder: placeholderText when it is not empty, else placeholderBytes (an odd byte count is
    // padded with a zero byte to a whole code unit), else five U+FFFF. Forgets earlier tags.
    void HideTags(Text& text, const Text& placeholderText, const ByteBuffer* placeholderBytes);
    // Replaces placeholders, from the start, by the tags in their text order; placeholders beyond the
    // last tag stay. Tags left over are dropped, or with appendLeftovers appended at the end in order.
    // The tags stay in the object.
    void RestoreTags(Text& text, int32_t appendLeftovers);

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixHTMLZhanWeiHuiFuLei, Placeholder, Tags)
};

// The same hiding and restoring for a function's own use, with a placeholder text (not empty): the
// tags are kept as one text and where each ends, a few bytes a tag instead of a buffer each (an
// article of many megabytes holds millions of tags).
class HiddenTags {
  public:
    void Hide(Text& text, TextView placeholder);
    void Restore(Text& text, bool appendLeftovers) const;

  private:
    Text placeholder_;
    Text tags_;                   // the tags in text order, one after another
    std::vector<uint32_t> ends_;  // where each tag ends in tags_
};
