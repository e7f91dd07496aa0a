/*
** qor/scripting.h
** Finding boxes by name from outside a patcher. A name path holds
** scripting names separated by ":" (runs of separators count as one):
** "parent" steps up, a leading separator starts at a patcher marked with
** a global name, and name.N picks instance N of a "poly~". A box path
** names a box by the box ids of the boxes that hold it. Every resolver
** answers null for a null patcher, an empty path or nothing found, and
** posts nothing.
*/
#ifndef QOR_SCRIPTING_H
#define QOR_SCRIPTING_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The box a name path reaches; when the last component names an
   attribute of a box that holds no patcher, that box, with the
   attribute's name in *attrname (which may be null). */
QOR_API object *jpatcher_resolvebox(object *p, symbol *name, symbol **attrname);
/* The same, also reporting the patcher the box was found in. */
QOR_API object *jpatcher_resolvebox_ex(object *p, symbol *name, symbol **attrname,
                                       object **patcher);
/* The object inside the resolved box. */
QOR_API object *jpatcher_resolveobj(object *p, symbol *name, symbol **attrname);
/* The patcher a name path reaches: an instance, a box's subpatcher, or
   the patcher the path itself ended in. */
QOR_API object *jpatcher_resolvepatcher(object *p, symbol *name);
QOR_API object *jpatcher_resolvebox_boxpath(object *p, symbol *boxpath);
QOR_API object *jpatcher_resolveobj_boxpath(object *p, symbol *boxpath);
/* The box path of the box that shows or owns the patcher, with ".N" for
   an instance of a box's object; the empty symbol without such a box. */
QOR_API symbol *jpatcher_get_boxpath(object *p);

QOR_END_DECLS

#endif
