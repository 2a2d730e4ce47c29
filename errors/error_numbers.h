// The numbers of the errors that end the program (status 1) and of the
// allocations whose failure ends it (status 2). The numbers are fixed: the
// message file is looked up by them and the out-of-memory report prints them.
#pragma once

#include <cstdint>

enum ErrorNumber : int16_t {
    ERR_NONE = 0,

    // Linking the form.
    ERR_NO_FORMAT_LINE = 1,      // the script has no format line
    ERR_NO_FIELD_PLACED = 2,     // no field is placed on the screen
    ERR_LOW_MEMORY_STRING = 4,   // a string refused for low memory while the low-memory stop is on

    // The three marks.
    ERR_FIELD_MARK_UNPRINTABLE = 11,      // the field mark is not a printable single-byte character
    ERR_NARROWING_MARK_UNPRINTABLE = 12,  // the narrowing mark is not a printable single-byte character
    ERR_PARAMETER_MARK_UNPRINTABLE = 13,  // the parameter mark is not a printable single-byte character

    // Options with a number.
    ERR_TAB_WIDTH_MISSING = 14,        // option t without a number
    ERR_HISTORY_LIMIT_MISSING = 15,    // option m without a number
    ERR_RUN_COUNTER_MISSING = 16,      // option r without a number
    ERR_SCREEN_LINES_MISSING = 17,     // option L without a number
    ERR_TERMINAL_TYPE_UNKNOWN = 18,    // option T with no known terminal type

    // Key definitions.
    ERR_FKEY_NUMBER_MISSING = 19,    // option F not followed by a key number
    ERR_FKEY_NUMBER_RANGE = 20,      // key number of F outside 1-31 and 100-107
    ERR_FKEY_LABEL_QUOTE = 21,       // no quote where the first string of F must begin
    ERR_FKEY_LABEL_OPEN = 22,        // function-key label not closed
    ERR_FKEY_STRING_QUOTE = 23,      // no quote where the key string after a label must begin
    ERR_FKEY_STRING_OPEN = 24,       // key string of F not closed
    ERR_PREFIX_STRING_BEYOND = 25,   // key string of k= reaching beyond slot 26
    ERR_KEY_LETTERS_BEYOND = 26,     // letters of k or k+ reaching beyond slot 26
    ERR_KEY_LETTER_CLASS = 27,       // a character outside the control-letter class among the letters of k or k+
    ERR_PREFIX_KEY_MISSING = 28,     // k= at the end of the text
    ERR_PREFIX_KEY_CLASS = 29,       // k= followed by a character outside the control-letter class
    ERR_PREFIX_OFFSET_RANGE = 30,    // offset above 29 in k=
    ERR_PREFIX_STRING_QUOTE = 31,    // no quote where the key string of k= must begin
    ERR_PREFIX_STRING_OPEN = 32,     // key string of k= not closed
    ERR_KEY_OFFSET_RANGE = 33,       // offset above 29 in k or k+
    ERR_KEY_LETTERS_MISSING = 34,    // no letters after k or k+

    // Option lines.
    ERR_INCLUDE_NAME_MISSING = 35,       // option I or S without a file name
    ERR_FIELD_MARK_MISSING = 36,         // option c of an option line without a character
    ERR_NARROWING_MARK_MISSING = 37,     // option b of an option line without a character
    ERR_PARAMETER_MARK_MISSING = 38,     // option p of an option line without a character
    ERR_OPTION_LINE_EMPTY = 39,          // option line whose text is empty or begins with a blank
    ERR_OPTION_LINE_COMMENT = 40,        // option line beginning with `#`
    ERR_FIELD_MARK_RESERVED = 41,        // field mark one of `#`, `-`, `"`, `'`, `\`
    ERR_FIELD_MARK_DIGIT = 42,           // field mark `[` or a digit
    ERR_NARROWING_MARK_RESERVED = 43,    // narrowing mark one of `#`, `"`, `'`, `\`
    ERR_NARROWING_MARK_DIGIT = 44,       // narrowing mark `[` or a digit
    ERR_PARAMETER_MARK_BACKSLASH = 45,   // parameter mark `\`
    ERR_FIELD_MARK_TAKEN = 46,           // field mark equal to the narrowing mark or the parameter mark
    ERR_NARROWING_MARK_TAKEN = 47,       // narrowing mark equal to the field mark
    ERR_PARAMETER_MARK_TAKEN = 48,       // parameter mark equal to the field mark
    ERR_PARAMETER_MARK_TRAIL = 49,       // parameter mark a possible second byte of a double-byte character
    ERR_OPTION_EXPECTED = 51,            // option line: after blanks, something other than `-`, `#` or the end
    ERR_OPTION_UNSEPARATED = 52,         // option line: directly after an option, something other than a blank, `#` or the end
    ERR_FILE_NAME_MISSING = 53,          // option f or H without a file name
    ERR_SEARCH_LEVEL = 54,               // option s not followed by a digit 0-4
    ERR_NO_HISTORY_FIELD = 56,           // option h with a number names a field that does not exist or is not a text field
    ERR_HISTORY_LIMIT_FIELD = 57,        // option m with two numbers names a field that does not exist or is not a text field
    ERR_DEDUP_SWITCH = 58,               // option u not followed by `+` or `-`

    // Lexical routines and blocks.
    ERR_NUMBER_TOO_LARGE = 61,       // a decimal number above 32767
    ERR_FIELD_NUMBER_MISSING = 62,   // a field mark not followed by a field number (format, output or field definition line)
    ERR_ENV_UNCLOSED = 63,           // an environment reference without its closing parameter mark
    ERR_WORD_TOO_LONG = 64,          // a file-name word of 255 characters or more, or a variable name of 126 or more
    ERR_ESCAPE_UNFINISHED = 65,      // an escape sequence in a format line without a final letter, or running past 255 bytes
    ERR_FIELD_TOO_NARROW = 66,       // a field placeholder narrowed to a width below 1

    // Field definition lines and string lines.
    ERR_QUOTE_EXPECTED = 67,             // a quoted string expected, and the byte is no quote
    ERR_QUOTE_UNTERMINATED = 68,         // a quoted string not terminated
    ERR_NUMBER_DEFAULT_TRAILING = 69,    // something follows a number field's default number
    ERR_SET_DOUBLE_BYTE = 70,            // a double-byte character inside a bracketed set
    ERR_SET_UNPRINTABLE = 71,            // an unprintable byte inside a bracketed set
    ERR_IGNORE_SET_CARET = 72,           // a number field's set not beginning with a bracket and a caret
    ERR_IGNORE_SET_OPEN = 73,            // a number field's set not terminated
    ERR_TEMPLATE_SET_OPEN = 74,          // a template set not terminated
    ERR_TEMPLATE_DEFAULT_BYTE = 75,      // a default byte in a free template position not in the template set
    ERR_TEMPLATE_DEFAULT_BEYOND = 76,    // a default byte beyond the template's end not in the template set
    ERR_TEMPLATE_DEFAULT_TRAILING = 77,  // something follows a template field's default
    ERR_KIND_LETTER = 78,                // a letter follows the kind letters of a field definition
    ERR_FIELD_NUMBER_ZERO = 79,          // field number 0 in a field definition line
    ERR_FIELD_REDEFINED = 80,            // a second definition of a field that is not a text-kind line, or whose
                                         // earlier definition is neither a history line nor a read-only line
    ERR_HISTORY_LINE_KIND = 81,          // a history line for a field defined with a kind other than text
    ERR_POSITION_ZERO = 82,              // a position number 0 in a field definition line
    ERR_STRING_LINE_FIRST = 83,          // a string line before any field definition line
    ERR_STRINGS_NOT_TAKEN = 84,          // a string line or a string file for a field whose kind takes no strings
    ERR_TEMPLATE_LEAD_BYTE = 85,         // a lead byte without a valid second byte in a template
    ERR_TEMPLATE_UNPRINTABLE = 86,       // an unprintable byte in a template
    ERR_TEMPLATE_TWO_HOMES = 87,         // a template field with two home numbers
    ERR_TEMPLATE_TWO_SETS = 88,          // a template field with two template sets
    ERR_TEMPLATE_TWO_TEMPLATES = 89,     // a template field with two templates
    ERR_STRING_FILE_FIRST = 91,          // option S before any field definition line

    // Property lines (the field mark, a number, a colon, a keyword).
    ERR_PROPERTY_UNKNOWN = 92,     // no known keyword after the colon
    ERR_FIELD_NAME_BAD = 93,       // a name missing, or not letters, digits, `_' and `-'
    ERR_FIELD_NAME_TAKEN = 94,     // the name of another field, or a second name for the field
    ERR_PATTERN_BAD = 95,          // a regular expression that does not compile
    ERR_CHECK_BOUNDS = 96,         // length or range without two numbers, or the first above the second
    ERR_PROPERTY_TRAILING = 97,    // something follows a property's arguments
    ERR_CHECK_WORDS_MISSING = 98,  // oneof without a value, check without a program

    // Blocks, key strings and the reader.
    ERR_FIELD_PLACED_TWICE = 101,  // a field number placed twice on the screen
    ERR_OCTAL_RANGE = 102,         // an octal escape above 255 (output lines, key strings)
    ERR_CARET_CLASS = 104,         // a caret followed by a character outside the control-letter class
    ERR_NESTING_DEPTH = 105,       // scripts nested deeper than 8 levels
    ERR_FORMAT_BLOCK_OPEN = 106,   // end of file inside a format block
    ERR_OUTPUT_BLOCK_OPEN = 107,   // end of file inside an output block
    ERR_LINE_KIND = 108,           // a script line of no known kind
    ERR_SCRIPT_LINE_TOO_LONG = 109,  // a script line longer than 255 bytes that is no output, comment, string or history line
    ERR_NO_DEFINITION = 110,       // the current field has no entry in the definition list
    ERR_LINE_TOO_LONG = 111,       // a line of a file longer than the reader takes (TEXT_LINE_BOUND)
    ERR_GROUP_UNBALANCED = 112,    // an output line's >[ without its >], or a >] without its >[
    ERR_FKEY_STRING_LONG = 113,    // key string of F 1-20 longer than a function key types (FKEY_STRING_MAX)
    ERR_EDIT_KEY_STRING_LONG = 114,  // key string of F 21-31 longer than an editing key types (FKEY_EDIT_STRING_MAX)
    ERR_KEY_NAME = 115,            // a key name in angle brackets (k, F) that names no key a terminal sends

    // Values given ahead (--set, --answers) and the options that take them.
    ERR_GIVEN_NO_FIELD = 120,      // no field has the name or number
    ERR_GIVEN_NO_CHOICE = 121,     // a selection: no choice has the value as its label or value
    ERR_GIVEN_NOT_NUMBER = 122,    // a number field: not a number
    ERR_GIVEN_TOO_WIDE = 123,      // more bytes than the field's width
    ERR_GIVEN_TEMPLATE = 124,      // a template field: the value does not fit the template
    ERR_ANSWER_LINE = 125,         // an answers line that is no FIELD=VALUE with one word
    ERR_ANSWER_BYTES = 126,        // an answers line with a NUL byte or bytes invalid in the locale's encoding
    ERR_TIMEOUT_SECONDS = 127,     // --timeout or option i without a number of seconds

    // Linking the fields.
    ERR_FIELD_NOT_PLACED = 201,  // a field is defined but not placed in any format line
    ERR_EMPTY_LABEL = 202,       // a selection field has an empty label
    ERR_FEW_CHOICES = 203,       // a selection field has fewer than two choices
    ERR_RANGE_NOT_NUMBER = 204,  // a range check on a field that is not a number field
};

// The allocations whose failure ends the program; the report names the site.
enum OomSite : int16_t {
    OOM_NONE = 0,
    OOM_LINE_NODE = 1,        // a node of a line list (append_line, push_line)
    OOM_ENTRY = 2,            // an entry of an entry list or its head node (add_entry)
    OOM_POSITION_NODE = 3,    // a node of the field position tree (insert_position)
    OOM_FIELD = 4,            // a field record or its head node (build_field_ring)
    OOM_RING_NODE = 5,        // a node of a string ring (ring_insert, history_add)
    OOM_PIECE_LIST = 11,      // the head of an output entry's piece list
    OOM_FILE_NAME = 12,       // the copy of an output or history file name
    OOM_EXTRA_MAP = 13,       // an extra key map (k+)
    OOM_PREFIX_MAP = 14,      // a prefix key map (k=)
    OOM_FILE_TEXT = 22,       // a file read whole is larger than the heap still allows
};
