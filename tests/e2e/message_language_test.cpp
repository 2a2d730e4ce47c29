// Which message file the report reads: the language chosen by LC_ALL,
// LC_MESSAGES and LANG, and the places looked in (beside the program, then
// ../share/zarvel/ of an installed program).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs the program at `program` with a faulty -t, so that the report shows
// the message for error 14.
std::string report_with(const TempDir& dir, const std::string& program, const Env& env) {
    RunOptions o;
    o.args = {"-t", "x", "form"};
    o.cwd = dir.path();
    o.program = program;
    o.env = env;
    RunResult r = e2e::run(o);
    EXPECT_EQ(r.status, 1);
    return r.err;
}

const std::string JA = "Error <command line> 0: ja text\n";
const std::string EN = "Error <command line> 0: en text\n";

}  // namespace

TEST(E2eMessageLanguage, FirstSetLocaleVariableChoosesTheFile) {
    struct Case {
        Env env;
        std::string expected;
    };
    // An empty value counts as unset.
    const std::vector<Case> cases = {
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP.UTF-8"}}, JA},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja"}}, JA},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US.UTF-8"}}, EN},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, EN},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "C"}}, EN},
        {{{"LC_ALL", "C"}, {"LC_MESSAGES", "ja_JP"}, {"LANG", "ja_JP"}}, EN},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.eucJP"}, {"LANG", "C"}}, JA},
        {{{"LC_ALL", "ja_JP.SJIS"}, {"LC_MESSAGES", "C"}, {"LANG", "C"}}, JA},
    };
    TempDir dir;
    std::string program = e2e::copy_program(dir);
    dir.write("zarvel.hlp", "14:ja text\n");
    dir.write("zarvel.en.hlp", "14:en text\n");
    for (const Case& c : cases) {
        std::string label;
        for (const auto& [name, value] : c.env) label += name + "=" + value + " ";
        EXPECT_EQ(report_with(dir, program, c.env), c.expected) << label;
    }
}

TEST(E2eMessageLanguage, WithoutTheEnglishFileTheJapaneseOneIsUsed) {
    TempDir dir;
    std::string program = e2e::copy_program(dir);
    dir.write("zarvel.hlp", "14:ja text\n");
    EXPECT_EQ(report_with(dir, program, {{"LC_ALL", "C"}}), JA);
}

TEST(E2eMessageLanguage, InstalledProgramFindsItsMessagesInShare) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("bin"));
    std::string program = e2e::copy_program(dir, "bin/zarvel");
    dir.write("share/zarvel/zarvel.hlp", "14:ja text\n");
    dir.write("share/zarvel/zarvel.en.hlp", "14:en text\n");
    EXPECT_EQ(report_with(dir, program, {{"LC_ALL", "C"}}), EN);
    EXPECT_EQ(report_with(dir, program, {{"LC_ALL", "ja_JP.UTF-8"}}), JA);

    // Files beside the program come first, as a set: the Japanese one there
    // wins over an English one in share.
    dir.write("bin/zarvel.hlp", "14:beside\n");
    EXPECT_EQ(report_with(dir, program, {{"LC_ALL", "C"}}), "Error <command line> 0: beside\n");
}
