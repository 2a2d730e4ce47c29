#include "driver/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editing/field_drawing.h"
#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "model/field_values.h"
#include "platform/heap.h"
#include "platform/locale_codec.h"
#include "platform/shell.h"
#include "platform/state_reset.h"
#include "text/shell_quote.h"

namespace {

OutStream output_file;
bool output_file_open = false;
std::string refusal;
std::vector<std::string> sent_lines;  // of the last run that went out

struct PieceText {
    const char* text;
    std::size_t length;
};

// The text a piece stands for at this moment. `number` receives the run
// counter's digits.
PieceText piece_text(const Form& form, const LineNode* piece, char (&number)[16]) {
    if (piece->tag < 0) return {piece->text, std::strlen(piece->text)};
    if (piece->tag == 0) {
        int n = std::snprintf(number, sizeof number, "%d", form.settings.run_counter);
        return {number, static_cast<std::size_t>(n)};
    }
    const Field* f = find_field(&form.fields, piece->tag);
    if (!f) return {"", 0};
    std::string_view text = field_text(f);
    return {text.data(), text.size()};
}

bool quoted(const LineNode* piece) { return piece->tag >= 0 && piece->text[0] == PIECE_QUOTED; }

// The piece after the optional group that `open` begins (after its >]).
const LineNode* after_group(const LineNode* open) {
    int depth = 0;
    for (const LineNode* p = open; p; p = p->next) {
        if (p->tag == PIECE_GROUP_OPEN) ++depth;
        if (p->tag == PIECE_GROUP_CLOSE && --depth == 0) return p->next;
    }
    return nullptr;
}

// Whether the optional group that `open` begins goes into the command: when
// a field it refers to (in groups within it too) has a value, or when it
// refers to no field at all.
bool group_kept(const Form& form, const LineNode* open) {
    char number[16];
    bool any_field = false;
    const LineNode* end = after_group(open);
    for (const LineNode* p = open->next; p != end; p = p->next) {
        if (p->tag < 0) continue;
        if (p->tag == 0 || piece_text(form, p, number).length > 0) return true;
        any_field = true;
    }
    return !any_field;
}

// Calls `take(piece, text)` for each piece of a command in order, with the
// text it stands for now; the optional groups left out give nothing.
template <typename Take>
void for_each_piece(const Form& form, const LineNode* first_piece, Take take) {
    char number[16];
    for (const LineNode* p = first_piece; p;) {
        if (p->tag == PIECE_GROUP_OPEN && !group_kept(form, p)) {
            p = after_group(p);
            continue;
        }
        take(p, piece_text(form, p, number));  // a group's marks: the blank before it, or nothing
        p = p->next;
    }
}

bool run_mode(const Form& form) { return form.settings.command_output_mode == 0; }

LineNode* first_piece_of(const LineNode* entry) {
    return entry->pieces ? entry->pieces->next : nullptr;
}

bool no_line_end(const LineNode* entry) { return entry->text[0] != 0; }

// A command's own failure is reported after its output and the run goes
// on; only a shell that cannot be started ends the program.
void run_one(const char* command) {
    message_stream().printf("%% %s\n", command);
    if (!has_text(command)) return;
    ShellResult result = run_shell_command(command);
    switch (result.kind) {
    case ShellResult::EXITED:
        if (result.number != 0) message_stream().printf("%% exit %d\n", result.number);
        break;
    case ShellResult::SIGNALED:
        message_stream().printf("%% signal %d\n", result.number);
        break;
    case ShellResult::NOT_STARTED:
        fail_cannot_execute(shell_path(), result.number);
    }
}

// The command lines of one run, each in a block of the bounded heap, given
// back however the run ends.
struct BuiltLines {
    std::vector<char*> texts;
    ~BuiltLines() {
        for (char* text : texts) heap_free(text);
    }
};

// Why a run cannot have a line: message `number` with the line's number and
// its length in bytes for its two %s.
std::string refusal_text(MessageNumber number, const char* fallback, int line, std::size_t bytes) {
    std::string text = program_message(number, fallback);
    for (const std::string& figure : {std::to_string(line), std::to_string(bytes)}) {
        std::size_t at = text.find("%s");
        if (at == std::string::npos) break;
        text.replace(at, 2, figure);
    }
    return text;
}

// Builds the command line of one output entry, the run's number-th, into a
// block of the bounded heap (the caller frees it). Returns nullptr, with
// `reason` set, when the run cannot have the line whole.
char* build_line(const Form& form, const LineNode* entry, int number, std::string& reason) {
    const LineNode* first = first_piece_of(entry);
    std::size_t length = command_length(form, first);
    char* text = static_cast<char*>(heap_alloc(length + 1));
    if (!text) {
        reason = refusal_text(MSG_LINE_OUT_OF_MEMORY, "command line %s does not fit in memory: %s bytes", number,
                              length);
        return nullptr;
    }
    build_command(form, text, first);
    if (run_mode(form)) {
        // The system's limit is on the bytes the shell is given.
        std::size_t external = codec_active() ? codec_out(std::string_view(text, length)).size() : length;
        if (external > shell_command_limit()) {
            heap_free(text);
            reason = refusal_text(MSG_LINE_TOO_LONG, "command line %s is too long: %s bytes", number, external);
            return nullptr;
        }
    }
    return text;
}

// Builds every line of the run; false (and the reason stored) when one
// cannot be had whole.
bool build_all(const Form& form, BuiltLines& lines) {
    int number = 0;
    for (const LineNode* entry = form.output_entries.next; entry; entry = entry->next) {
        char* text = build_line(form, entry, ++number, refusal);
        if (!text) return false;
        lines.texts.push_back(text);
    }
    return true;
}

}  // namespace

OutStream& output_stream() { return output_file_open ? output_file : std_output(); }

void open_output_file(const Settings& settings) {
    if (!settings.has_output_file) return;
    if (!output_file.open_file(settings.output_file.c_str(), settings.output_append)) {
        fail_cannot_open(settings.output_file.c_str(), errno);
    }
    output_file_open = true;
}

void reset_commands() {
    if (output_file_open) output_file.close();
    output_file_open = false;
    refusal.clear();
    sent_lines.clear();
}
static const StateReset state_reset{"commands", ResetStage::driver, reset_commands};

bool has_text(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p != ' ' && *p != '\t') return true;
    }
    return false;
}

bool value_goes_in_as_words(const Form& form, int field) {
    bool referred = false;
    for (const LineNode* entry = form.output_entries.next; entry; entry = entry->next) {
        for (const LineNode* p = first_piece_of(entry); p; p = p->next) {
            if (p->tag != field) continue;
            if (quoted(p)) return false;
            referred = true;
        }
    }
    return referred;
}

const char* command_refusal() { return refusal.c_str(); }

const std::vector<std::string>& last_sent_lines() { return sent_lines; }

std::size_t command_length(const Form& form, const LineNode* first_piece) {
    std::size_t n = 0;
    for_each_piece(form, first_piece, [&n](const LineNode* p, PieceText t) {
        n += quoted(p) ? shell_quoted_length(t.text, t.length) : t.length;
    });
    return n;
}

void build_command(const Form& form, char* buffer, const LineNode* first_piece) {
    std::size_t n = 0;
    for_each_piece(form, first_piece, [&n, buffer](const LineNode* p, PieceText t) {
        if (quoted(p)) {
            n += shell_quote_into(buffer + n, t.text, t.length);
        } else {
            std::memcpy(buffer + n, t.text, t.length);
            n += t.length;
        }
    });
    buffer[n] = '\0';
}

std::vector<BuiltLine> next_run_lines(const Form& form) {
    std::vector<BuiltLine> lines;
    bool continued = false;  // the last entry had no line end: this one goes on its line
    int number = 0;
    for (const LineNode* entry = form.output_entries.next; entry; entry = entry->next) {
        std::string reason;
        char* built = build_line(form, entry, ++number, reason);
        BuiltLine line = built ? BuiltLine{built, false} : BuiltLine{std::move(reason), true};
        if (built) heap_free(built);
        if (!continued) {
            lines.push_back(std::move(line));
        } else if (!lines.back().refused) {  // a line with a part refused is refused
            if (line.refused) {
                lines.back() = std::move(line);
            } else {
                lines.back().text += line.text;
            }
        }
        continued = !run_mode(form) && no_line_end(entry);
    }
    return lines;
}

bool run_commands(const Form& form) {
    const Settings& settings = form.settings;
    refusal.clear();
    BuiltLines lines;
    if (!build_all(form, lines)) return false;
    // The lines as they go out: in write mode an entry without a line end
    // goes on with the next.
    sent_lines.clear();
    bool continued = false;
    std::size_t at = 0;
    for (const LineNode* entry = form.output_entries.next; entry; entry = entry->next) {
        if (continued) {
            sent_lines.back() += lines.texts[at++];
        } else {
            sent_lines.emplace_back(lines.texts[at++]);
        }
        continued = !run_mode(form) && no_line_end(entry);
    }
    // With --json the lines go into the JSON object instead.
    if (settings.json_output && !run_mode(form)) return true;
    // The screen's bytes (the cleared form, the screen given back) reach the
    // terminal before any command line does.
    screen_stream().flush();
    std::size_t index = 0;
    for (const LineNode* entry = form.output_entries.next; entry; entry = entry->next) {
        const char* text = lines.texts[index++];
        if (run_mode(form)) {
            run_one(text);
            continue;
        }
        output_stream().puts(text);
        if (!no_line_end(entry)) output_stream().putc('\n');
    }
    if (run_mode(form)) return true;
    // Command lines that cannot be written (a closed standard output, a full
    // disk) end the program as an error rather than pass for delivered.
    if (!output_file_open) {
        flush_or_fail(std_output(), "standard output");
        return true;
    }
    // Closed and opened again for appending, so that what this run wrote
    // is in the file and the next run adds to it.
    if (!output_file.close()) {
        output_file_open = false;
        fail_cannot_write(settings.output_file.c_str(), output_file.error());
    }
    if (!output_file.open_file(settings.output_file.c_str(), true)) {
        output_file_open = false;
        fail_cannot_open(settings.output_file.c_str(), errno);
    }
    return true;
}
