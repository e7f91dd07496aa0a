/*
** files/regex/qorpcre_internal.h
** The regular-expression object's record and the steps of one execution
** shared by its files.
*/
#ifndef QOR_FILES_REGEX_QORPCRE_INTERNAL_H
#define QOR_FILES_REGEX_QORPCRE_INTERNAL_H

#include "qor/atomarray.h"
#include "qor/qorpcre.h"
#include "qor/stringobj.h"

#include <pcre.h>

#include <string>

struct qorpcre_record {
    object p_ob;
    pcre *p_pattern;             /* owned; null until a pattern compiles */
    pcre_extra *p_study;         /* owned; carries the match limits */
    const unsigned char *p_tables; /* the pattern's character tables, owned */
    stringobj *p_template;       /* owned; null without a template */
};

namespace qor {

/* A pattern may not spend more than this many match steps, nor recurse
   deeper than this, on one subject: an outside pattern cannot hang the
   program or exhaust its stack. */
constexpr unsigned long kPcreMatchLimit = 1000000;
constexpr unsigned long kPcreRecursionLimit = 2000;
/* Offset-vector size: room for 255 groups. */
constexpr int kPcreVectorSize = 768;

bool qorpcre_is(object *x);
/* The class's free method: the pattern, its study data and tables, and
   the template. */
void qorpcre_free(qorpcre_record *x);
/* The global match loop: the start and end offsets of each match into
   positions, the results as the header describes. PCRE's result. */
int qorpcre_do_execute(qorpcre_record *x, const char *subject, atomarray *positions,
                       atomarray *results);
/* The subject with every match replaced into out; 0, or -1 for malformed
   positions. */
int qorpcre_substitute(qorpcre_record *x, const char *subject, atomarray *positions,
                       atomarray *results, stringobj *out);
/* One replacement from the template with the match's groups (may be
   null) appended to text; 0, or -1 after a missing backreference. */
int qorpcre_prepare_substitution_string(qorpcre_record *x, const char *templ, atomarray *groups,
                                        std::string &text);

} // namespace qor

#endif
