// Loading a string file into a text field's history through the reader:
// the time must grow linearly with the number of lines.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "errors/error_report.h"
#include "script/field_definition.h"
#include "model/records.h"
#include "platform/heap.h"
#include "script/blocks.h"
#include "script/script_reader.h"
#include "script/setting_rules.h"
#include "tests/unit/test_form.h"

namespace {

void reset_world() {
    reset_error_record();
    heap_reset_accounting();
    new_form();
    reset_blocks();
    reset_field_definitions();
}

// Writes a string file of n distinct lines and the script that loads it.
void write_files(const std::filesystem::path& dir, int n) {
    std::ofstream words(dir / ("words" + std::to_string(n) + ".txt"), std::ios::binary);
    for (int i = 0; i < n; ++i) words << "directory/entry-" << i * 7919 % 1000003 << "-" << i << "\n";
    std::ofstream script(dir / ("load" + std::to_string(n) + ".zvl"), std::ios::binary);
    script << "format\nPath: >1>>>>>>>>>>>>>>>>>>>>>>\n.\n>1\n-S words" << n << ".txt\n";
}

// Reads the script once; returns the seconds taken and the strings loaded.
double load_once(int n, int& loaded) {
    reset_world();
    const std::string name = "load" + std::to_string(n);
    auto start = std::chrono::steady_clock::now();
    TextFile* file = open_script(name.c_str());
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", name.c_str());
        return -1;
    }
    try {
        read_script(reader(), file);
    } catch (const ProgramExit&) {
        std::fprintf(stderr, "reading ended with error %d\n", error_record.number);
        return -1;
    }
    text_close(file);
    auto stop = std::chrono::steady_clock::now();
    loaded = 0;
    const FieldEntry* entry = find_entry(&form().definitions, 1);
    for (const StringNode* p = entry->strings->next; p != entry->strings; p = p->next) ++loaded;
    return std::chrono::duration<double>(stop - start).count();
}

double best_of(int n, int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        int loaded = 0;
        double t = load_once(n, loaded);
        if (t < 0) return t;
        if (loaded != n) {
            std::fprintf(stderr, "%d strings loaded instead of %d\n", loaded, n);
            return -1;
        }
        if (t < best) best = t;
    }
    return best;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/zvbench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern);
    write_files(dir, 10000);
    write_files(dir, 100000);
    // Scripts and string files are named relative to the directory.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    double small = best_of(10000, 20);
    double large = best_of(100000, 10);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
    if (small < 0 || large < 0) return 1;
    std::printf("string file of  10000 lines: %8.2f ms\n", small * 1e3);
    std::printf("string file of 100000 lines: %8.2f ms\n", large * 1e3);
    std::printf("ratio: %.2f (linear growth gives about 10)\n", large / small);
    return large / small < 15.0 && large < 1.0 ? 0 : 1;
}
