// The history file: random field values (quotes, backslashes, double-byte
// characters whose second byte is a backslash, blanks)
// written as the exit handler writes them, then read back by a script that
// includes the file, as the next use of the form does; the histories read
// back must equal the ones written.
//
// Input: the values, separated by NUL bytes, dealt to three text fields in
// turn (oldest first); each keeps what a field value can hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "driver/history_file.h"
#include "model/linking.h"
#include "platform/text_file.h"
#include "script/script_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/loop_test_support.h"

using namespace loop_test;

namespace {

constexpr int FIELDS = 3;
constexpr std::size_t MAX_VALUE = 60;
constexpr std::size_t MAX_STRINGS = 20;

// What a field value can hold (what the editors type and the readers
// keep): printable single bytes and whole double-byte characters.
std::string as_value(const std::string& bytes) {
    std::string kept;
    for (std::size_t i = 0; i < bytes.size() && kept.size() < MAX_VALUE; ++i) {
        if (is_lead(bytes[i])) {
            if (i + 1 < bytes.size() && is_trail(bytes[i + 1]) && kept.size() + 2 <= MAX_VALUE) {
                kept += bytes.substr(i, 2);
                ++i;
            }
            continue;
        }
        if (is_print(bytes[i])) kept += bytes[i];
    }
    return kept;
}

const char* const READER_SCRIPT =
    "-u- -m 99\n"
    "format\n"
    ">1>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n"
    ">2>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n"
    ">3>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n"
    ".\n"
    ">1\n>2\n>3\n"
    "-I history.his\n";

void check(bool ok, const char* what, const std::string& detail) {
    if (ok) return;
    std::fprintf(stderr, "history round trip: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<std::string> values[FIELDS];
    std::string value;
    int turn = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 0) {
            value += static_cast<char>(data[i]);
            continue;
        }
        if (values[turn].size() < MAX_STRINGS) values[turn].push_back(as_value(value));
        value.clear();
        turn = (turn + 1) % FIELDS;
    }

    reset_global_state();
    new_form();
    place_fields({{1, 70, 1, 1}, {2, 70, 1, 2}, {3, 70, 1, 3}});
    for (int n = 0; n < FIELDS; ++n) make_text(n + 1, "", values[n]);
    std::map<std::string, std::string> files;
    files["main.zvl"] = READER_SCRIPT;
    files["history.his"] = format_histories(form());

    reset_global_state();
    new_form();
    text_files_from_memory(&files);
    int status = fuzz::run_captured([] {
        TextFileHandle file(open_script("main"));
        read_script(reader(), file.get());
        file.reset();
        link_step(form());
    });
    text_files_from_memory(nullptr);
    check(status == -1, "the history file does not read back", files["history.his"] + "\nerror " +
          std::to_string(error_record.number) + " line " + std::to_string(error_record.line));
    for (int n = 0; n < FIELDS; ++n) {
        std::vector<std::string> expected;
        for (auto v = values[n].rbegin(); v != values[n].rend(); ++v) expected.push_back(*v);
        std::vector<std::string> got = history_of(n + 1);
        std::string detail = files["history.his"] + "read back, newest first:\n";
        for (const std::string& g : got) detail += "\t\"" + g + "\"\n";
        check(got == expected, "a history changed", detail);
    }
    reset_global_state();
    return 0;
}
