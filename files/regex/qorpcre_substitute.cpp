/*
** files/regex/qorpcre_substitute.cpp
** Replacing every match: the template's "%N" takes group N of the match,
** "%%" a percent sign; the subject between matches is copied whole.
*/
#include "files/regex/qorpcre_internal.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qor {
namespace {

// Builds the replaced text in one pass over the subject, writing the expanded template in place of
// each match. It reads two arrays in step: positions holds a start and an end per match, while
// results holds the match's atom, followed by an array of groups only if the match has some.
// Groups are atoms, so append_group prints numbers afresh: a float group of 1.5 comes out as
// "1.500000".
void append_group(const atom &a, std::string &out) {
    char number[64];
    switch (a.a_type) {
    case ATOM_SYM:
        out += a.a_w.w_sym ? a.a_w.w_sym->name : "";
        break;
    case ATOM_LONG:
        std::snprintf(number, sizeof number, "%" PRId64, static_cast<int64_t>(a.a_w.w_long));
        out += number;
        break;
    case ATOM_FLOAT:
        std::snprintf(number, sizeof number, "%f", a.a_w.w_float);
        out += number;
        break;
    default:
        break;
    }
}

// Null means that the entry is the next match's atom or lies past the end, so the current match
// has no groups.
atomarray *groups_after(atomarray *results, qlong index) {
    atom a;
    if (atomarray_getindex(results, index, &a) != 0 || a.a_type != ATOM_OBJ || !a.a_w.w_obj ||
        !object_classname_compare(a.a_w.w_obj, gensym("atomarray")))
        return nullptr;
    return reinterpret_cast<atomarray *>(a.a_w.w_obj);
}

qlong position(atomarray *positions, qlong index) {
    atom a;
    atomarray_getindex(positions, index, &a);
    return a.a_type == ATOM_LONG ? a.a_w.w_long : 0;
}

} // namespace

// A percent sign at the very end, or before a character that is neither a digit nor a percent
// sign, is copied as it stands. With the groups b and c, "<%2%%>" adds "<c%>".
int qorpcre_prepare_substitution_string(qorpcre_record *x, const char *templ, atomarray *groups,
                                        std::string &text) {
    const qlong count = groups ? atomarray_getsize(groups) : 0;
    int result = 0;
    const char *p = templ;
    while (*p) {
        if (p[0] != '%' || !p[1]) {
            text += *p++;
            continue;
        }
        if (p[1] == '%') {
            text += '%';
            p += 2;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(p[1]))) {
            text += p[0];
            text += p[1];
            p += 2;
            continue;
        }
        char *end = nullptr;
        // Every digit that follows is taken, so "%12" means group 12 and not group 1 followed by a
        // 2. Base 0 reads a leading zero as octal: "%010" is group 8.
        const long long n = std::strtoll(p + 1, &end, 0);
        if (n == 0) { // "%0" stands for nothing
            p = end;
            continue;
        }
        // The rest of the template is added unexpanded and without this percent sign: with one
        // group, "a%2b" adds "a2b".
        if (n > count) {
            object_error(x, "only %d backreferences in result\n", static_cast<int>(count));
            text += p + 1;
            result = -1;
            break;
        }
        atom a;
        // Groups count from 1 and the array from 0. The test above also ensures that groups is not
        // null here.
        atomarray_getindex(groups, n - 1, &a);
        append_group(a, text);
        p = end;
    }
    return result;
}

int qorpcre_substitute(qorpcre_record *x, const char *subject, atomarray *positions,
                       atomarray *results, stringobj *out) {
    const qlong count = atomarray_getsize(positions);
    if (count % 2 != 0) {
        object_error(x, "substring result array malformed\n");
        return -1;
    }
    const char *templ = string_getptr(x->p_template);
    std::string text;
    qlong from = 0;
    qlong entry = 0;
    for (qlong i = 0; i < count; i += 2) {
        const qlong start = position(positions, i);
        const qlong end = position(positions, i + 1);
        atomarray *groups = groups_after(results, entry + 1);
        // For ([a-z])\d on "a1b2" the results are a1, (a), b2, (b), so entry goes 0, 2, 4; without
        // groups it moves by one.
        entry += groups ? 2 : 1;
        if (start > from)
            text.append(subject + from, static_cast<size_t>(start - from));
        qorpcre_prepare_substitution_string(x, templ ? templ : "", groups, text);
        from = end;
    }
    // Copies the tail after the last match, or the whole subject when there was none.
    text += subject + from;
    string_append(out, text.c_str());
    return 0;
}

} // namespace qor
