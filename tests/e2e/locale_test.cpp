// The program in a UTF-8 locale: UTF-8 scripts, typed Japanese and
// characters outside Shift-JIS, arguments and file names byte for byte,
// old Shift-JIS scripts and history files, readable messages, and the
// columns a real terminal emulator draws.
#include <gtest/gtest.h>

#include <cerrno>
#include <cwchar>
#include <fstream>
#include <iconv.h>
#include <locale.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Session;
using e2e::TempDir;

// Texts in UTF-8 and their Shift-JIS bytes.
const std::string TOKYO = "\xE6\x9D\xB1\xE4\xBA\xAC";          // 東京
const std::string TOKYO_SJIS = "\x93\x8C\x8B\x9E";                 // 東京 in Shift-JIS
const std::string MEETING = "\xE4\xBC\x9A\xE8\xAD\xB0";        // 会議
const std::string MEETING_SJIS = "\x89\xEF\x8B\x63";               // 会議 in Shift-JIS
const std::string BIG_ROOM = "\xE5\xA4\xA7\xE9\x83\xA8\xE5\xB1\x8B";    // 大部屋
const std::string SMALL_ROOM = "\xE5\xB0\x8F\xE9\x83\xA8\xE5\xB1\x8B";  // 小部屋
const std::string E_ACUTE = "\xC3\xA9";                        // é

RunOptions in_locale(const TempDir& dir, const std::vector<std::string>& args,
                     const std::string& locale = "C.UTF-8") {
    RunOptions o;
    o.args = args;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", locale}};
    return o;
}

// A UTF-8 form: Japanese screen text, a text field with a history file, a
// selection with Japanese labels and values.
std::string meeting_form(const std::string& output) {
    return "-I? meet.his\n"
           "-H meet.his\n"
           "format\n" +
           MEETING + " >0>\n" +
           TOKYO + " >1>>>>>>>>>>>>>>>>\n" +
           "room >2>>>>>>>>\n"
           ".\n"
           ">2s 1 ' " + BIG_ROOM + " ' '" + BIG_ROOM + "' ' " + SMALL_ROOM + " ' '" + SMALL_ROOM + "'\n"
           "output\n" + output + "\n.\n";
}

std::string from_sjis(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size(), out_left = out.size();
    char* o = out.data();
    iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return out;
}

// The message of a number in the shipped Japanese file, in UTF-8.
std::string japanese_message(int number) {
    std::ifstream f(std::string(ZARVEL_BINARY) + ".hlp", std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line[0] != '#' && std::atoi(line.c_str()) == number) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return from_sjis(line.substr(line.find(':') + 1));
        }
    }
    return "(none)";
}

// The column (from 0) where a UTF-8 terminal draws the character at byte
// `offset` of a row: the widths of the characters before it, as wcwidth of
// the C.UTF-8 locale (and tmux) count them.
int display_column(const std::string& row, std::size_t offset) {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!utf8) return -1;
    locale_t before = uselocale(utf8);
    int column = 0;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < offset && i < row.size();) {
        wchar_t wc;
        std::size_t n = std::mbrtowc(&wc, row.data() + i, row.size() - i, &state);
        if (n == 0 || n > row.size()) {
            state = std::mbstate_t{};
            n = 1;
            ++column;
        } else {
            int w = wcwidth(wc);
            column += w < 0 ? 1 : w;
        }
        i += n;
    }
    uselocale(before);
    freelocale(utf8);
    return column;
}

}  // namespace

TEST(E2eLocale, Utf8FormTypedJapaneseAndHistoryComeOutExact) {
    TempDir dir;
    dir.write("meet.zvl", meeting_form("echo >1 >2"));
    {
        Session s(in_locale(dir, {"meet"}));
        ASSERT_TRUE(s.wait_for_err(MEETING));
        s.type(TOKYO + E_ACUTE);
        s.type(NEXT);
        s.type(CHOICE_RIGHT);
        s.type(RUN);
        s.type(ESC);
        RunResult r = s.finish();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "echo " + TOKYO + E_ACUTE + " " + SMALL_ROOM + "\n");
        // The screen shows the labels and what was typed in UTF-8, and no
        // Shift-JIS byte.
        EXPECT_NE(r.err.find(BIG_ROOM), std::string::npos);
        EXPECT_NE(r.err.find(E_ACUTE), std::string::npos);
        EXPECT_EQ(r.err.find(TOKYO_SJIS), std::string::npos);
    }
    EXPECT_EQ(dir.read("meet.his"), ">1h\t\"" + TOKYO + E_ACUTE + "\"\n\n");
    // The next start reads its own history back.
    RunResult r = e2e::run(in_locale(dir, {"meet"}), {HIST_BACK, RUN, ESC});
    EXPECT_EQ(r.out, "echo " + TOKYO + E_ACUTE + " " + BIG_ROOM + "\n");
}

// A typed byte that is no UTF-8 (é in Latin-1) goes into the history file
// as it is, beside Japanese values; the next starts still read the file as
// UTF-8, so neither value changes.
TEST(E2eLocale, HistoryWithAnInvalidByteStaysExact) {
    TempDir dir;
    dir.write("meet.zvl", meeting_form("echo >1"));
    const std::string latin1 = "r\xE9sum\xE9";  // résumé in Latin-1
    e2e::run(in_locale(dir, {"meet"}), {TOKYO, RUN, ESC});
    e2e::run(in_locale(dir, {"meet"}), {latin1, RUN, ESC});
    const std::string saved = dir.read("meet.his");
    EXPECT_NE(saved.find(TOKYO), std::string::npos) << saved;
    EXPECT_NE(saved.find(latin1), std::string::npos) << saved;
    // Each value comes back from the history as it was typed.
    RunResult first = e2e::run(in_locale(dir, {"meet"}), {HIST_BACK, RUN, ESC});
    EXPECT_EQ(first.out, "echo " + TOKYO + "\n");
    dir.write("meet.his", saved);
    RunResult second = e2e::run(in_locale(dir, {"meet"}), {HIST_BACK, HIST_BACK, RUN, ESC});
    EXPECT_EQ(second.out, "echo " + latin1 + "\n");
}

// A character whose bytes arrive apart (a slow link) is still one
// character, even with no escape delay at all.
TEST(E2eLocale, CharacterSplitAcrossReadsStaysWhole) {
    TempDir dir;
    dir.write("meet.zvl", meeting_form("echo >1"));
    RunOptions o = in_locale(dir, {"meet"});
    o.env.push_back({"ESCDELAY", "0"});
    Session s(o);
    ASSERT_TRUE(s.wait_for_err(MEETING));
    s.type(E_ACUTE.substr(0, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    // No pause of the harness's own: the gap stays well inside the wait.
    s.type(E_ACUTE.substr(1) + RUN_EXIT, 0);
    RunResult r = s.finish();
    EXPECT_EQ(r.out, "echo " + E_ACUTE + "\n");
    // Painted as the character, not as two bytes that are none.
    EXPECT_NE(r.err.find(E_ACUTE), std::string::npos) << r.err;
}

TEST(E2eLocale, RunModeHandsTheShellUtf8) {
    TempDir dir;
    dir.write("meet.zvl", meeting_form("echo >1 >2"));
    RunOptions o = in_locale(dir, {"-P", "meet"});
    RunResult r = e2e::run(o, {TOKYO + E_ACUTE, RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, TOKYO + E_ACUTE + " " + BIG_ROOM + "\n");
    // The command is echoed as it was run.
    EXPECT_NE(r.err.find("% echo " + TOKYO + E_ACUTE + " " + BIG_ROOM + "\n"), std::string::npos);
}

TEST(E2eLocale, OutputFileIsWrittenInUtf8) {
    TempDir dir;
    dir.write("meet.zvl", "-f " + TOKYO + ".out\n" + meeting_form("cd >1"));
    RunResult r = e2e::run(in_locale(dir, {"meet"}), {TOKYO, RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    // Named in UTF-8, as the script named it.
    EXPECT_EQ(dir.read(TOKYO + ".out"), "cd " + TOKYO + "\n");
}

TEST(E2eLocale, ShiftJisScriptAndHistoryStillWork) {
    TempDir dir;
    dir.write("old.zvl",
              "-I? old.his\n-H old.his\nformat\n" + MEETING_SJIS + " >1>>>>>>>>>>\n.\noutput\necho >1\n.\n");
    dir.write("old.his", ">1h\t\"" + TOKYO_SJIS + "\"\n");
    RunResult r = e2e::run(in_locale(dir, {"old"}), {HIST_BACK, RUN, ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo " + TOKYO + "\n");
    EXPECT_NE(r.err.find(MEETING), std::string::npos);
    // Written again in the locale's encoding.
    EXPECT_EQ(dir.read("old.his"), ">1h\t\"" + TOKYO + "\"\n\n");
    // In the C locale the same files give the same bytes as ever.
    dir.write("old.his", ">1h\t\"" + TOKYO_SJIS + "\"\n");
    r = e2e::run(in_locale(dir, {"old"}, "C"), {HIST_BACK, RUN, ESC});
    EXPECT_EQ(r.out, "echo " + TOKYO_SJIS + "\n");
    EXPECT_NE(r.err.find(MEETING_SJIS), std::string::npos);
    EXPECT_EQ(dir.read("old.his"), ">1h\t\"" + TOKYO_SJIS + "\"\n\n");
}

TEST(E2eLocale, ArgumentsComeBackByteForByte) {
    TempDir dir;
    dir.write("args.zvl", "format\nA >1>>>>\n.\noutput\nls %1 %2 >1\n.\n");
    const std::string cafe = "caf" + E_ACUTE + ".txt";
    const std::string invalid = "bad\xFF" "name";
    RunResult r = e2e::run(in_locale(dir, {"args", cafe, invalid}), {E_ACUTE, RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ls " + cafe + " " + invalid + " " + E_ACUTE + "\n");
}

TEST(E2eLocale, ScriptNamedInUtf8IsFoundAndNamedInItsErrors) {
    TempDir dir;
    dir.write(MEETING + ".zvl", "format\nA >1>>>>\n.\n-Z\n");
    RunResult r = e2e::run(in_locale(dir, {MEETING}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::after_start_queries(r.err).rfind("Error " + MEETING + ".zvl 4: ", 0), 0u) << r.err;
}

TEST(E2eLocale, ErrorMessagesAreReadable) {
    TempDir dir;
    RunOptions o = in_locale(dir, {"-t", "x", "form"});
    o.env = {{"LC_ALL", "C.UTF-8"}};
    RunResult r = e2e::run(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error <command line> 0: option t without a number\n");

    // ja_JP.UTF-8 need not be installed: its name says the codeset. The
    // Japanese message file is Shift-JIS; the report is UTF-8.
    o.env = {{"LC_CTYPE", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP.UTF-8"}};
    r = e2e::run(o);
    EXPECT_EQ(r.status, 1);
    std::string message = japanese_message(14);
    EXPECT_NE(message, "(none)");
    EXPECT_EQ(r.err, "Error <command line> 0: " + message + "\n");
}

// What a person sees in a terminal emulator: every field's value starts in
// the column its placeholder had, whatever the screen text before it holds
// (box drawing, drawn one column wide and followed by a blank; Japanese,
// drawn two columns wide), before and after Japanese is typed.
TEST(E2eLocaleTmux, FieldsStayInTheirColumns) {
    ASSERT_TRUE(e2e::tmux_available()) << "tmux is needed (./test.sh installs it)";
    TempDir dir;
    const std::string corner = "\xE2\x94\x8C", line = "\xE2\x94\x80", side = "\xE2\x94\x82";  // ┌ ─ │
    const std::string circle = "\xE2\x97\x8B";                                            // ○
    std::string rule;
    for (int i = 0; i < 12; ++i) rule += line;
    // Byte columns in the form (Shift-JIS: two per character): field 1
    // after 2 + 1 + 4 + 1 = 8 bytes, field 2 after 2 + 1 + 2 + 4 = 9.
    dir.write("box.zvl", "format\n" + corner + rule + "\n" +
                             side + " " + MEETING + " >1>>>>>>>>>>>" + side + "\n" +
                             side + " " + circle + "room>2>>>>>>>>>>" + side + "\n"
                             ".\n"
                             ">1 'abc'\n"
                             ">2s 1 '" + BIG_ROOM + "' 'b' 'x' 'x'\n"
                             "output\necho >1\n.\n");
    e2e::TmuxOptions o;
    o.columns = 60;
    o.rows = 10;
    o.args = {"box"};
    o.env = {{"LC_ALL", "C.UTF-8"}, {"ZARVELPATH", dir.path()}};
    o.cwd = dir.path();
    e2e::TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("abc"));

    auto check = [&](const std::string& value1, const std::string& value2) {
        std::vector<std::string> rows = t.lines();
        ASSERT_GE(rows.size(), 3u);
        std::size_t at1 = rows[1].find(value1), at2 = rows[2].find(value2);
        ASSERT_NE(at1, std::string::npos) << rows[1];
        ASSERT_NE(at2, std::string::npos) << rows[2];
        EXPECT_EQ(display_column(rows[1], at1), 8) << rows[1];
        EXPECT_EQ(display_column(rows[2], at2), 9) << rows[2];
        // The closing sides too: 8 + 13 and 9 + 12 columns.
        EXPECT_EQ(display_column(rows[1], rows[1].rfind(side)), 21) << rows[1];
        EXPECT_EQ(display_column(rows[2], rows[2].rfind(side)), 21) << rows[2];
    };
    check("abc", BIG_ROOM);
    t.type(TOKYO);
    ASSERT_TRUE(t.wait_for(TOKYO));
    check(TOKYO, BIG_ROOM);
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status));
    EXPECT_EQ(status, 0);
    // The command line went to the pane: standard output is the terminal.
    EXPECT_TRUE(t.wait_for("echo " + TOKYO + "abc"));
}

// In a locale of an older codeset (EUC-JP here, taken from the name, the
// locale need not be installed) a script written in UTF-8, such as the
// gallery's rsync-ja, is read as UTF-8: its screen text and its values
// come out in the locale's encoding.
TEST(E2eLocale, Utf8ScriptInAnEucJpLocale) {
    TempDir dir;
    RunOptions o = in_locale(dir, {"rsync-ja"}, "ja_JP.eucJP");
    o.env.emplace_back("ZARVELPATH", std::string(ZARVEL_FIXTURES) + "/../../examples");
    o.env.emplace_back("HOME", dir.path());
    RunResult r = e2e::run(o, {RUN, ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "rsync -a   -- ./ /backup\n");
    // "バックアップ (rsync)" and the label "保存先でも消さない" in EUC-JP.
    EXPECT_NE(r.err.find("\xA5\xD0\xA5\xC3\xA5\xAF\xA5\xA2\xA5\xC3\xA5\xD7 (rsync)"), std::string::npos);
    EXPECT_NE(r.err.find("\xCA\xDD\xC2\xB8\xC0\xE8\xA4\xC7\xA4\xE2\xBE\xC3\xA4\xB5\xA4\xCA\xA4\xA4"),
              std::string::npos);

    // A file valid in EUC-JP is still read as EUC-JP.
    dir.write("euc.zvl", "format\n\xC5\xEC\xB5\xFE >1>>>>\n.\noutput\necho >1\n.\n");  // 東京
    RunOptions euc = in_locale(dir, {"euc"}, "ja_JP.eucJP");
    r = e2e::run(euc, {"x", RUN, ESC});
    EXPECT_EQ(r.out, "echo x\n");
    EXPECT_NE(r.err.find("\xC5\xEC\xB5\xFE"), std::string::npos);
}
