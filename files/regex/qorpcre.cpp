/*
** files/regex/qorpcre.cpp
** The regular-expression object: its class, compiling a pattern (the
** character tables of the current locale belong to the pattern) and the
** template.
*/
#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/regex/qorpcre_internal.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <mutex>

namespace qor {
namespace {

// Builds and frees regular-expression objects and exchanges their pattern or template. The C
// functions and the class's methods end in the same code: a pattern goes through compile, which
// replaces the record's pattern, study data and tables together or leaves all three as they were.
// Creating an object needs the class pointer below, so the C constructor runs qorpcre_init first.
qorclass *s_pcre_class;

// Each part may be null, so compile can also use this to drop a half-built set. The tables go last
// because the pattern refers to them.
void release_pattern(pcre *pattern, pcre_extra *study, const unsigned char *tables) {
    if (study)
        pcre_free_study(study);
    if (pattern)
        pcre_free(pattern);
    if (tables)
        pcre_free(const_cast<unsigned char *>(tables));
}

// Study data always exists (PCRE_STUDY_EXTRA_NEEDED) because it is where
// the match limits travel.
void set_limits(pcre_extra *study) {
    // PCRE reads the two limit fields only when their flags are set. The flags are or-ed in to
    // keep those that pcre_study has already set.
    study->flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    study->match_limit = kPcreMatchLimit;
    study->match_limit_recursion = kPcreRecursionLimit;
}

// The new set is built beside the old one and swapped in only after both steps succeed. Setting
// "(" on a working object therefore reports an error, returns -1 and leaves the former pattern
// matching.
int compile(qorpcre_record *x, const char *text) {
    const unsigned char *tables = pcre_maketables();
    const char *message = nullptr;
    int offset = 0;
    // PCRE stores the pointer to the tables rather than a copy, so they must live as long as the
    // pattern.
    pcre *pattern = pcre_compile(text, PCRE_UTF8, &message, &offset, tables);
    if (!pattern) {
        object_error(x, "PCRE compile error %s", message ? message : "");
        release_pattern(nullptr, nullptr, tables);
        return -1;
    }
    message = nullptr;
    pcre_extra *study = pcre_study(pattern, PCRE_STUDY_EXTRA_NEEDED, &message);
    // Missing study data is a failure even without a message, since set_limits writes through the
    // pointer.
    if (message || !study) {
        object_error(x, "PCRE study error %s", message ? message : "no memory");
        release_pattern(pattern, study, tables);
        return -1;
    }
    set_limits(study);
    release_pattern(x->p_pattern, x->p_study, x->p_tables);
    x->p_pattern = pattern;
    x->p_study = study;
    x->p_tables = tables;
    return 0;
}

void *pcre_new(const char *pattern, const char *substitution) {
    auto *x = static_cast<qorpcre_record *>(object_alloc(s_pcre_class));
    if (!x)
        return nullptr;
    // These must be null before compile runs, because a successful compile releases whatever they
    // hold.
    x->p_pattern = nullptr;
    x->p_study = nullptr;
    x->p_tables = nullptr;
    x->p_template = nullptr;
    if (pattern) {
        // A pattern that does not compile still yields an object; its pattern stays null and
        // executing it returns -1.
        compile(x, pattern);
        if (substitution)
            x->p_template = string_new(substitution);
    }
    return x;
}

// Methods return their result in a pointer; going through intptr_t keeps the sign of values such
// as -1.
void *word(qlong n) { return reinterpret_cast<void *>(static_cast<intptr_t>(n)); }

void *method_set(qorpcre_record *x, const char *pattern) {
    return word(qorpcre_set_regex(&x->p_ob, pattern));
}
void *method_set_substitution(qorpcre_record *x, const char *text) {
    return word(qorpcre_set_substitution_string(&x->p_ob, text));
}
void *method_execute(qorpcre_record *x, const char *subject, atomarray **results, stringobj **out) {
    return word(qorpcre_execute(&x->p_ob, subject, results, out));
}

void make_class() {
    qorclass *c = class_new("qorpcre", as_method(pcre_new), as_method(qorpcre_free),
                            sizeof(qorpcre_record), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(method_execute), "execute", ATOM_CANT, 0);
    class_addmethod(c, as_method(method_set), "set", ATOM_CANT, 0);
    class_addmethod(c, as_method(method_set_substitution), "set_substitution_string", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    // Set last, so qorpcre_is answers false until the class is complete.
    s_pcre_class = c;
}

} // namespace

void qorpcre_free(qorpcre_record *x) {
    release_pattern(x->p_pattern, x->p_study, x->p_tables);
    x->p_pattern = nullptr;
    x->p_study = nullptr;
    x->p_tables = nullptr;
    if (x->p_template)
        object_free(x->p_template);
    x->p_template = nullptr;
}

// Callers cast to the record only after this is true; null is accepted and answers false.
bool qorpcre_is(object *x) { return x && s_pcre_class && object_classname_compare(x, gensym("qorpcre")); }

} // namespace qor

using namespace qor;

void qorpcre_init() {
    static std::once_flag once;
    // Threads that arrive together wait here until the one that makes the class has finished.
    std::call_once(once, [] {
        if (!class_getifloaded(gensym("nobox"), gensym("qorpcre")))
            make_class();
    });
}

extern "C" {

object *qorpcre_new(const char *pattern, const char *substitution) {
    qorpcre_init();
    return static_cast<object *>(pcre_new(pattern, substitution));
}

qerr qorpcre_set_regex(object *x, const char *pattern) {
    if (!qorpcre_is(x) || !pattern)
        return QERR_GENERIC;
    return compile(reinterpret_cast<qorpcre_record *>(x), pattern);
}

qerr qorpcre_set_substitution_string(object *x, const char *text) {
    if (!qorpcre_is(x))
        return QERR_GENERIC;
    auto *r = reinterpret_cast<qorpcre_record *>(x);
    if (r->p_template)
        object_free(r->p_template);
    // Null removes the template, and execute then gives no replaced text. An empty string is still
    // a template: it deletes every match.
    r->p_template = text ? string_new(text) : nullptr;
    return QERR_NONE;
}

} // extern "C"
