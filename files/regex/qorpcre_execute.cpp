/*
** files/regex/qorpcre_execute.cpp
** One execution of the regular-expression object: the global match loop
** over the whole subject, each match recorded as atoms, and the public
** "execute" that hands the results (and the replaced text) to the caller.
*/
#include "files/regex/qorpcre_internal.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cassert>
#include <cstring>
#include <string>

namespace qor {
namespace {

// The text of a match as one atom: a number or word when the whole text
// reads as exactly one, else the symbol of the whole text.
atom text_atom(const char *start, int length) {
    if (length > QORPCRE_ATOM_TEXT_MAX)
        length = QORPCRE_ATOM_TEXT_MAX;
    std::string text(start, static_cast<size_t>(length));
    atom parsed[2];
    atom *into = parsed;
    qlong count = 2;
    atom result;
    atom_setsym(&result, gensym(text.c_str()));
    if (length > 0 && atom_setparse(&count, &into, text.c_str()) == 0 && count == 1 &&
        (parsed[0].a_type == ATOM_LONG || parsed[0].a_type == ATOM_FLOAT ||
         parsed[0].a_type == ATOM_SYM))
        result = parsed[0];
    return result;
}

void add_result(const char *subject, int length, const int *vector, int count,
                atomarray *positions, atomarray *results) {
    if (vector[0] == vector[1] && vector[0] == length)
        return; // an empty match at the very end is not one
    atom a;
    atom_setlong(&a, vector[0]);
    atomarray_appendatom(positions, &a);
    atom_setlong(&a, vector[1]);
    atomarray_appendatom(positions, &a);
    a = text_atom(subject + vector[0], vector[1] - vector[0]);
    atomarray_appendatom(results, &a);
    if (count < 2)
        return;
    atomarray *groups = atomarray_new(0, nullptr);
    if (!groups)
        return;
    atomarray_flags(groups, ATOMARRAY_OWNS_OBJECTS);
    for (int i = 1; i < count; i++) {
        const int start = vector[2 * i];
        const int end = vector[2 * i + 1];
        if (start < 0)
            atom_setsym(&a, gensym(""));
        else
            a = text_atom(subject + start, end - start);
        atomarray_appendatom(groups, &a);
    }
    atom_setobj(&a, groups);
    atomarray_appendatom(results, &a);
}

// A result of 0: the vector could not hold every group.
int vector_full(qorpcre_record *x) {
    object_error(x, "too many substrings, zod: %d\n", kPcreVectorSize / 3 - 1);
    return kPcreVectorSize / 3;
}

int run(qorpcre_record *x, const char *subject, int length, int start, int options, int *vector) {
    int rc = pcre_exec(x->p_pattern, x->p_study, subject, length, start, options, vector,
                       kPcreVectorSize);
    if (rc == 0)
        rc = vector_full(x);
    if (rc == PCRE_ERROR_MATCHLIMIT || rc == PCRE_ERROR_RECURSIONLIMIT)
        object_error(x, "PCRE match stopped: the pattern needs too much work on this text");
    else if (rc == PCRE_ERROR_BADUTF8 || rc == PCRE_ERROR_BADUTF8_OFFSET)
        object_error(x, "PCRE match error: the text is not valid UTF-8");
    return rc;
}

bool crlf_is_newline(qorpcre_record *x) {
    unsigned long options = 0;
    pcre_fullinfo(x->p_pattern, x->p_study, PCRE_INFO_OPTIONS, &options);
    options &= PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_CRLF | PCRE_NEWLINE_ANY |
               PCRE_NEWLINE_ANYCRLF;
    if (options == 0) {
        int fallback = 0;
        pcre_config(PCRE_CONFIG_NEWLINE, &fallback);
        return fallback == (13 << 8 | 10) || fallback == -1 || fallback == -2;
    }
    return options == PCRE_NEWLINE_CRLF || options == PCRE_NEWLINE_ANY ||
           options == PCRE_NEWLINE_ANYCRLF;
}

// Past an empty match that found nothing further: one character on.
int step_over(const char *subject, int length, int at, bool crlf) {
    if (crlf && at < length - 1 && subject[at] == '\r' && subject[at + 1] == '\n')
        return at + 2;
    at++;
    while (at < length && (static_cast<unsigned char>(subject[at]) & 0xc0) == 0x80)
        at++;
    return at;
}

} // namespace

int qorpcre_do_execute(qorpcre_record *x, const char *subject, atomarray *positions,
                       atomarray *results) {
    if (!x->p_pattern)
        return -1;
    const size_t full = std::strlen(subject);
    if (full > static_cast<size_t>(INT32_MAX))
        return PCRE_ERROR_BADLENGTH;
    const int length = static_cast<int>(full);
    int vector[kPcreVectorSize];
    int rc = run(x, subject, length, 0, 0, vector);
    if (rc < 0)
        return rc;
    add_result(subject, length, vector, rc, positions, results);
    const bool crlf = crlf_is_newline(x);
    for (;;) {
        int options = 0;
        int start = vector[1];
        if (vector[0] == vector[1]) {
            if (vector[0] == length)
                break;
            options = PCRE_NOTEMPTY_ATSTART | PCRE_ANCHORED;
        }
        rc = run(x, subject, length, start, options, vector);
        if (rc == PCRE_ERROR_NOMATCH) {
            if (options == 0)
                break;
            // Nothing but the empty match here: go on unanchored one
            // character further (the span start..there is no match, so
            // the next round does not take it for an empty one).
            vector[0] = start;
            vector[1] = step_over(subject, length, start, crlf);
            continue;
        }
        if (rc < 0)
            return rc;
        add_result(subject, length, vector, rc, positions, results);
    }
    return atomarray_getsize(results) > 0 ? 0 : -1;
}

} // namespace qor

using namespace qor;

extern "C" qerr qorpcre_execute(object *x, const char *subject, atomarray **results,
                                stringobj **out) {
    if (!qorpcre_is(x) || !subject || !results)
        return QERR_GENERIC;
    auto *r = reinterpret_cast<qorpcre_record *>(x);
    atomarray *positions = atomarray_new(0, nullptr);
    atomarray *found = atomarray_new(0, nullptr);
    if (!positions || !found) {
        if (positions)
            object_free(positions);
        if (found)
            object_free(found);
        return QERR_OUTOFMEM;
    }
    atomarray_flags(found, ATOMARRAY_OWNS_OBJECTS);
    int rc = qorpcre_do_execute(r, subject, positions, found);
    if (rc == 0 && out && r->p_template) {
        stringobj *text = string_new("");
        int sub = text ? qorpcre_substitute(r, subject, positions, found, text) : -4;
        if (sub == 0) {
            *out = text;
        } else {
            if (text)
                object_free(text);
            rc = sub;
        }
    }
    object_free(positions);
    if (rc == 0)
        *results = found;
    else
        object_free(found);
    return rc;
}
