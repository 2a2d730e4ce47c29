// The editors of template, number and selection fields, the wait for a
// command when no field can be edited, and the two display operations of
// switching a selection field into and out of typing.
#pragma once

#include <cstdint>

#include "editing/editor_message.h"
#include "editing/event_loop.h"
#include "model/records.h"

// Free positions of a template are its blanks; the rest are fixed.
struct Template {
    const char* text;
    int length;  // never more than the width
    bool free_at(int p) const { return p >= 0 && p < length && text[p] == ' '; }
};

// Free positions take members of the set (folded by the case flags);
// fixed positions are never touched.
class TemplateEditor final : public FieldEditor {
public:
    // What a paste leaves out is said on `messages` (none: the bell only).
    TemplateEditor(char* value, int width, int column, int row, int16_t& cursor, const char* tmpl,
                   const char* set, uint16_t flags, MessageRow* messages = nullptr);
    void open(Screen& screen) override;
    KeyUse use(int& key) const override;
    Outcome take(const Action& action) override;
    void draw(Screen& screen) override;
    void close(Screen& screen) override;
    void form_repainted(Screen& screen) override;
    // Fills the free positions from the cursor on; what comes after the
    // last one is left out, and said.
    void paste(const std::string& text) override;

private:
    char* value_;
    int width_;
    int column_;
    int row_;
    int16_t& cursor_;
    Template template_;
    const char* set_;
    uint16_t flags_;
    int length_;
    int pos_ = 0;
    int scroll_ = 0;  // the first byte shown of a field the window cuts
    EditorMessage message_;
};

// Digits, the point and the signs are only ever added or removed at the
// right end (the sign at the left); the cursor stays hidden.
class NumberEditor final : public FieldEditor {
public:
    // What a paste leaves out is said on `messages` (none: the bell only).
    NumberEditor(char* value, int width, int column, int row, uint16_t flags, const char* ignore,
                 MessageRow* messages = nullptr);
    void open(Screen& screen) override;
    KeyUse use(int& key) const override;
    Outcome take(const Action& action) override;
    void draw(Screen& screen) override;
    void close(Screen& screen) override;
    void form_repainted(Screen& screen) override;
    // Typed; the digits, point and sign a full field cannot take are said.
    void paste(const std::string& text) override;

private:
    int length() const;
    bool grows_by(int key) const;
    void start_fresh();
    void append(char byte);
    void sign(char s);

    char* value_;
    int width_;
    int column_;
    int row_;
    uint16_t flags_;
    const char* ignore_;
    bool clear_;  // the first digit, sign or point typed clears the old value
    bool left_ = false;  // the field is left (not a command that replaces the value)
    EditorMessage message_;
};

// One choice among labels: moved by the cursor keys or the labels' initials.
// Pasted text is no choice: a paste is ignored.
class SelectionEditor final : public FieldEditor {
public:
    // highlight: the terminal string (TS_REVERSE or TS_UNDERLINE) of the choice.
    SelectionEditor(StringNode* first_label, int limit, int column, int row, int16_t& count, int highlight);
    void open(Screen& screen) override;
    KeyUse use(int& key) const override;
    Outcome take(const Action& action) override;
    void draw(Screen& screen) override;
    bool takes_paste() const override { return false; }

private:
    StringNode* first_label_;
    int limit_;
    int column_;
    int row_;
    int16_t& count_;
    int highlight_;
};

// No field can be edited: text (double-byte characters whole) is
// swallowed until a key means a command; the cursor is hidden meanwhile.
class CommandWait final : public FieldEditor {
public:
    void open(Screen& screen) override;
    KeyUse use(int& key) const override;
    Outcome take(const Action& action) override;
    void draw(Screen&) override {}
    void close(Screen& screen) override;
    void form_repainted(Screen& screen) override;
};

// Blanks the labels of a selection field and starts its typed value from
// the current choice's value.
void enter_typing(Screen& screen, StringNode* first_label, int limit, int count, int column, int row, char* value,
                  int width);
void blank_field(Screen& screen, int width, int column, int row);
