/*
** qor/transform.h
** Object transforms: named operations a box class offers for rewriting
** one of its boxes into another. A transform answers a new dictionary
** describing the replacement box (the caller frees it), or null.
*/
#ifndef QOR_TRANSFORM_H
#define QOR_TRANSFORM_H

#include "qor/dictionary.h"

QOR_BEGIN_DECLS

/* handler(object or box, message, out dictionary). */
typedef void (*transform_fn)(void *x, symbol *message, dictionary **result);

/* Adds the message as a "cant" method of the class, with the handler or,
   without one, object_transform_parse; then marks the method with its
   dictionary text ("transform", when given), its menu label
   ("transformlabel") and the method saying whether it applies now
   ("transformenabler", when given). */
QOR_API void class_addtransform(qorclass *c, transform_fn handler, const char *message,
                                const char *enabler, const char *label, const char *transform);
/* The dictionary the message's "transform" text describes; null when the
   method carries none. */
QOR_API void object_transform_parse(void *x, symbol *message, dictionary **result);

QOR_END_DECLS

#endif
