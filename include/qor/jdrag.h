/*
** qor/jdrag.h
** Drag and drop between the program's components and from other
** programs. One shared drag descriptor (class "jdrag") carries the
** dragged items; the toolkit's drag carries only its description, the
** descriptor's address as text. A receiver that accepts a drag adds drop
** actions to it; the drop runs one of them. Positions are doubles in
** patcher coordinates, as the views' other canvas points are; the global
** position is whole screen pixels. Main thread only.
*/
#ifndef QOR_JDRAG_H
#define QOR_JDRAG_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _jdrag;
struct _dictionary;

/* ---- the descriptor ---- */
QOR_API void jdrag_initclass(void);
/* The shared descriptor, emptied of items, actions, key and force-menu
   byte; the global position, drop location, select-dropped flag and
   placement box stay. */
QOR_API struct _jdrag *jdrag_new(void);
QOR_API void jdrag_free(struct _jdrag *drag);
/* An item for the object that never frees it; value is the source's own. */
QOR_API void jdrag_addsource(struct _jdrag *drag, object *o, void *value);
/* "%p" of the descriptor, in a buffer shared by every description call. */
QOR_API const char *jdrag_tostring(struct _jdrag *drag);
/* The live shared descriptor the text names, else null: any other text,
   a stale or forged address, is refused before anything is read at it. */
QOR_API struct _jdrag *jdrag_fromstring(const char *text);
QOR_API qlong jdrag_itemcount(struct _jdrag *drag);
QOR_API object *jdrag_getobject(struct _jdrag *drag, qlong index);
/* Mode bit 0 clear: 1 when every item with an object has the role and
   there is one; set: 1 when any item has it. */
QOR_API qlong jdrag_matchdragrole(struct _jdrag *drag, symbol *role, qlong mode);
QOR_API void jdrag_setglobalcoords(struct _jdrag *drag, int x, int y);
/* The shared descriptor for the key: unchanged (*isnew 0) while it holds
   that key, else emptied and keyed (*isnew 1). */
QOR_API struct _jdrag *jdrag_newhash(symbol *key, char *isnew);
/* Descriptions of a colour drag (components 0 to 1) and of a URL drag. */
QOR_API const char *jdrag_color_tostring(symbol *label, double red, double green, double blue,
                                         double alpha);
QOR_API const char *jdrag_url_tostring(const char *text);
QOR_API void filedrag_initclass(void);
QOR_API void urldrag_initclass(void);
QOR_API void colordrag_initclass(void);

/* ---- drop actions ---- */
QOR_API void jdrag_add(struct _jdrag *drag, object *subject, symbol *message, const char *label,
                       void *data);
QOR_API void jdrag_add_iterated(struct _jdrag *drag, object *subject, symbol *message,
                                const char *label, void *data);
/* The standard "read" and "connect" actions for an object or a box. */
QOR_API void jdrag_object_add(struct _jdrag *drag, object *target, symbol *selector);
QOR_API void jdrag_box_add(struct _jdrag *drag, object *box, symbol *selector);
QOR_API qlong jdrag_actioncount(struct _jdrag *drag);
QOR_API void jdrag_clearactions(struct _jdrag *drag);
/* Runs the only action, the first, or the one the user picks from a menu
   (two or more actions with the Option key held or "forcemenu" set). */
QOR_API void jdrag_process_drop(struct _jdrag *drag, object *receiver, object *view, symbol *kind,
                                void *source, double x, double y);
/* Item index's name, quoted on request, in a 2,048-byte shared buffer. */
QOR_API const char *jdrag_getitemstring(struct _jdrag *drag, qlong index, qlong quote,
                                        void *reserved);
/* The name without folder and document suffix. */
QOR_API symbol *jdrag_getitemsymbol(struct _jdrag *drag, qlong index);
/* One symbol per item (a new block the caller frees with sysmem_freeptr). */
QOR_API void jdrag_attribute_getnames(struct _jdrag *drag, qlong *count, atom **names);
QOR_API void jdrag_getlocation(struct _jdrag *drag, object *view, double *x, double *y);
/* The box next to which the next created box goes. */
QOR_API void jdrag_setboxlocation(struct _jdrag *drag, object *box);
/* Boxes at the drop location (25 further per index) as one undoable edit. */
QOR_API object *jdrag_createobject(struct _jdrag *drag, object *view, struct _dictionary *box,
                                   qlong index);
QOR_API object *jdrag_createnewobj(struct _jdrag *drag, object *view, const char *classname,
                                   const char *arguments, qlong index);
QOR_API object *jdrag_createmessage(struct _jdrag *drag, object *view, symbol *selector,
                                    qlong argc, atom *argv, qlong index);

QOR_END_DECLS

#endif
