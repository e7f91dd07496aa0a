/*
** dataview/inspector/inspectorcontroller.cpp
** The inspector window's controller: what it inspects and when it
** rebuilds. It follows the application's active window (never its own)
** and the selected boxes of that window's view; selecting the same boxes
** again rebuilds nothing, so the search text, open sections and scroll
** stay; changes during a drag or an editing transaction wait for its end.
** Each rebuild saves the old inspectee's view state in its extension and
** restores the new one's. The commands are in inspectorcontroller_commands.cpp.
*/
#include "dataview/inspector/inspectorcontroller.h"
#include "dataview/command_update.h"
#include "dataview/inspector/inspector_window.h"
#include "dataview/inspector/jinspector_views.h"

#include "core/classes/class_record.h"
#include "dataview/table/jdataview_internal.h"
#include "patcherview/view/patcherview_object.h"
#include "runtime/application/interface/interface_hooks.h"
#include "windows/clue/clue_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Set as the last step of make_class, so it stays null when the class could not be made, and
// inspectorcontroller_initclass then makes no singleton.
qorclass *g_class = nullptr;
// The one standalone controller, used by inspectorcontroller_setup when no sidebar is asked for.
// controller_free clears it, after which inspectorcontroller_initclass may make another.
inspectorcontroller *g_singleton = nullptr;
// Sidebar controllers by the window holding their view.
std::map<object *, inspectorcontroller *> &sidebars() {
    // The key is the holder, or the view itself when it has no holder. The table holds plain
    // pointers, so whatever ends a sidebar controller must also erase its entry; window_freed,
    // activeview_freed and controller_free each do so.
    static std::map<object *, inspectorcontroller *> table;
    return table;
}
// The show-patcher-inspector flag new controllers start from.
qlong g_showpatcher = 0;

constexpr qlong kTabHeight = 30;

symbol *sym(const char *text) { return gensym(text); }

symbol *attr_name(object *attr) {
    // A null attribute gives a null name, which matches none of the names controller_notify
    // compares it with.
    return attr ? static_cast<symbol *>(object_method(attr, sym("getname"))) : nullptr;
}

object *application_object() {
    // Null while the symbol has no usable object bound to it. inspectorcontroller_setup asks again
    // for a controller that was made that early.
    object *app = sym("qor")->thing;
    return app && !object_isnogood(app) ? app : nullptr;
}

// Whatever namespace the target is registered in, the controller hears it.
void listen(inspectorcontroller *x, object *target) {
    if (!target)
        return;
    // Attaching by pointer needs a registered target. When the first attempt fails, the target is
    // registered under a unique name and the attach is repeated.
    if (object_attach_byptr_register(x, target, sym("nobox")) != QERR_NONE) {
        object_register_unique(sym("nobox"), symbol_unique(), target);
        object_attach_byptr_register(x, target, sym("nobox"));
    }
}

void stop_listening(inspectorcontroller *x, object *target) {
    // Null is accepted, so callers can pass a field that may already be cleared.
    if (target)
        object_detach_byptr(x, target);
}

object *holder_of(object *view) {
    object *holder = nullptr;
    // The holder comes back through the pointer argument. The method is looked up first, so a view
    // without "getholder" yields null.
    if (view && zgetfn(view, sym("getholder")))
        object_method(view, sym("getholder"), &holder);
    return holder;
}

object *patcher_of(object *view) {
    return view ? static_cast<object *>(object_attr_getobj(view, sym("patcher"))) : nullptr;
}

// The view's selected boxes as object atoms, in a block the caller frees.
std::vector<atom> selected_boxes(object *view) {
    // The atoms are copied into the vector, which owns them; the callers have nothing to free.
    // Atoms that hold no object are left out and the order is kept.
    std::vector<atom> out;
    qlong n = 0;
    atom *av = nullptr;
    if (view && object_attr_getvalueof(view, sym("selectedboxes"), &n, &av) == QERR_NONE)
        for (qlong i = 0; i < n; i++)
            if (atom_gettype(av + i) == ATOM_OBJ && atom_getobj(av + i))
                out.push_back(av[i]);
    // The attribute's own block is released once its atoms have been copied.
    sysmem_freeptr(av);
    return out;
}

void send_symbol(object *target, const char *message, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    object_method_typed(target, sym(message), 1, &a, nullptr);
}

void send_long(object *target, const char *message, qlong value) {
    atom a;
    atom_setlong(&a, value);
    object_method_typed(target, sym(message), 1, &a, nullptr);
}

void set_title(object *patcher, symbol *title) {
    if (patcher)
        object_attr_setsym(patcher, sym("title"), title);
}

void layout(inspectorcontroller *x) {
    if (x->windowpatcher)
        inspector_resized(x->windowpatcher, x->box, nullptr, x->tab, x->line, x->tabheight);
}

// The inspectee's view state goes into its extension, replacing the last.
void save_state(inspectorcontroller *x) {
    // Only a single inspectee has a view state; with several objects there is no one extension to
    // keep it in.
    if (!x->box || objectlist_count(x->box->inspectees) != 1)
        return;
    object *first = objectlist_getfirst(x->box->inspectees);
    dictionary *state = jinspector_getcachestate(x->box);
    if (!first || !state)
        return;
    // The box knows its sections and scroll but not the controller's tab, so the index is added
    // here under the key inspectorcontroller_restorestate reads.
    dictionary_appendlong(state, sym("tabview"), x->viewindex);
    void *old = nullptr;
    if (object_obex_lookup(first, sym("inspectorstate"), &old) == QERR_NONE && old) {
        // The entry is taken out before the old dictionary is freed, so the extension does not go
        // on pointing at freed memory.
        object_obex_chuck(first, sym("inspectorstate"));
        object_free(old);
    }
    // The dictionary now belongs to the inspectee's extension and must not be freed here. It stays
    // until the next save replaces it.
    object_obex_store(first, sym("inspectorstate"), &state->d_ob);
}

void free_boxes(inspectorcontroller *x) {
    if (x->box) {
        // Each field is cleared and its listening ended before the object is freed, so code that
        // runs during the free finds null instead of a half-destroyed box. The tab bar below is
        // treated the same way.
        jinspector *box = x->box;
        x->box = nullptr;
        stop_listening(x, &box->b.b_ob);
        object_free(&box->b.b_ob);
    }
    if (x->tab) {
        object *tab = x->tab;
        x->tab = nullptr;
        stop_listening(x, tab);
        object_free(tab);
    }
    if (x->line) {
        // The controller never attaches to the line, so there is nothing to detach.
        object *line = x->line;
        x->line = nullptr;
        object_free(line);
    }
}

void set_inspectees(inspectorcontroller *x, qlong count, atom *objects) {
    // The old list is detached while it still exists, then freed. The new one is attached so that
    // controller_notify hears "free" from an inspectee and drops it from the list.
    if (x->inspectees) {
        objectlist_detach(x->inspectees, x);
        object_free(x->inspectees);
    }
    x->inspectees = objectlist_new_fromatoms(count, objects, 0);
    if (x->inspectees)
        objectlist_attach(x->inspectees, x);
}

void forget_activeview(inspectorcontroller *x) {
    stop_listening(x, x->activeview);
    x->activeview = nullptr;
    // The flags describe the view being left. Its "enddrag" or "endtransaction" will no longer
    // arrive, so a flag left set would hold back the selection checks of the next view.
    x->dragging = x->intransaction = x->checkpending = 0;
}

void take_activeview(inspectorcontroller *x, object *view) {
    // Taking the same view again returns early, which keeps a running drag or transaction intact.
    if (view == x->activeview)
        return;
    forget_activeview(x);
    x->activeview = view;
    listen(x, view);
}

void choose_first_tab(inspectorcontroller *x) {
    if (!x->tab || !x->box)
        return;
    objectlist *list = x->box->inspectees;
    // The most specific choice wins: the tab stored in a single inspectee, then the tab of the
    // class all inspectees share, then the last tab shown, then a default.
    if (x->box->savelasttab) {
        symbol *choice = nullptr;
        if (objectlist_count(list) == 1 &&
            object_obex_lookup_symbol(objectlist_getfirst(list), sym("inspector_tab"), &choice) == QERR_NONE &&
            choice) {
            send_symbol(x->tab, "symbol", choice);
            return;
        }
        // A class tab makes sense only when every inspectee is of that class. A null or empty
        // answer falls through to the last tab.
        if (objectlist_count(list) > 0 && objectlist_sameclass(list))
            if (symbol *c = jinspector_classtab(objectlist_classname(list)); c && c != sym("")) {
                send_symbol(x->tab, "symbol", c);
                return;
            }
    }
    const qlong last = jinspector_state().lasttab;
    // -1 means no tab has been recorded yet. The default is then index 1 for a box with "inner"
    // set and index 0 otherwise.
    if (last != -1)
        send_long(x->tab, "int", last);
    else
        send_long(x->tab, "int", x->box->inner ? 1 : 0);
}

void apply_saved_widths(inspectorcontroller *x) {
    if (!x->box || !x->box->dv || !x->savedwidths)
        return;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(x->savedwidths, &count, &keys) != QERR_NONE)
        return;
    // Widths are matched by column name, not position, so a new box with other columns takes only
    // those it shares with the old one. A width of zero or less is ignored.
    for (qlong i = 0; i < count; i++) {
        qlong width = 0;
        if (t_jcolumn *c = jdataview_getnamedcolumn(x->box->dv, keys[i]))
            if (dictionary_getlong(x->savedwidths, keys[i], &width) == QERR_NONE && width > 0)
                jcolumn_setwidth(c, width);
    }
    // The key array is allocated by dictionary_getkeys and has to be given back with its count.
    dictionary_freekeys(x->savedwidths, count, keys);
}

void refresh_toolbars(void *view, symbol *, short, atom *) {
    // Has the signature defer_low calls; inspectorcontroller_setup queues it with the window view
    // as the object.
    object_method(static_cast<object *>(view), sym("refreshtoolbars"));
}

void put_search_text(void *view, symbol *text, short, atom *) {
    // The text travels as the deferred call's symbol argument, so it does not depend on the saved
    // state dictionary still existing when the call runs.
    patcherview_setsearchbartext(static_cast<object *>(view), text ? text->name : "");
}

void make_window(inspectorcontroller *x) {
    // The window outlives the boxes: a rebuild replaces what is in it, and a new one is made only
    // after the old one was freed.
    if (x->windowpatcher)
        return;
    const double *saved = jinspector_state().windowrect;
    qrect r = {200, 200, 500, 400};
    // A saved width of 0 means no rectangle was recorded, and the 500 by 400 default at 200, 200
    // is used. window_freed stores only rectangles with positive width and height, so the test on
    // the width is enough.
    if (saved[2] != 0)
        r = {saved[0], saved[1], saved[2], saved[3]};
    x->windowpatcher =
        inspector_makepatcher(&x->ob, &r, sym(x->sidebar ? "inspector" : "inspectorwindow_standalone"));
}

void build(inspectorcontroller *x, qlong count, atom *objects) {
    // The list comes first because the title is formed from it. The box is made from the same
    // atoms, so both describe the same objects.
    set_inspectees(x, count, objects);
    x->box = inspector_makethemedinspector(&x->ob, x->windowpatcher, count, objects, x->tabheight,
                                           x->inspectedpatcher ? 0 : 1,
                                           jinspector_state().showattrs);
    if (x->box) {
        object *b = &x->box->b.b_ob;
        object_attr_setlong(b, sym("objtype"), 1);
        object_attr_setlong(b, sym("showsaveable"), 1);
        object_attr_setlong(b, sym("top_inset"), 0);
        object_attr_setlong(b, sym("bottom_inset"), 0);
        // Must be set before choose_first_tab, which consults the object's and the class's tab
        // only when this is on. inspectorcontroller_change_view also records the last tab only
        // then.
        object_attr_setlong(b, sym("savelasttab"), 1);
    }
    x->tab = inspector_maketab(&x->ob, x->windowpatcher, x->box, &x->line, nullptr, x->tabheight);
    // Listening starts before a tab is chosen: the choice comes back as an "activetab" change, and
    // controller_notify answers it by showing that view in the new box.
    listen(x, x->tab);
    choose_first_tab(x);
    inspectorcontroller_settitle(x);
    apply_saved_widths(x);
}

void rebuild_empty(inspectorcontroller *x) {
    // Does nothing when the inspector is already empty, so it may be called repeatedly without
    // another rebuild.
    if (x->box || (x->inspectees && x->inspectees->count > 0) || x->inspectedpatcher) {
        // The state is read from the box, so it is saved before the box is freed.
        save_state(x);
        free_boxes(x);
        x->inspectedpatcher = nullptr;
        set_inspectees(x, 0, nullptr);
        set_title(x->windowpatcher, gensym_tr("inspector"));
    }
}

bool same_boxes(inspectorcontroller *x, const std::vector<atom> &boxes) {
    // An empty selection never counts as the same, which sends the caller on to the patcher or the
    // empty inspector. The cast is there because the list function takes a plain atom pointer.
    return x->box && x->inspectees && !boxes.empty() &&
           objectlist_atom_sameobjects(x->inspectees, qlong(boxes.size()), const_cast<atom *>(boxes.data()));
}

void *controller_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<inspectorcontroller *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // A nonzero first argument makes a sidebar controller. The singleton is created without
    // arguments and so gets 0.
    x->sidebar = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    x->tabheight = kTabHeight;
    x->showpatcherinspector = char(g_showpatcher);
    x->viewindex = 0;
    x->app = application_object();
    listen(x, x->app);
    return x;
}

void controller_free(inspectorcontroller *x) {
    if (x->sidebar) {
        auto &table = sidebars();
        // Searched by controller rather than by key, since the holder field may already have been
        // cleared. The loop ends right after the erase because the iterator is no longer valid.
        for (auto it = table.begin(); it != table.end(); ++it)
            if (it->second == x) {
                table.erase(it);
                break;
            }
    }
    if (g_singleton == x)
        g_singleton = nullptr;
    // Listening is ended for everything the controller follows before it goes, so no notification
    // reaches a freed controller.
    forget_activeview(x);
    stop_listening(x, x->windowview);
    x->windowview = nullptr;
    stop_listening(x, x->tab);
    x->tab = nullptr;
    if (x->box)
        stop_listening(x, &x->box->b.b_ob);
    // The box, tab bar and line are only forgotten here. They sit in the window patcher, which is
    // freed just below.
    x->box = nullptr;
    x->line = nullptr;
    if (object *p = x->windowpatcher) {
        // Cleared and detached before the free, so window_freed does not run on a controller that
        // is being destroyed.
        x->windowpatcher = nullptr;
        stop_listening(x, p);
        object_free(p);
    }
    if (x->inspectees) {
        objectlist_detach(x->inspectees, x);
        object_free(x->inspectees);
        x->inspectees = nullptr;
    }
    if (x->savedwidths)
        object_free(x->savedwidths);
    stop_listening(x, x->app);
}

void window_freed(inspectorcontroller *x) {
    // Runs while the window patcher is being freed, called from controller_notify. The window's
    // place is read first, because the pointer to it is dropped further down.
    double r[4] = {0, 0, 0, 0};
    object *first = x->windowpatcher ? jpatcher_get_firstview(x->windowpatcher) : nullptr;
    qrect pr{};
    if (first && object_attr_getdouble_array(first, sym("rect"), 4, r) >= 4 && r[2] > 0) {
        // The view's rectangle is inside the window; the window's place is
        // what the next window opens at.
        qrect wr{};
        if (jpatcher_get_rect(x->windowpatcher, &wr) == QERR_NONE && wr.width > 0)
            r[0] = wr.x, r[1] = wr.y, r[2] = wr.width, r[3] = wr.height;
    } else if (x->windowpatcher && jpatcher_get_rect(x->windowpatcher, &pr) == QERR_NONE && pr.width > 0) {
        r[0] = pr.x, r[1] = pr.y, r[2] = pr.width, r[3] = pr.height;
    }
    // A rectangle without a positive width and height is not recorded, and the earlier one is
    // kept. The record is shared, so the next window of any controller opens there.
    if (r[2] > 0 && r[3] > 0)
        for (int i = 0; i < 4; i++)
            jinspector_state().windowrect[i] = r[i];
    // Pointers are cleared without freeing: the patcher is already on its way out and takes its
    // boxes along.
    x->windowpatcher = nullptr;
    stop_listening(x, x->windowview);
    x->windowview = nullptr;
    x->box = nullptr;
    x->tab = nullptr;
    x->line = nullptr;
    x->inspectedpatcher = nullptr;
    if (x->activeview) {
        forget_activeview(x);
        if (x->sidebar) {
            // Erased before the holder is cleared, since the holder is the key.
            sidebars().erase(x->holder);
            x->holder = nullptr;
        }
    }
    set_inspectees(x, 0, nullptr);
}

void activeview_freed(inspectorcontroller *x) {
    // No detach is needed, as the view itself is going. The flags are reset with it because its
    // end messages will not come.
    x->activeview = nullptr;
    x->dragging = x->intransaction = x->checkpending = 0;
    // The standalone inspector outlives the view it followed and only becomes empty. A sidebar
    // controller belongs to the view's window and frees itself below.
    if (!x->sidebar) {
        x->holder = nullptr;
        rebuild_empty(x);
        return;
    }
    // Deferred: the view is still telling its clients that it goes.
    defer_low(
        x, [](void *c, symbol *, short, atom *) { object_free(c); }, nullptr, 0, nullptr);
    // The entry goes at once although the free is deferred. A setup for the same holder in between
    // then makes a new controller instead of finding one about to be destroyed.
    sidebars().erase(x->holder);
    x->holder = nullptr;
}

void controller_notify(inspectorcontroller *x, symbol *, symbol *msg, void *sender, void *data) {
    auto *from = static_cast<object *>(sender);
    // Handled before everything else, because the sender must not be asked for anything any more.
    // The branches tell the senders apart by pointer alone.
    if (msg == sym("free")) {
        if (x->box && from == &x->box->b.b_ob)
            x->box = nullptr;
        else if (from && from == x->tab)
            x->tab = nullptr;
        else if (from && from == x->windowpatcher)
            window_freed(x);
        else if (from && from == x->windowview)
            x->windowview = nullptr;
        else if (from && from == x->activeview)
            activeview_freed(x);
        else if (from && x->inspectees && objectlist_contains(x->inspectees, from))
            objectlist_remove(x->inspectees, from);
        return;
    }
    if (msg == sym("attr_modified")) {
        // For "attr_modified" the data is the attribute object, and its name decides what has to
        // be updated.
        symbol *name = data ? attr_name(static_cast<object *>(data)) : nullptr;
        if (from && from == x->app) {
            if (name == sym("activewindow"))
                inspectorcontroller_activewindow(
                    x, static_cast<object *>(object_attr_getobj(x->app, sym("activewindow"))));
        } else if (from && from == x->activeview) {
            // A change during a drag is dropped without a note, since "enddrag" checks the
            // selection in any case. A change during a transaction is remembered in checkpending.
            if (name == sym("selectedboxes") && !x->dragging) {
                if (x->intransaction)
                    x->checkpending = 1;
                else
                    inspectorcontroller_checkselection(x, 0);
            }
        } else if (from && from == x->tab) {
            if (name == sym("activetab")) {
                const qlong index = object_attr_getlong(x->tab, sym("activetab"));
                // A new box shows no view yet: the same index is shown too.
                if (index >= 0)
                    inspectorcontroller_change_view(x, index);
            }
        } else if (from && from == x->windowview) {
            if (name == sym("visible")) {
                // A hidden sidebar skips its selection checks, so becoming visible has to catch up
                // on whatever was selected meanwhile. The comma keeps the layout under the same
                // condition.
                if (object_attr_getlong(x->windowview, sym("visible")))
                    inspectorcontroller_checkselection(x, 0), layout(x);
            } else if (name == sym("rect")) {
                layout(x);
            }
        }
        return;
    }
    if (from && from == x->activeview) {
        if (msg == sym("startdrag")) {
            x->dragging = 1;
        } else if (msg == sym("enddrag")) {
            x->dragging = 0;
            inspectorcontroller_checkselection(x, 0);
        } else if (msg == sym("begintransaction")) {
            x->intransaction = 1;
            // Reset at the start, so that only a selection change within this transaction counts
            // at its end.
            x->checkpending = 0;
        } else if (msg == sym("endtransaction")) {
            // Read before the flags are cleared, and the flags are cleared before the check runs.
            // With a change pending the check is forced and rebuilds even for the same boxes;
            // without one, the same boxes rebuild nothing.
            const bool pending = x->checkpending;
            x->intransaction = 0;
            x->checkpending = 0;
            inspectorcontroller_checkselection(x, pending ? 1 : 0);
        }
        return;
    }
    if (x->box && from == &x->box->b.b_ob) {
        // The box asks to be filled again, and the controller does it because it knows which view
        // is showing.
        if (msg == sym("redraw"))
            jinspector_selectview(x->box, x->viewindex);
        else if ((msg == sym("selectedrow") || msg == sym("unselected")) && x->windowview)
            object_method(x->windowview, sym("commandupdate"));
    }
}

// ---- messages ----

void *controller_updatecommand(inspectorcontroller *x, object *command, qlong *handled) {
    // Qualified because the shared helper has the same name as this function.
    return qor::controller_updatecommand(&x->ob, command, handled);
}

void controller_patcherview_invis(inspectorcontroller *x) {
    if (!x->box || !x->box->dv)
        return;
    t_jdataview *dv = x->box->dv;
    dictionary *widths = dictionary_new();
    if (!widths)
        return;
    // Widths are kept by column name so that apply_saved_widths can give them to the box of a
    // later build. They are read before the data view is told it is being hidden.
    for (qlong i = 0; i < jdataview_getnumcolumns(dv); i++)
        if (t_jcolumn *c = jdataview_getnthcolumn(dv, i))
            dictionary_appendlong(widths, jcolumn_getname(c), jcolumn_getwidth(c));
    // The previous set is freed only once its replacement is complete.
    if (x->savedwidths)
        object_free(x->savedwidths);
    x->savedwidths = widths;
    jdataview_obscuring(dv, x->windowview);
}

// The toolbar's search field hands its text over as it is, not as a symbol.
void controller_performsearch(inspectorcontroller *x, const char *text) {
    // Null text becomes the empty symbol, so the search always receives a symbol.
    inspectorcontroller_searchtext(x, gensym(text ? text : ""));
}

// A forced check comes from the inspector box while it tells of a change
// ("parameter_enable"): the rebuild would free the box under it, so it
// runs once the box is done.
void controller_checkselection(inspectorcontroller *x, qlong forced) {
    if (!forced) {
        inspectorcontroller_checkselection(x, 0);
        return;
    }
    defer_low(
        x,
        [](void *c, symbol *, short, atom *) {
            // The controller arrives as the deferred call's object, because a lambda passed as a
            // plain function cannot capture it.
            inspectorcontroller_checkselection(static_cast<inspectorcontroller *>(c), 1);
        },
        nullptr, 0, nullptr);
}

void controller_getcommontabname(inspectorcontroller *, symbol **name) {
    if (name)
        *name = gensym_tr("Layout");
}

void *controller_getcommontabfiltermethod(inspectorcontroller *) {
    // Returned as an untyped pointer, as the message result requires; the receiver has to know the
    // filter's real signature.
    return reinterpret_cast<void *>(jinspector_filter_layout);
}

qlong controller_matchinspectees(inspectorcontroller *x, qlong count, object **objects) {
    return x->inspectees && objectlist_matchlist(x->inspectees, count, objects) ? 1 : 0;
}

void *controller_getfontview(inspectorcontroller *x) { return x->activeview; }

void controller_updatelookandfeel(inspectorcontroller *x) {
    if (x->tab)
        object_attr_setsym(x->tab, sym("fontname"), gensym(systemfontname()));
}

// The patcher inspector's button shows only while no other object is.
qlong controller_toolbarcommandvisible(inspectorcontroller *x, symbol *name) {
    if (name != sym("sidebarpatcherinspector"))
        return 1;
    // The first inspectee is enough: the button shows for an empty list or when that inspectee is
    // the patcher being inspected, and hides once a box takes its place.
    object *first = objectlist_getfirst(x->inspectees);
    return !first || first == x->inspectedpatcher ? 1 : 0;
}

void controller_viewnameforindex(inspectorcontroller *x, qlong index, symbol **name) {
    if (!name)
        return;
    if (!x->tab) {
        *name = sym("");
        return;
    }
    qlong n = 0;
    atom *av = nullptr;
    // The call's result needs no check: on failure the count stays 0 and every index takes the
    // fallback below.
    object_attr_getvalueof(x->tab, sym("tabs"), &n, &av);
    // With three tabs, indices 0 to 2 give the tab's own text, while 3 or -1 gives the translated
    // "Layout".
    if (index >= 0 && index < n && atom_gettype(av + index) == ATOM_SYM)
        *name = atom_getsym(av + index);
    else
        *name = gensym_tr("Layout");
    sysmem_freeptr(av);
}

void make_class() {
    qorclass *c = class_new("inspectorcontroller", qor::as_method(controller_new),
                            qor::as_method(controller_free), sizeof(inspectorcontroller), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    const struct {
        const char *name;
        method m;
    } cant[] = {
        {"notify", qor::as_method(controller_notify)},
        {"updatecommand", qor::as_method(controller_updatecommand)},
        {"patcherview_invis", qor::as_method(controller_patcherview_invis)},
        {"getcommontabname", qor::as_method(controller_getcommontabname)},
        {"getcommontabfiltermethod", qor::as_method(controller_getcommontabfiltermethod)},
        {"matchinspectees", qor::as_method(controller_matchinspectees)},
        {"getfontview", qor::as_method(controller_getfontview)},
        {"toolbarcommandvisible", qor::as_method(controller_toolbarcommandvisible)},
        {"viewnameforindex", qor::as_method(controller_viewnameforindex)},
    };
    // These handlers take C pointers and integers rather than atoms, so they are registered as
    // untyped and cannot be reached by a typed message.
    for (const auto &m : cant)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(controller_performsearch), "performsearch", ATOM_CANT, 0);
    // The argument is optional and defaults to 0, an unforced check.
    class_addmethod(c, qor::as_method(controller_checkselection), "checkselection", ATOM_DEFLONG, 0);
    class_addmethod(c, qor::as_method(controller_updatelookandfeel), "updatelookandfeel", 0);
    // The command messages are added before the class is registered, so the class is complete when
    // it becomes available.
    inspectorcontroller_commands(c);
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

void inspectorcontroller_initclass(void) {
    static std::once_flag once;
    // The class is made once however often this is called. The singleton test below stands
    // outside, so a missing singleton is made on a later call.
    std::call_once(once, make_class);
    if (g_class && !g_singleton)
        g_singleton = static_cast<inspectorcontroller *>(object_new(sym("nobox"), sym("inspectorcontroller")));
}

inspectorcontroller *inspectorcontroller_singleton(void) { return g_singleton; }

inspectorcontroller *inspectorcontroller_forholder(object *holder) {
    auto it = sidebars().find(holder);
    return it == sidebars().end() ? nullptr : it->second;
}

qlong inspectorcontroller_showpatcherinspector(void) { return g_showpatcher; }

void inspectorcontroller_toggleshowpatcher(inspectorcontroller *x) {
    x->showpatcherinspector = !x->showpatcherinspector;
    // Kept globally too, so controllers made later start with the same choice. The check that
    // follows applies it at once; it matters for sidebars, as the standalone inspector shows the
    // patcher either way.
    g_showpatcher = x->showpatcherinspector;
    inspectorcontroller_checkselection(x, 0);
}

inspectorcontroller *inspectorcontroller_setup(object *view, qlong count, atom *objects, qlong sidebar) {
    object *holder = holder_of(view);
    // The box class has to exist before build can create a box from it.
    jinspector_initclass();
    inspectorcontroller *x = g_singleton;
    if (sidebar) {
        // A view without a holder serves as its own key. The key is then stored as the
        // controller's holder, so later erasing by holder finds this entry.
        object *key = holder ? holder : view;
        x = inspectorcontroller_forholder(key);
        if (!x) {
            atom a;
            atom_setlong(&a, 1);
            x = static_cast<inspectorcontroller *>(
                object_new_typed(sym("nobox"), sym("inspectorcontroller"), 1, &a));
            if (!x)
                return nullptr;
            sidebars()[key] = x;
        }
        holder = key;
    }
    if (!x)
        return nullptr;
    // The singleton may be made before the application object is.
    if (!x->app && (x->app = application_object()))
        listen(x, x->app);
    if (count > 0 && objects) {
        // The same objects in a window that still has its box mean there is nothing to do.
        // inspectorcontroller_checkselection empties the list first when it wants a rebuild in
        // spite of this.
        if (x->windowpatcher && x->box && x->inspectees &&
            objectlist_atom_sameobjects(x->inspectees, count, objects))
            return x;
    } else if (x->windowpatcher && x->inspectedpatcher &&
               objectlist_getfirst(x->inspectees) == x->inspectedpatcher &&
               (!x->sidebar || x->showpatcherinspector)) {
        return x;
    }
    // Saving comes before freeing because the state lives in the box, and both come before the
    // active view changes.
    save_state(x);
    free_boxes(x);
    x->holder = holder;
    // A null view leaves the present active view in place.
    if (view)
        take_activeview(x, view);
    // build places its boxes in the window patcher, so the window must exist first.
    make_window(x);
    if (count > 0 && objects) {
        // Boxes after the patcher: the boxes are what the edits target.
        if (!(count == 1 && atom_getobj(objects) == x->inspectedpatcher))
            x->inspectedpatcher = nullptr;
        build(x, count, objects);
    } else {
        set_title(x->windowpatcher, gensym_tr("inspector"));
        // Without objects the inspector is left empty: a plain title, no clue text and an empty
        // list.
        jclue_clear();
        set_inspectees(x, 0, nullptr);
    }
    if (x->windowview)
        defer_low(x->windowview, refresh_toolbars, nullptr, 0, nullptr);
    // Comes last because it needs the finished box, and it may override the tab choose_first_tab
    // picked with the one saved for this object.
    inspectorcontroller_restorestate(x);
    return x;
}

object *inspectorcontroller_vis(inspectorcontroller *x, qlong editname) {
    if (!x || !x->windowpatcher)
        return nullptr;
    if (!x->sidebar) {
        // Asks the patcher to show itself, after which its first view can be fetched.
        object_method(x->windowpatcher, sym("ownervis"), x);
        object *view = jpatcher_get_firstview(x->windowpatcher);
        // The size limits and the listening are set up once per view; showing the same window
        // again skips them.
        if (view && view != x->windowview) {
            stop_listening(x, x->windowview);
            x->windowview = view;
            atom args[5];
            atom_setsym(args, sym("constraincontent"));
            atom_setlong(args + 1, 310);
            atom_setlong(args + 2, 280);
            atom_setlong(args + 3, 3000);
            atom_setlong(args + 4, 3000);
            object_method_typed(x->windowpatcher, sym("window"), 5, args, nullptr);
            listen(x, view);
        }
    } else {
        // The sidebar's view is made once and kept, and its owner is set to this controller. Later
        // calls only open the drawer with it again.
        if (!x->windowview) {
            atom args[2];
            atom_setobj(args, x->windowpatcher);
            atom_setsym(args + 1, sym(""));
            x->windowview = static_cast<object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, args));
            if (x->windowview) {
                object_attr_setobj(x->windowview, sym("owner"), x);
                listen(x, x->windowview);
            }
        }
        // The active view may have a root view above it, and the drawer is opened there. Without
        // an answer, the active view itself is used.
        object *root = nullptr;
        if (x->activeview && zgetfn(x->activeview, sym("rootpatcherview")))
            object_method(x->activeview, sym("rootpatcherview"), &root);
        if (!root)
            root = x->activeview;
        if (root && x->windowview)
            object_method(root, sym("opendrawerwithpatcherview"), x->windowview);
    }
    layout(x);
    // The tab is switched before the edit starts, because showing another view fills the box anew
    // and the attribute has to be edited in the view that stays.
    if (editname && x->box) {
        if (x->tab)
            send_long(x->tab, "int", JINSPECTOR_VIEW_ALL);
        atom a[2];
        atom_setsym(a, sym("varname"));
        atom_setlong(a + 1, 0);
        object_method_typed(&x->box->b.b_ob, sym("editattr"), 2, a, nullptr);
    }
    return x->windowview;
}

object *inspectorcontroller_open(object *view, long editname, long sidebar) {
    std::vector<atom> boxes = selected_boxes(view);
    inspectorcontroller *x =
        inspectorcontroller_setup(view, qlong(boxes.size()), boxes.empty() ? nullptr : boxes.data(), sidebar);
    if (!x)
        return nullptr;
    object *shown = inspectorcontroller_vis(x, editname);
    // With nothing selected, the setup left the inspector empty. The check then decides whether to
    // show the patcher; it runs after the view is shown, because a sidebar without a visible view
    // skips it.
    if (boxes.empty())
        inspectorcontroller_checkselection(x, 0);
    return shown;
}

void inspectorcontroller_checkselection(inspectorcontroller *x, qlong forced) {
    if (!x)
        return;
    // A hidden sidebar does no work. controller_notify repeats the check when the view becomes
    // visible.
    if (x->sidebar && !(x->windowview && object_attr_getlong(x->windowview, sym("visible"))))
        return;
    std::vector<atom> boxes = selected_boxes(x->activeview);
    if (!boxes.empty()) {
        // Cleared as soon as boxes are selected, so the patcher is no longer taken for what is
        // being inspected.
        x->inspectedpatcher = nullptr;
        if (!forced && same_boxes(x, boxes))
            return;
        dictionary *open = nullptr;
        double scroll = 0, start = 0, end = 0, size = 0;
        bool scrolled = false;
        if (forced && x->box && x->box->dv) {
            // A forced rebuild shows the same objects again, so the open sections and scroll
            // position are carried over. The dictionary is cloned because the box that holds it is
            // about to be freed.
            jinspector_updatedisclosurestates(x->box);
            open = x->box->disclosure ? dictionary_clone(x->box->disclosure) : nullptr;
            scrolled = jdataview_getvertscrollvalues(x->box->dv, &start, &end, &scroll, &size) == 0;
        }
        // Emptying the inspector first keeps the second setup from returning early. For a forced
        // check on the same two boxes, the first call saves, frees and clears the list, and the
        // second then finds a difference and builds.
        if (objectlist_count(x->inspectees) > 0)
            inspectorcontroller_setup(x->activeview, 0, nullptr, x->sidebar);
        inspectorcontroller_setup(x->activeview, qlong(boxes.size()), boxes.data(), x->sidebar);
        layout(x);
        if (forced && x->box) {
            if (open) {
                // The clone takes the place of the new box's own dictionary, which is freed.
                // Clearing the local pointer marks the handover, so the free below is skipped.
                if (x->box->disclosure)
                    object_free(x->box->disclosure);
                x->box->disclosure = open;
                open = nullptr;
                jinspector_restoredisclosurestates(x->box);
            }
            // Scrolled after the sections are opened, as the position refers to the rows shown
            // with them open.
            if (scrolled)
                jinspector_setscrollposition(x->box, scroll);
        }
        // Still set only when the rebuild gave no box to hand the clone to.
        if (open)
            object_free(open);
        return;
    }
    object *patcher = patcher_of(x->activeview);
    // The standalone inspector falls back to the patcher regardless of the flag; a sidebar does so
    // only while the flag is on.
    if (x->showpatcherinspector || !x->sidebar) {
        if (patcher && x->inspectedpatcher == patcher && objectlist_getfirst(x->inspectees) == patcher)
            return;
        if (patcher) {
            atom a;
            atom_setobj(&a, patcher);
            // Cleared first so that the setup below does not take the
            // patcher for one already shown.
            x->inspectedpatcher = nullptr;
            save_state(x);
            free_boxes(x);
            // Set again before the setup, which keeps it when the single object is this very
            // patcher. build then passes 0 instead of 1 as the box target.
            x->inspectedpatcher = patcher;
            set_inspectees(x, 0, nullptr);
            inspectorcontroller_setup(x->activeview, 1, &a, x->sidebar);
            layout(x);
            return;
        }
    }
    // Reached when there is no patcher to show or the sidebar's flag is off.
    rebuild_empty(x);
}

void inspectorcontroller_activewindow(inspectorcontroller *x, object *window) {
    if (!x)
        return;
    object *assoc = window && zgetfn(window, sym("getassoc"))
                        ? static_cast<object *>(object_method(window, sym("getassoc")))
                        : nullptr;
    if (x->sidebar) {
        // A sidebar reacts only to its own window; activating another leaves what it shows alone.
        if (!window || holder_of(assoc) != x->holder)
            return;
    } else if (!window) {
        return;
    }
    // A change still open in the box is ended first, and this activation does nothing more, so the
    // inspectee is not replaced in the middle of an edit.
    if (x->box && x->box->changing) {
        object_method(&x->box->b.b_ob, sym("endchange"));
        x->box->changing = 0;
        return;
    }
    // The inspector's own view is ignored, otherwise clicking into the inspector would make it
    // inspect itself. The view already followed needs nothing either.
    if (!x->windowpatcher || !assoc || assoc == jpatcher_get_firstview(x->windowpatcher) ||
        assoc == x->windowview || assoc == x->activeview)
        return;
    // A modal box keeps its inspectees, whichever window becomes active.
    const bool modal = x->box && x->box->modal;
    if (object_classname(assoc) == sym("patcherview")) {
        if (modal)
            return;
        // A locked view is followed only when it has no owner or its owner is a "liveowner". An
        // unlocked view is followed whatever owns it.
        if (object_attr_getlong(assoc, sym("locked"))) {
            object *owner = static_cast<object *>(object_attr_getobj(assoc, sym("owner")));
            if (owner && object_classname(owner) != sym("liveowner"))
                return;
        }
        object *patcher = patcher_of(assoc);
        void *panel = nullptr;
        // A patcher with a "colorpanel" entry in its extension is passed over, and the inspector
        // keeps its present subject.
        if (patcher && object_obex_lookup(patcher, sym("colorpanel"), &panel) == QERR_NONE && panel)
            return;
        // A sidebar's holder is its key in the table and must not change; the standalone
        // controller takes the holder of the view it now follows.
        x->holder = x->sidebar ? x->holder : holder_of(assoc);
        take_activeview(x, assoc);
        inspectorcontroller_checkselection(x, 0);
        return;
    }
    if (modal)
        return;
    forget_activeview(x);
    inspectorcontroller_checkselection(x, 0);
    // The check returns early for a hidden sidebar, so the inspector is emptied here as well. If
    // the check already did it, this does nothing.
    rebuild_empty(x);
}

void inspectorcontroller_change_view(inspectorcontroller *x, qlong index) {
    if (!x || !x->box) {
        // Without a box the index is only remembered, and the next box starts from it unless a tab
        // choice replaces it.
        if (x)
            x->viewindex = index;
        return;
    }
    // The open sections are read before the switch, while the box still shows the old view. Once
    // the new view is filled, its own sections are opened again.
    jinspector_updatedisclosurestates(x->box);
    x->viewindex = index;
    jinspector_selectview(x->box, index);
    jinspector_restoredisclosurestates(x->box);
    if (x->box->savelasttab)
        jinspector_state().lasttab = index;
}

void inspectorcontroller_searchtext(inspectorcontroller *x, symbol *text) {
    if (!x || !x->box)
        return;
    // Filtering refills the view and would lose which sections are open, so they are stored before
    // and reopened after.
    jinspector_updatedisclosurestates(x->box);
    x->box->filter = text ? text : sym("");
    jinspector_selectview(x->box, x->viewindex);
    jinspector_restoredisclosurestates(x->box);
}

void inspectorcontroller_settitle(inspectorcontroller *x) {
    if (!x || !x->windowpatcher)
        return;
    symbol *name = sym("");
    if (objectlist_count(x->inspectees) > 0)
        name = objectlist_objectname(x->inspectees, x->inspectedpatcher ? 0 : 1, x->sidebar);
    if (!name || name == sym("")) {
        set_title(x->windowpatcher, gensym_tr("inspector"));
        return;
    }
    // Formed without a length limit: a long name keeps its end.
    std::string title = str_tr("%s inspector");
    // The name replaces the two characters of the placeholder: "%s inspector" with the name "dial"
    // gives "dial inspector". A translation without a placeholder is used as it is.
    if (const size_t at = title.find("%s"); at != std::string::npos)
        title.replace(at, 2, name->name);
    set_title(x->windowpatcher, gensym(title.c_str()));
}

void inspectorcontroller_restorestate(inspectorcontroller *x) {
    if (!x || !x->box || objectlist_count(x->box->inspectees) != 1)
        return;
    void *found = nullptr;
    object *first = objectlist_getfirst(x->box->inspectees);
    // Other code may use the same key, so the entry's class is checked before it is treated as a
    // dictionary.
    if (object_obex_lookup(first, sym("inspectorstate"), &found) != QERR_NONE || !found ||
        object_classname(static_cast<object *>(found)) != sym("dictionary"))
        return;
    auto *state = static_cast<dictionary *>(found);
    qlong tabview = 0;
    // A saved index outside the known views is ignored, and the tab already chosen stays.
    const bool hastab = dictionary_getlong(state, sym("tabview"), &tabview) == QERR_NONE &&
                        tabview >= 0 && tabview <= JINSPECTOR_VIEW_CATEGORY;
    if (hastab)
        x->viewindex = tabview;
    symbol *text = nullptr;
    // With a saved search text, the filter is set before the view is filled, so one pass applies
    // both. Without one, the saved tab goes through the ordinary view change.
    if (dictionary_getsym(state, sym("filtertext"), &text) == QERR_NONE && text && text != sym("")) {
        x->box->filter = text;
        jinspector_selectview(x->box, x->viewindex);
        if (x->windowview) {
            atom a;
            atom_setsym(&a, text);
            // Deferred, so the search field is filled after the present setup has finished.
            defer_low(x->windowview, put_search_text, text, 0, nullptr);
        }
    } else if (hastab) {
        inspectorcontroller_change_view(x, x->viewindex);
    }
    // Applied last: the sections, columns and scroll position belong to the view that was just
    // shown.
    jinspector_restorecachestate(x->box, state);
}
