#include "driver/run_output.h"

#include <string>

#include "driver/commands.h"
#include "errors/error_report.h"
#include "platform/streams.h"
#include "model/settings.h"

void hold_lines_on_terminal(const Settings& settings) {
    if (settings.command_output_mode == 0) return;
    if (&output_stream() != &std_output() || !std_output().is_terminal()) return;
    std_output().hold();
}

void write_held_lines(bool ending) {
    OutStream& out = std_output();
    if (!out.held()) return;
    out.release();
    screen_stream().flush();  // the form is off the screen first
    if (!out.flush() && !ending) fail_cannot_write("standard output", out.error());
}

void wait_after_run(const Settings& settings, EventSource& events, Screen& screen) {
    if (settings.command_output_mode != 0 || !settings.wait_after_run) return;
    std::string line = program_message(MSG_PRESS_A_KEY, "-- press a key for the form --");
    // A line of the screen: on the terminal even when standard error goes
    // to a file, since the program waits for its key.
    screen.write_line(line.c_str());
    screen.flush();
    // A resize changes nothing here: the form is painted after the key.
    InputEvent event;
    do {
        event = events.next();
    } while (event.kind == EventKind::resize);
    if (event.kind == EventKind::key) events.drop_pending();
}
