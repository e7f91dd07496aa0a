/*
** dataview/table/colorcomponentproxy.cpp
** The colour-cell link: the colour well's transactions become one begin
** and end change around all their values; the pop-up's hiding and
** freeing close what the cell opened.
*/
#include "dataview/table/cells/colorcomponentproxy.h"
#include "dataview/table/cells/color_custom_component.h"
#include "dataview/table/data_view_component.h"
#include "patcher/patchers/generated_patcher.h"
#include "patcher/editing/patcher_editing.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/registry.h"

#include <mutex>

namespace {

// Turns notifications from a colour well and its pop-up into calls on one cell. The class is
// registered once; each link then lives as long as its cell and keeps one private patcher for the
// wells it makes. A transaction sets a flag between its begin and end, so that the values in
// between do not open changes of their own. Hiding the pop-up ends an open change, stamps the time
// that delays reopening and removes the click screen. The cell pointer is cleared before the link
// is freed, and notifications are then ignored.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

// The cell's constructor passes itself as the one argument.
void *link_new(ColorCustomComponent *cell) { return colorcomponentproxy_new(cell); }

void make_class() {
    g_class = class_new("colorcomponentproxy", qor::as_method(link_new), qor::as_method(colorcomponentproxy_free),
                        sizeof(t_colorcomponentproxy), nullptr, ATOM_CANT, 0);
    // Notifications and screen clicks reach the link by these names, so the names must match what
    // the senders call.
    class_addmethod(g_class, qor::as_method(colorcomponentproxy_notify), "notify", ATOM_CANT, 0);
    class_addmethod(g_class, qor::as_method(colorcomponentproxy_clickinscreen), "clickinscreen", ATOM_CANT, 0);
    class_register(sym("nobox"), g_class);
}

} // namespace

extern "C" {

// Each new link comes through here, and the class must be built and registered only once.
void colorcomponentproxy_initclass(void) { std::call_once(g_once, make_class); }

t_colorcomponentproxy *colorcomponentproxy_new(ColorCustomComponent *cell) {
    colorcomponentproxy_initclass();
    auto *x = static_cast<t_colorcomponentproxy *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->cell = cell;
    x->lasthidetime = 0;
    x->intransaction = 0;
    x->popupfreed = 0;
    x->patcher = nullptr;
    x->well = nullptr;
    return x;
}

void colorcomponentproxy_free(t_colorcomponentproxy *x) {
    // The well is deleted from its patcher first, while the patcher still exists.
    colorcomponentproxy_freewell(x);
    if (x->patcher)
        object_free(x->patcher);
    x->patcher = nullptr;
}

void colorcomponentproxy_notify(t_colorcomponentproxy *x, symbol *, symbol *msg, void *sender, void *data) {
    if (!x || !msg)
        return;
    // Handled before the cell is looked at, so a freed well is forgotten even when the link has no
    // cell any more.
    if (msg == sym("free") && sender && sender == x->well)
        x->well = nullptr;
    ColorCustomComponent *cell = x->cell;
    if (!cell)
        return;
    if (msg == sym("colorchange")) {
        if (data)
            cell->handleGradientColorChange(static_cast<t_fillspec *>(data), x->intransaction != 0);
    } else if (msg == sym("popuphiding")) {
        cell->notifyEnd();
        cell->popupOpen = false;
        cell->repaint();
        // Stamped on each hide, including one that hidePopup reports itself, so both ways of
        // closing delay the next opening.
        x->lasthidetime = juce::Time::currentTimeMillis();
        if (DataViewComponent *owner = cell->liveOwner())
            owner->removeClickScreen();
    } else if (msg == sym("colorwell_begintransaction")) {
        // Set before the cell is called, so a value that arrives during the begin change already
        // counts as inside the transaction.
        x->intransaction = 1;
        cell->notifyBegin();
    } else if (msg == sym("colorwell_endtransaction")) {
        cell->notifyEnd();
        x->intransaction = 0;
    } else if (msg == sym("free")) {
        // The well sends "free" to the link too, so the sender's class has to be checked before
        // the pop-up is marked as gone.
        if (sender && object_classname(sender) == sym("colorpopup")) {
            if (cell->colorPopup == sender)
                cell->colorPopup = nullptr;
            x->popupfreed = 1;
        }
    }
}

void colorcomponentproxy_clickinscreen(t_colorcomponentproxy *x) {
    // Once the pop-up object is gone there is nothing to close, and the click is ignored.
    if (x && x->cell && !x->popupfreed)
        x->cell->hidePopup();
}

} // extern "C"

extern "C" {

object *colorcomponentproxy_makewell(t_colorcomponentproxy *x, symbol *attrname, char isfill,
                                     const t_fillspec *fill) {
    if (!x)
        return nullptr;
    colorcomponentproxy_freewell(x);
    // The patcher is made on the first opening and reused afterwards; freewell takes out only the
    // well.
    if (!x->patcher) {
        dictionary *settings = dictionary_new();
        dictionary_appendlong(settings, sym("toolbarvisible"), 0);
        x->patcher = qor::generated_patcher_new(settings);
        if (!x->patcher)
            return nullptr;
    }
    // Value by value: a name with blanks, "@" or quotes stays one name.
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("qorclass"), sym("colorwell"));
    dictionary_appendsym(d, sym("colorattrname"), attrname ? attrname : sym(""));
    dictionary_appendlong(d, sym("isfillattr"), isfill ? 1 : 0);
    dictionary_appendlong(d, sym("hidden"), 1);
    if (fill) {
        atom c[4];
        atom_setfloat(c + 0, fill->color.red);
        atom_setfloat(c + 1, fill->color.green);
        atom_setfloat(c + 2, fill->color.blue);
        atom_setfloat(c + 3, fill->color.alpha);
        dictionary_appendatoms(d, sym("color"), 4, c);
    }
    atom a, made;
    atom_setobj(&a, d);
    // Starts as null, so a creation that yields nothing makes this function return null and the
    // cell opens no pop-up.
    atom_setobj(&made, nullptr);
    jpatcher_newobject(x->patcher, sym("newobject"), 1, &a, &made);
    object_free(d);
    x->well = static_cast<object *>(atom_getobj(&made));
    if (x->well)
        object_attach_byptr_register(x, x->well, sym("box"));
    return x->well;
}

void colorcomponentproxy_freewell(t_colorcomponentproxy *x) {
    if (!x || !x->well)
        return;
    object *well = x->well;
    // Cleared and detached before the deletion, so the link neither hears this well's "free" nor
    // keeps a pointer to it.
    x->well = nullptr;
    object_detach_byptr(x, well);
    if (x->patcher)
        jpatcher_deleteobj(x->patcher, well);
}

} // extern "C"
