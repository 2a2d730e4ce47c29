// The records and lists that hold the form: the field ring, string rings
// (defaults, histories, choices, templates), line lists (screen lines,
// output entries and their pieces, the kill list), entry lists keyed by
// field number, and the field position tree. Texts live inside their
// records' allocations; everything is drawn from the bounded heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errors/error_numbers.h"

enum : uint16_t {
    KIND_TEXT = 0x10,
    KIND_NUMBER = 0x20,
    KIND_SELECT = 0x40,
    KIND_TEMPLATE = 0x80,
    FLAG_FEP = 0x01,           // text, selection
    FLAG_UPPER = 0x01,         // template
    FLAG_HISTORY_LINE = 0x02,  // text
    FLAG_FREE_TEXT = 0x02,     // selection
    FLAG_LOWER = 0x02,         // template
    FLAG_READ_ONLY = 0x04,     // text
    FLAG_UNDERLINE = 0x04,     // number, selection
    FLAG_TRIM = 0x04,          // template
    FLAG_CLEAR = 0x08,         // number
    FLAG_TYPING = 0x08,        // selection, at run time
};

struct StringNode {
    StringNode* prev;
    StringNode* next;
    char* text;  // stored right after the node
};

struct LineNode {
    LineNode* next;
    LineNode* pieces;  // output entries: head of the piece list
    int16_t tag;       // pieces: -1 literal, 0 run counter, N field N, PIECE_VALUE, or a group mark below
    // Stored right after the node. Output entries: the no-line-end flag;
    // literal pieces: their text; a group's opening: the blank written
    // before the group when it is kept (or nothing); field and counter
    // pieces: how the value goes in (a PIECE_ byte below), empty when as it
    // is; value pieces: that byte, the reference as the script wrote it,
    // PIECE_VALUE_MARK, the text.
    char* text;
};
// How a value goes into the command.
constexpr char PIECE_QUOTED = 1;            // >'N, %'N: quoted as one word
constexpr char PIECE_SPLIT = 2;             // >@N, %@N: split into words, each quoted
constexpr char PIECE_QUOTED_BY_OPTION = 3;  // >N under q: quoted, but a selection's choice as written
// The marks around an optional group of an output line (>[ ... >]): what
// lies between them is left out, the blank before it too, when every field
// it refers to is empty.
constexpr int16_t PIECE_GROUP_OPEN = -2;
constexpr int16_t PIECE_GROUP_CLOSE = -3;
// A piece whose text was fixed when the script was read (a program
// argument, an environment variable) and goes in quoted or split when the
// command is built, by the rules of the shell the command is for.
constexpr int16_t PIECE_VALUE = -4;
constexpr char PIECE_VALUE_MARK = '\x01';

struct FieldEntry {
    FieldEntry* next;
    int16_t number;
    uint16_t kind;  // history-limit list: the limit
    int16_t first;
    int16_t second;
    StringNode* strings;
    const char* source;  // the file and line the entry was read from
    int16_t line;
};

struct PositionNode {
    PositionNode* left;
    PositionNode* right;
    int16_t number;
    int16_t width;
    int16_t column;
    int16_t row;
};

// One field of the form, in the field ring. Members a kind does not use
// stay 0.
struct Field {
    Field* prev;     // the next lower field number; the sentinel before the lowest
    Field* next;     // the next higher field number; the sentinel after the highest
    int16_t number;  // 1 to 32767, unique in the form
    int16_t width;   // bytes (screen columns); the value never holds more
    int16_t column;  // screen column of the first position, from 1
    int16_t row;     // screen row, from 1
    int16_t cursor;  // editing position: a byte offset into value, from 0
    // Where cursor goes at every reset (from the definition line, else 0).
    // Selection fields: the position while in free text entry.
    int16_t home;
    uint16_t flags;  // the kind word: one KIND_ bit and its FLAG_ modifiers
    // Text fields (and number fields, whose count of strings is never read).
    struct History {
        int16_t count;  // history strings in the ring
        int16_t limit;  // the most history strings kept
        bool off;       // the field records no history
    } history;
    // Selection fields.
    struct Choices {
        int16_t current;  // the current choice, from 0
        int16_t count;    // the number of choices
        int16_t initial;  // the default choice, from 0
    } choices;
    // The head of the field's string ring; never null. Its text is the
    // default value (selection: empty). The other nodes, by kind:
    // text: the history, newest along next; number: the ignore set;
    // selection: along prev, label 1, value 1, label 2, ...;
    // template: along next, the template padded to width, then its set.
    StringNode* strings;
    // Text: the history node whose text is now in value while the user steps
    // through the history; the head when not browsing.
    StringNode* browse;
    char* value;  // the current value; width + 1 bytes, stored right after the record
};

// Allocates from the bounded heap; a failure raises out-of-memory `site`.
void* model_alloc(std::size_t size, OomSite site);
void model_free(void* block);
bool memory_low(std::size_t size);

// Line lists.
LineNode* append_line(LineNode* head, const char* text);
// Returns nullptr when memory is low (nothing added).
LineNode* push_line(LineNode* head, const char* text);
int top_line(LineNode* head, char* dest, int max);
// The bytes of the newest text; -1 when the list is empty.
int top_line_length(const LineNode* head);
int pop_line(LineNode* head);

// Entry lists.
FieldEntry* add_entry(FieldEntry* list, int number, uint16_t kind, int first, int second,
                      const char* text, StringNode* collected);
FieldEntry* find_entry(FieldEntry* list, int number);
void delete_entry(FieldEntry* list, int number);

// The most strings a history can keep (the largest limit): an indexed ring
// drops its oldest past it.
constexpr int HISTORY_KEEP_MOST = 32767;

// String rings.
// A node with room for the longer of `text` and `room` bytes, and the
// terminator; linked to itself.
StringNode* new_string_node(const char* text, int room, OomSite site);
void ring_init(StringNode* head);  // a temporary head linked to itself
bool ring_empty(const StringNode* head);
StringNode* ring_insert(StringNode* node, const char* text);
// `to` takes the place of `from` in from's ring (an empty ring leaves `to`
// linked to itself); `from` is left out, linked to itself.
void ring_take_place(StringNode* to, StringNode* from);
// With dedup a string of src drops its equal from dest.
void ring_merge(StringNode* dest, StringNode* src, bool dedup);
void ring_drop_oldest(StringNode* head, int n);
void ring_clear(StringNode* head);
// With dedup an equal string already kept moves to the front instead.
int history_add(StringNode* head, const char* text, bool dedup);
// While a string file is loaded into one ring, an index of its texts makes
// history_add's search constant-time; the results stay the same, except
// that the ring keeps no more than HISTORY_KEEP_MOST strings.
void history_index_begin(StringNode* head);
void history_index_end();
// Whether the index is active on this ring.
bool history_index_on(const StringNode* head);

// Position tree.
int insert_position(PositionNode* root, int number, int width, int column, int row);
void free_positions(PositionNode* node);

// Field ring.
Field* find_field(Field* sentinel, int number);
const Field* find_field(const Field* sentinel, int number);
void build_field_ring(Field* sentinel, PositionNode* tree);
