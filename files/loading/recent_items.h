/*
** files/loading/recent_items.h
** The recent files and projects, which this system never records, the
** opener they would use, the examples, of which it has none, and the
** internal-error print.
*/
#pragma once

#include "qor/filedialog.h"
#include "qor/types.h"

extern "C" {

/* The lists are made on first need; 1 until then. */
void recent_init(void);
qlong recent_initializing(void);
/* The Open Recent and recent-projects menus: their enumerated items are
   cleared and one is added per entry (there are none). */
void recent_enumerate(object *menu, object *command);
void recent_project_enumerate(object *menu, object *command);
/* The entry of a chosen item; none ever matches, so nothing opens. */
void recent_fromcmd(qlong id);
void recent_project_fromcmd(qlong id);
/* No entry ever matches, so nothing opens. */
void recent_fromname(symbol *pathname);
void recent_project_fromname(symbol *pathname);
/* recent_project_getlist: qor/filedialog.h. */
/* Opens the file as its type asks; the time of opening in seconds. */
qlong recent_openfile(const char *name, int16_t path, uint32_t type);

/* The Examples menu from the path layer's examples folder (asked once),
   leaving out what examples_filter leaves out; without a folder (this
   system) nothing happens. */
void examples_enumerate(object *menu, object *command);
/* Opens the file of a chosen item once (examples_openfile). */
void examples_fromcmd(qlong id);
/* There is no examples folder: no name is an item, so nothing opens. */
void examples_fromname(const char *name);
/* Opens the file once; a patcher opened so is not listed among windows. */
void examples_openfile(const char *name, int16_t path);

/* An internal error, for the debug output only. */
void hate(const char *text);

} // extern "C"
