// The script reader: one input is a whole script (and the files it
// includes, carved out of the input), read and linked as the debug report
// option would, then painted once. Files come from memory only.
#include <cstdint>
#include <cstdlib>

#include "driver/form_loop.h"
#include "driver/history_file.h"
#include "driver/startup.h"
#include "errors/error_report.h"
#include "model/linking.h"
#include "platform/text_file.h"
#include "script/script_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/fed_keys.h"
#include "tests/unit/test_form.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A search path, so that names found along it can be carved out too.
    setenv("ZARVELPATH", "lib;lib2/", 1);
    setenv("ZARVEL_FUZZ_VAR", "value", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::map<std::string, std::string> files = fuzz::carve_files(data, size, "main.zvl");
    reset_global_state();
    new_form();
    text_files_from_memory(&files);
    bool linked = false;
    fuzz::run_captured([&] {
        TextFileHandle file(open_script("main"));
        if (!file) return;
        read_script(reader(), file.get());
        file.reset();
        link_step(form());
        linked = true;
    });
    fuzz::run_captured([] { report_error(); });
    if (linked) {
        // Painted once; the input has ended at once, which quits the form.
        fuzz::run_captured([] {
            format_histories(form());
            FedKeyboard typed;
            Screen screen(25, 80);
            form_loop(form(), typed.keyboard, screen);
        });
    }
    text_files_from_memory(nullptr);
    reset_global_state();
    return 0;
}
