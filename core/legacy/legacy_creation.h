/*
** core/legacy/legacy_creation.h
** The built-in creation list of the legacy class interface: an old-style
** object whose selectors are class names and whose functions are
** constructors. "#N" lines of old documents, `newinstance`, typed
** creation and the installation of legacy classes all read this one
** list, so one name makes the same object whichever way it comes. The
** folder of the standard objects supplies its rows; constructors reached
** through it are called without a receiver.
*/
#pragma once

#include "qor/types.h"

#include <cstddef>

extern "C" {

/* The object made by the last creation message, for outside code that
   looks it up by name. */
extern object *g_qor_newest;

} // extern "C"

namespace qor {

/* One row: a creation name, its constructor and its argument types (the
   types of a message entry, ended by 0). */
struct CreationRow {
    const char *name;
    method constructor;
    char types[8];
};

/* Where the rows come from: filled by the standard objects' folder when
   the library loads. Read once, the first time the list is asked for;
   empty slots leave the list empty. */
struct CreationRows {
    const CreationRow *rows;
    size_t count;
};
CreationRows &legacy_creation_rows();

/* The receiver that stands for the creation list. */
object *legacy_creation_receiver();
/* The list's entry for a class name, or null. */
messlist *legacy_creation_entry(symbol *classname);
/* The path id of the external whose classes are being installed, or 0. */
int16_t legacy_install_path();

} // namespace qor
