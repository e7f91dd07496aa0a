/*
** boxes/boxes_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* The "pvar" class, made by boxes_initclasses with the other built-in
   classes. */
void pvar_initclass();
void boxes_initclasses();

} // extern "C"

namespace qor {

/* The fresh-box flag of the object box: set while the box makes the
   object from its text, so that the new object learns its box. */
void freshbox_set(bool fresh);
/* Reads and clears the flag. */
bool freshbox_take();

} // namespace qor
