/*
** platform/system/memhandle.h
** Relocatable memory handles: a handle points at a master pointer that
** points at a resizable data area, so the data may move between calls
** while the handle itself stays valid. A locked handle's data never moves.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

namespace qor {

/* Bit of the state byte that marks a locked handle. */
constexpr uint8_t MEMHANDLE_LOCKED = 0x80;

/* Memory error codes: 0 or a negated errno value. */
enum memhandle_error : int {
    MEMHANDLE_OK = 0,
    MEMHANDLE_NOMEM = -12,      /* -ENOMEM: the area could not be grown */
    MEMHANDLE_LOCKED_ERR = -16, /* -EBUSY: growing would move a locked area */
    MEMHANDLE_BADARG = -22,     /* -EINVAL: null handle or negative size */
};

/* A new unlocked handle of that many bytes (contents undefined); null when
   the size is negative or memory is short. Size 0 is a valid empty handle. */
handle memhandle_new(qlong size);
void memhandle_dispose(handle h);

qlong memhandle_size(handle h);
/* Keeps the first min(old, new) bytes; an unlocked area may move. */
int memhandle_setsize(handle h, qlong size);

uint8_t memhandle_state(handle h);
void memhandle_lock(handle h);
void memhandle_unlock(handle h);

} // namespace qor
