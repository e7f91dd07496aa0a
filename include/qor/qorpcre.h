/*
** qor/qorpcre.h
** Regular expressions (class "qorpcre" of the "nobox" name space): one
** compiled pattern and an optional substitution template; "execute"
** answers every match of a text as atoms and, on request, the text with
** every match replaced.
*/
#ifndef QOR_QORPCRE_H
#define QOR_QORPCRE_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _atomarray;
struct _string;

/* Largest text an atom made from a match holds, in bytes. */
#define QORPCRE_ATOM_TEXT_MAX 32767

/* A new object compiling the pattern (none when null) and keeping the
   template (none when null); null when no object can be made. A pattern
   that does not compile is posted and leaves the object without one.
   object_new of "nobox" "qorpcre" with the same two texts does the same. */
QOR_API object *qorpcre_new(const char *pattern, const char *substitution);
/* Compiles a new pattern; it replaces the old one only when it compiles
   (and studies). 0, or -1 with the error posted. */
QOR_API qerr qorpcre_set_regex(object *x, const char *pattern);
/* The template becomes a copy of the text (null removes it). */
QOR_API qerr qorpcre_set_substitution_string(object *x, const char *text);
/* Every match of the subject: 0 with *results a new atom array the caller
   frees (per match the matched text as one atom, then, when the pattern
   has groups that took part, an owned atom array of the group texts);
   else PCRE's negative result (-1 no match or no pattern). When out is
   given and a template is set, *out receives a new string object holding
   the subject with every match replaced (none when that fails). */
QOR_API qerr qorpcre_execute(object *x, const char *subject, struct _atomarray **results,
                             struct _string **out);

QOR_END_DECLS

#endif
