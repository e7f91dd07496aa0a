/*
** windows/dialogs/text_dialog.h
** The one-line text question: an alert with a 200 x 24 field, "OK" and
** "Cancel"; and the hand-over of a dialog's text as a new memory block.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* 1 OK (a new UTF-8 block in *text, freed by the caller), 0 cancelled.
   Flag value 2 hides the typed characters. */
qlong cocoa_utils_textdialog(const char *prompt, const char *initial, qlong flags, char **text);

/* A zero-filled block of the UTF-8 text's length + 1 bytes holding the
   text (empty for null), stored in *out. The platform's strings are UTF-8
   text here. */
void cocoa_utils_nstoc(const char *text, char **out);

} // extern "C"
