#include "view/preview.h"

#include <algorithm>
#include <cstring>

#include "view/paint.h"
#include "platform/locale_codec.h"
#include "script/setting_rules.h"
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

void CommandPreview::painted(const Screen&) {
    lent_ = false;
    shown_.reset();
    waited_.reset();
}

// The row in the window, or 0 for none: the last row only below the whole
// form, so that no line of the form is drawn over unasked.
int CommandPreview::row(const Form& form, const Screen& screen) const {
    int window_rows = screen.rows();
    if (form.settings.preview_row == PREVIEW_OFF) return 0;
    if (form.settings.preview_row == PREVIEW_LAST_ROW) {
        if (window_rows <= 0) return 0;
        if (screen.view_height() > 0) return window_rows;  // a scrolled form keeps off the last row
        int rows, columns;
        form_size(form, rows, columns);
        return rows < window_rows ? window_rows : 0;
    }
    if (window_rows > 0 && form.settings.preview_row > window_rows) return 0;
    return form.settings.preview_row;
}

void CommandPreview::update(const Form& form, Screen& screen) {
    int at = row(form, screen);
    if (at == 0) {
        // No row now: what the message row says meanwhile is not on the
        // preview's row when it has one again.
        messages_seen_ = screen.message_count();
        return;
    }
    if (lent_ && at == screen.rows()) return;
    // Looked up at the first drawing: converting the mark fills a block of
    // the character tables, which a form without a preview need not wait for.
    if (!ellipsis_) ellipsis_ = ellipsis_for_locale();
    std::string text = preview_text(lines_of_(form), screen.columns(), ellipsis_);
    if (at == screen.rows() && screen.message_count() != messages_seen_) {
        messages_seen_ = screen.message_count();
        waited_ = shown_ ? *shown_ : text;
        shown_.reset();
    }
    if (waited_) {
        if (*waited_ == text) return;
        waited_.reset();
    }
    if (shown_ && *shown_ == text) return;
    draw(screen, at, text);
}

void CommandPreview::row_back(const Form& form, Screen& screen) {
    lent_ = false;
    messages_seen_ = screen.message_count();
    shown_.reset();
    waited_.reset();
    update(form, screen);
}

// The row as one run; the screen writes only what changed of it.
void CommandPreview::draw(Screen& screen, int row, const std::string& text) {
    int attribute = screen.attribute();
    screen.send(TS_SCREEN);
    screen.window_rows(true);  // where it is whatever rows of the form show
    if (row == screen.rows()) {
        // The message row: the preview takes it over from what it said.
        screen.message_row(text.c_str());
        messages_seen_ = screen.message_count();
    } else {
        screen.move(row, 1);
        screen.erase_to_end();
        screen.text(text.c_str());
    }
    screen.window_rows(false);
    screen.send(attribute);
    shown_ = text;
}
