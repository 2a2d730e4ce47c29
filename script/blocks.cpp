#include "script/blocks.h"

#include <cstring>
#include <string>
#include <vector>

#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "model/records.h"
#include "platform/state_reset.h"
#include "script/lexical.h"
#include "text/sjis.h"

static std::vector<std::string> program_arguments;
// The arguments are words typed at the prompt, each shell text as typed.
static bool typed_arguments = false;

void reset_blocks() {
    program_arguments.clear();
    typed_arguments = false;
}
static const StateReset state_reset{"blocks", ResetStage::script, reset_blocks};

void set_program_arguments(int count, char** words) {
    program_arguments.clear();
    for (int i = 0; i < count && words; ++i) program_arguments.emplace_back(words[i] ? words[i] : "");
}

void set_arguments_typed(bool typed) { typed_arguments = typed; }

bool is_typed_word(const char* text, std::size_t length) {
    if (!typed_arguments) return false;
    for (const std::string& a : program_arguments) {
        if (a.size() == length && std::memcmp(a.data(), text, length) == 0) return true;
    }
    return false;
}

int program_argument_count() { return static_cast<int>(program_arguments.size()); }

const char* program_argument(int n) {
    if (n < 1 || n > program_argument_count()) return nullptr;
    return program_arguments[static_cast<std::size_t>(n - 1)].c_str();
}

namespace {
// The screen text of a format line: n bytes so far, z of them taking no
// column (escape sequences).
struct ScreenText {
    char* out;
    int n = 0;
    int z = 0;
    int column() const { return n - z; }
};
}  // namespace

// At an ESC byte, or at the 'e' of "\e": writes ESC and the bytes after it up
// to and including the first letter. No letter before the line end, or no
// room left, is error 65.
static const char* copy_escape_sequence(ScreenText& st, const char* s) {
    st.out[st.n++] = '\x1b';
    ++st.z;
    ++s;
    for (;;) {
        if (*s == '\0' || st.n >= TEXT_MAX) raise_error(ERR_ESCAPE_UNFINISHED);
        char c = *s++;
        st.out[st.n++] = c;
        ++st.z;
        if (is_letter(c)) return s;
    }
}

// At a field mark: reads the placeholder, writes its blanks and records the
// field's place (field 0: the run counter). Returns the position after it.
static const char* read_field_place(Form& form, ScreenText& st, const char* s, int row) {
    const Settings& settings = form.settings;
    const char field_mark = settings.field_mark;
    const char narrowing_mark = settings.narrowing_mark;
    int column = st.column() + 1;
    int width = 1;
    ++s;
    while (*s == field_mark) {
        ++width;
        ++s;
    }
    if (!is_digit(*s)) raise_error(ERR_FIELD_NUMBER_MISSING);
    int number = 0;
    const char* after = read_number(s, number);
    width += static_cast<int>(after - s);
    s = after;
    while (*s == field_mark) {
        ++width;
        ++s;
    }
    while (*s == narrowing_mark) {
        --width;
        ++s;
    }
    if (width < 1) raise_error(ERR_FIELD_TOO_NARROW);
    // Blanks that would pass the 255 bytes of screen text are cut, and the
    // field's width with them, so the field never reaches past its blanks.
    if (width > TEXT_MAX - st.n) width = TEXT_MAX - st.n;
    std::memset(st.out + st.n, ' ', static_cast<std::size_t>(width));
    st.n += width;
    if (number == 0) {
        form.run_counter.column = static_cast<int16_t>(column);
        form.run_counter.row = static_cast<int16_t>(row);
        form.run_counter.width = static_cast<int16_t>(width);
    } else if (insert_position(&form.positions, number, width, column, row) < 0) {
        raise_error_ctx(ERR_FIELD_PLACED_TWICE, CTX_FIELD, number);
    }
    return s;
}

void read_format_line(Form& form, char* scratch, const char* line, int row) {
    const Settings& settings = form.settings;
    ScreenText st{scratch};
    const char* s = line;
    while (st.n < TEXT_MAX) {
        const char c = *s;
        if (c == '\0') break;
        if (is_lead(c)) {
            if (is_trail(s[1]) && st.n + 1 >= TEXT_MAX) break;  // the character does not fit
            s = take_double_byte(s, [&st](char lead, char second) {
                st.out[st.n++] = lead;
                st.out[st.n++] = second;
            });
            continue;
        }
        if (c == '\\') {
            const char d = s[1];
            if (d == '\0') break;
            if (is_lead(d)) {
                ++s;
            } else if (d == 'e') {
                s = copy_escape_sequence(st, s + 1);
            } else if (is_print(d)) {
                st.out[st.n++] = d;
                s += 2;
            } else {
                ++s;  // the backslash is dropped; the byte is taken on its own
            }
            continue;
        }
        if (c == '\x1b') {
            s = copy_escape_sequence(st, s);
        } else if (c == '\t') {
            const int tab = settings.tab_width;
            if (tab > 0) {
                for (int k = tab - st.column() % tab; k > 0 && st.n < TEXT_MAX; --k) st.out[st.n++] = ' ';
                form.tab_stops.push_back({static_cast<int16_t>(row), static_cast<int16_t>(st.column() + 1)});
            }
            ++s;
        } else if (c == settings.field_mark) {
            s = read_field_place(form, st, s, row);
        } else {
            if (is_print(c)) st.out[st.n++] = c;
            ++s;
        }
    }
    st.out[st.n] = '\0';
}

namespace {
// The literal text of an output line, gathered and closed into pieces of at
// most 255 bytes; how it is split is invisible in the commands built.
struct PieceBuffer {
    LineNode* head;
    char* buf;
    int n = 0;

    void close() {
        buf[n] = '\0';
        append_line(head, buf)->tag = -1;
        n = 0;
    }
    void add(char c) {
        // A NUL byte (an escape of value 0) would end the piece's text and lose
        // what follows it, so it is left out.
        if (c == '\0') return;
        if (n >= TEXT_MAX) close();
        buf[n++] = c;
    }
    void add_pair(char lead, char trail) {
        if (n + 2 > TEXT_MAX) close();
        buf[n++] = lead;
        buf[n++] = trail;
    }
    // An inserted text goes in whole, over as many pieces as it takes.
    void add_text(const char* text, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            if (is_lead(text[i]) && i + 1 < length && is_trail(text[i + 1])) {
                add_pair(text[i], text[i + 1]);
                ++i;
            } else {
                add(text[i]);
            }
        }
    }
    // An argument or environment value: as it is, or, with `how` a PIECE_
    // byte, a value piece that the command builder quotes or splits.
    // `reference` is the reference as written, for messages. Words typed at
    // the prompt go in as typed either way.
    void add_value(const char* text, char how, const char* reference, std::size_t reference_length) {
        if (how == 0 || typed_arguments) {
            add_text(text, std::strlen(text));
            return;
        }
        close();
        std::string piece(1, how);
        piece.append(reference, reference_length);
        piece += PIECE_VALUE_MARK;
        piece += text;
        append_line(head, piece.c_str())->tag = PIECE_VALUE;
    }
};
}  // namespace

// The byte after a field or parameter mark that asks for the value quoted
// (') or split into quoted words (@): the piece's PIECE_ byte, or 0.
static char reference_style(char c) {
    return c == '\'' ? PIECE_QUOTED : c == '@' ? PIECE_SPLIT : '\0';
}

static char letter_escape(char c) {
    switch (c) {
    case 'e': return '\x1b';
    case 'v': return '\v';
    case 't': return '\t';
    case 'r': return '\r';
    case 'n': return '\n';
    case 'f': return '\f';
    case 'b': return '\b';
    default: return c;
    }
}

void read_output_line(Form& form, char* scratch, const char* line) {
    LineNode* entry = append_line(&form.output_entries, "");
    entry->pieces = static_cast<LineNode*>(model_alloc(sizeof(LineNode), OOM_PIECE_LIST));
    PieceBuffer pieces{entry->pieces, scratch};
    const Settings& settings = form.settings;
    const char field_mark = settings.field_mark;
    const char parameter_mark = settings.parameter_mark;

    int open_groups = 0;  // optional groups opened and not yet closed

    const char* s = line;
    while (*s != '\0') {
        const char c = *s;
        if (is_lead(c)) {
            s = take_double_byte(s, [&pieces](char lead, char second) { pieces.add_pair(lead, second); });
        } else if (c == '\\') {
            const char d = s[1];
            if (d == '\0') {
                entry->text[0] = 1;  // no line end after this entry
                break;
            }
            if (is_lead(d)) {
                ++s;
                continue;
            }
            int value = 0;
            if (is_octal_digit(d)) {
                s = read_octal_escape(s + 1, value);
                pieces.add(static_cast<char>(value));
            } else if ((d == 'x' || d == 'X') && hex_digit_value(s[2]) >= 0) {
                s = read_hex_escape(s + 2, value);
                pieces.add(static_cast<char>(value));
            } else {
                pieces.add(letter_escape(d));
                s += 2;
            }
        } else if (c == field_mark && (s[1] == '[' || s[1] == ']')) {
            // >[ opens an optional group and >] closes it. The blank right
            // before the group belongs to it: it goes out with the group.
            char blank[2] = {'\0', '\0'};
            if (s[1] == '[') {
                if (pieces.n > 0 && (pieces.buf[pieces.n - 1] == ' ' || pieces.buf[pieces.n - 1] == '\t')) {
                    blank[0] = pieces.buf[--pieces.n];
                }
                ++open_groups;
            } else if (--open_groups < 0) {
                raise_error(ERR_GROUP_UNBALANCED);
            }
            pieces.close();
            append_line(entry->pieces, blank)->tag = s[1] == '[' ? PIECE_GROUP_OPEN : PIECE_GROUP_CLOSE;
            s += 2;
        } else if (c == field_mark) {
            // >N; >'N for the value quoted for the shell, >@N for its words.
            const char how = reference_style(s[1]);
            const char* digits = how ? s + 2 : s + 1;
            if (!is_digit(*digits)) raise_error(ERR_FIELD_NUMBER_MISSING);
            pieces.close();
            int number = 0;
            s = read_number(digits, number);
            const char flag[] = {how ? how : settings.quote_references ? PIECE_QUOTED_BY_OPTION : '\0', '\0'};
            append_line(entry->pieces, flag)->tag = static_cast<int16_t>(number);
        } else if (c == parameter_mark) {
            // %N, %0 and %NAME%; with ' after the mark (%'N) the texts
            // quoted for the shell, with @ (%@N) their words each quoted (a
            // doubled mark stays one literal mark).
            const char d = s[1];
            if (d == parameter_mark) {
                pieces.add(parameter_mark);
                s += 2;
                continue;
            }
            const char* reference = s;
            char how = reference_style(d);
            if (!how && settings.quote_references) how = PIECE_QUOTED;
            const char* after_mark = reference_style(d) ? s + 2 : s + 1;
            if (is_digit(*after_mark)) {
                int number = 0;
                s = read_number(after_mark, number);
                const std::size_t written = static_cast<std::size_t>(s - reference);
                if (number == 0) {
                    for (int i = 1; i <= program_argument_count(); ++i) {
                        if (i > 1) pieces.add(' ');
                        pieces.add_value(program_argument(i), how, reference, written);
                    }
                } else if (const char* argument = program_argument(number)) {
                    pieces.add_value(argument, how, reference, written);
                } else if (how) {
                    pieces.add_value("", how, reference, written);
                }
            } else {
                const char* value = nullptr;
                s = read_env_reference(after_mark, value, parameter_mark);
                const std::size_t written = static_cast<std::size_t>(s - reference);
                if (value) {
                    pieces.add_value(value, how, reference, written);
                } else if (how) {
                    pieces.add_value("", how, reference, written);
                }
            }
        } else {
            pieces.add(c);
            ++s;
        }
    }
    if (open_groups != 0) raise_error(ERR_GROUP_UNBALANCED);
    pieces.close();
}
