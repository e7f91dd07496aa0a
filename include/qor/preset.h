/*
** qor/preset.h
** Handing an object's state to a preset box while it stores a slot. The
** box sends "preset" (no arguments) to every object it keeps; an object
** that takes part answers through one of these calls, which add one
** message to the store being collected on the calling thread. Outside a
** store they do nothing.
**
** C types: a "long" value is a qlong given to the call and kept as its
** low 32 bits, as message buffers keep longs that arrive this way; the
** values after preset_store's type string are promoted as C promotes
** variadic arguments ('l' an int, 'f' a double kept at single precision,
** 's' a symbol pointer, 'o' an object pointer).
*/
#ifndef QOR_PRESET_H
#define QOR_PRESET_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Adds one message of the values the type letters name ('l' long, 'f'
   float, 's' symbol, 'o' object; other letters are skipped, at most 32
   values). The letters should begin "os": the object itself, then its
   class name, then the selector and arguments that restore its state. */
QOR_API void preset_store(const char *types, ...);
/* Adds: the object, its class name, "set", the value. */
QOR_API void preset_set(object *x, qlong value);
/* Adds: the object, its class name, "int", the value. */
QOR_API void preset_int(object *x, qlong value);

QOR_END_DECLS

#endif
