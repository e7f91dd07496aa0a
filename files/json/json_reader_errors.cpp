/*
** files/json/json_reader_errors.cpp
** The JSON reader's error text: what it was reading when the parse failed,
** where (line and character), and the text just before the failure.
*/
#include "files/json/json_reader_record.h"

#include "qor/json.h"

#include <cstdio>
#include <cstring>

namespace qor {
namespace {

// Turns the state that a failed parse left in the reader into one line of text.
// jsonreader_describe is the way in: describe_state words the failure from r_state and r_endmode,
// context copies the text before r_pos, and both are joined with the line and character. Fixed
// wordings come from fixed_text, which passes what it does not know to action_text; a null from
// there leaves the wording to describe_state itself. The reader is only read, so its fields must
// still hold what the parse left in them.
constexpr qlong kContextBefore = 64; // bytes shown before the failing one
constexpr int kKeyShown = 200;       // a longer key is cut in the text
// Fits the longest wording: 52 characters around a key cut to 200, plus the terminator, make 253.
constexpr size_t kDescriptionMax = 360;

// Indexed by jsonreader_mode, so the order has to follow that enum. An r_endmode of -1 fails the
// range test and gives "unknown".
const char *mode_name(qlong mode) {
    static const char *const names[] = {"unknown", "done",     "dictionary", "key",    "string",
                                        "dictvalue", "value", "number",     "string", "array"};
    if (mode < 0 || mode >= static_cast<qlong>(sizeof names / sizeof names[0]))
        return "unknown";
    return names[mode];
}

const char *key_name(const jsonreader *r) { return r->r_key ? r->r_key->name : "<unknown>"; }

const char *action_text(qlong state) {
    switch (state) {
    case JS_CLOSE_EMPTY_DICT: return "'}' character unexpected (empty)";
    case JS_OPEN_DICT: return "'{' character unexpected";
    case JS_CLOSE_DICT: return "'}' character unexpected";
    case JS_OPEN_ARRAY: return "'[' character unexpected";
    case JS_CLOSE_ARRAY: return "']' character unexpected";
    case JS_END_STRING: return "'\"' character unexpected";
    case JS_COMMA: return "',' character unexpected";
    case JS_COLON: return "':' character unexpected";
    default: return nullptr;
    }
}

// Null means there is no fixed wording: states 9 and 28 and JS_ERROR match nothing here nor in
// action_text, and describe_state words them with the key or the mode.
const char *fixed_text(qlong state, qlong mode) {
    if (state == 0)
        return "parsing object, possible missing initial '{' character";
    if (state == 1)
        return "parsing object";
    if (state == 2)
        return "parsing array";
    if (state == 3 || state == 4)
        return mode == JSONMODE_KEY ? "parsing key, possible missing quote"
                                    : "parsing string, possible missing quote";
    if (state >= 5 && state <= 8)
        return "parsing unicode escape";
    if (state >= 10 && state <= 16)
        return "parsing boolean";
    if (state >= 17 && state <= 19)
        return "parsing null";
    if (state >= JS_NUMBER_FIRST && state <= JS_NUMBER_LAST)
        return "parsing number";
    if (state == 27)
        return mode == JSONMODE_DICTVALUE || mode == JSONMODE_KEY ? "':' character expected after key"
                                                                  : "':' character expected";
    if (state == 29)
        return "key expected, possible extra comma or missing '}'";
    return action_text(state);
}

void describe_state(const jsonreader *r, char *out, size_t size) {
    qlong state = r->r_state;
    qlong mode = r->r_endmode;
    if (const char *text = fixed_text(state, mode)) {
        // The test with JSONMODE_DICTVALUE has to precede the plain one for the same state, which
        // takes whatever mode is left.
        std::snprintf(out, size, "%s", text);
    } else if (state == 9 && mode == JSONMODE_DICTVALUE) {
        std::snprintf(out, size, "',' or '}' character expected after value for key '%.*s'",
                      kKeyShown, key_name(r));
    } else if (state == 9) {
        std::snprintf(out, size, "%s",
                      mode == JSONMODE_ARRAY ? "',' or ']' character expected in array"
                                             : "',' or ']' or '}' character expected");
    } else if (state == 28 && mode == JSONMODE_DICTVALUE) {
        std::snprintf(out, size, "value expected for key '%.*s'", kKeyShown, key_name(r));
    } else if (state == 28) {
        std::snprintf(out, size, "%s",
                      mode == JSONMODE_ARRAY
                          ? "value expected in array, possible extra comma or missing ']'"
                          : "value expected, possible extra comma");
    } else if (state == JS_ERROR && mode == JSONMODE_DICTVALUE) {
        std::snprintf(out, size, "syntax error in value for key '%.*s'", kKeyShown, key_name(r));
    } else if (state == JS_ERROR) {
        std::snprintf(out, size, "syntax error in %s", mode_name(mode));
    } else {
        // Reached by a number that no test above knows: 30 would give "state=30".
        std::snprintf(out, size, "state=%ld", static_cast<long>(state));
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Up to 65 bytes ending with the failing one, each run of blanks one space.
void context(const jsonreader *r, const char *text, char *out) {
    // Never past the parsed length: a text given with a length need not
    // be terminated.
    qlong end = r->r_pos + 1 < r->r_length ? r->r_pos + 1 : r->r_length;
    // A terminator before the failing byte ends the range early; strnlen itself reads no further
    // than end.
    end = static_cast<qlong>(strnlen(text, static_cast<size_t>(end)));
    // With r_pos 100 in a text of 500 bytes, start is 36 and end 101, so 65 bytes; with r_pos 10
    // they are 0 and 11.
    qlong start = r->r_pos > kContextBefore ? r->r_pos - kContextBefore : 0;
    qlong n = 0;
    for (qlong i = start; i < end; i++) {
        // Compares with the source, not with out, so the first blank of a run is kept; i > start
        // stops the look back at the window's edge, which may be the text's first byte.
        if (is_blank(text[i]) && i > start && is_blank(text[i - 1]))
            continue;
        out[n++] = is_blank(text[i]) ? ' ' : text[i];
    }
    out[n] = 0;
}

} // namespace

void jsonreader_describe(const jsonreader *r, const char *text, char *out) {
    if (r->r_result == 0) {
        std::snprintf(out, JSONREADER_ERRORSTRING_MAX, "error: none");
        return;
    }
    char what[kDescriptionMax];
    describe_state(r, what, sizeof what);
    // Room for 65 bytes and the terminator. It starts empty so that a null text still prints, as
    // '...' alone.
    char around[kContextBefore + 2] = "";
    if (text)
        context(r, text, around);
    std::snprintf(out, JSONREADER_ERRORSTRING_MAX, "%s: line=%ld, char=%ld, text='...%s'", what,
                  static_cast<long>(r->r_line), static_cast<long>(r->r_char), around);
}

} // namespace qor
