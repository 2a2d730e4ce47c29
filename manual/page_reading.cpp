/*
 * Reads a manual page and returns what it says about a command, along with how the reading went.
 * read_manual_page loads the file and works out the directory its includes are named from;
 * read_manual_text converts the text, parses it and extracts the options. When the page names
 * options without describing them, the page of the parent command is read the same way and fills
 * them in.
 */
#include "manual/page_reading.h"

#include "manual/page_encoding.h"
#include "manual/page_file.h"
#include "manual/page_lookup.h"
#include "manual/roff_tree.h"

namespace {

// The manual directory a page lies in: /usr/share/man for
// /usr/share/man/man1/ls.1.gz. Includes are named from there.
std::string manual_root(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // At slash 0 the subtraction wraps round and the search covers the whole path; the test below
    // then discards its result.
    std::size_t up = path.rfind('/', slash - 1);
    if (slash == 0 || up == std::string::npos) return path.substr(0, slash);
    return path.substr(0, up);
}

}  // namespace

PageReading read_manual_text(const std::string& bytes, const std::string& root, const std::string& command) {
    PageReading reading;
    reading.read = true;
    bool damaged = false;
    IncludeReader include = [&root, &damaged](const std::string& name) -> std::optional<std::string> {
        std::string path = !name.empty() && name[0] == '/' ? name : root + "/" + name;
        PageFile file = read_page_file(path);
        if (!file.opened) {
            file = read_page_file(path + ".gz");
            if (!file.opened) return std::nullopt;
        }
        damaged = damaged || file.damaged;
        return page_text_to_utf8(file.text);
    };
    RoffDocument doc = parse_roff(page_text_to_utf8(bytes), include);
    reading.include_loop = doc.include_loop;
    // Set after the parse, since the includes that may turn `damaged` on are read during it.
    reading.damaged = damaged;
    reading.options = extract_options(doc, command);
    return reading;
}

PageReading read_manual_page(const std::string& path, const std::string& command) {
    PageFile file = read_page_file(path);
    if (!file.opened) {
        PageReading reading;
        reading.error_value = file.errno_value;
        return reading;
    }
    PageReading reading = read_manual_text(file.text, manual_root(path), command);
    reading.damaged = reading.damaged || file.damaged;
    reading.cut = file.cut;
    // Options the page only names are taken from the page of the command
    // it belongs to (gcloud for gcloud_app_deploy, git for git-commit).
    std::size_t cut = command.find_first_of("_-");
    // git-commit has its cut at 3, which gives the parent git. The parent goes through
    // read_manual_text, which looks for no further parent.
    if (!reading.options.named_only.empty() && cut != std::string::npos && cut > 0) {
        std::string parent = find_manual_page_in(command.substr(0, cut), {manual_root(path)});
        if (!parent.empty() && parent != path) {
            PageFile parent_file = read_page_file(parent);
            add_named_options(reading.options,
                              read_manual_text(parent_file.text, manual_root(parent), command.substr(0, cut)).options);
        }
    }
    return reading;
}
