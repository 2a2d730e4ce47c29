// The command preview: one row that shows, after a "$ " prompt, the command
// lines Return would build from the values as they are now, joined by
// " ; " and cut at the window's edge. It is brought up to date after every
// key, in the same flush as the key's echo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/built_line.h"
#include "model/form.h"
#include "terminal/screen.h"

// The row's text for these lines: "$ " and the lines joined by " ; ", a
// line the run would refuse as a short notice, control bytes shown as
// blanks (a tab) or '?', cut to `columns` (0: no limit) with `ellipsis` at
// the cut, never between the bytes of a character.
std::string preview_text(const std::vector<BuiltLine>& lines, int columns, const char* ellipsis);

class CommandPreview {
public:
    // The lines the next run would send, as the form's values make them now.
    using LinesOf = std::vector<BuiltLine> (*)(const Form& form);
    explicit CommandPreview(LinesOf lines_of) : lines_of_(lines_of) {}

    // The form has just been painted: the row holds nothing of the preview.
    void painted(const Screen& screen);
    // Draws the preview as the form's values make it now, when it is on and
    // has a row in the window; writes nothing when the row already shows it.
    // A message written on its row (the window's last) since the last
    // update stays until the command lines change.
    void update(const Form& form, Screen& screen);
    // The window's last row is lent to an editor's message (a listing): the
    // preview keeps off it until it is given back, and is then drawn whole.
    void lend_row() { lent_ = true; }
    void row_back(const Form& form, Screen& screen);

private:
    int row(const Form& form, const Screen& screen) const;
    void draw(Screen& screen, int row, const std::string& text);

    LinesOf lines_of_;
    std::optional<std::string> shown_;   // the row's text, when the row holds it
    std::optional<std::string> waited_;  // a message holds the row until the text differs from this
    int messages_seen_ = 0;
    bool lent_ = false;
    const char* ellipsis_ = nullptr;  // the cut's mark, found at the first drawing
};
