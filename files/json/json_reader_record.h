/*
** files/json/json_reader_record.h
** The layout of the JSON reader and of its parse-stack entries, and the
** few functions its files share: the automaton, the stack, the values it
** makes, the hash-size prescan and the error text.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

struct _jsonreader_stack_entry;

/* What a stack entry stands for; the numbers name the entry in error
   texts, so they never move. */
enum jsonreader_mode {
    JSONMODE_UNKNOWN = 0,
    JSONMODE_DONE = 1,
    JSONMODE_DICTIONARY = 2,
    JSONMODE_KEY = 3,
    JSONMODE_STRING = 4,
    JSONMODE_DICTVALUE = 5,
    JSONMODE_VALUE = 6,
    JSONMODE_NUMBER = 7,
    JSONMODE_STRING2 = 8,
    JSONMODE_ARRAY = 9
};

struct _jsonreader {
    object r_ob;
    const char *r_text; /* borrowed for the length of one parse */
    qlong r_length;
    qlong r_pos;    /* the byte being examined; where the parse failed */
    qlong r_result; /* 0, or -1 after a failure */
    struct _jsonreader_stack_entry *r_stack; /* the top entry */
    struct _jsonreader_stack_entry *r_spare; /* popped entries, reused by pushes */
    symbol *r_key;                           /* the key read last */
    qlong r_line;
    qlong r_char; /* the column of the byte examined: 1 for a line's first */
    qlong r_endmode; /* the top entry's mode when the parse ended, or -1 */
    char *r_buf;     /* the string or number being read */
    qlong r_fill;
    qlong r_capacity;
    char r_escaped; /* the string held a \u escape */
    char r_deep;    /* nesting too deep to prescan again */
    qlong r_state;  /* automaton state or action; the failing one after a failure */
    uint32_t r_code; /* the \u escape's digits so far */
    uint32_t r_high; /* a high surrogate waiting for its low half, or 0 */
    void *r_prescan; /* the key counts of this parse's dictionaries, once counted */
};
typedef struct _jsonreader jsonreader;

struct _jsonreader_stack_entry {
    object e_ob;
    jsonreader *e_reader;
    qlong e_mode;
    qlong e_argc;
    atom *e_argv;
    qlong e_capacity;
    struct _jsonreader_stack_entry *e_below;
};
typedef struct _jsonreader_stack_entry jsonreader_stack_entry;

namespace qor {

/* Automaton states and actions (negative) as the reader keeps them. */
enum JsonState : int8_t {
    JS_ERROR = -1,
    JS_OPEN_DICT = -2,
    JS_OPEN_ARRAY = -3,
    JS_CLOSE_EMPTY_DICT = -4,
    JS_CLOSE_DICT = -5,
    JS_CLOSE_ARRAY = -6,
    JS_END_STRING = -7,
    JS_COMMA = -8,
    JS_COLON = -9,
    JS_START = 0,
    JS_AFTER_VALUE = 9,
    JS_NUMBER_FIRST = 20,
    JS_NUMBER_LAST = 26,
    JS_STATES = 30
};

/* The text buffer's size at the start of each parse. */
constexpr qlong kJsonBufferStart = 8192;

/* Runs the automaton over the reader's text; the reader's state and
   result tell how it ended. */
void jsonreader_run(jsonreader *r);

/* The stack: a push answers the new top or null; a pop fails unless the
   top is of the mode; an append grows the entry's atoms. */
jsonreader_stack_entry *jsonreader_push(jsonreader *r, qlong mode);
bool jsonreader_pop(jsonreader *r, qlong mode);
bool jsonreader_append(jsonreader_stack_entry *e, const atom &a);
/* Frees every entry, and with free_objects the objects they still hold. */
void jsonreader_stack_clear(jsonreader *r, bool free_objects);
void jsonreader_entry_initclass();

/* The atoms of the text just read: a string value with its special forms,
   a key's symbol, a number; false when no memory. */
bool jsonreader_string_atom(jsonreader *r, atom *a);
void jsonreader_number_atom(jsonreader *r, bool integer, atom *a);

/* The hash-table size for the dictionary opened at the reader's position. */
qlong jsonreader_hashsize(jsonreader *r);
/* Lets the key counts of the parse go. */
void jsonreader_prescan_free(jsonreader *r);

/* The error text of the last parse into out (JSONREADER_ERRORSTRING_MAX
   bytes). */
void jsonreader_describe(const jsonreader *r, const char *text, char *out);

} // namespace qor
