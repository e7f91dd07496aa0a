/*
** qor/geometry.h
** The plain value records of the drawing and box interfaces (rectangles,
** points, sizes, colours) and the helpers that move them between
** attributes, atoms and dictionaries. A rectangle or colour is stored in
** an attribute or a dictionary entry as four float atoms, a point or size
** as two.
*/
#ifndef QOR_GEOMETRY_H
#define QOR_GEOMETRY_H

#include "qor/dictionary.h"

QOR_BEGIN_DECLS

/* x, y, width, height. */
struct _rect {
    double x;
    double y;
    double width;
    double height;
};
typedef struct _rect qrect;

struct _pt {
    double x;
    double y;
};
typedef struct _pt qpt;

struct _size {
    double width;
    double height;
};
typedef struct _size qsize;

/* Red, green, blue and alpha, each 0..1. */
struct _jrgba {
    double red;
    double green;
    double blue;
    double alpha;
};
typedef struct _jrgba jrgba;

/* Attribute helpers: the object and the attribute's name. Getters answer
   0, or -1 (out-arguments untouched) for a null argument or a value that
   does not hold exactly as many values as the record; setters answer -1
   for a null argument, else the attribute setter's result. */

QOR_API qerr object_attr_getcolor(void *x, symbol *attrname, jrgba *color);
QOR_API qerr object_attr_setcolor(void *x, symbol *attrname, const jrgba *color);
QOR_API qerr object_attr_get_rect(void *x, symbol *attrname, qrect *rect);
QOR_API qerr object_attr_set_rect(void *x, symbol *attrname, const qrect *rect);
QOR_API qerr object_attr_set_xywh(void *x, symbol *attrname, double left, double top, double width,
                                  double height);
QOR_API qerr object_attr_getpt(void *x, symbol *attrname, qpt *pt);
QOR_API qerr object_attr_setpt(void *x, symbol *attrname, const qpt *pt);
QOR_API qerr object_attr_getsize(void *x, symbol *attrname, qsize *size);
QOR_API qerr object_attr_setsize(void *x, symbol *attrname, const qsize *size);

/* For a setter that keeps its colour in a jrgba field: the first four
   atoms as red, green, blue, alpha; -1 (nothing stored) for fewer. */
QOR_API qerr jrgba_attr_set(jrgba *color, qlong argc, const atom *argv);

/* Atoms and colours. atomstojrgba fills what is missing: no atoms give
   0 0 0 1, one gives r 0 0 1, two r g 0 1, three r g b 1. */
QOR_API void jrgbatoatoms(const jrgba *color, atom *atoms);
QOR_API qerr atomstojrgba(qlong argc, const atom *argv, jrgba *color);

/* Dictionary helpers. A missing key answers the lookup's error (and
   dictionary_getdefjrgba copies the default, taking a stored colour as
   atomstojrgba does); a rectangle or point stored with too few numbers
   answers -1 and changes nothing. */

QOR_API qerr dictionary_appendjrgba(dictionary *d, symbol *key, const jrgba *color);
QOR_API qerr dictionary_getdefjrgba(dictionary *d, symbol *key, jrgba *color, const jrgba *def);
QOR_API qerr dictionary_appendtrect(dictionary *d, symbol *key, const qrect *rect);
QOR_API qerr dictionary_gettrect(dictionary *d, symbol *key, qrect *rect);
QOR_API qerr dictionary_appendtpt(dictionary *d, symbol *key, const qpt *pt);
QOR_API qerr dictionary_gettpt(dictionary *d, symbol *key, qpt *pt);

QOR_END_DECLS

#endif
