// Forms built in code for the form loop, painting, command and history file
// tests: fields placed and linked by hand, output entries made of pieces.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/commands.h"
#include "driver/form_loop.h"
#include "driver/startup.h"
#include "errors/error_report.h"
#include "model/records.h"
#include "terminal/keyboard.h"
#include "platform/streams.h"
#include "script/setting_rules.h"
#include "tests/unit/fed_keys.h"
#include "tests/unit/test_form.h"
#include "text/sjis.h"

namespace loop_test {


struct Place {
    int number;
    int width;
    int column;
    int row;
};

// Places the fields and builds the ring; every field starts as a plain
// text field with an empty default.
inline void place_fields(const std::vector<Place>& places) {
    Form& f = form();
    for (const Place& p : places) insert_position(&f.positions, p.number, p.width, p.column, p.row);
    build_field_ring(&f.fields, f.positions.right);
    free_positions(f.positions.right);
    f.positions.right = nullptr;
}

inline Field* field(int number) { return find_field(&form().fields, number); }

inline void set_head(Field* f, const char* text) { sjis_copy(f->strings->text, text, f->width); }

// A text field; history strings are given oldest first.
inline void make_text(int number, const char* def, const std::vector<std::string>& history = {},
                      uint16_t flags = KIND_TEXT) {
    Field* f = field(number);
    f->flags = flags;
    set_head(f, def);
    for (const std::string& s : history) ring_insert(f->strings, s.c_str());
    f->history.count = static_cast<int16_t>(history.size());
    f->history.limit = 30;
}

// A selection field: label/value pairs in order, the default choice.
inline void make_select(int number, const std::vector<std::pair<std::string, std::string>>& choices,
                        int def = 0, uint16_t flags = KIND_SELECT) {
    Field* f = field(number);
    f->flags = flags;
    f->strings->text[0] = '\0';
    for (const auto& [label, value] : choices) {
        ring_insert(f->strings, label.c_str());
        ring_insert(f->strings, value.c_str());
    }
    f->choices.count = static_cast<int16_t>(choices.size());
    f->choices.initial = static_cast<int16_t>(def);
}

inline void make_number(int number, const char* def, const char* ignore = "",
                        uint16_t flags = KIND_NUMBER) {
    Field* f = field(number);
    f->flags = flags;
    set_head(f, def);
    ring_insert(f->strings, ignore);
}

// A template field: the default and the template, both `width` bytes.
inline void make_template(int number, const char* def, const char* tmpl, const char* set,
                          uint16_t flags = KIND_TEMPLATE) {
    Field* f = field(number);
    f->flags = flags;
    set_head(f, def);
    ring_insert(f->strings, set);
    ring_insert(f->strings, tmpl);
}

// One piece of an output entry: tag -1 literal text, 0 run counter, N field N.
struct Piece {
    int tag;
    std::string text;
};

inline Piece lit(const std::string& text) { return {-1, text}; }
inline Piece ref(int number) { return {number, ""}; }
inline Piece counter() { return {0, ""}; }

inline LineNode* add_output(const std::vector<Piece>& pieces, bool no_line_end = false) {
    LineNode* entry = append_line(&form().output_entries, "");
    entry->text[0] = no_line_end ? 1 : 0;
    entry->pieces = static_cast<LineNode*>(model_alloc(sizeof(LineNode) + 1, OOM_PIECE_LIST));
    for (const Piece& p : pieces) {
        LineNode* node = append_line(entry->pieces, p.text.c_str());
        node->tag = static_cast<int16_t>(p.tag);
    }
    return entry;
}

struct LoopResult {
    int status = -1;     // the loop's result, or the status of a ProgramExit
    bool exited = false; // the program was ended (ProgramExit)
    std::string screen;  // standard error
    std::string out;     // the output stream
};

// Runs the form loop on typed keys, capturing the screen and the commands.
inline LoopResult run_loop(FedKeyboard& typed) {
    LoopResult r;
    screen_stream().capture_begin();
    output_stream().capture_begin();
    Screen screen;
    screen.write_to(&screen_stream());
    try {
        r.status = form_loop(form(), typed.keyboard, screen);
    } catch (const ProgramExit& e) {
        r.status = e.status;
        r.exited = true;
    }
    r.screen = screen_stream().capture_take();
    r.out = output_stream().capture_take();
    return r;
}

inline LoopResult run_loop(const std::string& keys) {
    FedKeyboard typed;
    typed.fed.add(keys);
    return run_loop(typed);
}

// The history strings of a field, newest first.
inline std::vector<std::string> history_of(int number) {
    std::vector<std::string> strings;
    StringNode* head = field(number)->strings;
    for (StringNode* n = head->next; n != head; n = n->next) strings.push_back(n->text);
    return strings;
}

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_global_state();
        new_form();
    }
    void TearDown() override {
        if (screen_stream().capturing()) screen_stream().capture_take();
        if (output_stream().capturing()) output_stream().capture_take();
        reset_global_state();
        new_form();
    }
};

}  // namespace loop_test
