// Manual pages: any bytes parsed as roff (with .so including the input
// again, so that include chains go round) and as gzip data; the options
// found, filled from words cut from the input, are written as a form
// script, which must read and link as the program reads any script.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "driver/startup.h"
#include "manual/form_script.h"
#include "manual/page_encoding.h"
#include "manual/page_file.h"
#include "manual/roff_tree.h"
#include "model/linking.h"
#include "platform/program_exit.h"
#include "platform/text_file.h"
#include "script/script_reader.h"
#include "tests/unit/test_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    inflate_page(input);
    RoffDocument doc = parse_roff(page_text_to_utf8(input), [&input](const std::string&) {
        return std::optional<std::string>(input);
    });
    PageOptions page = extract_options(doc, "cmd");
    // The words typed after the command: the input's lines.
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < input.size() && words.size() < 16) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        words.push_back(input.substr(start, std::min<std::size_t>(end - start, 40)));
        start = end + 1;
    }
    FormFill fill = read_typed_words(page, words_as_typed(words));
    std::map<std::string, std::string> files{{"cmd.zvl", write_form_script(page, {"fuzz"}, &fill)}};
    reset_global_state();
    new_form();
    text_files_from_memory(&files);
    try {
        TextFile* file = open_script("cmd.zvl");
        if (!file) std::abort();
        read_script(reader(), file);
        text_close(file);
        link_step(form());
    } catch (const ProgramExit&) {
        std::fprintf(stderr, "the written script does not read:\n%s\n", files["cmd.zvl"].c_str());
        std::abort();
    }
    text_files_from_memory(nullptr);
    return 0;
}
