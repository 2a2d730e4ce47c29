#include "driver/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "model/field_values.h"
#include "platform/heap.h"
#include "platform/locale_codec.h"
#include "platform/shell.h"
#include "platform/state_reset.h"
#include "platform/system.h"
#include "script/blocks.h"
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
    if (piece->tag == PIECE_VALUE) {
        const char* text = std::strchr(piece->text + 1, PIECE_VALUE_MARK) + 1;
        return {text, std::strlen(text)};
    }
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

// How the piece's text goes in: a PIECE_ byte, or 0 for as it is. Under
// option q, a selection's choice (written by the script's author) goes in
// as written.
char quote_style(const Form& form, const LineNode* piece) {
    if (piece->tag == PIECE_VALUE) return piece->text[0];
    if (piece->tag < 0) return 0;
    char how = piece->text[0];
    if (how == PIECE_QUOTED_BY_OPTION) {
        const Field* f = piece->tag > 0 ? find_field(&form.fields, piece->tag) : nullptr;
        return f && is_select(f) && !is_typing(f) ? 0 : PIECE_QUOTED;
    }
    return how;
}

// The reference as the script wrote it, for a message.
std::string reference_text(const Form& form, const LineNode* piece) {
    if (piece->tag == PIECE_VALUE) {
        return std::string(piece->text + 1, std::strchr(piece->text + 1, PIECE_VALUE_MARK));
    }
    return std::string(1, form.settings.field_mark) + "@" + std::to_string(piece->tag);
}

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

// The quoting rules of the shell the command is for: /bin/sh in run mode,
// else the shell named for the written lines.
QuoteRules quote_rules(const Form& form) {
    QuoteRules rules;
    rules.shell = run_mode(form) ? ShellKind::sh : form.settings.shell;
    rules.double_byte = codec_locale_multibyte();
    rules.user_exists = user_exists;
    rules.pair_whole = [](char lead, char trail) {
        const char pair[] = {lead, trail};
        return !codec_active() || codec_out(std::string_view(pair, 2)) != std::string_view(pair, 2);
    };
    return rules;
}

// Appends the command the pieces make now to `out`. Returns false, with
// `broken` set to the reference, when a value to be split has a quote that
// is not closed.
bool render_command(const Form& form, const LineNode* first_piece, std::string& out, std::string* broken) {
    const QuoteRules rules = quote_rules(form);
    std::vector<std::string> words;
    bool whole = true;
    for_each_piece(form, first_piece, [&](const LineNode* p, PieceText t) {
        if (!whole) return;
        const char how = quote_style(form, p);
        // A word typed at the prompt goes back as it was typed.
        if (how == 0 || is_typed_word(t.text, t.length)) {
            out.append(t.text, t.length);
        } else if (how != PIECE_SPLIT) {
            shell_quote_append(out, t.text, t.length, rules);
        } else if (!shell_split_words(t.text, t.length, rules, words)) {
            if (broken) *broken = reference_text(form, p);
            whole = false;
        } else {
            for (std::size_t i = 0; i < words.size(); ++i) {
                if (i > 0) out += ' ';
                shell_quote_append(out, words[i].data(), words[i].size(), rules);
            }
        }
    });
    return whole;
}

LineNode* first_piece_of(const LineNode* entry) {
    return entry->pieces ? entry->pieces->next : nullptr;
}

bool no_line_end(const LineNode* entry) { return entry->text[0] != 0; }

// A command's own failure is reported after its output and the run goes
// on; only a shell that cannot be started ends the program. The "% " line
// and the reports go to `echo`.
void run_one(const char* command, OutStream& echo) {
    echo.printf("%% %s\n", command);
    echo.flush();
    if (!has_text(command)) return;
    ShellResult result = run_shell_command(command);
    switch (result.kind) {
    case ShellResult::EXITED:
        if (result.number != 0) echo.printf("%% exit %d\n", result.number);
        break;
    case ShellResult::SIGNALED:
        echo.printf("%% signal %d\n", result.number);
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
// one more text (its length in bytes, a reference) for its two %s.
std::string refusal_text(MessageNumber number, const char* fallback, int line, const std::string& what) {
    std::string text = program_message(number, fallback);
    for (const std::string& figure : {std::to_string(line), what}) {
        std::size_t at = text.find("%s");
        if (at == std::string::npos) break;
        text.replace(at, 2, figure);
    }
    return text;
}

// Builds the command line of one output entry, the run's number-th, into a
// block of the bounded heap (the caller frees it). Returns nullptr, with
// `reason` set, when the run cannot have the line whole. For a line typed
// at the prompt, what it kept in front goes before the first entry (every
// command in run mode) and its tail after the last.
char* build_line(const Form& form, const LineNode* entry, int number, std::string& reason) {
    const Settings& settings = form.settings;
    const bool prompt = settings.prompt_line;
    std::string line;
    if (prompt && (run_mode(form) || entry == form.output_entries.next)) line = settings.prompt_front;
    std::string broken;
    if (!render_command(form, first_piece_of(entry), line, &broken)) {
        reason = refusal_text(MSG_QUOTE_NOT_CLOSED, "command line %s: a quote is not closed in %s", number, broken);
        return nullptr;
    }
    if (prompt && (run_mode(form) || !entry->next)) line += settings.prompt_tail;
    const std::size_t length = line.size();
    char* text = static_cast<char*>(heap_alloc(length + 1));
    if (!text) {
        reason = refusal_text(MSG_LINE_OUT_OF_MEMORY, "command line %s does not fit in memory: %s bytes", number,
                              std::to_string(length));
        return nullptr;
    }
    std::memcpy(text, line.c_str(), length + 1);
    if (run_mode(form)) {
        // The system's limit is on the bytes the shell is given.
        std::size_t external = codec_active() ? codec_out(std::string_view(text, length)).size() : length;
        if (external > shell_command_limit()) {
            heap_free(text);
            reason = refusal_text(MSG_LINE_TOO_LONG, "command line %s is too long: %s bytes", number,
                                  std::to_string(external));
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
            if (p->text[0] == PIECE_QUOTED || p->text[0] == PIECE_QUOTED_BY_OPTION) return false;
            referred = true;
        }
    }
    return referred;
}

const char* command_refusal() { return refusal.c_str(); }

const std::vector<std::string>& last_sent_lines() { return sent_lines; }

std::size_t command_length(const Form& form, const LineNode* first_piece) {
    std::string line;
    render_command(form, first_piece, line, nullptr);
    return line.size();
}

void build_command(const Form& form, char* buffer, const LineNode* first_piece) {
    std::string line;
    render_command(form, first_piece, line, nullptr);
    std::memcpy(buffer, line.c_str(), line.size() + 1);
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
    // From the prompt key, standard error is the key's file of messages:
    // the "% " lines and the commands' own errors go to the terminal in
    // their order, from a line of their own below the prompt.
    OutStream& echo = settings.prompt_line ? screen_stream() : message_stream();
    if (settings.prompt_line && run_mode(form)) {
        set_command_error_descriptor(screen_stream().fd());
        if (screen_save_on(settings)) screen_stream().puts("\r\n");
    }
    std::size_t index = 0;
    for (const LineNode* entry = form.output_entries.next; entry; entry = entry->next) {
        const char* text = lines.texts[index++];
        if (run_mode(form)) {
            run_one(text, echo);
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
