#include "driver/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "editing/field_drawing.h"
#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "platform/shell.h"
#include "platform/state_reset.h"
#include "script/settings.h"

namespace {

OutStream output_file;
bool output_file_open = false;
char* command_buffer = nullptr;  // run mode: allocated at start-up

struct PieceText {
    const char* text;
    std::size_t length;
};

// The text a piece stands for at this moment. `number` receives the run
// counter's digits.
PieceText piece_text(const Form& form, const LineNode* piece, char (&number)[16]) {
    if (piece->tag < 0) return {piece->text, std::strlen(piece->text)};
    if (piece->tag == 0) {
        int n = std::snprintf(number, sizeof number, "%d", settings.run_counter);
        return {number, static_cast<std::size_t>(n)};
    }
    const Field* f = find_field(&form.fields, piece->tag);
    if (!f) return {"", 0};
    if (is_select(f) && !is_typing(f)) {
        // A default choice beyond the choices has no value: nothing.
        if (current_choice(f) < 0 || current_choice(f) >= choice_count(f)) return {"", 0};
        const char* value = choice_label(first_label(f), current_choice(f))->prev->text;
        return {value, std::strlen(value)};
    }
    std::size_t length = std::strlen(f->value);
    if (trims_blanks(f)) {
        while (length > 0 && f->value[length - 1] == ' ') --length;
    }
    return {f->value, length};
}

bool run_mode() { return settings.command_output_mode == 0; }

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

}  // namespace

OutStream& output_stream() { return output_file_open ? output_file : std_output(); }

void open_output_file() {
    if (!settings.has_output_file) return;
    if (!output_file.open_file(settings.output_file.c_str(), settings.output_append)) {
        fail_cannot_open(settings.output_file.c_str(), errno);
    }
    output_file_open = true;
}

void reset_commands() {
    if (output_file_open) output_file.close();
    output_file_open = false;
    if (command_buffer) model_free(command_buffer);
    command_buffer = nullptr;
}
static const StateReset state_reset{"commands", ResetStage::driver, reset_commands};

bool has_text(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p != ' ' && *p != '\t') return true;
    }
    return false;
}

void build_command(const Form& form, char* buffer, const LineNode* first_piece) {
    char number[16];
    if (!run_mode()) {
        OutStream& out = output_stream();
        for (const LineNode* p = first_piece; p; p = p->next) {
            PieceText t = piece_text(form, p, number);
            out.write(t.text, t.length);
        }
        return;
    }
    // Literals and the run counter may fill the command to COMMAND_MAX
    // bytes, a field value only to one byte less.
    std::size_t n = 0;
    for (const LineNode* p = first_piece; p; p = p->next) {
        PieceText t = piece_text(form, p, number);
        bool fits = p->tag <= 0 ? n + t.length <= COMMAND_MAX : n + t.length < COMMAND_MAX;
        if (!fits) break;
        std::memcpy(buffer + n, t.text, t.length);
        n += t.length;
    }
    buffer[n] = '\0';
}

char* allocate_command_buffer() {
    command_buffer = static_cast<char*>(model_alloc(COMMAND_BUFFER_SIZE, OOM_COMMAND_BUFFER));
    command_buffer[0] = '\0';
    return command_buffer;
}

void run_commands(const Form& form) {
    static char fallback_buffer[COMMAND_BUFFER_SIZE];
    char* buffer = command_buffer ? command_buffer : fallback_buffer;
    // The screen's bytes (the cleared form, the screen given back) reach the
    // terminal before any command line does.
    screen_stream().flush();
    for (const LineNode* entry = form.output_entries.next; entry; entry = entry->next) {
        build_command(form, buffer, first_piece_of(entry));
        if (run_mode()) {
            run_one(buffer);
        } else if (!no_line_end(entry)) {
            output_stream().putc('\n');
        }
    }
    if (run_mode()) return;
    // Command lines that cannot be written (a closed standard output, a full
    // disk) end the program as an error rather than pass for delivered.
    if (!output_file_open) {
        if (!std_output().flush()) fail_cannot_write("standard output", std_output().error());
        return;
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
}
