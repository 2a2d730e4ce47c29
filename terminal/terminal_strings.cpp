#include "terminal/terminal_strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp932_table.h"
#include "platform/locale_codec.h"
#include "platform/state_reset.h"
#include "platform/streams.h"
#include "platform/terminal_mode.h"

namespace {

const char* const TERM_DEFAULTS[TS_COUNT] = {
    "\x1b[m",   // TS_END
    "\x1b[m",   // TS_SCREEN
    "\x1b[m",   // TS_FIELD
    "\x1b[7m",  // TS_REVERSE
    "\x1b[4m",  // TS_UNDERLINE
    "",         // TS_CURSOR_ON: set by the terminal type
    "",         // TS_CURSOR_OFF: set by the terminal type
    "\x1b[2J",  // TS_CLEAR
};

struct TypeStrings {
    uint16_t type;
    const char* cursor_on;
    const char* cursor_off;
};

const TypeStrings TYPE_STRINGS[] = {
    {TERM_PC98, "\x1b[>5l", "\x1b[>5h"},
    {TERM_J3, "\x1b[>5l", "\x1b[>5h"},
    {TERM_FMOA, "\x1b[0v", "\x1b[1v"},
};

bool screen_saved = false;  // the user's screen is put away behind the form
bool paste_marked = false;  // the terminal brackets pasted text

// The window, 0 for no limit, and where the next screen text goes.
int window_rows = 0;
int window_columns = 0;
int cursor_row = 1;
int cursor_column = 1;

// The bytes of the first n of `text` that fit from the cursor to the
// window's edge.
std::size_t fitting(const char* text, std::size_t n) {
    if (window_columns <= 0) return n;
    if (window_rows > 0 && cursor_row > window_rows) return 0;
    int room = window_columns - cursor_column + 1;
    std::size_t i = 0;
    int used = 0;
    while (i < n) {
        if (text[i] == '\x1b' && text[i + 1] == '[') {  // a sequence takes no column
            std::size_t j = i + 2;
            while (j < n && !(text[j] >= 0x40 && text[j] <= 0x7E)) ++j;
            i = j < n ? j + 1 : n;
            continue;
        }
        int width = cp932_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < n ? 2 : 1;
        if (used + width > room) break;
        used += width;
        i += static_cast<std::size_t>(width);
    }
    return i;
}

// Writes the decimal digits of a number at p, as %d does; returns the end.
char* put_number(char* p, int value) {
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    if (value < 0) *p++ = '-';
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

// "\e[" number final, or "\e[" row ";" column final.
std::size_t csi(char* out, int first, char final, int second = -1) {
    char* p = out;
    *p++ = '\x1b';
    *p++ = '[';
    p = put_number(p, first);
    if (second >= 0) {
        *p++ = ';';
        p = put_number(p, second);
    }
    *p++ = final;
    *p = '\0';
    return static_cast<std::size_t>(p - out);
}

void set_string(int n, const char* text) {
    std::memset(term_strings[n], 0, TERM_STRING_MAX + 1);
    std::strncpy(term_strings[n], text, TERM_STRING_MAX);
}

}  // namespace

char term_strings[TS_COUNT][TERM_STRING_MAX + 1];

namespace {
// The table holds its defaults from program start.
[[maybe_unused]] const bool defaults_loaded = (reset_terminal_strings(), true);
}  // namespace

void reset_terminal_strings() {
    for (int n = 0; n < TS_COUNT; ++n) set_string(n, TERM_DEFAULTS[n]);
    screen_saved = false;
    paste_marked = false;
    window_rows = window_columns = 0;
    cursor_row = cursor_column = 1;
}
static const StateReset state_reset{"terminal strings", ResetStage::text, reset_terminal_strings};

void term_use_type_strings(uint16_t type) {
    for (const TypeStrings& t : TYPE_STRINGS) {
        if (t.type != type) continue;
        set_string(TS_CURSOR_ON, t.cursor_on);
        set_string(TS_CURSOR_OFF, t.cursor_off);
        return;
    }
}

void term_send(int n) {
    if (n < 0 || n >= TS_COUNT) return;
    screen_stream().puts(term_strings[n]);
}

void term_move(int row, int column) {
    char seq[32];
    screen_stream().write(seq, csi(seq, row, 'H', column));
    cursor_row = row;
    cursor_column = column;
}

void term_right(int n) {
    if (n <= 0) return;
    char seq[16];
    screen_stream().write(seq, csi(seq, n, 'C'));
    cursor_column += n;
}

namespace {

// Writes n bytes of screen text as far as they fit, through the screen
// writer or, for quick screen lines, the console writer.
void put_text(const char* text, std::size_t n, bool console) {
    std::size_t fit = fitting(text, n);
    if (console) {
        std::string cut(text, fit);
        console_write(cut.c_str());
    } else {
        screen_stream().write(text, fit);
    }
    cursor_column += static_cast<int>(n);
}

void put_move(int row, int column, bool console) {
    if (!console) return term_move(row, column);
    char place[32];
    csi(place, row, 'H', column);
    console_write(place);
    cursor_row = row;
    cursor_column = column;
}

}  // namespace

void term_text(const char* text) { put_text(text, std::strlen(text), false); }

void term_move_into(int row, int column, const char* text, int offset) {
    term_move(row, column + codec_screen_columns(text, static_cast<std::size_t>(offset)));
}

void term_screen_line(int row, const char* text, const int* stops, int count, bool console) {
    put_move(row, 1, console);
    std::size_t n = std::strlen(text);
    std::size_t from = 0;
    for (int k = 0; k < count; ++k) {
        if (stops[k] < 1) continue;
        std::size_t to = static_cast<std::size_t>(stops[k] - 1);
        if (to <= from || to >= n) continue;
        // A piece drawn as wide as its bytes leaves the cursor where the
        // next one belongs: it goes on in the same write.
        if (codec_screen_columns(text + from, to - from) == static_cast<int>(to - from)) continue;
        put_text(text + from, to - from, console);
        put_move(row, stops[k], console);
        from = to;
    }
    put_text(text + from, n - from, console);
}

void term_padded(const char* text, int width, bool left) {
    if (width < 0) {
        left = true;
        width = -width;
    }
    std::size_t length = std::strlen(text);
    std::size_t pad = static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
    char small[512];
    std::string big;
    char* out = small;
    if (length + pad + 1 > sizeof small) {
        big.resize(length + pad + 1);
        out = big.data();
    }
    std::memset(out + (left ? length : 0), ' ', pad);
    std::memcpy(out + (left ? 0 : pad), text, length);
    out[length + pad] = '\0';
    term_text(out);
}

void term_number(int value, int width) {
    char digits[16];
    *put_number(digits, value) = '\0';
    term_padded(digits, width, false);
}

void term_update_window() {
    int rows = 0, columns = 0;
    if (!terminal_window_size(rows, columns)) rows = columns = 0;
    term_set_window(rows, columns);
}

void term_set_window(int rows, int columns) {
    window_rows = rows;
    window_columns = columns;
}

int term_window_rows() { return window_rows; }
int term_window_columns() { return window_columns; }

void term_message_row(const char* text) {
    if (window_rows <= 0 || window_columns <= 0) return;
    term_move(window_rows, 1);
    screen_stream().puts("\x1b[K");  // first: the text may reach the last column
    term_text(text);
}

void term_bell() { screen_stream().putc('\a'); }

// Today's terminals leave the cursor where it was on "\e[2J"; the consoles
// the scripts were written for moved it home, so a clear string ending with
// it is followed by "\e[H".
void term_clear(bool form_lines_only, int lines) {
    if (form_lines_only) {
        char seq[32];
        screen_stream().write(seq, csi(seq, lines, 'H', 1));
        screen_stream().puts("\x1b[1J\x1b[K\x1b[1;1H");
        return;
    }
    term_send(TS_CLEAR);
    const char* clear = term_strings[TS_CLEAR];
    std::size_t n = std::strlen(clear);
    if (n >= 4 && std::strcmp(clear + n - 4, "\x1b[2J") == 0) screen_stream().puts("\x1b[H");
}

// There is no text screen memory to copy: the terminal's alternate screen
// keeps the user's screen while the form is shown.
void term_save_screen() {
    screen_stream().puts("\x1b[s");
    screen_stream().puts("\x1b[?1049h");
    screen_saved = true;
}

void term_restore_screen() {
    screen_stream().puts("\x1b[?1049l");
    screen_stream().puts("\x1b[u");
    screen_saved = false;
}

bool term_screen_saved() { return screen_saved; }

void term_paste_mode(bool on) {
    screen_stream().puts(on ? "\x1b[?2004h" : "\x1b[?2004l");
    paste_marked = on;
}

bool term_paste_mode_on() { return paste_marked; }

void term_form_mode(bool form) {
    const char seq[2] = {'\x1b', form ? '0' : '1'};
    screen_stream().write(seq, 2);
}
