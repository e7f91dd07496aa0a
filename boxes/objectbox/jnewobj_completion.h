/*
** boxes/objectbox/jnewobj_completion.h
** The object box as its own completion provider: what the in-box editor
** asks while the user types (token mode, class-name queries, name
** replacement, reference digests, descriptions, arguments, attributes),
** and the records of its argument and attribute tables.
**
** Every array and text an answer hands over is the caller's: arrays and
** texts are freed with sysmem_freeptr, the history table with
** object_free, an icon surface with jgraphics_surface_destroy. The record
** texts are copies, so a table outlives the reference data it came from.
*/
#pragma once

#include "boxes/objectbox/jnewobj.h"

#include "qor/hashtab.h"

#include <cstddef>

struct _jsurface;

namespace qor {

// One argument of a class, in the order of its reference data: six
// 64-bit words. Texts may be null.
struct CompletionArgument {
    symbol *name;
    char *fullname;
    char *type;
    char *digest;
    char *description;
    qlong optional; // 1 optional (also: no reference entry of its own), 0 required
};

// One settable attribute of a class: seven 64-bit words. `match` is
// written 0 and belongs to the editor.
struct CompletionAttribute {
    symbol *name;
    char *type;
    char *description;
    char *digest;
    char match;
    qlong size;         // count of values
    char *defaultvalue; // null: none
};

// The namespace query collects at most this many names.
constexpr qlong kNamespaceQueryMax = 1024;

} // namespace qor

extern "C" {

/* The box's class namespace: its patcher's "classnamespace" when set and
   not empty, else "box". */
symbol *jnewobj_classnamespace(jnewobj *x);

/* "tokenmode": 0 with the caret in the class name, 2 when a later word
   begins with "@", else 1; *start (may be null) a new copy of the text
   from its first non-blank. */
qlong jnewobj_tokenmode(jnewobj *x, const char *text, qlong caret, char **start);
/* "replacenametext": the new name followed by the text's arguments, the
   caret after the name. */
void jnewobj_replacenametext(jnewobj *x, symbol *name, const char *text, qlong caret,
                             char **newtext, qlong *selstart, qlong *selend);

/* "autocompletion_query": the namespace query in a class namespace other
   than "box", else the box-class query. */
void jnewobj_autocompletion_query(jnewobj *x, const char *text, qlong mode, qlong *count,
                                  symbol ***names, symbol ***kinds, hashtab **history);
/* Modes 0 to 3: object database results, then names of the object-name
   table, each once (case ignored); the typed-class history's stamps. */
void jnewobj_boxclass_autocompletion_query(jnewobj *x, const char *text, qlong mode,
                                           qlong *count, symbol ***names, symbol ***kinds,
                                           hashtab **history);
/* The sorted class names of the namespace beginning with (mode 0) or
   containing (mode 1) the text, or whose digest holds it (mode 2). The
   count is left alone when nothing matches. */
void jnewobj_patcherdomain_autocompletion_query(jnewobj *x, symbol *name_space,
                                                const char *text, qlong mode, qlong *count,
                                                symbol ***names, symbol ***kinds,
                                                hashtab **history);

/* Reference information; outputs untouched when the class has none. */
void jnewobj_getdescription(jnewobj *x, symbol *name, symbol *kind, char **text);
void jnewobj_getnametextandicon(jnewobj *x, symbol *name, symbol *kind, char **digest,
                                struct _jsurface **icon);
void jnewobj_getargumentinfo(jnewobj *x, symbol *name, qlong *count,
                             qor::CompletionArgument **records);
void jnewobj_getattributeinfo(jnewobj *x, symbol *name, qlong *count,
                              qor::CompletionAttribute **records);

} // extern "C"

namespace qor {

/* A new block holding the text, for the caller to free; null without
   memory. */
char *completion_text(const char *text, size_t length);

/* Adds the completion messages to the object box class. */
void jnewobj_addcompletionmethods(qorclass *c);

} // namespace qor
