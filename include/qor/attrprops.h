/*
** qor/attrprops.h
** Attributes of attributes ("label", "style", "category", "default", ...):
** making attributes and objects with values taken from text, message
** buffers, other attributes, other objects or a format; adding properties
** to a class's attribute or to one object's own copy of it; disabling,
** hiding and freezing attributes per object; argument placeholders;
** enabled enumeration items; obsolete attributes and messages; and the
** class command table with its enablers.
*/
#ifndef QOR_ATTRPROPS_H
#define QOR_ATTRPROPS_H

#include "qor/class.h"

QOR_BEGIN_DECLS

struct binbuf;

/* Setting a value from other sources: the result of object_attr_setvalueof. */

QOR_API qerr object_attr_setparse(void *x, symbol *attrname, const char *text);
QOR_API qerr object_attr_setbinbuf(void *x, symbol *attrname, struct binbuf *b);
QOR_API qerr object_attr_setattrval(void *x, symbol *attrname, symbol *otherattrname,
                                    object *other);
QOR_API qerr object_attr_setobjval(void *x, symbol *attrname, object *other);
/* Format letters as atom_setformat takes them. */
QOR_API qerr object_attr_setformat(void *x, symbol *attrname, const char *format, ...);

/* Making an "attribute" (value held by the attribute, default getter and
   setter) with a value; null when it cannot be made. A "symbol" attribute
   given no atoms holds the empty symbol. */

QOR_API object *attribute_new_atoms(symbol *name, symbol *type, qlong flags, qlong argc,
                                    atom *argv);
QOR_API object *attribute_new_parse(symbol *name, symbol *type, qlong flags, const char *text);
QOR_API object *attribute_new_binbuf(symbol *name, symbol *type, qlong flags, struct binbuf *b);
QOR_API object *attribute_new_attrval(symbol *name, symbol *type, qlong flags,
                                      symbol *otherattrname, object *other);
QOR_API object *attribute_new_objval(symbol *name, symbol *type, qlong flags, object *other);
QOR_API object *attribute_new_format(symbol *name, symbol *type, qlong flags, const char *format,
                                     ...);

/* Making objects with typed arguments from the same sources
   (object_new_typed); the object or null. */

QOR_API void *object_new_parse(symbol *name_space, symbol *classname, const char *text);
QOR_API void *object_new_binbuf(symbol *name_space, symbol *classname, struct binbuf *b);
QOR_API void *object_new_attrval(symbol *name_space, symbol *classname, symbol *attrname,
                                 object *other);
QOR_API void *object_new_objval(symbol *name_space, symbol *classname, object *other);
QOR_API void *object_new_format(symbol *name_space, symbol *classname, const char *format, ...);

/* Adding attributes with a value. Each returns -1 when the attribute
   cannot be made or its holder is missing (nothing is kept then), else
   the add's result. */

QOR_API qerr class_addattr_atoms(qorclass *c, symbol *name, symbol *type, qlong flags, qlong argc,
                                 atom *argv);
QOR_API qerr class_addattr_parse(qorclass *c, symbol *name, symbol *type, qlong flags,
                                 const char *text);
QOR_API qerr class_addattr_format(qorclass *c, symbol *name, symbol *type, qlong flags,
                                  const char *format, ...);
QOR_API qerr object_addattr_atoms(void *x, symbol *name, symbol *type, qlong flags, qlong argc,
                                  atom *argv);
QOR_API qerr object_addattr_parse(void *x, symbol *name, symbol *type, qlong flags,
                                  const char *text);
QOR_API qerr object_addattr_format(void *x, symbol *name, symbol *type, qlong flags,
                                   const char *format, ...);

/* Properties of a class's attribute, shared by every instance. */
QOR_API qerr class_attr_addattr(qorclass *c, symbol *attrname, object *property);
QOR_API qerr class_attr_addattr_atoms(qorclass *c, symbol *attrname, symbol *propname, symbol *type,
                                      qlong flags, qlong argc, atom *argv);
QOR_API qerr class_attr_addattr_parse(qorclass *c, symbol *attrname, symbol *propname, symbol *type,
                                      qlong flags, const char *text);
QOR_API qerr class_attr_addattr_format(qorclass *c, symbol *attrname, symbol *propname,
                                       symbol *type, qlong flags, const char *format, ...);

/* Properties of one object's attribute: the attribute is made local to the
   object first, so the class's attribute keeps its own. */
QOR_API qerr object_attr_addattr(void *x, symbol *attrname, object *property);
QOR_API qerr object_attr_addattr_atoms(void *x, symbol *attrname, symbol *propname, symbol *type,
                                       qlong flags, qlong argc, atom *argv);
QOR_API qerr object_attr_addattr_parse(void *x, symbol *attrname, symbol *propname, symbol *type,
                                       qlong flags, const char *text);
QOR_API qerr object_attr_addattr_format(void *x, symbol *attrname, symbol *propname, symbol *type,
                                        qlong flags, const char *format, ...);
/* Gives x its own clone of the attribute unless it already has one; 0, or
   -1 with "object_attr_enforcelocal: could not enforce ..." posted. */
QOR_API qerr object_attr_enforcelocal(void *x, symbol *attrname);

/* Reading and setting properties of the attribute found for x, or of a
   class's attribute (-1, 0 or null when the attribute is missing). */

QOR_API object *object_attr_attr_get(void *x, symbol *attrname, symbol *propname);
QOR_API qerr object_attr_attr_setvalueof(void *x, symbol *attrname, symbol *propname, qlong argc,
                                         atom *argv);
QOR_API qerr object_attr_attr_getvalueof(void *x, symbol *attrname, symbol *propname, qlong *argc,
                                         atom **argv);
QOR_API qlong object_attr_attr_getlong(void *x, symbol *attrname, symbol *propname);
QOR_API symbol *object_attr_attr_getsym(void *x, symbol *attrname, symbol *propname);
QOR_API object *class_attr_attr_get(qorclass *c, symbol *attrname, symbol *propname);
QOR_API qerr class_attr_attr_setvalueof(qorclass *c, symbol *attrname, symbol *propname, qlong argc,
                                        atom *argv);
QOR_API qerr class_attr_attr_getvalueof(qorclass *c, symbol *attrname, symbol *propname,
                                        qlong *argc, atom **argv);

/* Disabling and hiding, per object; both notify their change
   ("attr_setdisabled", "attr_setinvisible"). -1 when x has no such
   attribute, else 0. */

QOR_API qerr object_attr_setdisabled(void *x, symbol *attrname, qlong flag);
/* 1 or 0: x's own table decides once it exists, else the attribute's
   "disabled" property. */
QOR_API qlong object_attr_getdisabled(void *x, symbol *attrname);
QOR_API qerr object_attr_setinvisible(void *x, symbol *attrname, qlong flag);

/* Freezing: a frozen attribute keeps answering the value it had when it
   was frozen through object_attr_getvalueof_frozen. -1 when x has no such
   attribute or when thawing one never frozen, else 0. */
QOR_API qerr object_attr_freeze(void *x, symbol *attrname, qlong flag);
/* The frozen value, else (frozenonly 0) the current value; -1 when
   frozenonly is set and the attribute is not frozen. */
QOR_API qerr object_attr_getvalueof_frozen(void *x, symbol *attrname, qlong frozenonly, qlong *argc,
                                           atom **argv);

/* Reading values as an inspector shows them. The editor type: the
   attribute's "style" ("enum" on "fontsize" or "default_fontsize" gives
   "fontsize"); without one, for a single value, "flonum" for "float32"
   and "float64", "number" for "char" and "long", "text_onesymbol" for
   that type; "text" otherwise, and for a missing attribute. */
QOR_API symbol *object_attr_geteditortype(void *x, symbol *attrname);
/* The value (the frozen value when frozen is nonzero) as text. Without a
   value *text is a shared empty string and *size 0: free the text only
   when *size is nonzero. 0, or -1 for null outputs. */
QOR_API qerr object_attr_gettext_frozen(void *x, symbol *attrname, qlong frozen, qlong *size,
                                        char **text);
/* The live value as text, as object_attr_gettext_frozen with frozen 0. */
QOR_API qerr object_attr_gettext(void *x, symbol *attrname, qlong *size, char **text);
/* What an attribute's own properties say of it, as inspectors and the
   editing controller decide by them. Each answers 0 for a missing
   attribute (object_attr_getlabel: the name). */
/* 1 when marked "frozen". */
QOR_API qlong object_attr_frozen(void *x, symbol *attrname);
/* 1 when marked "jboxattr": an attribute of the box, not of its object. */
QOR_API qlong object_attr_jboxattr(void *x, symbol *attrname);
/* 1 when it has a "default" or a "defaultname" property. */
QOR_API qlong object_attr_hasdefault(void *x, symbol *attrname);
/* 1 when it has an "appearance_default" property, whatever its value. */
QOR_API qlong object_attr_appearancedefault(void *x, symbol *attrname);
/* 1 when users may read it, it has no "alias", and neither "invisible"
   nor "dynamicattr" is set. */
QOR_API qlong object_attr_inspectable(void *x, symbol *attrname);
/* 1 when its "unique" is nonzero: never shared between objects. */
QOR_API qlong object_attr_unique(void *x, symbol *attrname);
/* Its "label" unless missing or empty, else the name itself. */
QOR_API symbol *object_attr_getlabel(void *x, symbol *attrname);
/* 1 when x has "parameter_enable" and the attribute's "category" is
   "Parameter". */
QOR_API qlong object_attr_isparam(void *x, symbol *attrname);
/* A parameter attribute (not "parameter_enable" nor "parameter_mappable")
   of an object whose "parameter_enable" is 0. */
QOR_API qlong object_attr_params_purgeable(void *x, symbol *attrname);
/* For at most one value: 2 for "float64", "float32", "atom_float"; 1 for
   "char", "long", "atom_long"; else 0. */
QOR_API qlong object_attr_numeric(void *x, symbol *attrname);
/* 1 when marked "save", "jboxattr" or "selfsave". */
QOR_API qlong object_attr_saveable(void *x, symbol *attrname);
/* 1 when the attribute is frozen and the live value has the same count
   and equal atoms (atom_equal); 0 when there is no frozen value. */
QOR_API qlong frozen_comparevalue(void *x, symbol *attrname);

/* Replaces argument placeholders among the atoms, in place, with the
   arguments of x's patcher; -1 when x is in no patcher, else 0. */
QOR_API qerr object_replaceargs(void *x, qlong argc, atom *argv, char marker, qlong keep);

/* Enabled items of an enumeration attribute, per object. */
QOR_API qerr object_attr_setenumenabled(void *x, symbol *attrname, qlong argc, atom *argv);
/* A copy the caller frees; -1 when x has none. */
QOR_API qerr object_attr_getenumenabled(void *x, symbol *attrname, qlong *argc, atom **argv);

/* What classes install for obsolete attributes and messages: accepted,
   doing nothing. */
QOR_API qerr object_attr_obsolete_getter(void *x, object *attr, qlong *argc, atom **argv);
QOR_API qerr object_attr_obsolete_setter(void *x, object *attr, qlong argc, atom *argv);
QOR_API void object_method_obsolete(void *x, symbol *s, qlong argc, atom *argv);

/* Commands */

/* A command function, and the enabler that tells whether it may run. */
typedef qlong (*command_function)(void *x, symbol *name, void *a, void *b, void *c);
typedef qlong (*command_enabler)(void *x, symbol *name);

/* Adds the command: a gimmeback method of the name (the message function,
   else the command function), and the command and its enabler in the
   class's command tables. 0; -2 for a null class or name. */
QOR_API qerr class_addcommand(qorclass *c, method cmd, method enabler, method mess, symbol *name);
/* 0 with the function; -1 when the class has no table or no entry. */
QOR_API qerr object_getcommand(void *x, symbol *name, method *fn);
QOR_API qerr object_getenabler(void *x, symbol *name, method *fn);
/* The command's result; 0 when there is none. */
QOR_API qlong object_handlecommand(void *x, symbol *name, void *a, void *b, void *c);
/* The enabler's result; 0 when there is none. */
QOR_API qlong object_commandenabled(void *x, symbol *name);

QOR_END_DECLS

#endif
