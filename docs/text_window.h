/*
** docs/text_window.h
** The text window "vov" (nobox): "title" and "dirty" attributes, "insert"
** (text, encoding) appending text, "settext" (text, encoding) replacing
** it, "gettext" answering all of it.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Makes the class; once. */
void vov_initclass();
/* A new text window, with its owner when given. */
object *vov_new(object *owner, qlong flags);

} // extern "C"
