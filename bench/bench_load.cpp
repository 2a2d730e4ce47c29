// Load, paint and save of a big form: 100 text fields with a history file
// of 1,000 and of 10,000 strings per field. Each figure should grow
// linearly with the strings (10x the strings in under 15x the time).
// Files are served from memory, so disk speed does not count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

#include "driver/history_file.h"
#include "view/paint.h"
#include "driver/startup.h"
#include "errors/error_report.h"
#include "model/linking.h"
#include "platform/file_replace.h"
#include "platform/heap.h"
#include "platform/streams.h"
#include "platform/text_file.h"
#include "script/script_reader.h"
#include "tests/unit/test_form.h"

namespace {

// Laid out four to a row, so the count must divide by 4. With 102, fields 101 and 102 would be
// defined in the script but have no place on the screen.
constexpr int FIELDS = 100;

// The history entry of a field is a head such as >1h, then one quoted string a line after a tab,
// then an empty line.
std::map<std::string, std::string> make_files(int strings) {
    std::string script = "-m 30000\n-I form.his\nformat\n";
    // Four fields of 16 columns a row, 25 rows.
    for (int row = 0; row < FIELDS / 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            script += '>';
            script += std::to_string(row * 4 + col + 1);
            script += ">>>>>>>>>>>>>>> ";
        }
        script += "\n";
    }
    script += ".\n";
    for (int f = 1; f <= FIELDS; ++f) {
        script += '>';
        script += std::to_string(f);
        script += '\n';
    }
    std::string history;
    for (int f = 1; f <= FIELDS; ++f) {
        history += '>';
        history += std::to_string(f);
        history += 'h';
        for (int i = 0; i < strings; ++i) {
            history += "\t\"v";
            history += std::to_string(f);
            history += '-';
            // Spreads the numbers out of order without repeats: 7919 and 1000003 share no factor,
            // so i values below 1000003 give distinct results. For i = 127, 1005713 leaves 5710.
            // The product fits an int at 10,000 strings (about 79 million), but not much beyond i
            // = 271,000.
            history += std::to_string(i * 7919 % 1000003);
            history += "\"\n";
        }
        history += "\n";
    }
    return {{"form.zvl", script}, {"form.his", history}};
}

// The map is handed over by pointer, so it must outlive the reading; it is withdrawn before
// returning. A failed read aborts, so no figure comes from a half-loaded form.
void load(const std::map<std::string, std::string>& files) {
    reset_global_state();
    heap_set_limit(std::size_t{1} << 30);
    text_files_from_memory(&files);
    try {
        TextFileHandle file(open_script("form"));
        read_script(reader(), file.get());
        file.reset();
        link_step(form());
    } catch (const ProgramExit&) {
        std::fprintf(stderr, "reading ended with error %d at line %d\n", error_record.number, error_record.line);
        std::abort();
    }
    text_files_from_memory(nullptr);
}

void BM_Load(benchmark::State& state) {
    auto files = make_files(static_cast<int>(state.range(0)));
    for (auto _ : state) load(files);
    // Counts strings, not loads: 100,000 an iteration at 1,000 per field. Equal items per second
    // for both sizes means linear growth.
    state.SetItemsProcessed(state.iterations() * FIELDS * state.range(0));
}

void BM_Paint(benchmark::State& state) {
    auto files = make_files(static_cast<int>(state.range(0)));
    load(files);
    for (auto _ : state) {
        // A new Screen each round, so no paint can build on what an earlier one left there.
        Screen screen;
        paint_form(form(), screen);
        screen.flush();
        benchmark::DoNotOptimize(screen.take_written());
    }
}

void BM_Save(benchmark::State& state) {
    auto files = make_files(static_cast<int>(state.range(0)));
    load(files);
    char dir[] = "/tmp/bench_loadXXXXXX";
    if (!mkdtemp(dir)) std::abort();
    const std::string path = std::string(dir) + "/form.his";
    int error = 0;
    for (auto _ : state) {
        std::string text = format_histories(form());
        // A text shorter than the history it was loaded from would mean lost strings, so the run
        // aborts. Formatting and replacing the file are timed together.
        if (text.size() < files["form.his"].size() || file_replace(path, text, error) != ReplaceResult::Done) std::abort();
    }
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace

BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
