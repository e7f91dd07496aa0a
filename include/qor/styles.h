/*
** qor/styles.h
** Styles: named sets of values for the style attributes of boxes and
** patchers (fonts, justification, colours, fills), the tables that find
** them by name, the global style every search ends in, and the attributes
** that read through them. A style is an object of the class "style" in the
** "nobox" namespace; its values are kept per class name (multi-class) or
** under "default" (single-class). Values are atoms as everywhere else
** (qor/atom.h); a fill is one atom holding its dictionary.
*/
#ifndef QOR_STYLES_H
#define QOR_STYLES_H

#include "qor/dictionary.h"
#include "qor/jpopupmenu.h"

QOR_BEGIN_DECLS

typedef struct _style t_style;

/* Style objects. Values are stored as given (an object atom as a clone of
   the object); the caller marks the attribute as defined by the style. */
QOR_API t_style *style_new(symbol *name);
QOR_API void style_setvalueof(t_style *s, symbol *attrname, symbol *key, qlong argc, atom *argv);
/* 0 with the value, -1 when the style has none. Four atoms handed in read a
   fill's solid colour; otherwise a fill comes back as one dictionary atom
   when the asker's attribute is a fill attribute (or there is no asker). */
QOR_API qerr style_getvalueof(t_style *s, symbol *attrname, symbol *ownname, symbol *classname,
                              qlong *argc, atom **argv, object *asker);
/* 0 and the parent (null when its name finds no style), or -1 and null
   when the style has no parent. */
QOR_API qerr style_getparent(t_style *s, object *asker, object **parent);
QOR_API t_style *style_attrlookup(t_style *s, symbol *attrname);
QOR_API void style_appendtodictionary(t_style *s, dictionary *d);
/* A new style from its dictionary form, registered nowhere; null when the
   dictionary names it with a name a table key cannot hold. */
QOR_API t_style *style_fromdictionary(dictionary *d);
QOR_API t_style *style_getglobal(void);
QOR_API void style_dump(object *x);
/* Once, before the patcher class is made. */
QOR_API void style_initclass(void);

/* Tables. A context is the patcher whose local styles name resolves in;
   null means the library and factory tables. Names holding "|||" or too
   long for a key are refused with a console error (null / QERR_BADARG). */
QOR_API object *style_context(object *x);
QOR_API symbol *style_hash(object *x, symbol *name);
QOR_API symbol *style_unhash(symbol *key, object **context);
QOR_API struct _hashtab *style_gethashtab(object *context, qlong create);
QOR_API t_style *style_lookup(object *x, symbol *name);
QOR_API qerr style_store(object *context, symbol *name, t_style *s);
QOR_API qerr style_remove(object *context, symbol *name, qlong deletefile);
/* Sorted names in a new array the caller frees (sysmem_freeptr). */
QOR_API qerr style_getnames(object *x, qlong *count, symbol ***names);
QOR_API symbol *style_uniquename(object *x, symbol *name);

/* Style attributes of a class. */
QOR_API qerr class_attr_setstyle(qorclass *c, symbol *attrname);
QOR_API qerr class_addstyleattr(qorclass *c);
QOR_API qerr class_attr_stylemap(qorclass *c, symbol *attrname, symbol *stylename);
/* An "atom" attribute named aliasname that reads and writes the style
   attribute; a legacy alias (legacy nonzero) with "setlegacyonly" set
   leaves the value alone while a modern document is read. */
QOR_API qerr class_attr_style_alias(qorclass *c, symbol *stylename, symbol *aliasname,
                                    qlong legacy);

/* Style attributes of an object. */
QOR_API qlong object_attr_getinherited(object *x, symbol *attrname);
QOR_API qerr object_attr_setinherited(object *x, symbol *attrname, qlong inherited, qlong notify);
QOR_API qlong object_attr_isstyleattr(object *x, symbol *attrname);
QOR_API qlong attribute_isstyleattr(object *attr);
/* Sorted names in a new array the caller frees (sysmem_freeptr). */
QOR_API qerr object_attr_getstylenames(object *x, qlong *count, symbol ***names);
QOR_API symbol *object_attr_attrname_forstylemap(object *x, symbol *stylename);
QOR_API symbol *object_attr_stylemapname(object *x, symbol *attrname);
QOR_API qlong object_hasstyle(object *x);
QOR_API void object_style_init(object *x);
QOR_API void object_attr_style_process(object *x, dictionary *d);

/* The accessors every style attribute is given. */
QOR_API qerr object_style_getter(object *x, object *attr, qlong *argc, atom **argv);
QOR_API qerr object_style_setter(object *x, object *attr, qlong argc, atom *argv);

/* The style pop-up menu of an object: its context's local styles, the
   library's and the factory's, item ids or'ed with idbits, the current
   style checked (its row and section stored, -1 and 0 when none is). A
   new menu the caller shows and destroys; null for a null object. */
QOR_API t_jpopupmenu *style_getmenu(object *x, symbol *current, qlong idbits, qlong *row,
                                    qlong *section);
/* The style name of a chosen item id (without the caller's bits), null
   when none; a library style is merged into the object's patcher first. */
QOR_API void style_handlemenu(object *x, qlong id, symbol **name);

QOR_END_DECLS

#endif
