/*
 * Sorts the lines of a help text in one pass: a usage form, an option, more description for the
 * open option, or a line to drop. The open option and its indent carry over from line to line, and
 * a line that continues nothing closes it. Both sections are added at the end, even when empty.
 */
#include "manual/help_text.h"

#include <string>

namespace {

std::size_t indent_of(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return i;
}

TextLine roman(std::string_view text) { return TextLine{Run{Font::ROMAN, std::string(text)}}; }

}  // namespace

RoffDocument help_text_tree(std::string_view text, const std::string& command) {
    RoffDocument doc;
    doc.name = command;
    RoffNode synopsis{NodeKind::SECTION, "", {roman("SYNOPSIS")}, {}, {}};
    RoffNode options{NodeKind::SECTION, "", {roman("OPTIONS")}, {}, {}};
    RoffNode* item = nullptr;
    std::size_t item_indent = 0;
    std::size_t start = 0;
    // With `<=`, an empty text or one ending in a newline gives a last empty line, which matches
    // no form; the break below then ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        std::size_t indent = indent_of(line);
        std::string_view rest = line.substr(indent);
        if (rest.substr(0, 6) == "Usage:" || rest.substr(0, 6) == "usage:") {
            std::string_view form = rest.substr(6);
            form.remove_prefix(indent_of(form));
            synopsis.children.push_back(RoffNode{NodeKind::PARAGRAPH, "", {}, {roman(form)}, {}});
            item = nullptr;
        } else if (!rest.empty() && rest[0] == '-' && rest.size() > 1 && rest[1] != ' ') {
            // The option part ends at two blanks (or a tab) in a row.
            std::size_t gap = rest.find("  ");
            std::size_t tab = rest.find('\t');
            // npos is the largest value, so a lone tab wins too: "-v\tverbose" has no double
            // blank, and gap becomes 2.
            if (tab < gap) gap = tab;
            std::string_view tag = rest.substr(0, gap);
            std::string_view description = gap == std::string_view::npos ? std::string_view() : rest.substr(gap);
            description.remove_prefix(indent_of(description));
            options.children.push_back(RoffNode{NodeKind::ITEM, "", {roman(tag)}, {}, {}});
            // A later push_back may move the items, so the pointer is taken anew after each one.
            item = &options.children.back();
            item_indent = indent;
            if (!description.empty()) item->children.push_back(RoffNode{NodeKind::PARAGRAPH, "", {}, {roman(description)}, {}});
        } else if (item && !rest.empty() && indent > item_indent) {
            // An option alone on its line has no paragraph yet for the lines below it.
            if (item->children.empty()) item->children.push_back(RoffNode{NodeKind::PARAGRAPH, "", {}, {}, {}});
            item->children.back().lines.push_back(roman(rest));
        } else {
            item = nullptr;
        }
        if (end == text.size()) break;
    }
    doc.sections.push_back(std::move(synopsis));
    doc.sections.push_back(std::move(options));
    return doc;
}
