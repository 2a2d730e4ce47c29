// The form's settings: assigned by the command line first and then by the
// script's option lines, which have the last word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/terminal_types.h"
#include "text/shell_quote.h"

enum : uint16_t {  // terminal options word
    TOPT_FKEY_TAKEOVER = 1,  // K
    TOPT_SCREEN_SAVE = 2,    // V
    TOPT_MODE_SWITCH = 4,    // X
};

// The command preview's row: off, the window's last row (w, w 0), or a row
// of the form (w N).
constexpr int16_t PREVIEW_OFF = -1;
constexpr int16_t PREVIEW_LAST_ROW = 0;

struct Settings {
    char field_mark = '>';              // c
    char narrowing_mark = '<';          // b
    char parameter_mark = '%';          // p
    char history_mark = '>';            // the field mark when H was read
    int16_t tab_width = 4;              // t
    int16_t run_counter = 1;            // r
    int16_t command_output_mode = 1;    // P sets 0: commands are run
    bool keep_values = false;           // l
    // q: every reference of the output lines read from then on inserts its
    // text quoted for the shell.
    bool quote_references = false;
    // The shell that reads the written command lines (--shell, ZARVEL_SHELL):
    // values are quoted by its rules. Run mode always quotes for /bin/sh.
    ShellKind shell = ShellKind::sh;
    // Started from the prompt key (--line): the command lines are built for
    // the line typed at the prompt. What it kept in front of its command and
    // after the command's words goes around every line built.
    bool prompt_line = false;
    std::string prompt_front;
    std::string prompt_tail;
    bool has_output_file = false;       // f
    std::string output_file;
    char* output_file_block = nullptr;   // its copy in the bounded heap
    bool output_append = false;         // f+: open mode "at"
    bool has_history_file = false;      // H
    std::string history_file;
    char* history_file_block = nullptr;  // its copy in the bounded heap
    // A variable the history file's name refers to that is unset or empty,
    // as the name writes it (%HOME%): the name is then another file's.
    std::string history_file_unset;
    bool input_method_control = true;   // J clears
    bool quick_output = false;          // Q
    bool low_memory_stop = true;        // M clears
    bool debug_report = false;          // D
    bool wait_after_run = false;        // W: in run mode the output stays until a key
    // R: the first character typed into a text field that holds its default,
    // before any other key, replaces the default.
    bool replace_defaults = false;
    int16_t preview_row = PREVIEW_OFF;  // w: the row of the command preview
    int16_t search_level = 0;           // s, 0-4
    uint16_t terminal_options = 0;      // K, V, X
    uint16_t terminal_type = 0;         // T
    int16_t screen_lines = 24;          // L
    // Without a person: the commands built once from the starting values,
    // no terminal opened (--batch).
    bool batch = false;
    bool json_output = false;           // --json: one JSON object instead of the command lines
    int32_t timeout_seconds = 0;        // --timeout, i: the form is left after so long without a key; 0: never
    // Values given ahead, in the order given: --set FIELD=VALUE words, and
    // the answers file (--answers); the record file (--record).
    std::vector<std::string> set_words;
    std::string answers_file;
    std::string record_file;
};

inline bool terminal_is_pc98(const Settings& s) { return (s.terminal_type & TERM_PC98) != 0; }
// Screen save: the user's screen is put away behind the form (on the
// terminal's alternate screen) and given back around the runs.
inline bool screen_save_on(const Settings& s) { return (s.terminal_options & TOPT_SCREEN_SAVE) != 0; }
// On a PC-98 screen save also clears only the form's lines, so that the
// lines below keep what earlier programs wrote.
inline bool form_lines_clear(const Settings& s) { return terminal_is_pc98(s) && screen_save_on(s); }
