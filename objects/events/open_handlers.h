/*
** objects/events/open_handlers.h
** The objects that take documents no other opener takes: each names the
** file type it reacts to (or every type) and keeps the names of the last
** document offered to it. The first offer made while none exists makes a
** hidden one for every type, which stays until the program ends, so a
** document is never offered to nobody.
*/
#pragma once

#include "qor/types.h"

namespace qor {

// The file type of a handler that reacts to every type.
constexpr uint32_t OPENHANDLER_ANYTYPE = FOURCC('-', '-', '-', '-');

struct OpenHandler {
    uint32_t type = OPENHANDLER_ANYTYPE;
    // The last document taken: its full path name, its file name and its
    // four-character type, each the empty symbol until then.
    symbol *pathname = nullptr;
    symbol *filename = nullptr;
    symbol *typecode = nullptr;
    // Told after each document is taken, with its owner. Null: nobody is.
    void (*taken)(OpenHandler *handler, void *owner) = nullptr;
    void *owner = nullptr;
    OpenHandler *next = nullptr;
};

// Puts the handler at the head of the list (once), its names emptied; the
// caller keeps it alive until it is removed.
void openhandler_add(OpenHandler *handler);
void openhandler_remove(OpenHandler *handler);
// The newest handler, or null; the rest follow through "next".
OpenHandler *openhandler_first();

} // namespace qor

extern "C" {

/* Offers the document to every handler of its type or of every type;
   1 when one took it. */
qlong opened_load(const char *name, short path, uint32_t type);

} // extern "C"
