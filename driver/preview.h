// The command preview: one row that shows, after a "$ " prompt, the command
// lines Return would build from the values as they are now, joined by
// " ; " and cut at the window's edge. It is brought up to date after every
// key, writing only what changed, in the same write as the key's echo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/commands.h"
#include "model/form.h"

// The row's text for these lines: "$ " and the lines joined by " ; ", a
// line the run would refuse as a short notice, control bytes shown as
// blanks (a tab) or '?', cut to `columns` (0: no limit) with `ellipsis` at
// the cut, never between the bytes of a character.
std::string preview_text(const std::vector<BuiltLine>& lines, int columns, const char* ellipsis);

class CommandPreview {
public:
    // The form has just been painted: the row holds nothing of the preview
    // (or the message row's text, which stays until the command changes).
    void painted();
    // Draws the preview as the form's values make it now, when it is on and
    // has a row in the window; writes nothing when the row already shows it.
    void update(const Form& form);

private:
    int row(const Form& form) const;
    void draw(int row, const std::string& text);

    std::optional<std::string> shown_;  // the row's text, when the row holds it
    // The message row was written at the painting: the preview waits until
    // the text changes from `waited_`.
    bool yielding_ = false;
    std::optional<std::string> waited_;
    const char* ellipsis_ = "...";
};
