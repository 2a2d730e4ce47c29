// Forms from the manual pages of this machine: every page of section 1 in
// the manual directories (MANPATH, else the usual ones) read as --new reads
// it, and the figures printed side by side for all pages and for the GNU
// family's (coreutils, findutils, grep, sed, tar, gzip, diffutils,
// util-linux, procps, as dpkg lists their files):
//   - pages that give a form (at least one option);
//   - options found; options with a value name; options with choices;
//   - of the option tags whose text shows a value (a word after the name,
//     =VALUE, <value>), how many of their options got its name;
//   - the time per page (reading, uncompressing, parsing, extracting).
// Not a Google Benchmark program: one pass over the pages is the figure.
// Usage: bench_manual_pages [--list] [PAGE...]   (--list: one line a page)
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "manual/page_encoding.h"
#include "manual/page_file.h"
#include "manual/page_lookup.h"
#include "manual/page_options.h"
#include "manual/page_reading.h"
#include "manual/roff_tree.h"

namespace {

const char* const GNU_PACKAGES[] = {"coreutils", "findutils", "grep", "sed", "tar", "gzip", "diffutils",
                                    "util-linux", "procps"};

struct Figures {
    int pages = 0;
    int forms = 0;
    int real_forms = 0;  // forms with an option besides --help and --version
    long options = 0;
    long with_value = 0;
    long with_choices = 0;
    long shown_values = 0;  // option tags whose text shows a value
    long shown_named = 0;   // of those, options that got a value name
    double seconds = 0;
};

// The name of the command a page file is for: ls.1.gz gives ls.
std::string command_of(const std::string& file) {
    std::string name = file.substr(file.rfind('/') + 1);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) name.resize(name.size() - 3);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Whether the text of an option tag shows a value, judged on its plain
// text alone: after the option words, a word that is no option, or =, <, [.
bool tag_shows_value(const std::string& text) {
    std::vector<std::string> words;
    std::string w;
    for (char c : text + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (words.empty() || words[0][0] != '-') return false;
    for (std::size_t i = 0; i < words.size() && i < 4; ++i) {
        const std::string& word = words[i];
        if (word[0] == '-') {
            if (word.find_first_of("=<[") != std::string::npos && word.find("[no-]") == std::string::npos) return true;
            continue;
        }
        if (word == "or" || word == "|") continue;
        return true;
    }
    return false;
}

// Every option tag of the tree, with its plain text.
void tags_of(const std::vector<RoffNode>& nodes, std::vector<const TextLine*>& out) {
    for (const RoffNode& n : nodes) {
        if (n.kind == NodeKind::ITEM) {
            for (const TextLine& t : n.tag) out.push_back(&t);
        }
        tags_of(n.children, out);
    }
}

// The page's text as the parser sees it, for the tags (includes are not
// followed: a page that is only an include has no tags of its own).
void count_shown_values(const std::string& path, const PageOptions& options, Figures& f) {
    PageFile file = read_page_file(path);
    RoffDocument doc = parse_roff(page_text_to_utf8(file.text));
    std::map<std::string, const PageOption*> by_name;
    for (const PageOption& o : options.options) {
        for (const std::string& n : o.names) by_name[n] = &o;
    }
    for (const RoffNode& section : doc.sections) {
        std::string title = section_title(section);
        if (title == "SYNOPSIS" || title == "SEE ALSO" || title == "NAME") continue;
        std::vector<const TextLine*> tags;
        tags_of(section.children, tags);
        for (const TextLine* t : tags) {
            std::string text = plain_text(*t);
            // A hanging paragraph's first line goes on with its description.
            std::size_t gap = std::min(text.find("  "), text.find(" - "));
            if (gap != std::string::npos) text.resize(gap);
            if (!tag_shows_value(text)) continue;
            PageOption parsed;
            if (!parse_option_tag(*t, parsed)) continue;
            auto it = by_name.find(parsed.names[0]);
            if (it == by_name.end()) continue;
            ++f.shown_values;
            if (!it->second->value.empty()) ++f.shown_named;
        }
    }
}

std::set<std::string> gnu_pages() {
    std::set<std::string> pages;
    for (const char* package : GNU_PACKAGES) {
        std::string command = std::string("dpkg -L ") + package + " 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        if (!p) continue;
        char line[4096];
        while (std::fgets(line, sizeof line, p)) {
            std::string path(line);
            while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
            if (path.find("/man/man1/") != std::string::npos) pages.insert(path);
        }
        pclose(p);
    }
    return pages;
}

void print_row(const char* what, const Figures& a, const Figures& g, double av, double gv, const char* unit) {
    (void)a;
    (void)g;
    std::printf("  %-46s %10.1f%s %10.1f%s\n", what, av, unit, gv, unit);
}

double percent(long part, long whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0; }

}  // namespace

int main(int argc, char** argv) {
    bool list = false;
    std::vector<std::string> pages;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list") == 0) {
            list = true;
        } else {
            pages.emplace_back(argv[i]);
        }
    }
    if (pages.empty()) {
        std::set<std::string> seen;
        for (const std::string& root : manual_directories()) {
            std::string dir = root + "/man1";
            DIR* d = opendir(dir.c_str());
            if (!d) continue;
            while (dirent* e = readdir(d)) {
                if (e->d_name[0] == '.') continue;
                std::string path = dir + "/" + e->d_name;
                if (seen.insert(path).second) pages.push_back(path);
            }
            closedir(d);
        }
        std::sort(pages.begin(), pages.end());
    }
    std::set<std::string> gnu = gnu_pages();
    Figures all, family;
    for (const std::string& path : pages) {
        std::string command = command_of(path);
        auto start = std::chrono::steady_clock::now();
        PageReading reading = read_manual_page(path, command);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!reading.read) continue;
        Figures page;
        page.pages = 1;
        page.seconds = seconds;
        page.forms = reading.options.options.empty() ? 0 : 1;
        for (const PageOption& o : reading.options.options) {
            bool help = false;
            for (const std::string& n : o.names) {
                if (n == "--help" || n == "-h" || n == "--version" || n == "-V" || n == "-?") help = true;
            }
            if (!help) page.real_forms = 1;
            ++page.options;
            if (!o.value.empty()) ++page.with_value;
            if (!o.choices.empty()) ++page.with_choices;
        }
        count_shown_values(path, reading.options, page);
        if (list) {
            std::printf("%s\t%ld options\t%ld values\t%ld/%ld shown named\t%.2f ms\n", path.c_str(), page.options,
                        page.with_value, page.shown_named, page.shown_values, seconds * 1000);
        }
        for (Figures* f : {&all, gnu.count(path) ? &family : nullptr}) {
            if (!f) continue;
            f->pages += page.pages;
            f->forms += page.forms;
            f->real_forms += page.real_forms;
            f->options += page.options;
            f->with_value += page.with_value;
            f->with_choices += page.with_choices;
            f->shown_values += page.shown_values;
            f->shown_named += page.shown_named;
            f->seconds += page.seconds;
        }
    }
    std::printf("Forms from the man1 pages of this machine\n");
    std::printf("  %-46s %11s %11s\n", "", "all man1", "GNU family");
    std::printf("  %-46s %11d %11d\n", "pages read", all.pages, family.pages);
    print_row("pages giving a form (at least one option)", all, family, percent(all.forms, all.pages),
              percent(family.forms, family.pages), "%");
    print_row("  of them more than --help and --version", all, family, percent(all.real_forms, all.pages),
              percent(family.real_forms, family.pages), "%");
    std::printf("  %-46s %11ld %11ld\n", "options found", all.options, family.options);
    print_row("options with a value name", all, family, percent(all.with_value, all.options),
              percent(family.with_value, family.options), "%");
    print_row("options with choices", all, family, percent(all.with_choices, all.options),
              percent(family.with_choices, family.options), "%");
    print_row("tags showing a value whose option has its name", all, family, percent(all.shown_named, all.shown_values),
              percent(family.shown_named, family.shown_values), "%");
    print_row("time per page (ms)", all, family, all.pages ? all.seconds * 1000 / all.pages : 0,
              family.pages ? family.seconds * 1000 / family.pages : 0, " ");
    return 0;
}
