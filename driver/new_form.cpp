/*
 * Builds a form script from the options found in a command's manual page or in its --help output.
 * One path serves the command line: the words are parsed, the options extracted and counted, the
 * script composed in memory, and only then is an output chosen and opened, so a run that finds no
 * options leaves no file behind. The other path returns the script as a string, with typed words
 * filled in, and reports nothing itself. Failures on the command-line path end the program with
 * status 1, and success ends it too.
 */
#include "driver/new_form.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "errors/error_report.h"
#include "manual/form_script.h"
#include "manual/help_text.h"
#include "manual/page_lookup.h"
#include "manual/page_reading.h"
#include "platform/child_output.h"
#include "platform/file_replace.h"
#include "platform/locale_codec.h"
#include "platform/streams.h"
#include "platform/system.h"

namespace {

// The notice in options_from_help spells this out as "2 seconds"; the two must change together.
constexpr int HELP_TIMEOUT_MS = 2000;
constexpr std::size_t HELP_BOUND = 1024 * 1024;

[[noreturn]] void new_usage() {
    message_stream().puts("zarvel: usage: zarvel --new COMMAND [-o FILE] [--force] [--from-help]\n");
    exit_program(1);
}

[[noreturn]] void new_error(const std::string& text) {
    message_stream().printf("zarvel error: %s\n", text.c_str());
    exit_program(1);
}

// Makes the directories of a path that are missing, as mkdir -p.
bool make_directories(const std::string& dir) {
    // The search starts one past the last slash, so a leading slash yields no empty prefix: "/a/b"
    // tries "/a", then "/a/b". The last round has no slash left, and substr with npos gives the
    // whole path.
    std::string path;
    std::size_t at = 0;
    while (at != std::string::npos) {
        at = dir.find('/', at + 1);
        path = dir.substr(0, at);
        if (path.empty()) continue;
        // A directory that is already there is the normal case for the upper levels. On other
        // failures errno is left for the caller's message.
        if (mkdir(codec_file_name(path.c_str()).c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

struct Counts {
    int options = 0, values = 0, choices = 0;
};

// An option with both a value and choices counts in both, so the figures need not add up to the
// options.
Counts count(const PageOptions& page) {
    Counts c;
    for (const PageOption& o : page.options) {
        ++c.options;
        if (!o.value.empty()) ++c.values;
        if (!o.choices.empty()) ++c.choices;
    }
    return c;
}

PageOptions options_from_help(const std::string& command, std::string& source) {
    ChildOutput run = run_for_output({command, "--help"}, HELP_TIMEOUT_MS, HELP_BOUND);
    if (!run.started) new_error("can't run `" + command + "': " + std::strerror(run.error));
    // A timeout is only a notice: what was printed until then is still searched for options.
    if (run.timed_out) message_stream().printf("zarvel: `%s --help' was stopped after 2 seconds\n", command.c_str());
    source = "`" + command + " --help'";
    std::string text = codec_out(codec_in(run.output));
    return extract_options(help_text_tree(text, command), command);
}

}  // namespace

std::string form_from_manual(const std::string& command, const std::string& typed, const std::vector<TypedWord>& words) {
    const std::string outside = codec_out(command);
    std::string page = find_manual_page(outside);
    if (page.empty()) return "";
    PageReading reading = read_manual_page(page, outside);
    // An unreadable page gives "" as well, just like a missing one; the caller can't tell them
    // apart.
    if (!reading.read || reading.options.options.empty()) return "";
    FormFill fill = read_typed_words(reading.options, words);
    fill.command = typed;
    return write_form_script(reading.options, {"A form for " + outside + ", made from its manual page " + page + "."},
                             &fill);
}

void new_form_words(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--new") != 0) return;
    std::string command, output;
    bool force = false, from_help = false, have_output = false;
    for (int i = 2; i < argc; ++i) {
        const char* w = argv[i];
        if (std::strcmp(w, "--force") == 0) {
            force = true;
        } else if (std::strcmp(w, "--from-help") == 0) {
            from_help = true;
        } else if (std::strcmp(w, "-o") == 0) {
            // The word after -o is taken as it stands, which lets "-o -" through although a
            // leading dash is refused elsewhere. A second -o is a usage error.
            if (i + 1 >= argc || have_output) new_usage();
            output = argv[++i];
            have_output = true;
        } else if (w[0] == '-' || !command.empty()) {
            new_usage();
        } else {
            command = w;
        }
    }
    if (command.empty()) new_usage();

    // The names outside are the locale's; the page's texts are UTF-8.
    const std::string outside = codec_out(command);
    std::string source;
    PageOptions page;
    if (from_help) {
        page = options_from_help(outside, source);
    } else {
        std::string path = find_manual_page(outside);
        if (path.empty()) new_error("no manual page for `" + command + "' (--from-help reads what `" + command + " --help' prints)");
        PageReading reading = read_manual_page(path, outside);
        if (!reading.read) new_error("can't read `" + codec_in(path) + "': " + std::strerror(reading.error_value));
        source = codec_in(path);
        // These three conditions don't stop the run: the options gathered so far are used.
        if (reading.damaged) message_stream().printf("zarvel: %s is damaged: read up to the damage\n", source.c_str());
        if (reading.cut) message_stream().printf("zarvel: %s is too long: its first 16 MB read\n", source.c_str());
        if (reading.include_loop) message_stream().printf("zarvel: %s includes itself: the loop was cut\n", source.c_str());
        page = std::move(reading.options);
    }
    Counts c = count(page);
    // Told before the check for no options, so the counts are seen even when nothing gets written.
    message_stream().printf("zarvel: %s: %d options, %d with a value, %d with choices, %d merged; %d arguments\n",
                            source.c_str(), c.options, c.values, c.choices, page.merged,
                            static_cast<int>(page.arguments.size()));
    if (c.options == 0) new_error("no options found in " + source + ": nothing written");

    std::string how = "zarvel --new " + outside + (from_help ? " --from-help" : "");
    std::string script = write_form_script(page, {"A form for " + outside + ", made by `" + how + "'", "from " + codec_out(source) + "."});
    if (!have_output) {
        // Only this default directory is made when missing; the directory of a FILE given with -o
        // must exist.
        std::string dir = user_form_directory();
        if (dir.empty()) new_error("no directory for forms: set HOME or XDG_DATA_HOME, or give -o FILE");
        if (!make_directories(dir)) new_error("can't make `" + dir + "': " + std::strerror(errno));
        output = dir + "/" + command + ".zvl";
    }
    OutStream& out_stream = std_output();
    OutStream file;
    OutStream* out = &out_stream;
    if (output != "-") {
        FileTarget target = file_target(output);
        // Anything found at the name needs --force, a device or FIFO included, and the default
        // name is held to the same rule.
        if (target.kind != TargetKind::Missing && !force) new_error("`" + output + "' exists: --force replaces it");
        if (!file.open_file(output.c_str(), false)) fail_cannot_open(output.c_str(), errno);
        out = &file;
    }
    out->write(script.data(), script.size());
    if (out == &file) {
        // The write's own result isn't looked at; a failure is taken from the close, so the
        // "wrote" message must come after it.
        if (!file.close()) fail_cannot_write(output.c_str(), file.error());
        message_stream().printf("zarvel: wrote %s\n", output.c_str());
    } else {
        flush_or_fail(out_stream, "standard output");
    }
    exit_program(0);
}
