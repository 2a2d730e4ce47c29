// Painting and typing costs: the time to paint a form of 24 screen lines
// with 20 fields, and the screen bytes written per key typed into a
// 60-column text field.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/form_loop.h"
#include "view/paint.h"
#include "driver/startup.h"
#include "editing/text_editor.h"
#include "model/records.h"
#include "platform/streams.h"
#include "terminal/screen.h"
#include "tests/unit/scripted_events.h"
#include "text/sjis.h"
#include "tests/unit/test_form.h"

namespace {

using Clock = std::chrono::steady_clock;

// One choice takes two strings of the ring, label first and value second.
void insert_choice(Field* f, const char* label, const char* value) {
    ring_insert(f->strings, label);
    ring_insert(f->strings, value);
}

// 24 lines of 79 columns; 20 fields: 14 text, 3 number, 3 selection.
void build_form() {
    reset_global_state();
    for (int row = 1; row <= 24; ++row) {
        char line[80];
        // 2 columns for the number, a space and 76 for the label make 79, which with the final
        // null fills line exactly.
        std::snprintf(line, sizeof line, "%-2d %-76s", row, "Label text of the form line ........:");
        append_line(&form().screen_lines, line);
    }
    for (int n = 1; n <= 20; ++n) insert_position(&form().positions, n, 20, 42, n + 1);
    // The fields are built from the position list, so the list can only be freed afterwards; the
    // pointer is then cleared so that the form keeps no link to freed memory.
    build_field_ring(&form().fields, form().positions.right);
    free_positions(form().positions.right);
    form().positions.right = nullptr;
    // The ring's head lies in the form itself and is no field; coming back to it ends the loop.
    for (Field* f = form().fields.next; f != &form().fields; f = f->next) {
        // Over 1 to 20, remainder 3 picks fields 3, 10 and 17 for numbers, and remainder 5 picks
        // 5, 12 and 19 for selections; the other 14 stay text.
        if (f->number % 7 == 3) {
            f->flags = KIND_NUMBER;
            std::strcpy(f->strings->text, "12345");
            ring_insert(f->strings, "");
        } else if (f->number % 7 == 5) {
            f->flags = KIND_SELECT;
            insert_choice(f, "Yes ", "y");
            insert_choice(f, "No ", "n");
            insert_choice(f, "Maybe", "m");
            // Counts label and value pairs, not strings: six insertions make three choices.
            f->choices.count = 3;
            f->choices.initial = 1;
        } else {
            sjis_copy(f->strings->text, "default value", f->width);
        }
    }
    reset_fields(form(), false);
}

void bench_paint() {
    build_form();
    const int rounds = 20000;
    Screen screen(25, 80);
    // This first paint, outside the timing, gives the byte count printed below; the time is the
    // mean of the repaints of the same form on the same screen.
    paint_form(form(), screen);
    screen.flush();
    std::size_t bytes = screen.take_written().size();
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        paint_form(form(), screen);
        screen.flush();
        // Empties the collected output now and then, 313 times in 20000 rounds, so that doing so
        // weighs little in the time.
        if (i % 64 == 0) screen.take_written();
    }
    auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    screen.take_written();
    std::printf("paint_form, 24 lines and 20 fields: %.2f us per paint, %zu bytes\n",
                elapsed / rounds, bytes);
}

// Screen bytes of one text editor run on `keys` (ending with ESC).
std::size_t edit_bytes(const char* initial, int cursor, const std::string& keys) {
    // 60 columns and the final null. The copy checks no length, so initial may hold at most 60
    // characters; the longest here has 40.
    char value[61];
    std::strcpy(value, initial);
    int16_t at = static_cast<int16_t>(cursor);
    int16_t edited = 0;
    ScriptedEvents events(keys);
    Screen screen(25, 80);
    TextEditor editor(value, 60, 10, 5, at, edited);
    KeyMaps maps;  // the built-in keys
    run_editor(editor, maps, events, screen);
    return screen.take_written().size();
}

// Runs the editor twice, with ESC alone and with the keys before it, and divides the difference by
// keys, which must not be 0. Bytes of 100 and 180 for 40 keys would give 2.0 per key.
void bench_typing(const char* what, const char* initial, int cursor, int keys) {
    build_form();
    std::size_t base = edit_bytes(initial, cursor, "\x1b");
    std::size_t typed = edit_bytes(initial, cursor, std::string(keys, 'x') + "\x1b");
    std::printf("typing into a 60-column text field, %s: %.1f bytes per key\n", what,
                static_cast<double>(typed - base) / keys);
}

}  // namespace

int main() {
    bench_paint();
    bench_typing("empty field, 40 keys", "", 0, 40);
    // Here 10 characters stand right of the cursor, in the next case 38, so the two show what the
    // text behind the cursor costs. 40 characters and 10 keys stay within the 60 columns.
    bench_typing("at column 30 of 40 characters, 10 keys",
                 "0123456789012345678901234567890123456789", 30, 10);
    bench_typing("at column 2 of 40 characters, 10 keys",
                 "0123456789012345678901234567890123456789", 2, 10);
    return 0;
}
