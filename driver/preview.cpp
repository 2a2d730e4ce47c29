#include "driver/preview.h"

#include <algorithm>
#include <cstring>

#include "driver/paint.h"
#include "platform/locale_codec.h"
#include "script/settings.h"
#include "terminal/terminal_strings.h"
#include "text/sjis.h"

namespace {

constexpr const char* PROMPT = "$ ";
constexpr const char* SEPARATOR = " ; ";
constexpr const char* ELLIPSIS = "\x81\x63";  // …
constexpr const char* ASCII_ELLIPSIS = "...";

// Bytes that would move the cursor or start a sequence are not sent: the
// preview stays on its row.
void append_shown(std::string& out, const std::string& text) {
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b == '\t') {
            out += ' ';
        } else if (b < 0x20 || b == 0x7F) {
            out += '?';
        } else {
            out += c;
        }
    }
}

// Where the texts first differ, never inside a double-byte character.
std::size_t common_start(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i > 0 && sjis_byte_type(a.c_str(), static_cast<int>(i - 1)) == 1) --i;
    return i;
}

// "…" where the locale's terminal can show it; without a conversion the
// terminal may be a plain ASCII one, so three dots.
const char* ellipsis_for_locale() {
    if (!codec_active()) return ASCII_ELLIPSIS;
    std::string shown = codec_out(ELLIPSIS, CodecTarget::SCREEN);
    return shown.empty() || shown[0] == '?' ? ASCII_ELLIPSIS : ELLIPSIS;
}

}  // namespace

std::string preview_text(const std::vector<BuiltLine>& lines, int columns, const char* ellipsis) {
    std::string text = PROMPT;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += SEPARATOR;
        if (lines[i].refused) {
            text += '(';
            append_shown(text, lines[i].text);
            text += ')';
        } else {
            append_shown(text, lines[i].text);
        }
    }
    if (columns <= 0 || text.size() <= static_cast<std::size_t>(columns)) return text;
    int room = columns - static_cast<int>(std::strlen(ellipsis));
    if (room < 0) room = 0;
    text.resize(static_cast<std::size_t>(sjis_cut_length(text.c_str(), room)));
    if (text.size() + std::strlen(ellipsis) <= static_cast<std::size_t>(columns)) text += ellipsis;
    return text;
}

void CommandPreview::painted() {
    lent_ = false;
    shown_.reset();
    waited_.reset();
}

// The row in the window, or 0 for none: the last row only below the whole
// form, so that no line of the form is drawn over unasked.
int CommandPreview::row(const Form& form) const {
    int window_rows = term_window_rows();
    if (form.settings.preview_row == PREVIEW_OFF) return 0;
    if (form.settings.preview_row == PREVIEW_LAST_ROW) {
        if (window_rows <= 0) return 0;
        int rows, columns;
        form_size(form, rows, columns);
        return rows < window_rows ? window_rows : 0;
    }
    if (window_rows > 0 && form.settings.preview_row > window_rows) return 0;
    return form.settings.preview_row;
}

void CommandPreview::update(const Form& form) {
    int at = row(form);
    if (at == 0) return;
    if (lent_ && at == term_window_rows()) return;
    // Looked up at the first drawing: converting the mark fills a block of
    // the character tables, which a form without a preview need not wait for.
    if (!ellipsis_) ellipsis_ = ellipsis_for_locale();
    std::string text = preview_text(next_run_lines(form), term_window_columns(), ellipsis_);
    if (at == term_window_rows() && term_message_count() != messages_seen_) {
        messages_seen_ = term_message_count();
        waited_ = shown_ ? *shown_ : text;
        shown_.reset();
    }
    if (waited_) {
        if (*waited_ == text) return;
        waited_.reset();
    }
    if (shown_ && *shown_ == text) return;
    draw(at, text);
}

void CommandPreview::row_back(const Form& form) {
    lent_ = false;
    messages_seen_ = term_message_count();
    shown_.reset();
    waited_.reset();
    update(form);
}

// Only the part from the first change is written: the row's text is drawn
// as one run from where its drawn columns put that byte.
void CommandPreview::draw(int row, const std::string& text) {
    std::size_t from = shown_ ? common_start(*shown_, text) : 0;
    int attribute = term_attribute();
    bool plain = std::strcmp(term_strings[attribute], term_strings[TS_SCREEN]) == 0;
    if (!plain) term_send(TS_SCREEN);
    term_move_into(row, 1, text.c_str(), static_cast<int>(from));
    term_erase_to_end();  // first: the text may reach the last column
    term_text(text.c_str() + from);
    if (!plain) term_send(attribute);
    shown_ = text;
}
