/*
** core/text/atom_text.cpp
** Atoms as text: the display strings of atom_string and attostr and the
** display line of atoms_totext, the escaping, unescaping and quoting of
** symbols, and the float format that tidies the rounding noise "%f" leaves
** behind (2.999999 is written "3.").
*/
#include "core/text/atom_text.h"
#include "core/text/atom_parse.h"
#include "core/utilities/c_edge.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <atomic>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace qor {
namespace {

std::atomic<bool> g_float_correction{true};

// Copies as much of the text as fits and terminates; size is at least 1.
void put_text(char *out, size_t size, const char *text) {
    size_t n = std::strlen(text);
    if (n >= size)
        n = size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

const char *object_display_name(object *o) {
    if (!o)
        return "NULL";
    symbol *name = object_classname(o);
    return name && name->name ? name->name : "";
}

const char *symbol_text(const symbol *s) { return s && s->name ? s->name : ""; }

// The lexer's blanks: the C library's white space, bytes below 128 only.
bool is_blank(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 128 && std::isspace(u);
}

bool needs_escape(char c, qlong flags) {
    return c == '"' || c == '\\' || (c == ';' && !(flags & ATOMTEXT_SEMI_PLAIN)) ||
           (c == ',' && !(flags & ATOMTEXT_COMMA_PLAIN));
}

// Writes `escaped` between double quotes: escapes that the quotes make
// needless are dropped, those of a backslash or a quote stay.
size_t write_quoted(const char *escaped, char *out, size_t size) {
    assert(size >= 3);
    size_t limit = size - 2 < ATOMTEXT_WRITE_MAX ? size - 2 : ATOMTEXT_WRITE_MAX;
    size_t n = 0;
    out[n++] = '"';
    for (const char *p = escaped; *p; ++p) {
        char pair[2];
        size_t need = 1;
        if (*p == '\\') {
            if (!p[1])
                break;
            ++p;
            if (*p == '\\' || *p == '"') {
                pair[0] = '\\';
                need = 2;
            }
        }
        pair[need - 1] = *p;
        if (n + need > limit)
            break;
        std::memcpy(out + n, pair, need);
        n += need;
    }
    out[n++] = '"';
    out[n] = 0;
    return n;
}

// Quotes a raw symbol text directly: only backslashes and double quotes
// need escaping between quotes.
void write_quoted_raw(const char *text, char *out, size_t size) {
    size_t limit = size - 2 < ATOMTEXT_WRITE_MAX ? size - 2 : ATOMTEXT_WRITE_MAX;
    size_t n = 0;
    out[n++] = '"';
    for (const char *p = text; *p; ++p) {
        size_t need = (*p == '\\' || *p == '"') ? 2 : 1;
        if (n + need > limit)
            break;
        if (need == 2)
            out[n++] = '\\';
        out[n++] = *p;
    }
    out[n++] = '"';
    out[n] = 0;
}

// Reads the integer part of text as a 64-bit value; false on overflow or
// when no digit leads the text.
bool read_integer_part(const char *text, qlong &value) {
    const char *p = text;
    bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    qlong v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (__builtin_mul_overflow(v, 10, &v) ||
            __builtin_add_overflow(v, negative ? -(*p - '0') : (*p - '0'), &v))
            return false;
    }
    value = v;
    return true;
}

// The display text of a type and a value word; attostr's form has no
// float text.
const char *display_text(qlong type, const atomword *value, bool floats, char *out, size_t size) {
    if (!out || !size)
        return "";
    atomword w{};
    if (value)
        w = *value;
    switch (type) {
    case ATOM_NONE:
        put_text(out, size, "(end)");
        break;
    case ATOM_LONG:
        std::snprintf(out, size, "%lld", static_cast<long long>(w.w_long));
        break;
    case ATOM_FLOAT:
        if (floats)
            std::snprintf(out, size, "%.2f", w.w_float);
        else
            put_text(out, size, "?");
        break;
    case ATOM_SYM:
        put_text(out, size, symbol_text(w.w_sym));
        break;
    case ATOM_OBJ:
        put_text(out, size, object_display_name(w.w_obj));
        break;
    case ATOM_SEMI:
        put_text(out, size, ";");
        break;
    case ATOM_COMMA:
        put_text(out, size, ",");
        break;
    case ATOM_DOLLAR:
        std::snprintf(out, size, "$%lld", static_cast<long long>(w.w_long));
        break;
    case ATOM_DOLLSYM:
        std::snprintf(out, size, "$%s", symbol_text(w.w_sym));
        break;
    default:
        put_text(out, size, "?");
        break;
    }
    return out;
}

bool append_format(char *out, size_t cap, size_t &n, const char *fmt, ...) QOR_PRINTF(4, 5);
bool append_format(char *out, size_t cap, size_t &n, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int wrote = std::vsnprintf(out + n, cap - n + 1, fmt, args);
    va_end(args);
    if (wrote < 0)
        return false;
    size_t room = cap - n;
    bool whole = static_cast<size_t>(wrote) <= room;
    n += whole ? static_cast<size_t>(wrote) : room;
    return whole;
}

// One atom of atoms_totext with its blank; nothing for separators.
bool append_totext(char *out, size_t cap, size_t &n, const atom &a) {
    switch (a.a_type) {
    case ATOM_LONG:
        return append_format(out, cap, n, "%lld ", static_cast<long long>(a.a_w.w_long));
    case ATOM_FLOAT:
        return append_format(out, cap, n, "%f ", a.a_w.w_float);
    case ATOM_SYM:
        return append_format(out, cap, n, "%s ", symbol_text(a.a_w.w_sym));
    case ATOM_OBJ:
        return append_format(out, cap, n, "%s ", object_display_name(a.a_w.w_obj));
    case ATOM_DOLLAR:
        return append_format(out, cap, n, "$%lld ", static_cast<long long>(a.a_w.w_long));
    case ATOM_DOLLSYM:
        return append_format(out, cap, n, "$%s ", symbol_text(a.a_w.w_sym));
    default:
        return true;
    }
}

} // namespace

const char *atom_display(const atom *a, char *out, size_t size) {
    if (!a)
        return display_text(ATOM_NONE, nullptr, true, out, size);
    return display_text(a->a_type, &a->a_w, true, out, size);
}

const char *atom_display_word(qlong type, const atomword *value, char *out, size_t size) {
    return display_text(type, value, false, out, size);
}

bool slash_text(const char *text, qlong flags, char *out, size_t size) {
    if (!out || !size)
        return false;
    out[0] = 0;
    if (!text)
        return false;
    // "$1..." (and "$0...") would read back as an argument; the leading
    // backslash keeps it a symbol.
    bool dollar = text[0] == '$' && text[1] >= '0' && text[1] <= '9';
    if (!dollar) {
        const char *p = text;
        while (*p && !needs_escape(*p, flags))
            ++p;
        if (!*p)
            return false;
    }
    size_t limit = size - 1 < ATOMTEXT_WRITE_MAX ? size - 1 : ATOMTEXT_WRITE_MAX;
    size_t n = 0;
    if (dollar && limit > 0)
        out[n++] = '\\';
    for (const char *p = text; *p; ++p) {
        size_t need = needs_escape(*p, flags) ? 2 : 1;
        if (n + need > limit)
            break;
        if (need == 2)
            out[n++] = '\\';
        out[n++] = *p;
    }
    out[n] = 0;
    return true;
}

// Quotes keep a symbol a symbol when read back: blanks would split it,
// and a text the lexer reads as a number ("12", "0x1F", "-.") or an empty
// text (which would read as nothing) would not come back as a symbol.
bool text_needs_quotes(const char *text) {
    if (!text)
        return false;
    for (const char *p = text; *p; ++p)
        if (is_blank(*p))
            return true;
    return !*text || reads_as_number(text, std::strlen(text));
}

const char *quote_escaped(const char *escaped, char *out, size_t size) {
    if (!out || !size)
        return "";
    if (size < 3) {
        out[0] = 0;
        return out;
    }
    write_quoted(escaped ? escaped : "", out, size);
    return out;
}

const char *symbol_written(const char *text, qlong flags, char *out, size_t size) {
    if (!out || !size)
        return "";
    if (!text)
        text = "";
    if (text_needs_quotes(text)) {
        if (size < 3)
            out[0] = 0;
        else
            write_quoted_raw(text, out, size);
    } else if (!slash_text(text, flags, out, size)) {
        put_text(out, size < ATOMTEXT_WRITE_MAX + 1 ? size : ATOMTEXT_WRITE_MAX + 1, text);
    }
    return out;
}

const char *dollsym_written(const char *text, qlong flags, char *out, size_t size) {
    if (!out || !size)
        return "";
    size_t limit = size - 1 < ATOMTEXT_WRITE_MAX ? size - 1 : ATOMTEXT_WRITE_MAX;
    size_t n = 0;
    if (limit > 0)
        out[n++] = '$';
    for (const char *p = text ? text : ""; *p; ++p) {
        size_t need = needs_escape(*p, flags) || is_blank(*p) ? 2 : 1;
        if (n + need > limit)
            break;
        if (need == 2)
            out[n++] = '\\';
        out[n++] = *p;
    }
    out[n] = 0;
    return out;
}

const char *float_written(double value, char *out, size_t size) {
    if (!out || !size)
        return "";
    // "%f" of the largest double needs 317 characters.
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    qlong intpart = 0;
    if (std::isfinite(value) && std::fabs(value) < 9.0e18)
        intpart = static_cast<qlong>(value);
    else if (std::isfinite(value))
        intpart = value < 0 ? -2 : 2; // no decimals to tidy at this size
    eatzeros(text, intpart);
    put_text(out, size, text);
    return out;
}

bool atomtext_setfloatcorrection(bool on) { return g_float_correction.exchange(on); }

} // namespace qor

extern "C" {

const char *atom_string(const atom *a) {
    static char buffer[qor::kAtomDisplayMax];
    return qor::atom_display(a, buffer, sizeof buffer);
}

const char *attostr(qlong type, const atomword *value) {
    static char buffer[qor::kAtomDisplayMax];
    return qor::atom_display_word(type, value, buffer, sizeof buffer);
}

qlong atoms_totext(char *out, qlong size, qlong count, const atom *atoms) {
    if (!out || size <= 0)
        return 0;
    out[0] = 0;
    if (count <= 0 || !atoms)
        return 0;
    const size_t cap = static_cast<size_t>(size) - 1;
    size_t n = 0;
    bool whole = true;
    for (qlong i = 0; i < count && whole; i++)
        whole = qor::append_totext(out, cap, n, atoms[i]);
    out[n] = 0;
    if (whole && n > 0)
        out[n - 1] = 0; // the blank after the last atom
    return static_cast<qlong>(n);
}

qlong slash(char *out, const char *text) { return slash_flags(out, text, 0); }

qlong slash_flags(char *out, const char *text, qlong flags) {
    return qor::slash_text(text, flags, out, ATOMTEXT_WRITE_MAX + 1) ? 1 : 0;
}

void unslash(symbol **s) {
    if (!s || !*s || !(*s)->name || !std::strchr((*s)->name, '\\'))
        return;
    // Symbol texts are at most 32,767 bytes, so the scratch always holds
    // the result; the bound only guards a text that was never interned.
    char out[32768];
    size_t n = 0;
    for (const char *p = (*s)->name; *p && n < sizeof out - 1; ++p) {
        if (*p == '\\' && !*++p)
            break;
        out[n++] = *p;
    }
    out[n] = 0;
    *s = gensym(out);
}

void requote(char *text) {
    if (!text || !qor::text_needs_quotes(text))
        return;
    qor::edge([&] {
        // Dropping escapes only shrinks the text, so the quoted form never
        // needs more than two characters beyond it.
        std::string source(text);
        size_t room = source.size() + 3;
        if (room > ATOMTEXT_WRITE_MAX + 2)
            room = ATOMTEXT_WRITE_MAX + 2;
        qor::quote_escaped(source.c_str(), text, room);
    });
}

void eatzeros(char *text, qlong intpart) {
    if (!text)
        return;
    char *point = std::strrchr(text, '.');
    if (!point)
        return;
    char *end = point + std::strlen(point);
    while (end > point + 1 && end[-1] == '0')
        --end;
    *end = 0;
    if (!qor::g_float_correction.load(std::memory_order_relaxed))
        return;
    if (intpart == -1 || intpart == 0 || intpart == 1)
        return;
    if (correctfloat(point + 1))
        incrementintegerpart(text, intpart < 0 ? -1 : 1);
}

qlong correctfloat(char *d) {
    if (!d || std::strlen(d) < 5)
        return 0;
    if (d[1] == '9' && d[2] == '9') {
        if (d[0] == '9')
            return 1;
        d[0] += 1;
        d[1] = 0;
    } else if (d[2] == '9' && (d[3] == '8' || d[3] == '9')) {
        d[1] += 1;
        d[2] = 0;
    } else if (d[2] == '0' && d[3] == '0') {
        d[d[1] != '0' ? 2 : d[0] != '0' ? 1 : 0] = 0;
    } else if (d[2] == '0' && d[1] == '0') {
        d[d[0] != '0' ? 1 : 0] = 0;
    }
    return 0;
}

void incrementintegerpart(char *text, qlong delta) {
    qlong value;
    if (!text || !qor::read_integer_part(text, value))
        return;
    if (__builtin_add_overflow(value, delta, &value))
        return;
    // The new integer has at most one more digit than the old one, and
    // callers pass "%f" text whose decimals leave that room.
    std::sprintf(text, "%lld.", static_cast<long long>(value));
}

} // extern "C"
