#include "driver/startup.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <new>
#include <vector>

#include "driver/command_line.h"
#include "driver/commands.h"
#include "driver/exit_handlers.h"
#include "driver/form_loop.h"
#include "driver/given_values.h"
#include "driver/run_report.h"
#include "driver/history_file.h"
#include "driver/new_form.h"
#include "driver/shell_setup.h"
#include "editing/key_map.h"
#include "errors/error_report.h"
#include "model/linking.h"
#include "model/records.h"
#include "platform/file_replace.h"
#include "platform/heap.h"
#include "terminal/input_events.h"
#include "platform/input_method.h"
#include "platform/locale_codec.h"
#include "platform/signals.h"
#include "platform/state_reset.h"
#include "platform/streams.h"
#include "platform/system.h"
#include "platform/terminal_mode.h"
#include "platform/text_file.h"
#include "script/blocks.h"
#include "script/script_reader.h"
#include "terminal/key_service.h"
#include "text/shell_line.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"
#include "terminal/terminal_query.h"
#include "terminal/terminal_strings.h"
#include "view/paint.h"

namespace {

// The blocks the debug report takes are kept on a chain (each block holds
// the address of the one before), so they stay reachable and can be given
// back when a test resets the world.
void* debug_blocks = nullptr;

void keep_debug_block(void* block) {
    std::memcpy(block, &debug_blocks, sizeof debug_blocks);
    debug_blocks = block;
}

void free_debug_blocks() {
    while (debug_blocks) {
        void* before;
        std::memcpy(&before, debug_blocks, sizeof before);
        heap_free(debug_blocks);
        debug_blocks = before;
    }
}

void reset_startup_state() {
    free_debug_blocks();
}
const StateReset state_reset{"start-up", ResetStage::driver, reset_startup_state};

// Counts how many blocks of `size` bytes the heap still gives; none is freed.
int take_blocks(std::size_t size) {
    int count = 0;
    while (void* block = heap_alloc(size)) {
        keep_debug_block(block);
        ++count;
    }
    return count;
}

// What the heap still offers once the script has been read.
void write_debug_report() {
    OutStream& out = message_stream();
    out.puts("zarvel debug: Near Heep memory can be used\n");
    out.printf("              %4d Kbytes in 1Kbyte and", take_blocks(1024));
    out.printf(" %4d bytes in 64bytes\n", take_blocks(64) * 64);
}

// The program is ending already: a terminal that is gone ends nothing more.
void flush_screen_at_exit() {
    try {
        terminal_screen().flush();
    } catch (const ProgramExit&) {
    }
}

// Gives the user's screen back when the program ends while it is put away
// (before the form loop starts, or from within it).
void restore_saved_screen() {
    if (terminal_screen().screen_saved()) terminal_screen().restore_screen();
    flush_screen_at_exit();
}

// Turns bracketed paste off when the program ends while the form is shown
// without passing the form loop's own ending (the library out of memory).
void end_paste_mode() {
    if (terminal_screen().paste_mode_on()) terminal_screen().paste_mode(false);
    flush_screen_at_exit();
}

// Pops the keyboard protocol when the program ends while the form is shown
// without passing the form loop's own ending.
void end_key_protocol() {
    term_key_protocol(false);
    flush_screen_at_exit();
}

// Reads the replies to queries sent at start-up when the program ends
// before the form has read them.
void read_pending_replies() {
    if (terminal_queries_pending()) query_terminal(terminal_keyboard());
}

// Reads standard input as a script, then gives the keyboard back to the
// form by reopening standard input on the terminal.
void read_stdin_script(ScriptReader& reader) {
    set_source_name("<stdin>");
    error_record.line = 0;
    read_script(reader, text_stdin());
    // The debug report reads no key, nor does a form filled in without a
    // person: they need no terminal, so that a script can be checked and
    // used where there is none.
    if (reader.form.settings.debug_report || reader.form.settings.batch) return;
    if (!reopen_stdin_on_console()) {
        fail_cannot_open_then("/dev/tty", errno,
                              program_message(MSG_NO_TERMINAL, "no terminal to show the form on; --batch fills it in without one"));
    }
}

// The command typed at the prompt: its name (without a path) and its words.
struct PromptCommand {
    std::string name;
    std::string typed;  // the command word as typed (\cp, /bin/cp)
    std::vector<TypedWord> words;
};

// The form of a command that has no script, made from its manual page
// (never by running it) and filled with the words typed after it; false
// when the page gives none.
bool read_manual_form(ScriptReader& reader, const PromptCommand& command) {
    std::string script = form_from_manual(command.name, command.typed, command.words);
    if (script.empty()) return false;
    set_source_name(("<manual page of " + command.name + ">").c_str());
    error_record.line = 0;
    TextFileHandle file(text_from_internal(std::move(script)));
    read_script(reader, file.get());
    return true;
}

// `searched_only`: the script is looked for along the search path alone,
// never as given or in the current directory. `prompt`: the command typed
// at the prompt, whose manual page makes the form when it has no script.
void read_named_scripts(ScriptReader& reader, const char* name, bool searched_only, const PromptCommand* prompt) {
    if (std::strcmp(name, "-") == 0) {
        read_stdin_script(reader);
        return;
    }
    // Without a person standard input is no script unless it is named:
    // a job's open input would otherwise hold the form up.
    if (!stdin_is_terminal() && !reader.form.settings.batch) {
        read_stdin_script(reader);
        error_record.line = 0;
    }
    std::string searched;
    TextFileHandle file(open_script(name, &searched, searched_only));
    if (!file) {
        const int reason = errno;
        const std::string source = error_record.source;
        if (prompt && read_manual_form(reader, *prompt)) return;
        fail_script_not_found(source.c_str(), reason, searched);
    }
    read_script(reader, file.get());
}

// Takes the line typed at the prompt (--line) apart: its command names the
// script, its words are the arguments, shell text as typed, and what stands
// in front of the command and after its words goes around the lines built.
// Returns the script's name. A line with no command ends with status 255,
// one that ends inside a quote with a message and status 1.
std::string take_prompt_line(Form& form, PromptCommand& prompt) {
    Settings& settings = form.settings;
    TypedCommand typed = read_typed_command(prompt_line_text(), settings.shell, codec_locale_multibyte());
    if (!typed.closed) {
        std::string text = program_message(MSG_PROMPT_LINE_OPEN, "the line ends inside a quote or a substitution");
        message_stream().printf("zarvel error: %s\n", text.c_str());
        exit_program(1);
    }
    if (!typed.has_command) exit_program(255);
    settings.prompt_front = typed.front_text;
    settings.prompt_tail = typed.tail;
    std::vector<std::string> words;
    for (const LineWord& w : typed.words) words.push_back(w.typed);
    std::vector<char*> pointers;
    for (std::string& w : words) pointers.push_back(w.data());
    set_program_arguments(static_cast<int>(pointers.size()), pointers.data());
    set_arguments_typed(true);
    // The form is the command's, wherever the command is run from.
    const std::string& command = typed.command.value;
    std::size_t slash = command.rfind('/');
    std::string name = slash == std::string::npos ? command : command.substr(slash + 1);
    prompt.name = name;
    prompt.typed = typed.command.typed;
    for (const LineWord& w : typed.words) prompt.words.push_back(TypedWord{w.typed, w.value, w.literal});
    return name + ".zvl";
}

// Ends the program with the error an optional include met first, as if
// reading had stopped there.
[[noreturn]] void raise_incomplete(const IncompleteInclude& incomplete) {
    const ErrorRecord& first = incomplete.error;
    error_record.number = first.number;
    std::memcpy(error_record.context, first.context, sizeof error_record.context);
    std::memcpy(error_record.context_en, first.context_en, sizeof error_record.context_en);
    std::memcpy(error_record.source, first.source, sizeof error_record.source);
    error_record.line = first.line;
    error_record.about_source = first.about_source;
    error_record.about_line = first.about_line;
    error_record.oom_site = 0;
    exit_program(1);
}

// Reads the form's scripts into `form`. An optional include that could not
// be read whole is the error it met, unless it is the history file: the
// form then starts with what could be read, says where reading failed, and
// keeps the file beside before the save replaces it.
void read_scripts(Form& form, const char* name, bool searched_only, const PromptCommand* prompt) {
    ScriptReader reader(form);
    try {
        read_named_scripts(reader, name, searched_only, prompt);
    } catch (const ProgramExit&) {
        // The first error is the one reported.
        if (reader.incomplete) raise_incomplete(*reader.incomplete);
        throw;
    }
    if (!reader.incomplete) return;
    const IncompleteInclude& incomplete = *reader.incomplete;
    const Settings& settings = form.settings;
    if (!settings.has_history_file || !settings.history_file_unset.empty() ||
        !file_same(settings.history_file, incomplete.path)) {
        raise_incomplete(incomplete);
    }
    keep_unread_history();
    tell_at_first_painting(program_message(MSG_HISTORY_UNREAD, "history %s line %s not read: %s; the file is kept as %s",
                                           {incomplete.error.source, std::to_string(incomplete.error.line),
                                            error_text(incomplete.error), unread_history_name(form)}));
}

// A script, argument or file brings more characters outside Shift-JIS than
// codes are left for them: stopping is better than losing one.
void stop_for_full_code_area() {
    message_stream().puts("zarvel error: too many characters outside Shift-JIS\n");
    exit_program(1);
}

// A file read past the reader's bounds: an endless line, or more text than
// the heap allows.
void stop_for_text_limit(TextLimit limit) {
    if (limit == TextLimit::LINE_TOO_LONG) {
        ++error_record.line;  // the line being read, not yet counted
        raise_error(ERR_LINE_TOO_LONG);
    }
    raise_out_of_memory(OOM_FILE_TEXT);
}

// A terminal that cannot show a form (TERM=dumb, or no TERM at all) is
// refused rather than drawn on as if it could.
void refuse_unfit_terminal() {
    const char* term = env_get("TERM");
    if (term && *term && std::strcmp(term, "dumb") != 0) return;
    message_stream().printf("zarvel error: %s\n",
                            program_message(MSG_TERM_CANNOT_SHOW,
                                            "the terminal (TERM=%s) cannot show a form; --batch fills it in without one",
                                            {term ? term : ""})
                                .c_str());
    exit_program(1);
}

// The form without a person: the files opened as for the form, then one
// run from the starting values.
int start_batch(Form& form) {
    open_output_file(form.settings);
    open_history_file(form);
    if (history_file_open()) register_exit_handler(save_histories);
    // No message row: what it would say about the history goes with the messages.
    if (std::string told = take_first_notice(); !told.empty()) message_stream().printf("zarvel: %s\n", told.c_str());
    if (form.settings.debug_report) {
        write_debug_report();
        exit_program(1);
    }
    check_termination();
    return batch_run(form);
}

// Start-up in its order, then the form loop; returns the loop's status.
// `on_terminal`: the keys come from the terminal (not from a test).
int start_and_run(Form& form, int argc, char** argv, EventSource& events, bool on_terminal) {
    // Everything inside is Shift-JIS, the arguments too.
    argv = codec_arguments(argc, argv);
    codec_set_area_full_handler(stop_for_full_code_area);
    text_set_limit_handler(stop_for_text_limit);
    shell_setup_words(argc, argv);
    new_form_words(argc, argv);

    set_message_file(program_path(argc > 0 ? argv[0] : nullptr));
    register_exit_handler(report_error);

    fkey_link_cursor_keys(form.keys);

    int script = read_command_line(form, argc, argv);
    // The form shows on the terminal even when standard error is
    // redirected; without a person no terminal is opened at all.
    if (on_terminal && !form.settings.batch) {
        if (!form.settings.debug_report) refuse_unfit_terminal();
        screen_to_terminal();
    }
    std::string script_name;
    PromptCommand prompt;
    if (form.settings.prompt_line) {
        script_name = take_prompt_line(form, prompt);
    } else {
        set_program_arguments(argc - script - 1, argv + script + 1);
        script_name = argv[script];
    }
    // A form for a person on a terminal: the terminal is asked what it can
    // do now, and answers while the scripts are read (the replies are read
    // before the first painting). Echo and line editing are off from here,
    // so that the replies do not show; they are read at exit too when the
    // program ends before the form, so that none is left for the shell.
    bool asked_early = false;
    if (on_terminal && !form.settings.batch && !form.settings.debug_report && &events == &keyboard_events() &&
        script_name != "-" && screen_stream().is_terminal() && terminal_save_and_quiet()) {
        register_exit_handler(terminal_restore);
        send_terminal_queries();
        register_exit_handler(read_pending_replies);
        asked_early = true;
    }

    read_scripts(form, script_name.c_str(), form.settings.prompt_line, form.settings.prompt_line ? &prompt : nullptr);
    link_step(form);
    apply_given_values(form);
    const Settings& settings = form.settings;
    if (settings.batch) return start_batch(form);
    if (settings.timeout_seconds > 0) events.set_idle_limit(settings.timeout_seconds * 1000);

    if (settings.input_method_control) {
        fep_begin();
        register_exit_handler(fep_end);
    }

    // Function-key takeover and screen save work on every terminal.
    if (settings.terminal_options & TOPT_FKEY_TAKEOVER) {
        fkey_read_saved();
        fkey_install();
        register_exit_handler(fkey_restore);
    }

    open_output_file(form.settings);
    open_history_file(form);
    if (history_file_open()) register_exit_handler(save_histories);

    bool raw = terminal_save_and_raw();
    if (!asked_early) register_exit_handler(terminal_restore);

    signals_ignore_interrupt();

    if (settings.debug_report) {
        write_debug_report();
        exit_program(1);
    }

    // What the terminal can do, asked once, in raw mode so that its replies
    // are not echoed; keys typed meanwhile are kept.
    if (raw && &events == &keyboard_events() && screen_stream().is_terminal()) query_terminal(terminal_keyboard());

    // The alternate screen is taken last, so that a message of start-up
    // (a file that cannot be opened, the debug report) stays on the user's
    // screen.
    if (screen_save_on(settings)) {
        terminal_screen().save_screen();
        register_exit_handler(restore_saved_screen);
    }
    register_exit_handler(end_paste_mode);
    // Popped on the screen it was pushed on: before the user's screen is
    // given back.
    if (terminal_answers().key_protocol) register_exit_handler(end_key_protocol);

    // A terminating signal that came during start-up ends the program here.
    check_termination();
    int status = form_loop(form, events, terminal_screen());
    note_leaving_values(form);
    write_run_report(form, status);
    return status;
}

}  // namespace

namespace {

int run_main(int argc, char** argv, EventSource& events, bool on_terminal) {
    heap_limit_from_environment();
    signals_install();
    int status;
    // The form lives until the exit handlers (which save its histories)
    // have run.
    Form form;
    try {
        status = start_and_run(form, argc, argv, events, on_terminal);
    } catch (const ProgramExit& e) {
        status = e.status;
    } catch (const std::bad_alloc&) {
        // The standard library ran out of memory: the handlers still run,
        // so the terminal is given back.
        status = 2;
    }
    // A handler that itself ends the program decides the status only when
    // the form loop had ended the program (0, or 255 after a quit). A
    // terminating signal no longer cuts into them.
    termination_checks_off();
    int handler_status = run_exit_handlers();
    if (handler_status >= 0 && (status == 0 || status == 255)) status = handler_status;
    finish_all_streams();
    return status;
}

}  // namespace

int zarvel_main(int argc, char** argv) { return run_main(argc, argv, keyboard_events(), true); }

int zarvel_main(int argc, char** argv, EventSource& events) { return run_main(argc, argv, events, false); }

void reset_global_state() { run_state_resets(); }
