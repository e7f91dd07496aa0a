/*
** dataview/inspector/objectlist.h
** A fixed group of objects (boxes, patchers, patch lines or the objects
** inside boxes) taken as one inspection target: the attributes they share,
** one undoable edit over all of them, clients attached to all of them.
** The list holds plain pointers: it neither owns nor retains them, and its
** holder removes an object that goes away. Entry 0 is the model of the
** group. Internal to the program: plug-ins do not reach these.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;

struct objectlist {
    object ob;
    qlong count;
    object **objects; /* count entries, none when count is 0; not owned */
};

/* A list of count entries copied from objects (null: the caller fills). */
objectlist *objectlist_new(qlong count, object **objects);
/* Entry i from atom i: its object, or with asints set its integer taken as
   an address, kept only when a live object is registered there (looked up
   before anything is read at it). Refused entries are left out; *refused,
   when given, counts them. */
objectlist *objectlist_new_fromatoms(qlong count, atom *atoms, qlong asints,
                                     qlong *refused = nullptr);
void objectlist_free(objectlist *x);
/* One object atom per entry, in the caller's array when it holds enough,
   else in a new one the caller frees. 0, or an atom_alloc_array error. */
qerr objectlist_toatoms(objectlist *x, qlong *count, atom **atoms);

qlong objectlist_same(objectlist *a, objectlist *b);
qlong objectlist_contains(objectlist *x, object *o);
qlong objectlist_matchlist(objectlist *x, qlong count, object **objects);
qlong objectlist_count(objectlist *x);
object *objectlist_getfirst(objectlist *x);
qlong objectlist_atom_sameobjects(objectlist *x, qlong count, atom *atoms);
qlong objectlist_sameclass(objectlist *x);
symbol *objectlist_classname(objectlist *x);
/* A new list of the objects the boxes hold (a box holding none: itself). */
objectlist *objectlist_fromboxobjectlist(objectlist *boxes);

/* Names shared by every entry, inspectable, and (more than one entry)
   not unique, in the first entry's order; a new array the caller frees. */
void objectlist_getcommonboxattributes(objectlist *x, qlong *count, symbol ***names);
/* The inspectable names of the first entry when every entry has its
   class and that is not a patcher; count 0 and no array otherwise. */
void objectlist_getcommonobjattributes(objectlist *x, qlong *count, symbol ***names);

void objectlist_attach(objectlist *x, void *client);
void objectlist_detach(objectlist *x, void *client);

/* Sets the value directly on each entry (a patcher's own attribute as its
   controller's patcher-attribute edit). */
void objectlist_attr_setvalueof(objectlist *x, symbol *name, qlong count, atom *atoms);
/* Sets the value on all entries as one undoable edit of the controller,
   inheritance left as it is; one dictionary atom sets each attribute it
   names. */
void objectlist_setattr(objectlist *x, symbol *name, object *controller, qlong count,
                        atom *atoms);
/* Each entry, one edit each, follows its style (flag 1) or stops (0). */
void objectlist_setinherited(objectlist *x, symbol *name, object *controller, qlong flag);
/* Adds an instance attribute ("instanceattr" 1) holding the atoms to each
   entry; the first entry's attribute, null for an empty list. */
object *objectlist_addattr(objectlist *x, symbol *name, symbol *type, qlong flags, qlong count,
                           atom *atoms);
void objectlist_deleteattr(objectlist *x, symbol *name);
/* Removes the last occurrence of o; nothing when it is not there. */
void objectlist_remove(objectlist *x, object *o);
void objectlist_show(objectlist *x);
void objectlist_notify(objectlist *x, symbol *message, void *data);
void objectlist_redraw(objectlist *x);
qlong objectlist_allhavestyle(objectlist *x);
qlong objectlist_anyhasstyle(objectlist *x);

/* The attribute queries over every entry. */
qlong objectlist_attr_allbasic(objectlist *x, symbol *name);
qlong objectlist_attr_alljboxattr(objectlist *x, symbol *name);
qlong objectlist_attr_allsaveable(objectlist *x, symbol *name);
qlong objectlist_attr_anyfrozen(objectlist *x, symbol *name);
qlong objectlist_attr_anyfrozen_deviating(objectlist *x, symbol *name);
qlong objectlist_attr_hasnameddefault_deviating(objectlist *x, symbol *name);
void objectlist_attr_setunits(objectlist *x, symbol *name, symbol *unit);
/* Pastes the attribute from the dictionary onto every entry: one
   "pasteattr" transaction when the first entry's patcher has a controller. */
void objectlist_apply(objectlist *x, symbol *name, struct _dictionary *attributes);
/* The first entry's name; the same for all, else "" (emptywhenmixed) or
   "multiple objects". */
symbol *objectlist_objectname(objectlist *x, qlong heldobject, qlong emptywhenmixed);

/* The name an inspector shows for an object: its "helpname" when its class
   answers one, else its class name; with heldobject, that of the object a
   box holds (unless the box was made with flag bit 17). */
symbol *jinspector_classname(object *o);
symbol *jinspector_objectname(object *o, qlong heldobject);
