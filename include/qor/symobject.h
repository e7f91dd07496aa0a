/*
** qor/symobject.h
** The symobject: a small object (class "symobject") holding a symbol and
** two words for its user, so that a symbol can sit in a container of
** objects and be found there by the symbol.
*/
#ifndef QOR_SYMOBJECT_H
#define QOR_SYMOBJECT_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _symobject {
    object s_ob;
    symbol *s_sym;
    qlong s_flags; /* the user's; 0 at creation */
    void *s_thing; /* the user's; null at creation */
};
typedef struct _symobject symobject;

/* An instance holding the symbol (the empty symbol for null). */
QOR_API symobject *symobject_new(symbol *s);
/* A linked-list match function: 1 when the instance holds the symbol. */
QOR_API qlong symobject_linklist_match(void *x, void *s);
/* Makes the class "symobject" and registers it in "nobox" (once). */
QOR_API void symobject_initclass(void);

QOR_END_DECLS

#endif
