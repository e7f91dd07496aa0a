/*
** styles/library/style_library.h
** The style library: factory and library styles read from style files,
** the style pop-up menu that offers local, library and factory styles,
** and merging a library or saved style into a patcher so that boxes keep
** the look they were saved with.
*/
#pragma once

#include "qor/jpopupmenu.h"
#include "qor/styles.h"

#include <vector>

extern "C" {

void style_restorelibrary(void);
/* Every ".qorstyle" file of the folder and, recursively, its subfolders
   ("greenroom" into the second factory table when factory is set). */
void style_loadstylesfromfolder(int16_t path, qlong factory, qlong factory2);
/* "styles" in the preferences folder, made when missing; 0 without one. */
int16_t style_prefslibrarypath(void);
void style_fixup(int16_t destination);
/* Deletes "<name>.qorstyle" of the user's library; a name that is not a
   single path component is refused with an error. */
void style_removelibraryfile(symbol *name);

/* The item text of style_getmenu (qor/styles.h), at most 255 bytes and a
   zero into text[256]. */
void style_menutitle(object *x, symbol *name, char *text);

void style_merge(object *x, symbol **name);
qlong style_equal(t_style *a, t_style *b);
void style_copy_internal(object *context, t_style *source, t_style *destination, qlong clone);
qerr style_mergetopatcher(object *patcher, dictionary *d, qlong *changed);
void style_applydifferences(object *patcher, object *box, symbol *name, dictionary *saved);

} // extern "C"

namespace qor {

/* The tables behind the library (style_tables.cpp). */
hashtab *style_factory_table(qlong second);
/* Sorted names of a table's styles (plain keys only). */
std::vector<symbol *> style_table_names(hashtab *table);

} // namespace qor
