/*
** core/objects/object_serial.h
** Object serials: a number given to an object the first time someone asks,
** never given to another object, and forgotten when the object's extension
** goes with it. Whoever keeps a reference beyond the object's life (the
** console's rows) keeps the serial beside the pointer, so that a new object
** made at a freed one's address is never taken for it.
*/
#pragma once

#include "qor/types.h"

#include <cstddef>
#include <cstdint>

namespace qor {

/* The object's serial, given now when it has none; 0 for null, an invalid
   pointer, or an object without an extension. On the main thread an
   extension is made for an object that can keep one; other threads never
   change an object's inlet chain, so there such an object answers 0. */
uint64_t object_serial(void *x);

/* The serial the object already has, 0 when none; reads nothing of x, so
   a freed pointer may be asked. */
uint64_t object_serial_peek(const void *x);

/* The live object holding the serial, or null once it was freed. */
object *object_byserial(uint64_t serial);

/* A count that moves on each time a serial is forgotten. While it stands
   where it stood at a check, every serial the check found live still
   names the same live object: no object with a serial was freed since,
   so none was replaced at its address either. Read without a lock. */
uint64_t object_serial_generation();

/* One lock for many serials: each that no longer names a live object is
   set to 0 (serials are never given again, so it stays right), and the
   generation the check holds for is answered. */
uint64_t object_serials_prune(uint64_t *serials, size_t count);

/* Called by the extension's freeing: the serial stops naming anything. */
void object_serial_forget(uint64_t serial);

} // namespace qor
