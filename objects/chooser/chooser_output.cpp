/*
** objects/chooser/chooser_output.cpp
** Selecting in the chooser and what goes out: the index messages, the
** user's selections the data view reports, and the item as a message
** (with the prefix folder by the prefix mode), or with "multiselect" every
** selected row at once.
*/
#include "objects/chooser/chooser.h"

#include "core/classes/class_record.h"
#include "dataview/table/jdataview_internal.h"

#include "qor/atom.h"
#include "qor/clock.h"
#include "qor/defer.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preset.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::chooser {
namespace {

// Moves the selection and sends the chosen item and its index out of the outlets. Index messages
// go through doset, which checks and stores the index and selects the cell in the view, and then
// through out. Selections made in the view arrive at doselected, which stores the row's index and
// calls out directly. The selecting flag separates the two paths, so that a cell selected by doset
// is not taken for one the user chose. No notification or outlet call is made while the mutex is
// held.
outlet *outlet_at(Chooser *x, int n) { return static_cast<outlet *>(x->outlets[n]); }

// Runs deferred, so x->dv is tested again when the call is carried out.
void redraw_column(Chooser *x, symbol *, short, atom *) {
    if (x->dv)
        jdataview_redrawcolumn(x->dv, list_column());
}

// The same index-plus-one mapping that the rows are added with; the two must change together.
// Index 0 becomes row 1, which leaves the null reference free to mean no row.
t_rowref row_of(qlong index) { return reinterpret_cast<t_rowref>(intptr_t(index + 1)); }

qlong index_of(t_rowref row) { return qlong(reinterpret_cast<intptr_t>(row)) - 1; }

// The item as the message the single selection sends.
bool item_message(Chooser *x, qlong index, symbol **selector, std::vector<atom> &args) {
    std::string text;
    if (!item_text(x, index, text))
        return false;
    args.clear();
    // The whole text becomes one symbol, so an item with spaces goes out as a single selector
    // without arguments.
    if (!x->prefixpath || x->prefixmode == kIgnore) {
        *selector = gensym(text.c_str());
    } else if (x->prefixmode == kConcatenate) {
        *selector = gensym(full_path(x, text).c_str());
    } else {
        // In the remaining mode the folder's path is the selector and the item's text its one
        // argument, again a single symbol whatever spaces it holds.
        char folder[PATH_CHARS_MAX] = "";
        path_topathname(x->prefixpath, "", folder);
        *selector = gensym(folder);
        atom a;
        atom_setsym(&a, gensym(text.c_str()));
        args.push_back(a);
    }
    return true;
}

// Sends what the view has selected, so without a view nothing goes out. The row array ends with a
// null reference, is read up to kMaxSelected entries, and is freed here.
void out_multiple(Chooser *x, bool doubleclick) {
    t_rowref *rows = x->dv ? jdataview_getselectedrows(x->dv) : nullptr;
    if (!rows)
        return;
    std::vector<atom> items, indices;
    {
        systhread_mutex_lock(x->mutex);
        for (qlong i = 0; rows[i] && i < kMaxSelected; ++i) {
            const qlong index = index_of(rows[i]);
            std::string text;
            // A row whose item has gone since still contributes an empty symbol, so that both
            // lists have the same length and the nth item belongs to the nth index.
            symbol *s = gensym("");
            // The mutex is already held, so the _locked reader is needed here; item_text would
            // wait on it for good.
            if (item_text_locked(x, index, text))
                s = gensym(x->prefixpath && x->prefixmode == kConcatenate ? full_path(x, text).c_str()
                                                                          : text.c_str());
            atom a;
            atom_setsym(&a, s);
            items.push_back(a);
            atom_setlong(&a, index);
            indices.push_back(a);
        }
        systhread_mutex_unlock(x->mutex);
    }
    sysmem_freeptr(rows);
    if (items.empty())
        return;
    outlet_anything(outlet_at(x, doubleclick ? kDoubleItem : kItem), gensym("selecteditems"),
                    qlong(items.size()), items.data());
    outlet_anything(outlet_at(x, doubleclick ? kDoubleIndex : kIndex), gensym("selectedindices"),
                    qlong(indices.size()), indices.data());
}

// An index outside the list changes nothing and sends nothing. Choosing the item already selected
// sends it again.
void select_and_out(Chooser *x, qlong index) {
    if (doset(x, index))
        out(x, index, false);
}

void chooser_int(Chooser *x, qlong n) { select_and_out(x, n); }
// Fractions are cut toward zero: 2.9 selects item 2, and -0.5 selects item 0.
void chooser_float(Chooser *x, double f) { select_and_out(x, qlong(std::trunc(f))); }
void chooser_set(Chooser *x, qlong n) { doset(x, n); }
void chooser_bang(Chooser *x) {
    if (x->selected < item_count(x))
        select_and_out(x, x->selected);
}
// No wrapping at the ends: with four items and 3 selected, next asks for 4, which doset refuses,
// so the selection stays and nothing goes out. The same happens to prev at 0, which asks for -1.
void chooser_next(Chooser *x) { select_and_out(x, x->selected + 1); }
void chooser_prev(Chooser *x) { select_and_out(x, x->selected - 1); }
void chooser_setnext(Chooser *x) { doset(x, x->selected + 1); }
void chooser_setprev(Chooser *x) { doset(x, x->selected - 1); }

void chooser_preset(Chooser *x) { preset_int(&x->b.b_ob, x->selected); }

// Uses the first atom and ignores the rest. The value is sent out like an int message, not merely
// stored.
void chooser_setvalueof(Chooser *x, qlong argc, atom *argv) {
    if (argc >= 1 && argv)
        select_and_out(x, atom_getlong(argv));
}

void chooser_getvalueof(Chooser *x, qlong *argc, atom **argv) {
    char allocated = 0;
    if (argc && argv && atom_alloc(argc, argv, &allocated) == QERR_NONE)
        atom_setlong(*argv, x->selected);
}

void chooser_selectedrow(Chooser *x, t_rowref row) { doselected(x, row, false); }
void chooser_doubleclick(Chooser *x, symbol *, t_rowref row) { doselected(x, row, true); }

} // namespace

// Tries the item as a file name directly in the prefix folder, then falls back to joining the
// texts, and returns the bare item if the folder itself has no path name. It takes no lock, which
// lets out_multiple call it with the mutex held.
std::string full_path(Chooser *x, const std::string &item) {
    char path[PATH_CHARS_MAX] = "";
    if (path_topathname(x->prefixpath, item.c_str(), path) == QERR_NONE)
        return path;
    // An item deeper down (a path relative to the prefix folder) is not
    // one item of the folder: it goes after the folder's own name.
    if (path_topathname(x->prefixpath, "", path) != QERR_NONE)
        return item;
    std::string folder = path;
    // Adds the slash just when it is lacking: folder "disk:/sounds" and item "drums/kick.wav" give
    // "disk:/sounds/drums/kick.wav".
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + item;
}

// The mutex covers the check and the store only: a client that hears
// "modified", or a view that asks for cells as it selects, reads the
// items under the same mutex, which is not recursive.
bool doset(Chooser *x, qlong index) {
    systhread_mutex_lock(x->mutex);
    const bool named = index >= 0 && index < linklist_getsize(x->items);
    if (named)
        x->selected = index;
    systhread_mutex_unlock(x->mutex);
    if (!named)
        return false;
    // Sent after the store, so a client reading the value in response gets the new index.
    object_notify(x, gensym("modified"), nullptr);
    // While this is set, doselected ignores what the view reports. Otherwise selecting the cell
    // would send output for set and setnext, which must stay silent, and a second time for int.
    x->selecting = 1;
    if (x->dv)
        jdataview_selectcell(x->dv, list_column(), row_of(index));
    x->selecting = 0;
    defer(x, reinterpret_cast<deferfn>(redraw_column), nullptr, 0, nullptr);
    return true;
}

void doselected(Chooser *x, t_rowref row, bool doubleclick) {
    if (x->selecting || !row)
        return;
    clock_getftime(&x->lastselection);
    // The index is not checked against the list here. If the item has gone by now, item_message
    // fails in out, and a single selection sends nothing.
    x->selected = index_of(row);
    object_notify(x, gensym("modified"), nullptr);
    out(x, x->selected, doubleclick);
}

// With multiselect the index is not used: the view's whole selection goes out instead. Otherwise
// the item leaves before its index, on the double-click pair of outlets or the ordinary one.
void out(Chooser *x, qlong index, bool doubleclick) {
    if (x->multiselect) {
        out_multiple(x, doubleclick);
        return;
    }
    symbol *selector = nullptr;
    std::vector<atom> args;
    // Without an item neither outlet fires, so an index never goes out alone.
    if (!item_message(x, index, &selector, args))
        return;
    outlet_anything(outlet_at(x, doubleclick ? kDoubleItem : kItem), selector, qlong(args.size()),
                    args.empty() ? nullptr : args.data());
    outlet_int(outlet_at(x, doubleclick ? kDoubleIndex : kIndex), index);
}

// The ATOM_CANT entries take row references, counts or pointers that the type list does not
// describe, so their parameters must match what the caller passes; selectedrow, for one, has no
// symbol parameter while doubleclick does.
void add_output_methods(qorclass *c) {
    class_addmethod(c, as_method(chooser_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(chooser_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(chooser_set), "set", ATOM_LONG, 0);
    class_addmethod(c, as_method(chooser_bang), "bang", 0);
    class_addmethod(c, as_method(chooser_next), "next", 0);
    class_addmethod(c, as_method(chooser_prev), "prev", 0);
    class_addmethod(c, as_method(chooser_setnext), "setnext", 0);
    class_addmethod(c, as_method(chooser_setprev), "setprev", 0);
    class_addmethod(c, as_method(chooser_preset), "preset", 0);
    class_addmethod(c, as_method(chooser_setvalueof), "setvalueof", ATOM_CANT, 0);
    class_addmethod(c, as_method(chooser_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, as_method(chooser_selectedrow), "selectedrow", ATOM_CANT, 0);
    class_addmethod(c, as_method(chooser_doubleclick), "doubleclick", ATOM_CANT, 0);
}

} // namespace qor::chooser
