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

// Each context with words, in the shipped files' two languages. In any
// language but Japanese the report is plain ASCII (the scripts here hold
// none but ASCII) and an error of linking names the definition's own line;
// the Japanese report keeps its Shift-JIS contexts and names the line where
// reading ended.
TEST(E2eMessageLanguage, ContextAndLineFollowTheMessageFile) {
    struct Case {
        const char* name;
        std::string script;
        int number;
        int line, ja_line;
        std::string en, ja;
    };
    const std::string FORM = "format\n >1>>>>\n.\n";
    const std::vector<Case> cases = {
        {"field", FORM + ">9 'x'\n# end\n", 201, 4, 5, " (field 9)", " (\x91\xe6 9 \x97\x93)"},
        {"per_field_option", FORM + "-m 7 2\n\n", 57, 4, 5, " (field 7)", " (\x91\xe6 7 \x97\x93)"},
        {"beyond", "-k 31 AB\n", 26, 1, 1, " (from `B' on)", " (`B'\x88\xc8\x8d\x7e)"},
        {"key_number", "-F 99 'x'\n", 20, 1, 1, " (key number 99)",
         " (\x83\x4c\x81\x5b\x94\xd4\x8d\x86 99)"},
        {"option", "-H\n", 53, 1, 1, " (option -H)", " (-H \xb5\xcc\xdf\xbc\xae\xdd)"},
        {"nesting", "-I form\n", 105, 0, 0, " (up to 7 times)", " ( 7 \x89\xf1\x82\xdc\x82\xc5)"},
    };
    const std::vector<Env> english = {{{"LC_ALL", "C"}},
                                      {{"LC_ALL", "en_US.UTF-8"}},
                                      {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "C.UTF-8"}}};
    // The Japanese report in a locale that passes its bytes through.
    const Env japanese = {{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP"}, {"LANG", "C"}};
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("form.zvl", c.script);
        auto run_with = [&](Env env) {
            env.emplace_back("ZARVELPATH", dir.path());
            RunOptions o;
            o.args = {"-D", "form"};
            o.cwd = dir.path();
            o.env = env;
            RunResult r = e2e::run(o);
            EXPECT_EQ(r.status, 1) << c.name;
            return r.err;
        };
        for (const Env& env : english) {
            std::string err = run_with(env);
            EXPECT_EQ(err.rfind("Error form.zvl " + std::to_string(c.line) + ": ", 0), 0u) << c.name << err;
            EXPECT_EQ(err.substr(err.size() - c.en.size() - 1), c.en + "\n") << c.name;
            for (unsigned char byte : err) EXPECT_LT(byte, 0x80) << c.name << " in " << env[0].second;
        }
        std::string err = run_with(japanese);
        EXPECT_EQ(err.rfind("Error form.zvl " + std::to_string(c.ja_line) + ": ", 0), 0u) << c.name << err;
        EXPECT_EQ(err.substr(err.size() - c.ja.size() - 1), c.ja + "\n") << c.name;
    }
}
