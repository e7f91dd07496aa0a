/*
** styles/colors/jcolor_theme.h
** Theme files: ".qortheme" JSON dictionaries holding the colour entries
** under "colors" and, when asked for (flag 2), the default style's colours
** under "styledefaults".
*/
#pragma once

#include "qor/dictionary.h"

extern "C" {

/* Applies the file's colours (and with flag 2 its style defaults). The
   read's error when the file can't be read; else 0 exactly when the part
   asked for was there ("styledefaults" with flag 2, "colors" without). */
qerr jcolor_loadtheme(const char *name, int16_t path, qlong flags);
/* The same on a theme already read: the caller keeps the dictionary. */
qerr jcolor_applytheme(dictionary *theme, qlong flags);
/* The whole table in theme form (the caller's), null when it is empty. */
dictionary *jcolor_create_current_theme_dictionary(qlong flags);
/* Writes the table whole to the file: 0, -1 for an empty table, or the
   write's error (posted). */
qerr jcolor_savetheme(const char *name, int16_t path, qlong flags);

} // extern "C"
