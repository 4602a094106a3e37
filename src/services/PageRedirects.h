// Links inside fetched HTML pages: the address a page sends the browser to by itself (a meta refresh
// or a simple script assignment), relative links made absolute against the page's address, and the
// host part of an address. Calling thread only; the parser's searches pump pending messages.
#pragma once

#include "base/core/Text.h"

// Removes every HTML comment: the shortest span from each "<!--" to the next "-->". A "<!--" that no
// "-->" follows stays.
void StripHtmlComments(Text& text);

// The absolute address the page redirects to, or an empty text. A meta refresh in the head (outside
// "noscript") comes first; then an assignment to location.href, self.location, window.location or
// top.location, or a window.location.replace(...) call, in the page's first script element, unless
// that script holds "if(" or "if (".
Text ExtractPageRedirect(const Text& page, const Text& pageAddress);

// The link made absolute against the page's address. "//x" gets "https:", a link with "://" is
// taken as it is, "/x" goes after the page's host, "./x" and "x" after the page's folder, and "../x"
// one folder up (however many "../" it starts with). The link is trimmed and cut before its "#".
Text ResolveRelativeUrl(const Text& pageAddress, const Text& link);

// The host of an address: from after the first "//" (or the start) to the next "/". withScheme puts
// the address's text through its first "://" in front.
Text GetUrlHost(const Text& address, bool withScheme);
