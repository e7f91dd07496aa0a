/*
** dataview/table/table_window.h
** A window that shows one table: a generated patcher, locked and without
** scroll bars, holding a single viewer box that fills it. The Watchpoints
** and MIDI Setup windows are made this way.
*/
#pragma once

#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/types.h"

#include <cstddef>

namespace qor {

// The window's patcher at the rectangle (x, y, width, height) with the
// title and the interface file's toolbar of that id (none by default);
// null when it could not be made.
object *table_window_new(const double rect[4], symbol *title, const char *toolbarid = "");
// The viewer box of the class filling a window of that width and height,
// with the table's row colour; null when it could not be made.
object *table_window_viewer(object *window, const char *classname, double width, double height,
                            const double frgba[4]);
// A viewer's colour attribute ("brgba", "frgba" ...) at the offset, with
// its default as text.
void table_viewer_addcolour(qorclass *c, const char *name, size_t offset, const char *fallback);
// The window view's rectangle, when the window has a view of some size.
bool table_window_rect(object *window, double rect[4]);

// A box made in the patcher from the inner dictionary of a box entry
// ({"box": inner}), which it takes; null when none could be made.
object *table_window_newbox(object *patcher, dictionary *inner);

// A viewer box of the class from its box dictionary (argc, argv as the
// class's constructor has them): the box record made with the flags, a
// row height of 18, the rectangle 200 by 200 when the dictionary names
// none, then the dictionary's attributes. Null when it cannot be made.
template <class Viewer> Viewer *table_viewer_alloc(qorclass *c, qlong flags, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    auto *x = d ? static_cast<Viewer *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, flags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->rowheight = 18;
    if (!dictionary_hasentry(d, gensym("patching_rect"))) {
        const qrect r = {0, 0, 200, 200};
        jbox_set_patching_rect(&x->b.b_ob, &r);
    }
    attr_dictionary_process(x, d);
    return x;
}

// The data view of a viewer box: the box its client, sized with the box
// (right and bottom), rows of that height in the box's font, no drags, and
// the inspector's colours. Null when it could not be made.
t_jdataview *table_viewer_dataview(jbox *box, double rowheight);

// What every viewer box over a data view (a record with its box `b` and
// its data view `dv`) answers alike: notices go to the box, and the data
// view follows the patcher's views as they come and go.
template <class Viewer> struct TableViewerMethods {
    static void *notify(Viewer *x, symbol *s, symbol *msg, void *sender, void *data) {
        return jbox_notify(&x->b, s, msg, sender, data);
    }
    static void newpatcherview(Viewer *x, object *view) {
        if (x->dv)
            jdataview_patchervis(x->dv, view, &x->b.b_ob);
    }
    static void freepatcherview(Viewer *x, object *view) {
        if (x->dv)
            jdataview_patcherinvis(x->dv, view);
    }
};

} // namespace qor
