/*
** core/text/atom_format_text.cpp
** Atoms as one line of text for people and for text fields: symbols
** quoted or escaped by choice, floats with a chosen number of decimals,
** objects by the text they give of their value.
*/
#include "core/text/atom_format.h"
#include "core/utilities/c_edge.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/sysmem.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace qor {
namespace {

// Turns an atom array into one string and hands it over as C text. The entry point settles the
// number of decimals, has line_of append each atom to a std::string, and lets deliver copy the
// result into the caller's buffer or a new block. The caller's size and text are not written until
// the whole line is built.
constexpr qlong kMaxPrecision = 256;

inline bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool holds_blank(const char *text) {
    for (const char *p = text; *p; ++p)
        if (is_blank(*p))
            return true;
    return false;
}

// A negative precision leaves the choice to the flags: 12 decimals for the high flag, which wins
// if both are set, 2 for the low one, else 6.
qlong effective_precision(qlong flags, qlong precision) {
    if (precision > kMaxPrecision)
        precision = kMaxPrecision;
    if (precision >= 0)
        return precision;
    if (flags & GETTEXT_PRECISION_HI)
        return 12;
    return (flags & GETTEXT_PRECISION_LO) ? 2 : 6;
}

void append_float(std::string &out, double v, qlong flags, qlong precision) {
    // 309 integer digits, a sign, a point and 256 decimals at most.
    char text[640];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(precision), v);
    // Only text with a point is trimmed, since at precision 0 a value of 100 would shrink to 1.
    // The point itself stops the loop: 2.500000 becomes "2.5", and 3.000000 becomes "3." with its
    // point kept.
    if (!(flags & GETTEXT_KEEP_ZEROS) && std::strchr(text, '.')) {
        char *end = text + std::strlen(text);
        while (end[-1] == '0')
            --end;
        *end = 0;
    }
    out += text;
}

// A symbol between quotes escapes only quotes and backslashes; without
// quotes the characters that the lexer would read otherwise are escaped.
void append_symbol(std::string &out, const symbol *s, bool dollar, qlong flags) {
    if (!s || !s->name) {
        out += "<unknown>";
        return;
    }
    const char *text = s->name;
    if (flags & GETTEXT_NO_QUOTES) {
        if (dollar)
            out += '$';
        out += text;
        return;
    }
    bool quote = (flags & GETTEXT_ALWAYS_QUOTE) || holds_blank(text);
    bool slashes = !(flags & GETTEXT_NO_BACKSLASHES);
    bool boxtext = (flags & kGettextBoxText) && !quote;
    // Without flags a,b comes out as a\,b, while a symbol that holds a blank is quoted and its
    // comma left bare. Box text escapes "$" only at the start and before a digit: $1 becomes \$1,
    // but a$1 stays.
    const char *escapes = quote ? "\"\\" : boxtext ? "\"\\,;" : "\"\\,;$";
    if (quote)
        out += '"';
    if (dollar)
        out += '$';
    else if (boxtext && slashes && text[0] == '$' && text[1] >= '0' && text[1] <= '9')
        out += '\\';
    for (const char *p = text; *p; ++p) {
        if (slashes && std::strchr(escapes, *p))
            out += '\\';
        out += *p;
    }
    if (quote)
        out += '"';
}

void append_object(std::string &out, object *o) {
    if (!o || object_isnogood(o)) {
        out += "<nogood_object>";
        return;
    }
    static symbol *const getvaluetext = gensym("getvaluetext");
    qlong size = 0;
    char *text = nullptr;
    // The method gets a zero size and a null pointer to fill. Text it returns is freed here after
    // copying, even when empty; the class name stands in when there is none.
    object_method(o, getvaluetext, &size, &text);
    if (text && *text) {
        out += text;
    } else {
        symbol *name = object_classname(o);
        out += name && name->name ? name->name : "";
    }
    if (text)
        sysmem_freeptr(text);
}

void append_atom(std::string &out, const atom &a, qlong flags, qlong precision) {
    char number[32];
    switch (a.a_type) {
    case ATOM_LONG:
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(a.a_w.w_long));
        out += number;
        break;
    case ATOM_DOLLAR:
        std::snprintf(number, sizeof number, "$%lld", static_cast<long long>(a.a_w.w_long));
        out += number;
        break;
    case ATOM_FLOAT:
        append_float(out, a.a_w.w_float, flags, precision);
        break;
    case ATOM_SYM:
    case ATOM_DOLLSYM:
        append_symbol(out, a.a_w.w_sym, a.a_type == ATOM_DOLLSYM, flags);
        break;
    case ATOM_OBJ:
        append_object(out, a.a_w.w_obj);
        break;
    case ATOM_SEMI:
        out += ';';
        break;
    case ATOM_COMMA:
        out += ',';
        break;
    default:
        out += "<unknown>";
        break;
    }
}

std::string line_of(qlong argc, const atom *argv, qlong flags, qlong precision) {
    std::string out;
    out.reserve(static_cast<size_t>(argc) * 8 + 64);
    const char *separator = (flags & GETTEXT_COMMA_SEP) ? ", " : " ";
    for (qlong i = 0; i < argc; i++) {
        // A comma atom joins the atom before it, so foo, a comma and bar give "foo, bar"; a
        // semicolon gets a separator like other atoms.
        if (i > 0 && argv[i].a_type != ATOM_COMMA)
            out += separator;
        append_atom(out, argv[i], flags, precision);
    }
    return out;
}

// Hands the text over by the result-array rule.
qerr deliver(const std::string &line, qlong *size, char **text, bool empty) {
    // A caller's buffer takes at most size - 1 characters plus the terminator, and its size is
    // left unchanged: "hello" in 4 bytes becomes "hel", still reported as success.
    if (*size > 0 && *text) {
        size_t n = line.size() < static_cast<size_t>(*size) - 1 ? line.size()
                                                                : static_cast<size_t>(*size) - 1;
        std::memcpy(*text, line.data(), n);
        (*text)[n] = 0;
        return QERR_NONE;
    }
    // The new block passes to the caller, and its size counts the terminator, so "hello" gives 6.
    // With no atoms the size is 0, yet a one-byte block is still handed over.
    auto block = static_cast<char *>(sysmem_newptr(static_cast<qlong>(line.size()) + 1));
    if (!block)
        return QERR_GENERIC;
    std::memcpy(block, line.c_str(), line.size() + 1);
    *text = block;
    *size = empty ? 0 : static_cast<qlong>(line.size()) + 1;
    return QERR_NONE;
}

} // namespace
} // namespace qor

extern "C" {

qerr atom_gettext(qlong argc, const atom *argv, qlong *size, char **text, qlong flags) {
    return atom_gettext_precision(argc, argv, size, text, flags, -1);
}

qerr atom_gettext_precision(qlong argc, const atom *argv, qlong *size, char **text, qlong flags,
                            qlong precision) {
    if (argc < 0 || !argv || !size || !text)
        return QERR_GENERIC;
    // Building the string can throw when memory runs out, so it runs inside edge, with
    // QERR_GENERIC as the failure code.
    return qor::edge(QERR_GENERIC, [&] {
        qlong digits = qor::effective_precision(flags, precision);
        return qor::deliver(qor::line_of(argc, argv, flags, digits), size, text, argc == 0);
    });
}

} // extern "C"
