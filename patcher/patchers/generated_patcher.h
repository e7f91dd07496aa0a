/*
** patcher/patchers/generated_patcher.h
** The patcher a window of the program generates for itself (the console,
** the file preferences, the colour pop-up) from a dictionary of its settings.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/object.h"

#include <initializer_list>

namespace qor {

// A patcher made from the settings, which it frees. It is nobody's child
// even when made while a document loads; null when it cannot be made.
object *generated_patcher_new(dictionary *settings);

// The same, shown locked with both scroll bars off, as pop-overs and the
// program's own panels are.
object *generated_locked_patcher_new(dictionary *settings);

// A view of the patcher in a holder window of that kind ("jpopupholder"),
// with the holder's options (the caller keeps them) and its "owner" set;
// null when it cannot be made.
object *generated_view_new(object *patcher, const char *holder, dictionary *options, object *owner);

// Stops the listener hearing the view and frees it; the pointer is
// cleared first, so a notice of the view's going finds none.
void generated_view_free(object *listener, object **view);

// A box of the patcher from its entries, which the new box keeps; null
// (the entries freed) when it cannot be made.
object *generated_box_new(object *patcher, dictionary *box);

// Floats as one entry of a settings or box dictionary (at most eight).
void generated_put_floats(dictionary *d, const char *key, std::initializer_list<double> values);

// A "window" request of the patcher's window, in words ("flags", "float").
void generated_window_message(object *patcher, std::initializer_list<const char *> words);

} // namespace qor
