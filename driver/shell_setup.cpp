/*
 * Answers a command line that asks for shell code: its first word picks the column of a table and
 * the shell's name the row, and a match ends the program.
 */
#include "driver/shell_setup.h"

#include <cstring>

#include "errors/error_report.h"
#include "platform/streams.h"

namespace {

#include "shell_code_data.inc"

struct ShellCode {
    const char* shell;
    const char* init;
    const char* completion;
};

const ShellCode SHELL_CODES[] = {
    {"bash", SHELL_INIT_BASH, SHELL_COMPLETION_BASH},
    {"zsh", SHELL_INIT_ZSH, SHELL_COMPLETION_ZSH},
    {"fish", SHELL_INIT_FISH, SHELL_COMPLETION_FISH},
};

}  // namespace

void shell_setup_words(int argc, char** argv) {
    if (argc < 2) return;
    const char* word = argv[1];
    bool init = std::strcmp(word, "--init") == 0;
    if (!init && std::strcmp(word, "--completion") != 0) return;
    // Exactly one word, the shell, follows.
    const char* shell = argc == 3 ? argv[2] : "";
    // Any other count of words, as `--init` alone (argc 2), leaves a name no row has, so the loop
    // falls through to the message.
    for (const ShellCode& code : SHELL_CODES) {
        if (std::strcmp(shell, code.shell) != 0) continue;
        std_output().puts(init ? code.init : code.completion);
        flush_or_fail(std_output(), "standard output");
        exit_program(0);
    }
    message_stream().printf("zarvel error: %s takes bash, zsh or fish\n", word);
    exit_program(1);
}
