/*
** core/registry/named_functions.h
** Functions a module offers others by name ("tapcontroller_show"), kept
** in a table of their own: a symbol's bound object is always an object,
** so a message sent to that symbol never mistakes code for one.
*/
#pragma once

namespace qor {

using NamedFunction = void (*)();

/* Enters (or replaces) the function under the name; a null function
   takes the name out. Any thread. */
void named_function_add(const char *name, NamedFunction fn);
/* The function entered under the name, or null. Any thread. */
NamedFunction named_function(const char *name);
/* Calls it when one is entered: true when it was called. */
bool named_function_call(const char *name);

} // namespace qor
