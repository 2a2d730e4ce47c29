// The encodings of manual pages. Inside this folder a page's text is UTF-8:
// a page is taken as the encoding its first lines name (an Emacs-style
// "coding:" mark), else as UTF-8 when it is valid UTF-8, else as ISO-8859-1,
// the encoding older pages were written in. What leaves the folder is the
// program's own Shift-JIS.
#pragma once

#include <string>
#include <string_view>

// The page's bytes as UTF-8.
std::string page_text_to_utf8(std::string_view bytes);
// UTF-8 text as Shift-JIS (code page 932). The punctuation of typesetting
// (curved quotes, dashes, the non-breaking blank) becomes its ASCII form; a
// character code page 932 lacks, and a byte that is no UTF-8, becomes '?'.
std::string utf8_to_sjis(std::string_view text);
