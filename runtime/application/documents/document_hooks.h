/*
** runtime/application/documents/document_hooks.h
** What the application object's document, colour and theme handlers ask
** of the folders above: showing boxes, refreshing windows, the box
** colours, the interface colours and themes, the clue window and the
** package information. A null slot is a service not built yet; the
** handler then does as noted.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

#include <cstdint>

namespace qor {

struct DocumentHooks {
    // Brings the objects into view in the first one's patcher (shown
    // first, even when hidden, unless `only_if_visible`) and highlights
    // them there with `data` (a text atom, or null). Null: nothing shown.
    void (*object_show)(qlong count, object **objects, atom *data, bool only_if_visible);
    // Redraws every window. Null: nothing to redraw.
    void (*refreshall)();
    // Box colour `index` (0..15) in 16-bit components. Null: the colours
    // stay as they are, and reading answers black.
    void (*boxcolor_set)(qlong index, const uint16_t rgb[3]);
    void (*boxcolor_get)(qlong index, uint16_t rgb[3]);
    // Saves the colour preferences. Null: nothing saved.
    void (*boxcolor_save)();
    // Sets interface colour `id` (red, green, blue, alpha) and tells its
    // listeners. Null: nothing changes.
    void (*jcolor_setcolor)(symbol *id, const double rgba[4]);
    // A value of the default style; the default style back to its
    // values. Null: nothing changes.
    void (*style_setdefaultvalue)(symbol *name, qlong argc, atom *argv);
    void (*style_resetdefault)();
    // Theme files: 0 when written or loaded. Null: -1.
    qerr (*jcolor_savetheme)(const char *name, int16_t path, qlong flags);
    qerr (*jcolor_loadtheme)(const char *name, int16_t path, qlong flags);
    // Start-up: the themes of the interfaces folder. Null: none loaded.
    void (*jcolor_initthemes)(int16_t interfaces);
    // The clue window shows the headline and body; the clue window opens.
    // Null: nothing shown.
    void (*clue_writetext)(const char *headline, const char *body);
    void (*clue_show)();
    // Writes a PNG image of the view's canvas at `dpi` (0 or less: the
    // "export_dpi" preference), of `region` (x, y, width, height; null or
    // empty: everything); a null file name asks for one with a save dialog
    // proposing "<patcher name>.png". 0 when written. Null: -1.
    qerr (*patcherview_exportimage)(object *view, const char *filename, qlong dpi,
                                    const double *region);
    // Empties the console. Null: nothing to empty.
    void (*console_clear)();
    // A copy of the package information, the caller's. Null: none.
    dictionary *(*packages_cloneinfo)();
    // The clue window shows an entry of a section of its table ("jpatcher"
    // "inspectorbutton"); it empties. Null: nothing shown.
    void (*clue_writemessage)(const char *section, const char *entry);
    void (*clue_clear)();
    // The clue table's headline and text of an item of a class, left as
    // they were without one. Null: the table has nothing.
    void (*clue_getmessage)(const char *classname, const char *item, const char **headline,
                            const char **text);
    // Shows the magnifier, or hides it when it shows. Null: nothing.
    void (*magnifier_toggle)();
    // The open dialog, then the chosen file as text in a text editor
    // window; a new, empty text editor window. Null: nothing opens.
    void (*texteditor_open)();
    void (*texteditor_new)();
    // Opens the guided tour of the tour file `name` (found on the search
    // path) for the owner. Null: no tour opens.
    void (*qor_showtour)(object *owner, symbol *name);
    // The reference generator's source, destination and test folders,
    // and emptying the class-information cache. Null: the folders stay
    // with the application object alone, and there is no cache to empty.
    void (*refgen_setsourcepath)(symbol *path);
    void (*refgen_setdestinationpath)(symbol *path);
    void (*refgen_settestpath)(symbol *path);
    void (*refpage_invalidate_cache)();
};

DocumentHooks &document_hooks();

} // namespace qor
