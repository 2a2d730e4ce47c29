// The key path: a form built without a script (one field of each kind, and
// a read-only and a free-typing one) and a stream of key bytes through the
// key decoder, the key maps and every editor, by way of the form loop.
//
// Input: byte 0 picks settings, byte 1 is the time-out mark (each later
// byte equal to it stands for the escape delay passing, not for a key), the
// rest are the keys. With bit 0x10 of byte 0, each byte one above the mark
// is a paste bracket instead, the begin and the end in turn (a begin left
// open meets the end of the keys).
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/loop_test_support.h"

using namespace loop_test;

namespace {

void build_form(uint8_t choice) {
    place_fields({{1, 12, 1, 1}, {2, 8, 14, 1}, {3, 6, 23, 1}, {4, 8, 30, 1}, {5, 6, 1, 2}, {6, 8, 8, 2}});
    make_text(1, "ab\x82\xa0", {"old", "mid\\", "\x95\x5c\"q"});  // Shift-JIS: a, then hyo
    make_select(2, {{"Yes", "y"}, {"No", "n"}, {"", "blank"}}, 1);
    make_number(3, "42", ".+-");
    make_template(4, "AB-1    ", "  -     ", "0123456789AB");
    make_text(5, "ro", {"kept"}, KIND_TEXT | FLAG_READ_ONLY);
    make_select(6, {{"One", "1"}, {"Two", "2"}}, 0, KIND_SELECT | FLAG_FREE_TEXT);
    add_output({lit("run "), counter(), lit(" "), ref(1), lit(" "), ref(2), lit(" "), ref(3), lit(" "),
                ref(4), lit(" "), ref(5), lit(" "), ref(6)});
    form().settings.search_level = static_cast<int16_t>(choice & 3);
    form().settings.keep_values = (choice & 4) != 0;
    form().history_settings.dedup = (choice & 8) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    reset_global_state();
    new_form();
    build_form(data[0]);
    const uint8_t mark = data[1];
    const bool brackets = (data[0] & 0x10) != 0;
    const uint8_t bracket = static_cast<uint8_t>(mark + 1);
    bool pasting = false;
    FedKeyboard typed;
    std::string keys;
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] == mark) {
            typed.fed.add(keys).timeout();
            keys.clear();
        } else if (brackets && data[i] == bracket) {
            keys += pasting ? "\x1b[201~" : "\x1b[200~";
            pasting = !pasting;
        } else {
            keys.push_back(static_cast<char>(data[i]));
        }
    }
    typed.fed.add(keys);
    run_loop(typed);
    reset_global_state();
    return 0;
}
