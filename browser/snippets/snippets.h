/*
** browser/snippets/snippets.h
** Snippets: small patcher documents (".qorsnip", type "qSnp") kept for
** reuse, whose "patcher" dictionary holds a "snippetinfo" dictionary
** (name, type, objects, tags, description, image). The user's own live in
** the "snippets" folder of the user product folder; every other snippet
** is read-only to the browser. Main thread only.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

#include <cstdint>
#include <string>

extern "C" {

/* The user "snippets" folder, 0 when it does not exist. */
int16_t snippet_getuserfolder(void);
/* True when the folder is not the user snippet folder nor inside it. */
qlong snippet_pathisreadonly(int16_t path);
/* Finds a snippet file in the content index by the dictionary's nonzero
   "id", else its "name": 0 with the file name (512 bytes) and its
   folder, else -1 or the query's code with the name empty and path 0. */
qerr snippet_locate(dictionary *d, char *name, int16_t *path);
/* True when a snippet named "<class> Example" is found in a folder. */
qlong snippet_exists_forobjectname(const char *classname);
/* The content index's id of a snippet file, 0 when it holds none. */
qlong snippet_file_to_dbid(const char *name, int16_t path);
/* Open the file browser on a snippet, only while "##velmoray_file##" is
   registered. */
void snippet_showbrowserforname(const char *name);
void snippet_showbrowserforid(qlong id);

/* The snippet information of a patcher's boxes (all of them when count
   or boxes is missing) filled into info in place; the picture through the
   view (the first view when null), else the stock picture. 0. */
qerr jpatcher_getsnippetinfo(object *patcher, object *view, dictionary *info, qlong count,
                             atom *boxes);
/* Whether the first dragged item is a snippet file this patcher takes. */
qlong jpatcher_wantsdrag_snippet(object *patcher, object *drag);
/* The drop of a dragged snippet file: its boxes pasted 10 units left and
   up of the item's drop point, one undoable edit. */
void jpatcher_snippet_drop(object *patcher, object *drag, qlong index, object *view,
                           const char *path);
void jpatcher_snippet_do_drop(object *patcher, object *view, const char *path, double x, double y);
/* URL drags: never taken. */
qlong jpatcher_wantsdrag_url(object *patcher, object *drag, qlong index, char *text);
void jpatcher_drag_url(object *patcher, object *drag, qlong index);

/* Saves the view's selected boxes with their lines as "<name>.qorsnip" in
   the user "snippets" folder (made when missing): 0 with the index's id
   (0 when not indexed), else -1 with the id left at -1. */
qerr patcherview_savesnippetwithname(object *view, const char *name, qlong flags, qlong *id);

/* The save-by-name owner class "favoritesave". Once. */
void favoritesave_initclass(void);

} // extern "C"

namespace qor::snippets {

// The 256 x 256 PNG shown for a snippet with no picture of its own, as
// base64 text.
const std::string &stock_image();

} // namespace qor::snippets
