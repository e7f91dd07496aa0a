/*
** qor/globalsymbol.h
** Global symbols: one object of a given class bound to a name, found by
** name and class, with the users that reference the name told when the
** binding comes and goes ("globalsymbol_binding", "globalsymbol_unbinding").
*/
#ifndef QOR_GLOBALSYMBOL_H
#define QOR_GLOBALSYMBOL_H

#include "qor/types.h"

QOR_BEGIN_DECLS

typedef struct globalsymbol {
    object gs_ob;
    symbol *gs_name;
    symbol *gs_classname;
    int64_t gs_refcount; /* references not yet released */
    object *gs_object;   /* the bound object, or null */
} globalsymbol;

/* Makes the class, the registry and its region (start-up; also on first use). */
QOR_API void globalsymbol_initclass(void);
/* The start-up step's name for globalsymbol_initclass. */
QOR_API void globalsymbol_init(void);

QOR_API globalsymbol *globalsymbol_new(symbol *name, symbol *classname, object *x);
QOR_API void globalsymbol_free(globalsymbol *x);
QOR_API symbol *globalsymbol_getname(globalsymbol *x);

/* The object bound to the name for that class, or null; the client is
   attached either way (except for an empty name) and hears the binding. */
QOR_API void *globalsymbol_reference(object *client, const char *name, const char *classname);
QOR_API void globalsymbol_dereference(object *client, const char *name, const char *classname);
/* 0, or -1 for an empty name or a name bound to another class. */
QOR_API qerr globalsymbol_bind(object *x, const char *name);
QOR_API void globalsymbol_unbind(object *x, const char *name);
/* Tells every client referencing the object's name. */
QOR_API void globalsymbol_notify(object *x, const char *name, symbol *message, void *data);

QOR_END_DECLS

#endif
