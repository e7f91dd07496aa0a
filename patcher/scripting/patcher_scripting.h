/*
** patcher/scripting/patcher_scripting.h
** Editing a patcher by messages: the "script" message and its helpers,
** the steps of resolving name paths and box paths, the log of boxes made
** while it runs, and the table of scripting names a paste changed. The
** resolvers themselves are exported in qor/scripting.h.
*/
#pragma once

#include "qor/types.h"

#include <cstddef>

struct qorclass;

/* Names and paths come from messages: longer ones are refused whole
   rather than cut into another name. */
enum {
    NAMEPATH_MAXCOMPONENTS = 255, /* components of one path */
    NAMEPATH_MAXCOMPONENT = 511,  /* bytes of one component */
    NAMEPATH_MAXDOTTED = 255,     /* bytes before the dot of name.N */
    SCRIPT_MAXCREATIONTEXT = 4095 /* bytes of a "newdefault" creation text */
};

extern "C" {

/* The "script" message. */
void jpatcher_script(object *p, symbol *s, qlong argc, atom *argv);
/* 1 when there are at least n atoms and the first n have exactly the
   given type codes (ATOM_LONG, ATOM_FLOAT, ATOM_SYM), passed as ints. */
qlong jpatcher_script_validate_args(qlong argc, atom *argv, qlong n, ...);
/* Takes the name from whichever box holds it, then gives it to box. */
void jpatcher_forceboxname(object *p, object *box, symbol *name);
/* The first box (newest first) of the class whose saved text equals
   atoms exactly; the n-th box of the class (atoms: class word, N). */
object *jpatcher_classintobox(object *p, qlong argc, atom *argv);
object *jpatcher_nthintobox(object *p, qlong argc, atom *argv);
/* 1 when the buffer holds exactly argc atoms of the same types and values. */
qlong jpatcher_atombuf_match(void *atombuf, qlong argc, atom *argv);
/* Sends argv as one message: a symbol first is the selector; an int or
   float alone goes as "int"/"float", with others as "list". */
void jpatcher_sendmessage(object *receiver, qlong argc, atom *argv);
void jpatcher_script_replace(object *p, qlong argc, atom *argv);

/* Name paths, step by step. */
object *jpatcher_getnamedbox_ex(object *p, symbol *name, object **instance);
/* The components of a name path as a new null-terminated array the
   caller frees with sysmem_freeptr; the count, 0 (and null) for an empty
   or refused path. */
qlong jpatcher_namepath_symarray_new(symbol *name, symbol ***components);
object *jpatcher_resolvebox_symarray_ex(object *p, symbol **components, symbol **attrname,
                                        object **patcher);
object *jpatcher_subpatcherfrombox_withindex(object *box, qlong index);
object *jpatcher_getboxfromid_ex(object *p, symbol *id, object **instance);
object *jpatcher_resolvebox_boxpath_symarray(object *p, symbol **components);

/* The new-object log. */
qerr jpatcher_beginlognewobjects(object *p);
qerr jpatcher_getnewobjects(object *p, qlong *count, atom **boxes);
qlong jpatcher_getnewobjectssize(object *p);
qerr jpatcher_endlognewobjects(object *p);

/* The table of scripting names a paste changed. */
void jpatcher_appendnamechange(object *p, symbol *oldname, symbol *newname);
symbol *jpatcher_getnamechange(object *p, symbol *name);

/* Adds "script" to the patcher class. */
void jpatcher_scripting_initclass(struct qorclass *c);

} // extern "C"

namespace qor {

/* The object a box holds, the box itself when it holds none. */
object *script_boxobject(object *box);
/* The object that opened the patcher as its window ("getassoc"). */
object *script_owner(object *p);
/* The box of a patcher's owner: the one stored under "#B" with the owner,
   else with the object its "owner" attribute names; null when neither. */
object *script_owner_box(object *owner);
/* The box stored under "#B" with the object; null for null. */
object *script_obex_box(object *o);
/* The box path of a box, "" without an id. */
symbol *script_boxpath(object *box);
/* The box of the name in p's own table, or null. */
object *script_namedbox(object *p, symbol *name);
/* Patching rectangles only; width and height stay unless sized. */
void script_movebox(object *box, double left, double top);
void script_offsetbox(object *box, double dx, double dy);
void script_sizebox(object *box, double width, double height);
/* box to from's top left (corner 0) or bottom right, plus dx and dy. */
void script_offsetfrom(object *box, object *from, qlong corner, double dx, double dy);
/* To the front (end of the box list) or the back, background boxes
   staying before the rest. */
void script_reorder(object *p, object *box, bool tofront);

/* The line commands; argv starts at the first name and has been checked. */
void script_connect(object *p, bool hidden, qlong argc, atom *argv, bool colour);
void script_disconnect(object *p, atom *argv);
void script_sendpatchline(object *p, qlong argc, atom *argv);

/* The creation commands; argv starts after the sub-command. */
void script_new(object *p, bool hidden, qlong argc, atom *argv);
void script_newobject(object *p, qlong argc, atom *argv);
void script_newdefault(object *p, bool hidden, qlong argc, atom *argv);
void script_pastereplace(object *p, qlong argc, atom *argv);
/* -1 when the controller cannot duplicate. */
qerr script_duplicate(object *p, qlong argc, atom *argv);

} // namespace qor
