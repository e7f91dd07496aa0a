/*
** files/json/json_reader_automaton.cpp
** The JSON reader's automaton: every byte is classified, the state table
** gives the next state or an action, and the text of strings and numbers
** is collected on the way. Ends by deciding what the end of the text means.
*/
#include "core/dictionaries/dictionary_internal.h"
#include "files/json/json_reader_record.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <array>

namespace qor {
namespace {

enum CharClass : uint8_t {
    C_SPACE, C_WHITE, C_LCURB, C_RCURB, C_LSQRB, C_RSQRB, C_COLON, C_COMMA,
    C_QUOTE, C_BACKS, C_SLASH, C_PLUS, C_MINUS, C_POINT, C_ZERO, C_DIGIT,
    C_LOW_A, C_LOW_B, C_LOW_C, C_LOW_D, C_LOW_E, C_LOW_F, C_LOW_L, C_LOW_N,
    C_LOW_R, C_LOW_S, C_LOW_T, C_LOW_U, C_ABCDF, C_E, C_ETC,
    C_CLASSES,     // the classes the table knows
    C_IGNORE,      // control bytes, skipped wherever they stand
    C_NBSP,        // 0xA0: text or white space, by the bytes before it
};

constexpr std::array<uint8_t, 256> make_classes() {
    std::array<uint8_t, 256> c{};
    for (int b = 0; b < 256; b++)
        c[b] = C_ETC;
    for (int b = 0x01; b < 0x20; b++)
        c[b] = C_IGNORE;
    c['\t'] = c['\n'] = c['\r'] = C_WHITE;
    c[' '] = C_SPACE;
    c['{'] = C_LCURB, c['}'] = C_RCURB, c['['] = C_LSQRB, c[']'] = C_RSQRB;
    c[':'] = C_COLON, c[','] = C_COMMA, c['"'] = C_QUOTE, c['\\'] = C_BACKS;
    c['/'] = C_SLASH, c['+'] = C_PLUS, c['-'] = C_MINUS, c['.'] = C_POINT;
    c['0'] = C_ZERO;
    for (int b = '1'; b <= '9'; b++)
        c[b] = C_DIGIT;
    c['a'] = C_LOW_A, c['b'] = C_LOW_B, c['c'] = C_LOW_C, c['d'] = C_LOW_D;
    c['e'] = C_LOW_E, c['f'] = C_LOW_F, c['l'] = C_LOW_L, c['n'] = C_LOW_N;
    c['r'] = C_LOW_R, c['s'] = C_LOW_S, c['t'] = C_LOW_T, c['u'] = C_LOW_U;
    c['A'] = c['B'] = c['C'] = c['D'] = c['F'] = C_ABCDF;
    c['E'] = C_E;
    c[0xA0] = C_NBSP;
    return c;
}

constexpr std::array<uint8_t, 256> kClassOf = make_classes();

using Row = std::array<int8_t, C_CLASSES>;
using Table = std::array<Row, JS_STATES>;

constexpr void value_start(Row &row) {
    row[C_LCURB] = JS_OPEN_DICT;
    row[C_LSQRB] = JS_OPEN_ARRAY;
    row[C_QUOTE] = 3;
    row[C_MINUS] = 20;
    row[C_ZERO] = 21;
    row[C_DIGIT] = 22;
    row[C_LOW_F] = 13;
    row[C_LOW_N] = 17;
    row[C_LOW_T] = 10;
}

constexpr void spaces(Row &row, int8_t to) { row[C_SPACE] = row[C_WHITE] = to; }

// What ends a value: white space, a closing bracket or a comma.
constexpr void value_end(Row &row) {
    spaces(row, JS_AFTER_VALUE);
    row[C_RCURB] = JS_CLOSE_DICT;
    row[C_RSQRB] = JS_CLOSE_ARRAY;
    row[C_COMMA] = JS_COMMA;
}

constexpr void hex_digits(Row &row, int8_t to) {
    for (int c : {C_ZERO, C_DIGIT, C_LOW_A, C_LOW_B, C_LOW_C, C_LOW_D, C_LOW_E, C_LOW_F, C_ABCDF,
                  C_E})
        row[c] = to;
}

constexpr Table make_table() {
    Table t{};
    for (Row &row : t)
        row.fill(JS_ERROR);
    spaces(t[0], 0);
    t[0][C_LCURB] = JS_OPEN_DICT;
    t[0][C_LSQRB] = JS_OPEN_ARRAY;
    spaces(t[1], 1);
    t[1][C_RCURB] = JS_CLOSE_EMPTY_DICT;
    t[1][C_QUOTE] = 3;
    spaces(t[2], 2);
    value_start(t[2]);
    t[2][C_RSQRB] = JS_CLOSE_ARRAY;
    t[3].fill(3);
    t[3][C_QUOTE] = JS_END_STRING;
    t[3][C_BACKS] = 4;
    t[3][C_WHITE] = JS_ERROR;
    for (int c : {C_QUOTE, C_BACKS, C_SLASH, C_LOW_B, C_LOW_F, C_LOW_N, C_LOW_R, C_LOW_T})
        t[4][c] = 3;
    t[4][C_LOW_U] = 5;
    hex_digits(t[5], 6);
    hex_digits(t[6], 7);
    hex_digits(t[7], 8);
    hex_digits(t[8], 3);
    spaces(t[9], JS_AFTER_VALUE);
    t[9][C_RCURB] = JS_CLOSE_DICT;
    t[9][C_RSQRB] = JS_CLOSE_ARRAY;
    t[9][C_COMMA] = JS_COMMA;
    t[10][C_LOW_R] = 11, t[11][C_LOW_U] = 12, t[12][C_LOW_E] = 9;
    t[13][C_LOW_A] = 14, t[14][C_LOW_L] = 15, t[15][C_LOW_S] = 16, t[16][C_LOW_E] = 9;
    t[17][C_LOW_U] = 18, t[18][C_LOW_L] = 19, t[19][C_LOW_L] = 9;
    t[20][C_ZERO] = 21, t[20][C_DIGIT] = 22;
    value_end(t[21]);
    t[21][C_POINT] = 23;
    value_end(t[22]);
    t[22][C_POINT] = 23;
    t[22][C_ZERO] = t[22][C_DIGIT] = 22;
    t[22][C_LOW_E] = t[22][C_E] = 24;
    value_end(t[23]);
    t[23][C_ZERO] = t[23][C_DIGIT] = 23;
    t[23][C_LOW_E] = t[23][C_E] = 24;
    t[24][C_PLUS] = t[24][C_MINUS] = 25;
    t[24][C_ZERO] = t[24][C_DIGIT] = 26;
    t[25][C_ZERO] = t[25][C_DIGIT] = 26;
    value_end(t[26]);
    t[26][C_ZERO] = t[26][C_DIGIT] = 26;
    spaces(t[27], 27);
    t[27][C_COLON] = JS_COLON;
    spaces(t[28], 28);
    value_start(t[28]);
    spaces(t[29], 29);
    t[29][C_QUOTE] = 3;
    return t;
}

constexpr Table kTable = make_table();

constexpr bool is_number(qlong s) { return s >= JS_NUMBER_FIRST && s <= JS_NUMBER_LAST; }

bool is_lead(unsigned b) { return (b & 0xE0) == 0xC0 || (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0; }
bool is_lead34(unsigned b) { return (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0; }
bool is_cont(unsigned b) { return (b & 0xC0) == 0x80; }

// A 0xA0 byte continuing a UTF-8 sequence is text; alone it is a no-break
// space of a single-byte character set, which separates like a blank.
int nbsp_class(const unsigned char *t, qlong pos) {
    unsigned b1 = pos >= 1 ? t[pos - 1] : 0;
    unsigned b2 = pos >= 2 ? t[pos - 2] : 0;
    unsigned b3 = pos >= 3 ? t[pos - 3] : 0;
    if (is_lead(b1) || (is_cont(b1) && is_lead34(b2)) ||
        (is_cont(b1) && is_cont(b2) && (b3 & 0xF8) == 0xF0))
        return C_ETC;
    return C_WHITE;
}

// Room for count more bytes (and the terminator), doubling as the buffer
// fills to within 8 bytes of its end.
bool reserve(jsonreader *r, qlong count) {
    qlong capacity = r->r_capacity;
    while (r->r_fill + count >= capacity - 8)
        capacity *= 2;
    if (capacity == r->r_capacity)
        return true;
    auto *grown = static_cast<char *>(sysmem_resizeptr(r->r_buf, capacity));
    if (!grown)
        return false;
    r->r_buf = grown;
    r->r_capacity = capacity;
    return true;
}

bool put_bytes(jsonreader *r, const char *bytes, qlong count);

// A high surrogate that no low half followed stands for nothing: it
// becomes the replacement character rather than half a character.
bool flush_high(jsonreader *r) {
    if (!r->r_high)
        return true;
    r->r_high = 0;
    return put_bytes(r, "\xEF\xBF\xBD", 3);
}

bool put_bytes(jsonreader *r, const char *bytes, qlong count) {
    if (r->r_high && !flush_high(r))
        return false;
    if (!reserve(r, count))
        return false;
    for (qlong i = 0; i < count; i++)
        r->r_buf[r->r_fill++] = bytes[i];
    return true;
}

bool put_code(jsonreader *r, uint32_t code) {
    char u[4];
    if (code < 0x80) {
        u[0] = static_cast<char>(code);
        return put_bytes(r, u, 1);
    }
    if (code < 0x800) {
        u[0] = static_cast<char>(0xC0 | (code >> 6));
        u[1] = static_cast<char>(0x80 | (code & 0x3F));
        return put_bytes(r, u, 2);
    }
    if (code < 0x10000) {
        u[0] = static_cast<char>(0xE0 | (code >> 12));
        u[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        u[2] = static_cast<char>(0x80 | (code & 0x3F));
        return put_bytes(r, u, 3);
    }
    u[0] = static_cast<char>(0xF0 | (code >> 18));
    u[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    u[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    u[3] = static_cast<char>(0x80 | (code & 0x3F));
    return put_bytes(r, u, 4);
}

// A \u escape: surrogate halves pair into one character; a half alone and
// the zero character (which would end the string's text) become U+FFFD.
bool put_escape(jsonreader *r, uint32_t code) {
    r->r_escaped = 1;
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (!flush_high(r))
            return false;
        r->r_high = code;
        return true;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        uint32_t high = r->r_high;
        r->r_high = 0;
        if (!high)
            return put_code(r, 0xFFFD);
        return put_code(r, 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
    }
    return put_code(r, code ? code : 0xFFFD);
}

unsigned hex_value(unsigned char c) {
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

char unescaped(unsigned char c) {
    switch (c) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return static_cast<char>(c); // the quote, backslash or slash itself
    }
}

// Collects the byte before the table's next state takes effect.
bool collect(jsonreader *r, qlong state, qlong next, unsigned char c) {
    if (next != 3 && !is_number(next)) {
        if (state == 4 && next == 5)
            r->r_code = 0;
        else if (state >= 5 && state <= 7)
            r->r_code = r->r_code * 16 + hex_value(c);
        return true;
    }
    if (state == 4) {
        char u = unescaped(c);
        return put_bytes(r, &u, 1);
    }
    if (state == 8)
        return put_escape(r, r->r_code * 16 + hex_value(c));
    if (state == 3 || is_number(state)) {
        char b = static_cast<char>(c);
        return put_bytes(r, &b, 1);
    }
    r->r_fill = 0;
    r->r_escaped = 0;
    r->r_high = 0;
    if (next == 3)
        return true;
    char b = static_cast<char>(c);
    return put_bytes(r, &b, 1);
}

bool append_top(jsonreader *r, const atom &a) { return jsonreader_append(r->r_stack, a); }

bool open_dictionary(jsonreader *r) {
    // Nobody else sees the dictionary while it is built, and most callers
    // only read it: no locking from the start.
    dictionary *d = dictionary_make(jsonreader_hashsize(r), true);
    if (!d)
        return false;
    atom a;
    atom_setobj(&a, d);
    jsonreader_stack_entry *e = jsonreader_push(r, JSONMODE_DICTIONARY);
    if (!e || !jsonreader_append(e, a)) {
        object_free(d);
        return false;
    }
    return jsonreader_push(r, JSONMODE_KEY) != nullptr;
}

qlong end_string(jsonreader *r) {
    if (!flush_high(r))
        return JS_ERROR;
    r->r_buf[r->r_fill] = 0;
    qlong mode = r->r_stack->e_mode;
    if (mode != JSONMODE_KEY && mode != JSONMODE_DICTVALUE && mode != JSONMODE_ARRAY)
        return JS_ERROR;
    atom a;
    if (mode == JSONMODE_KEY)
        atom_setsym(&a, gensym(r->r_buf));
    else if (!jsonreader_string_atom(r, &a))
        return JS_ERROR;
    if (!append_top(r, a)) {
        if (a.a_type == ATOM_OBJ)
            object_free(a.a_w.w_obj);
        return JS_ERROR;
    }
    return mode == JSONMODE_KEY ? 27 : JS_AFTER_VALUE;
}

qlong comma(jsonreader *r) {
    if (r->r_stack->e_mode == JSONMODE_ARRAY)
        return 28;
    if (r->r_stack->e_mode != JSONMODE_DICTVALUE)
        return JS_ERROR;
    return jsonreader_pop(r, JSONMODE_DICTVALUE) && jsonreader_push(r, JSONMODE_KEY) ? 29
                                                                                       : JS_ERROR;
}

// Runs an action; the state it leads to, or JS_ERROR.
qlong act(jsonreader *r, qlong action) {
    switch (action) {
    case JS_OPEN_DICT:
        return open_dictionary(r) ? 1 : JS_ERROR;
    case JS_OPEN_ARRAY:
        return jsonreader_push(r, JSONMODE_ARRAY) ? 2 : JS_ERROR;
    case JS_CLOSE_EMPTY_DICT:
        return jsonreader_pop(r, JSONMODE_KEY) && jsonreader_pop(r, JSONMODE_DICTIONARY)
                   ? JS_AFTER_VALUE
                   : JS_ERROR;
    case JS_CLOSE_DICT:
        return jsonreader_pop(r, JSONMODE_DICTVALUE) && jsonreader_pop(r, JSONMODE_DICTIONARY)
                   ? JS_AFTER_VALUE
                   : JS_ERROR;
    case JS_CLOSE_ARRAY:
        return jsonreader_pop(r, JSONMODE_ARRAY) ? JS_AFTER_VALUE : JS_ERROR;
    case JS_END_STRING:
        return end_string(r);
    case JS_COMMA:
        return comma(r);
    case JS_COLON:
        return jsonreader_pop(r, JSONMODE_KEY) && jsonreader_push(r, JSONMODE_DICTVALUE)
                   ? 28
                   : JS_ERROR;
    default:
        return JS_ERROR;
    }
}

bool append_literal(jsonreader *r, qlong state) {
    atom a{};
    if (state == 12)
        atom_setlong(&a, 1);
    else if (state == 16)
        atom_setlong(&a, 0);
    return append_top(r, a); // null: the none atom as it is
}

// One byte in the table's terms. The reader's state becomes the next one;
// on failure it is left as the one the failure is described by.
bool step(jsonreader *r, unsigned char c, int cls) {
    qlong state = r->r_state;
    qlong next = kTable[state][cls];
    if (!collect(r, state, next, c))
        return false;
    if (is_number(state) && !is_number(next)) {
        atom a;
        r->r_buf[r->r_fill] = 0;
        jsonreader_number_atom(r, state <= 22, &a);
        if (!append_top(r, a))
            return false;
        r->r_state = next; // a failure now is the action's, or a syntax error
        if (next == JS_ERROR)
            return false;
        if (next < 0) {
            qlong after = act(r, next);
            if (after == JS_ERROR)
                return false;
            r->r_state = after;
        }
        return true;
    }
    if (next == JS_AFTER_VALUE && (state == 12 || state == 16 || state == 19) &&
        !append_literal(r, state))
        return false;
    if (next == JS_ERROR)
        return false;
    if (next < 0) {
        next = act(r, next);
        if (next == JS_ERROR)
            return false;
    }
    r->r_state = next;
    return true;
}

bool is_plain(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && c != 0xA0; }

// The bytes of a string that need no decision, taken in one run.
qlong string_run(jsonreader *r, const unsigned char *t, qlong pos, qlong n) {
    qlong start = pos;
    while (pos < n && is_plain(t[pos]))
        pos++;
    if (pos > start) {
        if (!put_bytes(r, reinterpret_cast<const char *>(t + start), pos - start))
            return -1;
        r->r_char += pos - start;
    }
    return pos;
}

// The digits of a number's integer, fraction or exponent part, which the
// state takes one after another, collected in one run.
qlong digit_run(jsonreader *r, const unsigned char *t, qlong pos, qlong n) {
    qlong state = r->r_state;
    if (state != 22 && state != 23 && state != 26)
        return pos;
    qlong start = pos;
    while (pos < n && t[pos] >= '0' && t[pos] <= '9')
        pos++;
    if (pos > start) {
        if (!put_bytes(r, reinterpret_cast<const char *>(t + start), pos - start))
            return -1;
        r->r_char += pos - start;
    }
    return pos;
}

void count_line(jsonreader *r, const unsigned char *t, qlong pos) {
    unsigned char c = t[pos];
    if (c == '\r' || (c == '\n' && (pos == 0 || t[pos - 1] != '\r')))
        r->r_line++;
    if (c == '\r' || c == '\n')
        r->r_char = 0;
}

bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The blanks between tokens, where the state waits for them to end and
// collects nothing (every state but those inside a string or a number),
// taken in one run; the layout's indentation is most of a document.
qlong blank_run(jsonreader *r, const unsigned char *t, qlong pos, qlong n) {
    qlong state = r->r_state;
    if (state == 3 || state == 4 || (state >= 5 && state <= 8) || is_number(state))
        return pos;
    while (pos < n && is_blank(t[pos]) && kTable[state][kClassOf[t[pos]]] == state) {
        r->r_char++;
        count_line(r, t, pos);
        pos++;
    }
    return pos;
}

bool fail(jsonreader *r, qlong pos) {
    r->r_pos = pos;
    r->r_result = -1;
    return false;
}

// What the end of the text means: a finished value, or an error named by
// the state the text stopped in.
void finish(jsonreader *r) {
    jsonreader_stack_entry *top = r->r_stack;
    r->r_pos = r->r_length;
    if (r->r_state == JS_AFTER_VALUE && top && top->e_mode == JSONMODE_DONE) {
        if (top->e_argc == 1)
            return;
        cpost("jsonreader_parse: done but e->s_argc != 1");
    }
    r->r_result = -1;
}

} // namespace

void jsonreader_run(jsonreader *r) {
    const auto *t = reinterpret_cast<const unsigned char *>(r->r_text);
    qlong n = r->r_length;
    qlong pos = 0;
    r->r_state = JS_START;
    while (pos < n && t[pos]) {
        if (r->r_state == 3) {
            qlong after = string_run(r, t, pos, n);
            if (after < 0)
                return (void)fail(r, pos);
            pos = after;
            if (pos >= n || !t[pos])
                break;
        }
        qlong after = digit_run(r, t, pos, n);
        if (after < 0)
            return (void)fail(r, pos);
        pos = blank_run(r, t, after, n);
        if (pos >= n || !t[pos])
            break;
        unsigned char c = t[pos];
        r->r_char++;
        int cls = kClassOf[c];
        if (cls == C_IGNORE) {
            pos++;
            continue;
        }
        if (cls == C_NBSP)
            cls = nbsp_class(t, pos);
        r->r_pos = pos;
        if (!step(r, c, cls))
            return (void)fail(r, pos);
        count_line(r, t, pos);
        pos++;
    }
    r->r_length = pos; // a zero byte ends the text
    finish(r);
}

} // namespace qor
