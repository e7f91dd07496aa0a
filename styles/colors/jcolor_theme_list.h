/*
** styles/colors/jcolor_theme_list.h
** The themes found at start-up (every ".qortheme" file of the "themes"
** folders of the interfaces folder and of the packages), the current
** theme's name and the "colortheme" preference that answers it.
*/
#pragma once

#include "qor/types.h"

#include <string>
#include <vector>

extern "C" {

/* Start-up, after the interface definition is read: registers
   "themecolor", lists the themes, makes "default" current, loads
   "default.qortheme" (colours and style defaults) over the definition's
   colours and defines the preference. */
void jcolor_initthemes(int16_t interfaces_path);
/* Adds a theme record for each file of the folder's "themes" subfolder
   whose name holds ".qortheme"; nothing without such a subfolder. */
void jcolor_initthemes_impl(int16_t folder_path);
/* The theme names joined by single blanks, in list order, as a new
   string the caller frees (sysmem_freeptr); null when there is none.
   Also returned through `out` when it is not null. */
char *jcolor_theme_getenumstring(char **out);
/* The "colortheme" preference: it records and answers a name only. */
qerr jcolor_attr_gettheme(void *x, object *attr, qlong *argc, atom **argv);
qerr jcolor_attr_settheme(void *x, object *attr, qlong argc, atom *argv);
void jcolor_theme_initpreferences();

} // extern "C"

namespace qor {

struct ThemeRecord {
    symbol *name; /* the file name up to its last "." */
    int16_t path; /* the folder holding the file */
    symbol *file;
};

/* The theme list in the order found (tests). */
const std::vector<ThemeRecord> &jcolor_themes();
/* Empties the list and forgets the current theme (tests). */
void jcolor_themes_clear();

} // namespace qor
