/*
** patcher/dragdrop/dragdrop_hooks.h
** What a drop into a patcher asks of the folders above it: the drag
** descriptor and the boxes it makes (patcherview/), a box that shows its
** patcher inside itself (patcherview/), a sound file's header
** (midiaudio/), and the file browser's snippets and addresses (browser/).
** Those folders fill the table when the library is loaded; an empty slot
** does what its comment says.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

struct _dictionary;

namespace qor {

struct DragDropHooks {
    // ---- the drag descriptor (patcherview/, qor/jdrag.h); null: no drag
    // has items, actions or locations, and no box is made ----
    qlong (*itemcount)(object *drag);
    qlong (*actioncount)(object *drag);
    // Mode 0: every item with an object has the role (and there is one).
    qlong (*matchdragrole)(object *drag, symbol *role, qlong mode);
    // The item's name without folder and document suffix.
    symbol *(*getitemsymbol)(object *drag, qlong index);
    // The item's name as dragged (a full path for a file), quoted on request.
    const char *(*getitemstring)(object *drag, qlong index, qlong quote);
    object *(*getobject)(object *drag, qlong index);
    void (*getlocation)(object *drag, object *view, double *x, double *y);
    // The message goes to the drop's receiver with (drag, index, view, data).
    void (*add_iterated)(object *drag, object *subject, symbol *message, const char *label,
                         void *data);
    object *(*createobject)(object *drag, object *view, struct _dictionary *box, qlong index);
    object *(*createnewobj)(object *drag, object *view, const char *classtext, const char *args,
                            qlong index);
    object *(*createmessage)(object *drag, object *view, symbol *selector, qlong argc,
                             atom *argv, qlong index);
    void (*process_drop)(object *drag, object *receiver, object *view, symbol *kind, void *source,
                         double x, double y);
    // True when the box shows its patcher inside itself. Null: none does.
    qlong (*boxview_displays_containingview)(object *box);

    // ---- sound files (midiaudio/) ----
    // 0 with the channel count of a WAVE, AIFF, AIFC or AU file; nonzero
    // otherwise. Null: no header is ever read.
    qerr (*soundfile_info)(const char *name, int16_t path, uint32_t type, qlong *channels);

    // ---- the file browser (browser/) ----
    // Nonzero when the dragged file is a snippet for this patcher. Null: 0.
    qlong (*wantsdrag_snippet)(object *patcher, object *drag, qlong flag);
    // Nonzero when the browser takes the dragged address. Null: 0.
    qlong (*wantsdrag_url)(object *patcher, object *drag);
    // Inserts a snippet file at the item's drop location. Null: nothing.
    void (*snippet_drop)(object *patcher, object *drag, qlong index, object *view,
                         const char *path);
};

DragDropHooks &dragdrop_hooks();

} // namespace qor
