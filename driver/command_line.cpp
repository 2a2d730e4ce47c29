#include "driver/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "errors/error_report.h"
#include "model/form.h"
#include "platform/locale_codec.h"
#include "platform/streams.h"
#include "platform/system.h"
#include "script/lexical.h"
#include "script/setting_rules.h"
#include "terminal/keyboard.h"
#include "text/sjis.h"

namespace {

constexpr const char* VERSION_TEXT = "Zarvel version 1.3";

// The usage line, the options, the environment; every line within 79
// columns, so that it fits an 80-column terminal.
const char* const HELP_LINES[] = {
    "Usage: zarvel [options] <script file> [arguments]",
    "  -c CHAR    field mark (default >)",
    "  -b CHAR    narrowing mark (default <)",
    "  -p CHAR    parameter mark (default %)",
    "  -t N       tab width (default 4)",
    "  -m N       history limit (default 30)",
    "  -r N       first value of the run counter (default 1)",
    "  -s 0-4     history search: 0 off, 1 prefix, 2 prefix ignoring case,",
    "             3 substring, 4 substring ignoring case",
    "  -u +|-     drop duplicates from the histories (+, the default) or keep them",
    "  -l         keep the values from one run to the next",
    "  -h         record no histories",
    "  -q         quote every value inserted in the command lines for the shell",
    "  -P         run the built commands with /bin/sh instead of writing them to",
    "             standard output",
    "  -Q         write the screen text straight to the terminal",
    "  -M         no low-memory stop and no input method control",
    "  -J         no input method control",
    "  -E         write the error report to standard output",
    "  -D         print the debug report (free memory) and end, status 1",
    "  -W         with -P, keep the commands' output on the screen until a key",
    "             is pressed",
    "  -w         show the command lines Return would build on the last row",
    "  --batch    no terminal: build the command lines once from the starting",
    "             values, write or run them, and end",
    "  --set FIELD=VALUE  start FIELD (a name or a number) with VALUE",
    "  --answers FILE     start the fields with the FIELD=VALUE lines of FILE",
    "  --record FILE      write the last run's values to FILE, as answers",
    "  --json     write one JSON object (fields, command lines, status) instead",
    "             of the command lines",
    "  --timeout SECONDS  leave the form after so long without a key",
    "  --help     print this text and end",
    "  --version  print the version and end",
    "  --init bash|zsh|fish        print the shell code of the prompt key (Alt-Z)",
    "                              and end",
    "  --completion bash|zsh|fish  print the shell's completion of zarvel and end",
    "  --shell sh|bash|zsh|fish    quote values for that shell (default sh)",
    "  --line LINE  make the form of the command typed in LINE at the prompt,",
    "             its words the arguments, and build the line again",
    "  --typeahead KEYS  keys typed before the form came up, taken first",
    "  --new COMMAND [-o FILE] [--force] [--from-help]",
    "             write a form for COMMAND from its manual page (or its --help)",
    "Environment:",
    "  ZARVELPATH  directories searched for scripts",
    "              (default $XDG_DATA_HOME/zarvel, that is ~/.local/share/zarvel,",
    "              where --new writes; /usr/lib/zarvel;/usr/local/lib/zarvel)",
    "  ZARVELHEAP  memory the form may take, in bytes, or with K or M (default 64M)",
    "  ESCDELAY    milliseconds to wait after ESC for the rest of a key's sequence",
    "  ZARVELWIDE  1: the terminal draws ambiguous-width characters two columns",
    "              wide",
    "  LC_ALL, LC_CTYPE, LANG     the encoding of the terminal, files and arguments",
    "  LC_ALL, LC_MESSAGES, LANG  the language of the messages",
    "  ZARVEL_SHELL  the shell of --shell, when that is not given",
    "  %NAME% in a script         the variable NAME",
    "Exit status:",
    "  0    a run took place           255  left before any run",
    "  1    an error                   3    a check failed or a run was refused",
    "  124  no key within --timeout         where no one can correct it (--batch)",
    "  128+N  ended by signal N (130: SIGINT)",
};

// Writes a text that ends the program to standard output: status 0, or 1
// when standard output cannot take it.
[[noreturn]] void write_and_end(const char* const* lines, std::size_t count) {
    OutStream& out = std_output();
    for (std::size_t i = 0; i < count; ++i) out.printf("%s\n", lines[i]);
    flush_or_fail(out, "standard output");
    exit_program(0);
}

// "--help" and "--version" print to standard output and end with status 0.
[[noreturn]] void write_help() {
    write_and_end(HELP_LINES, sizeof HELP_LINES / sizeof HELP_LINES[0]);
}

[[noreturn]] void write_version() {
    const char* const lines[] = {VERSION_TEXT};
    write_and_end(lines, 1);
}

// Names what is wrong with the command line, then writes the usage text.
[[noreturn]] void usage_for(const char* problem, const char* option) {
    message_stream().printf(problem, option);
    write_usage();
}

}  // namespace

namespace {

// The option reader: single letters grouped behind one '-', an argument
// directly after its letter or as the next word. It writes nothing itself.
struct OptionReader {
    int argc;
    char** argv;
    int index = 1;     // word being read
    int position = 0;  // letter within the word; 0: at a new word
    const char* argument = nullptr;
    char letter[4] = "-?";  // the option just read, as "-x", for messages
    char long_word[16] = "";  // the long option just read, for messages
};

constexpr int OPT_END = -1;      // no more options; index is the script word
constexpr int OPT_UNKNOWN = '?'; // unknown letter
constexpr int OPT_MISSING = ':'; // a letter without its argument

// The long options that go on with the options (the other "--" words end
// them): an argument after '=' or as the next word.
enum LongOption {
    OPT_MISSING_LONG = 0x1000, OPT_BATCH, OPT_SET, OPT_ANSWERS, OPT_RECORD, OPT_JSON, OPT_TIMEOUT,
    OPT_SHELL, OPT_LINE, OPT_TYPEAHEAD,
};
struct LongOptionEntry {
    const char* word;
    int code;
    bool argument;
};
constexpr LongOptionEntry LONG_OPTIONS[] = {
    {"--batch", OPT_BATCH, false},     {"--set", OPT_SET, true},   {"--answers", OPT_ANSWERS, true},
    {"--record", OPT_RECORD, true},    {"--json", OPT_JSON, false}, {"--timeout", OPT_TIMEOUT, true},
    {"--shell", OPT_SHELL, true},      {"--line", OPT_LINE, true}, {"--typeahead", OPT_TYPEAHEAD, true},
};

// A long option of the table; nullptr when the word is none. `value` gets
// what follows its '=' (nullptr when there is none).
const LongOptionEntry* long_option(const char* word, const char*& value) {
    value = nullptr;
    for (const LongOptionEntry& entry : LONG_OPTIONS) {
        std::size_t n = std::strlen(entry.word);
        if (std::strncmp(word, entry.word, n) != 0) continue;
        if (word[n] == '\0') return &entry;
        if (word[n] == '=' && entry.argument) {
            value = word + n + 1;
            return &entry;
        }
    }
    return nullptr;
}

constexpr const char* UNKNOWN_OPTION = "zarvel: unknown option `%s'\n";
constexpr const char* MISSING_ARGUMENT = "zarvel: option `%s' needs an argument\n";

// The "--" words: the bare one ends the options; the others are known.
bool known_long_word(const char* word) {
    for (const char* known : {"--", "--help", "--version", "--init", "--completion"})
        if (std::strcmp(word, known) == 0) return true;
    return false;
}


// Returns the next option letter, OPT_END, or OPT_UNKNOWN.
int next_option(OptionReader& r) {
    r.argument = nullptr;
    if (r.position == 0) {
        if (r.index >= r.argc) return OPT_END;
        const char* word = r.argv[r.index];
        // A word not beginning with '-', and a lone "-", are the script argument.
        if (word[0] != '-' || word[1] == '\0') return OPT_END;
        if (std::strcmp(word, "--help") == 0) write_help();
        if (std::strcmp(word, "--version") == 0) write_version();
        if (word[1] == '-' && word[2] != '\0') {
            const char* value = nullptr;
            if (const LongOptionEntry* entry = long_option(word, value)) {
                std::snprintf(r.long_word, sizeof r.long_word, "%s", entry->word);
                ++r.index;
                if (entry->argument && !value) {
                    if (r.index >= r.argc) return OPT_MISSING_LONG;
                    value = r.argv[r.index++];
                }
                r.argument = value;
                return entry->code;
            }
        }
        if (word[1] == '-') {  // "--" and the known words end the options and are skipped
            if (!known_long_word(word)) usage_for(UNKNOWN_OPTION, word);
            ++r.index;
            return OPT_END;
        }
        r.position = 1;
    }
    const char* word = r.argv[r.index];
    char letter = word[r.position++];
    // A double-byte character is named whole.
    r.letter[1] = letter;
    r.letter[2] = is_lead(letter) ? word[r.position] : '\0';
    r.letter[3] = '\0';
    bool word_done = word[r.position] == '\0';
    const char* known = letter == ':' ? nullptr : std::strchr(OPTION_STRING, letter);
    if (!known) {
        if (word_done) {
            ++r.index;
            r.position = 0;
        }
        return OPT_UNKNOWN;
    }
    if (known[1] != ':') {
        if (word_done) {
            ++r.index;
            r.position = 0;
        }
        return letter;
    }
    // The letter takes an argument: the rest of this word, or the next word.
    if (!word_done) {
        r.argument = word + r.position;
        r.position = 0;
        ++r.index;
        return letter;
    }
    r.position = 0;
    if (r.index + 1 >= r.argc) {
        r.index = r.argc;
        return OPT_MISSING;
    }
    r.argument = r.argv[r.index + 1];
    r.index += 2;
    return letter;
}

// A number option: digits up to the first non-digit (the rest is ignored);
// no digit at the start raises `error`.
int16_t number_argument(const char* text, ErrorNumber error) {
    if (!is_digit(text[0])) raise_error(error);
    int value = 0;
    read_number(text, value);
    return static_cast<int16_t>(value);
}

std::string prompt_text;  // the argument of --line

// The shell named by --shell or ZARVEL_SHELL; any other name ends the
// program with status 1.
void set_shell(Settings& settings, const char* name, const char* where) {
    if (shell_kind_from_name(name, settings.shell)) return;
    message_stream().printf("zarvel error: %s takes sh, bash, zsh or fish\n", where);
    exit_program(1);
}

}  // namespace

void write_usage() {
    OutStream& out = message_stream();
    out.printf("%s\n", VERSION_TEXT);
    out.puts(" Usage: zarvel [options] <script file> [arguments]\n");
    exit_program(1);
}

int read_command_line(Form& form, int argc, char** argv) {
    Settings& settings = form.settings;
    prompt_text.clear();
    if (const char* shell = env_get("ZARVEL_SHELL"); shell && *shell) set_shell(settings, shell, "ZARVEL_SHELL");
    HistorySettings& history_settings = form.history_settings;
    OptionReader reader{argc, argv};
    for (;;) {
        int letter = next_option(reader);
        if (letter == OPT_END) break;
        const char* arg = reader.argument;
        switch (letter) {
        case 'c': set_field_mark(settings, arg[0]); break;
        case 'b': set_narrowing_mark(settings, arg[0]); break;
        case 'p': set_parameter_mark(settings, arg[0]); break;
        case 't': settings.tab_width = number_argument(arg, ERR_TAB_WIDTH_MISSING); break;
        case 'm': history_settings.history_limit = number_argument(arg, ERR_HISTORY_LIMIT_MISSING); break;
        case 'r': settings.run_counter = number_argument(arg, ERR_RUN_COUNTER_MISSING); break;
        case 's':
            if (arg[0] < '0' || arg[0] > '4') raise_error(ERR_SEARCH_LEVEL);
            settings.search_level = static_cast<int16_t>(arg[0] - '0');
            break;
        case 'u':
            if (arg[0] == '+') {
                history_settings.dedup = true;
            } else if (arg[0] == '-') {
                history_settings.dedup = false;
            } else {
                raise_error(ERR_DEDUP_SWITCH);
            }
            break;
        case 'l': settings.keep_values = true; break;
        case 'h': history_settings.history_recording = false; break;
        case 'q': settings.quote_references = true; break;
        case 'P': settings.command_output_mode = 0; break;
        case 'Q': settings.quick_output = true; break;
        case 'M':  // on the command line M also leaves the input method alone
            settings.low_memory_stop = false;
            settings.input_method_control = false;
            break;
        case 'J': settings.input_method_control = false; break;
        case 'E': error_record.to_stdout = true; break;
        case 'D': settings.debug_report = true; break;
        case 'W': settings.wait_after_run = true; break;
        case 'w': settings.preview_row = PREVIEW_LAST_ROW; break;
        case OPT_SHELL: set_shell(settings, arg, "--shell"); break;
        case OPT_LINE:
            settings.prompt_line = true;
            prompt_text = arg;
            break;
        case OPT_TYPEAHEAD:  // keys as the terminal sends them, not as texts are held
            keyboard_type_ahead(codec_active() ? codec_out(arg) : std::string(arg));
            break;
        case OPT_BATCH: settings.batch = true; break;
        case OPT_JSON: settings.json_output = true; break;
        case OPT_SET: settings.set_words.push_back(arg); break;
        case OPT_ANSWERS: settings.answers_file = arg; break;
        case OPT_RECORD: settings.record_file = arg; break;
        case OPT_TIMEOUT: read_timeout_seconds(arg, settings); break;
        case OPT_MISSING_LONG: usage_for(MISSING_ARGUMENT, reader.long_word);
        case OPT_MISSING: usage_for(MISSING_ARGUMENT, reader.letter);
        default:  // K, V, X (no command-line meaning), unknown
            usage_for(UNKNOWN_OPTION, reader.letter);
        }
    }
    // The line typed at the prompt names the script; nothing may follow.
    if (settings.prompt_line) {
        if (reader.index < argc) usage_for(UNKNOWN_OPTION, argv[reader.index]);
        return reader.index;
    }
    if (reader.index >= argc) write_usage();
    return reader.index;
}

const std::string& prompt_line_text() { return prompt_text; }
