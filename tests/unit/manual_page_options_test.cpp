// Manual pages written here, in each macro style and broken in each way a
// page can be, read into options, arguments and a form script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "manual/form_script.h"
#include "manual/page_encoding.h"
#include "manual/page_file.h"
#include "manual/page_options.h"
#include "manual/page_reading.h"
#include "manual/roff_tree.h"
#include "tests/unit/temp_file.h"

namespace {

// A page in the man macros, as GNU tools' pages are written.
const char* const MAN_PAGE = R"(.TH TOOL 1
.SH NAME
tool \- copy things about
.SH SYNOPSIS
.B tool
[\fIOPTION\fR]... \fISOURCE\fR... \fIDEST\fR
.SH DESCRIPTION
Copies.
.TP
\fB\-a\fR, \fB\-\-all\fR
do not ignore entries starting with .
.TP
\fB\-C\fR \fIDIR\fR, \fB\-\-directory\fR=\fIDIR\fR
change to directory DIR. More text.
.TP
.BR \-\-color [=\fIWHEN\fR]
colorize the output; WHEN is 'always', 'never', or 'auto'.
.TP
.BI \-n " NUM"
print NUM lines
.TP
.B \-v
say more; may be given more than once.
.TP
.BR \-\-sort =\fI{name,size,time}\fR
sort order
.SH OPTIONS
.TP
.B \-n
the same option described again
)";

// The same options in mdoc, as BSD-derived pages write them.
const char* const MDOC_PAGE = R"(.Dd January 1, 2024
.Dt TOOL 1
.Os
.Sh NAME
.Nm tool
.Nd copy things about
.Sh SYNOPSIS
.Nm
.Op Fl av
.Op Fl C Ar dir
.Ar source ...
.Ar dest
.Sh DESCRIPTION
.Bl -tag -width Ds
.It Fl a
Do not ignore entries.
.It Fl C Ar dir
Change to directory
.Ar dir .
.It Fl v
Verbose mode.
Multiple
.Fl v
options increase the verbosity.
.El
)";

// An option line and its indented description, as converters from other
// markups write them.
const char* const CONVERTED_PAGE = R"(.SH "OPTIONS"
.sp
\fB\-x\fP, \fB\-\-extra\fP=\fI<file>\fP
.RS 4
Read extra settings from \fIfile\fP.
.RE
.PP
\fB\-\-quiet\fR
.RS 4
Say nothing.
.RE
)";

// Looks through every name of each option, so a short and a long name lead to the same entry. The
// pointer goes into page.options and holds only while that page lives unchanged; a name no option
// has gives null.
const PageOption* option(const PageOptions& page, const std::string& name) {
    for (const PageOption& o : page.options) {
        for (const std::string& n : o.names) {
            if (n == name) return &o;
        }
    }
    return nullptr;
}

// No include reader is passed to parse_roff here, unlike in the .so test below. The default
// command matches the name that MAN_PAGE and MDOC_PAGE carry in their SYNOPSIS.
PageOptions options_of(const std::string& text, const std::string& command = "tool") {
    return extract_options(parse_roff(text), command);
}

// Compresses in one deflate call, which works because the output buffer is sized for the worst
// case beforehand; a smaller buffer would need a loop around deflate.
std::string gzip(const std::string& text) {
    z_stream zs{};
    // 15 asks for the largest window (32 KB), and adding 16 makes zlib write a gzip header and
    // trailer instead of its own.
    deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // compressBound reckons with the shorter zlib wrapper, so the 64 extra bytes leave room for
    // the gzip one.
    std::string out(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // Cuts the buffer to the bytes written. Zeros left at the end would stand between the two
    // members when the tests join packed pages.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

}  // namespace

TEST(ManualPageOptions, ManMacrosGiveNamesValuesChoicesAndArguments) {
    PageOptions page = options_of(MAN_PAGE);
    EXPECT_EQ(page.summary, "copy things about");
    // Seven .TP items give six options, since the -n item under OPTIONS joins the earlier one.
    ASSERT_EQ(page.options.size(), 6u);
    EXPECT_EQ(page.options[0].names, (std::vector<std::string>{"-a", "--all"}));
    EXPECT_EQ(page.options[0].value, "");
    // Looked up by its second name, to show that -C and --directory share one entry.
    const PageOption* c = option(page, "--directory");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->names, (std::vector<std::string>{"-C", "--directory"}));
    EXPECT_EQ(c->value, "DIR");
    EXPECT_EQ(c->kind, ValueKind::FILE);
    EXPECT_EQ(c->description, "change to directory DIR. More text.");
    const PageOption* color = option(page, "--color");
    ASSERT_TRUE(color);
    EXPECT_EQ(color->value, "WHEN");
    // The brackets in [=WHEN] make the value optional, while its choices come from the quoted
    // words of the description. For --sort below, the choices come from the braces in the tag
    // itself.
    EXPECT_TRUE(color->value_optional);
    EXPECT_EQ(color->choices, (std::vector<std::string>{"always", "never", "auto"}));
    // The second -n item gives no value, so NUM shows that merging kept what the first item said.
    EXPECT_EQ(option(page, "-n")->value, "NUM");
    EXPECT_EQ(option(page, "-n")->kind, ValueKind::NUMBER);
    // Nothing in the tag marks -v as repeatable; the description does, with "may be given more
    // than once".
    EXPECT_TRUE(option(page, "-v")->repeatable);
    EXPECT_EQ(option(page, "--sort")->choices, (std::vector<std::string>{"name", "size", "time"}));
    // -n in OPTIONS again: kept once, counted.
    EXPECT_EQ(page.merged, 1);
    // [OPTION]... in the SYNOPSIS stands for the options and is not counted as an argument. The
    // dots after SOURCE set repeated; DEST has none.
    ASSERT_EQ(page.arguments.size(), 2u);
    EXPECT_EQ(page.arguments[0].name, "SOURCE");
    EXPECT_TRUE(page.arguments[0].repeated);
    EXPECT_EQ(page.arguments[1].name, "DEST");
    EXPECT_FALSE(page.arguments[1].repeated);
}

TEST(ManualPageOptions, MdocMacrosGiveTheSame) {
    PageOptions page = options_of(MDOC_PAGE);
    EXPECT_EQ(page.summary, "copy things about");
    // The SYNOPSIS writes -a and -v together as "Fl av", yet this adds no option of its own: the
    // three are the .It items.
    ASSERT_EQ(page.options.size(), 3u);
    EXPECT_EQ(option(page, "-C")->value, "dir");
    // The full stop is a separate word in ".Ar dir ." and has to join the value without a blank
    // before it.
    EXPECT_EQ(option(page, "-C")->description, "Change to directory dir.");
    EXPECT_EQ(option(page, "-a")->value, "");
    // Here the sign of repetition is a sentence spread over three source lines with a macro in the
    // middle, so it is found only once the lines are joined.
    EXPECT_TRUE(option(page, "-v")->repeatable);
    ASSERT_EQ(page.arguments.size(), 2u);
    EXPECT_EQ(page.arguments[0].name, "source");
    EXPECT_TRUE(page.arguments[0].repeated);
    EXPECT_EQ(page.arguments[1].name, "dest");
}

TEST(ManualPageOptions, OptionLinesBeforeAnIndentAreItems) {
    PageOptions page = options_of(CONVERTED_PAGE);
    ASSERT_EQ(page.options.size(), 2u);
    EXPECT_EQ(page.options[0].names, (std::vector<std::string>{"-x", "--extra"}));
    EXPECT_EQ(page.options[0].value, "file");
    EXPECT_EQ(page.options[0].description, "Read extra settings from file.");
    EXPECT_EQ(page.options[1].names, (std::vector<std::string>{"--quiet"}));
}

TEST(ManualPageOptions, TagsTable) {
    // Empty names mean that the tag must be refused; such a row also expects the value and the
    // optional flag to stay unset.
    struct Case {
        const char* tag;
        std::vector<std::string> names;
        const char* value;
        bool optional;
    };
    const Case cases[] = {
        {"-S SIZE, --buffer-size=SIZE", {"-S", "--buffer-size"}, "SIZE", false},
        {"--exclude-from=FILE, -X FILE", {"--exclude-from", "-X"}, "FILE", false},
        {"-c[NUM]", {"-c"}, "NUM", true},
        {"--[no-]verbose", {"--verbose"}, "", false},
        {"{-f|--file} FILE", {"-f", "--file"}, "FILE", false},
        {"-o <file>", {"-o"}, "file", false},
        {"-name pattern", {"-name"}, "pattern", false},
        {"not an option", {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        PageOption o;
        // The leading :: is needed because a test body is a member of a class derived from
        // testing::Test, whose own Run method would hide the type.
        bool found = parse_option_tag(TextLine{::Run{Font::ROMAN, std::string(c.tag)}}, o);
        EXPECT_EQ(found, !c.names.empty());
        EXPECT_EQ(o.names, c.names);
        EXPECT_EQ(o.value, c.value);
        EXPECT_EQ(o.value_optional, c.optional);
    }
}

// Broken pages give what could be read, or nothing, and always end.
TEST(ManualPageOptions, BrokenPagesEnd) {
    // A .so chain that goes round ends, and is said.
    RoffDocument loop = parse_roff(".so man1/self.1\n", [](const std::string&) {
        // Every call returns a text that begins with the same .so request, so following it without
        // a check would never end.
        return std::optional<std::string>(".so man1/self.1\n.SH OPTIONS\n.TP\n.B \\-q\nquiet\n");
    });
    EXPECT_TRUE(loop.include_loop);
    // Roff cut off anywhere: escapes at the end, blocks never closed.
    for (const char* text : {"\\", "\\f", "\\(", "\\[unclosed", ".if n \\{\\\n", ".de XX\n.SH OPTIONS\n",
                             ".ie \\n(.g .ds Aq \\(aq\n.el .ds Aq '\n.SH OPTIONS\n.TP\n", ".TP\n.TP\n.RE\n.El\n.RS\n",
                             "\\*(Aq\\*[x\\s+2\\h'", ".It Fl\n.Bl\n.It Xo\n"}) {
        SCOPED_TRACE(text);
        // The result is dropped on purpose: a case passes when the call returns without crashing
        // or throwing.
        options_of(text);
    }
    // Nesting deeper than the parser keeps still ends.
    std::string deep;
    // Opens 20,000 blocks, two a round, and closes none, so code that recursed once per level
    // could run out of stack.
    for (int i = 0; i < 10000; ++i) deep += ".RS\n.Bl\n";
    options_of(deep);
}

TEST(ManualPageOptions, EncodingsBecomeUtf8AndShiftJis) {
    // ISO-8859-1, marked or not, and UTF-8.
    EXPECT_EQ(page_text_to_utf8("caf\xe9"), "caf\xc3\xa9");
    // Byte C3 is character U+00C3 in ISO-8859-1, which UTF-8 writes as C3 83. The coding line
    // stays in the text.
    EXPECT_EQ(page_text_to_utf8(".\\\" -*- coding: latin-1 -*-\ncaf\xc3"), ".\\\" -*- coding: latin-1 -*-\ncaf\xc3\x83");
    // Valid UTF-8 without a mark passes unchanged; taken as ISO-8859-1, its last two bytes would
    // become four, C3 83 C2 A9.
    EXPECT_EQ(page_text_to_utf8("caf\xc3\xa9"), "caf\xc3\xa9");
    // To Shift-JIS: what code page 932 has, ASCII punctuation, '?' else.
    EXPECT_EQ(utf8_to_sjis("\xe2\x80\x98x\xe2\x80\x99 \xe2\x80\x94 \xe6\x97\xa5 caf\xc3\xa9"),
              "'x' -- \x93\xfa caf?");  // 日
}

TEST(ManualPageFile, GzipPlainAndDamaged) {
    std::string text = std::string(MAN_PAGE);
    std::string packed = gzip(text);
    EXPECT_EQ(inflate_page(packed).text, text);
    EXPECT_FALSE(inflate_page(packed).damaged);
    // Two members read as one text.
    EXPECT_EQ(inflate_page(packed + packed).text, text + text);
    // Cut short: what came before, said to be damaged.
    PageFile cut = inflate_page(packed.substr(0, packed.size() / 2));
    EXPECT_TRUE(cut.damaged);
    EXPECT_LT(cut.text.size(), text.size());
    // What was unpacked must be an exact beginning of the page, with no stray bytes after the last
    // good one.
    EXPECT_EQ(text.compare(0, cut.text.size(), cut.text), 0);
    // From a file whatever its name; and a gzip page cut short still gives
    // the options before the cut.
    std::string path = temp_file(packed);
    PageReading reading = read_manual_page(path, "tool");
    // These checks are EXPECT and not ASSERT, so the unlink below runs even when one fails.
    EXPECT_TRUE(reading.read);
    EXPECT_EQ(reading.options.options.size(), 6u);
    unlink(path.c_str());
    path = temp_file(packed.substr(0, packed.size() * 2 / 3));
    reading = read_manual_page(path, "tool");
    EXPECT_TRUE(reading.damaged);
    // How much text two thirds of the packed bytes give depends on the compressor, so only a lower
    // bound is checked.
    EXPECT_GE(reading.options.options.size(), 1u);
    unlink(path.c_str());
}

// A page of 10 MB is read whole, in a bounded time.
TEST(ManualPageFile, LargePage) {
    std::string page = ".SH OPTIONS\n";
    // Numbers the options so that no two share a name and none is merged; afterwards it is the
    // count expected. At 41 to 46 bytes an item, 10 MB holds more than 220,000 of them.
    int n = 0;
    while (page.size() < 10u * 1024 * 1024) page += ".TP\n\\fB\\-\\-opt" + std::to_string(n++) + "\\fR=\\fIFILE\\fR\nread FILE.\n";
    PageOptions options = options_of(page);
    EXPECT_EQ(options.options.size(), static_cast<std::size_t>(n));
}

TEST(ManualFormScript, OneFieldPerOptionAndTheArguments) {
    PageOptions page = options_of(MAN_PAGE);
    std::string script = write_form_script(page, {"made here"});
    // Field numbers follow the order of page.options, so -a is field 1. An option added to
    // MAN_PAGE shifts the numbers in the strings below.
    EXPECT_NE(script.find(">1s\n'off ' ''\n'on' '-a'\n"), std::string::npos) << script;
    EXPECT_NE(script.find(">2\n"), std::string::npos);
    EXPECT_NE(script.find("-k 29 I"), std::string::npos);  // a directory field completes file names
    // The label is padded with a blank while the word given to the command is not.
    EXPECT_NE(script.find("'always ' 'always'"), std::string::npos);
    EXPECT_NE(script.find(">4n\n"), std::string::npos);  // NUM: a number field
    EXPECT_NE(script.find("'twice ' '-vv'"), std::string::npos);
    // Fields 1 to 6 are the options in page order, and 8 and 9 are SOURCE and DEST. The "--"
    // shares an outer bracket with those two, and the repeated SOURCE is written with @ where DEST
    // has a quote mark.
    EXPECT_NE(script.find("\ntool >[>1>] >[--directory=>'2>] >[--color=>3>] >[-n >'4>] >[>5>] >[--sort=>6>] >[>@7>] >[-- >[>@8>] >[>'9>]>]\n"),
              std::string::npos)
        << script;
}

// Pages that give their options other than as items: a hanging paragraph,
// a subsection per option, only the SYNOPSIS, only bold words in the text.
TEST(ManualPageOptions, OptionsOutsideItems) {
    // The entries of names and values run in parallel, one pair per option, with only the first
    // name of each compared.
    struct Case {
        const char* name;
        const char* page;
        std::vector<std::string> names;
        std::vector<std::string> values;
    };
    const std::vector<Case> cases = {
        {"hanging paragraph", ".SH OPTIONS\n.HP\n\\fB\\-\\-defsym=\\fR<string>   \\- Defines a symbol\n.HP\n\\fB\\-\\-mdis\\fR   \\- Marked up\n",
         {"--defsym", "--mdis"}, {"string", ""}},
        {"subsections", ".SH OPTIONS\n.SS \"\\-f\"\n.Vb 1\n\\&    \\-f from_format\n.Ve\nReads data.\n.SS \"\\-t\"\nTo.\n",
         {"-f", "-t"}, {"", ""}},
        {"synopsis only", ".SH SYNOPSIS\n.B tool\n.I name\n.PP\n.B tool -k\n.I keyword\n.PP\n.B tool\n[\\fB\\-d\\fP \\fIexdir\\fP] [\\fB\\-x\\fP]\n",
         {"-k", "-d", "-x"}, {"keyword", "exdir", ""}},
        {"bold words", ".SH OPTIONS\n\\fItool\\fP supports \\fB\\-c\\fP and \\fB\\-p\\fP (extract), \\fB\\-f\\fP \\fIfile\\fP.\n",
         {"-c", "-p", "-f"}, {"", "", "file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageOptions page = options_of(c.page);
        std::vector<std::string> names, values;
        for (const PageOption& o : page.options) {
            names.push_back(o.names[0]);
            values.push_back(o.value);
        }
        // Comparing whole lists also catches an option too many, such as one made from the plain
        // argument "name" in the SYNOPSIS case.
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(values, c.values);
    }
}

// Options a page only names ("available to all commands: --a, --b") come
// from the page of the command it belongs to.
TEST(ManualPageOptions, NamedOptionsFromTheParentPage) {
    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char dir[] = "/tmp/zarvel-man-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir;
    ASSERT_EQ(mkdir((root + "/man1").c_str(), 0755), 0);
    // ASSERT_NE returns from the function it stands in, so the lambda must return void; a failure
    // leaves the lambda, not the test.
    auto write = [&root](const std::string& name, const std::string& text) {
        FILE* f = std::fopen((root + "/man1/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    write("cloud.1", ".SH FLAGS\n.TP\n\\fB\\-\\-account\\fR=\\fIACCOUNT\\fR\nthe account\n.TP\n\\fB\\-\\-quiet\\fR\nno prompts\n");
    write("cloud_app_deploy.1", ".SH FLAGS\n.TP\n\\fB\\-\\-zone\\fR=\\fIZONE\\fR\nwhere\n.SH WIDE FLAGS\n"
                                "These flags are available to all commands: \\-\\-account, \\-\\-quiet.\n");
    // This page only names --quiet and does not describe it, so the descriptions have to come from
    // cloud.1, further up the chain of names.
    write("cloud_app.1", ".SH WIDE FLAGS\nThese flags are available to all commands: \\-\\-quiet.\n");
    PageReading deploy = read_manual_page(root + "/man1/cloud_app_deploy.1", "cloud_app_deploy");
    std::vector<std::string> names;
    for (const PageOption& o : deploy.options.options) names.push_back(o.names[0] + "=" + o.value);
    // The page's own option comes first, then the named ones in the order listed. ACCOUNT stands
    // only in cloud.1, which shows where the value came from.
    EXPECT_EQ(names, (std::vector<std::string>{"--zone=ZONE", "--account=ACCOUNT", "--quiet="}));
    // Just --quiet is taken over: --account is in cloud.1 too, but this page does not name it.
    EXPECT_EQ(read_manual_page(root + "/man1/cloud_app.1", "cloud_app").options.options.size(), 1u);
    // The files go first, as rmdir removes only empty directories.
    for (const char* name : {"cloud.1", "cloud_app_deploy.1", "cloud_app.1"}) unlink((root + "/man1/" + name).c_str());
    rmdir((root + "/man1").c_str());
    rmdir(dir);
}
