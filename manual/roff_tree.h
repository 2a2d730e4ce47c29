// A manual page as a tree of macros and text, read from its roff source:
// the man macros (.SH, .SS, .TP, .TQ, .IP, .PP, .RS/.RE, .B, .I, .BR, ...)
// and the mdoc ones (.Sh, .Ss, .Bl/.El, .It, .Nm, .Op, .Fl, .Ar, ...). Every
// later use of a page walks this tree, never the page's text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Font : uint8_t { ROMAN, BOLD, ITALIC };

// A stretch of text in one font.
struct Run {
    Font font;
    std::string text;
    bool operator==(const Run&) const = default;
};
// The text of one input line (or of a tag): its runs in order.
using TextLine = std::vector<Run>;

enum class NodeKind : uint8_t {
    SECTION,    // .SH/.Sh (title in tag), or .SS/.Ss below one
    PARAGRAPH,  // text lines between paragraph breaks
    ITEM,       // .TP/.IP/.It: tag lines, body in children
    INDENT,     // .RS ... .RE, .Bd ... .Ed
    LIST,       // .Bl ... .El
};

struct RoffNode {
    NodeKind kind;
    std::string macro;           // the macro that opened the node, as ".TP"
    std::vector<TextLine> tag;   // SECTION: its title; ITEM: its tag lines
    std::vector<TextLine> lines; // PARAGRAPH: its lines
    std::vector<RoffNode> children;
};

struct RoffDocument {
    std::string name;               // from .TH, .Dt or the first .Nm
    std::vector<RoffNode> sections; // each SECTION, in order
    bool include_loop = false;      // a .so chain went round or too deep
    int includes = 0;               // .so files read
};

// Gives the text of a page that ".so NAME" includes, or nothing.
using IncludeReader = std::function<std::optional<std::string>(const std::string& name)>;

// Parses roff source (UTF-8). Whatever the text holds, parsing ends, in
// time linear in the text and the includes read.
RoffDocument parse_roff(std::string_view source, const IncludeReader& include = nullptr);

// The plain text of runs, fonts dropped.
std::string plain_text(const TextLine& line);
// The lines of a node and all below it, as plain text joined by blanks.
std::string node_text(const RoffNode& node);
// A title's plain text in upper case, blanks squeezed ("OPTIONS").
std::string section_title(const RoffNode& section);
