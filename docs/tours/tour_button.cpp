/*
** docs/tours/tour_button.cpp
** The tour button box: its clicks in a locked view, and with
** "unlockedclick" its clicks in an unlocked one, heard as its patcher's
** box listener.
*/
#include "docs/tours/tour_button.h"

#include "core/classes/class_record.h"
#include "docs/tours/tour_mask.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <mutex>

namespace {

// Turns presses on a button box into notices that carry the box's identifier; a guide attached to
// the box acts on the mouse-up one. Presses come by two paths: the box's own mouse methods, and
// the patcher's box listener calls, which count only with the flag set and the view unlocked. The
// attribute setter keeps the listener registration in step with the flag, and freeing the button
// takes the registration back. The class is made once and kept in s_class, which the constructor
// needs.
qorclass *s_class = nullptr;
std::once_flag s_once;

symbol *sym(const char *name) { return gensym(name); }

void tell(_tourbutton *x, const char *notice) { object_notify(x, sym(notice), x->identifier); }

void tourbutton_paint(_tourbutton *x, object *view) {
    if (!x->unlockedclick)
        qor::tour_paint_outline(&x->b, view, 2, x->identifier);
}

void tourbutton_mousedown(_tourbutton *x, object *, double, double, qlong) { tell(x, "tour_mousedown"); }
void tourbutton_mouseup(_tourbutton *x, object *, double, double, qlong) { tell(x, "tour_mouseup"); }

void tourbutton_mouseenter(_tourbutton *x, object *view, double, double, qlong) {
    jmouse_setcursor(view, &x->b.b_ob, JMOUSE_CURSOR_POINTINGHAND);
}

void tourbutton_mouseleave(_tourbutton *x, object *view, double, double, qlong) {
    jmouse_setcursor(view, &x->b.b_ob, JMOUSE_CURSOR_ARROW);
}

// A locked view already sends the button its own presses: the listener
// path acts only while the view is unlocked, so a click counts once.
bool unlocked_press(_tourbutton *x, object *box, object *view) {
    // The listener hangs on the patcher, so the box reported may be another one; comparing its
    // object with this button filters those out.
    return x->unlockedclick && box && jbox_get_object(box) == &x->b.b_ob && view &&
           !patcherview_get_locked(view);
}

void tourbutton_boxmousedown(_tourbutton *x, object *box, object *view) {
    if (unlocked_press(x, box, view))
        tell(x, "tour_mousedown");
}

void tourbutton_boxmouseup(_tourbutton *x, object *box, object *view) {
    if (unlocked_press(x, box, view))
        tell(x, "tour_mouseup");
}

// The patcher is looked up under "#P" at each call rather than stored in the record; callers must
// expect null.
object *patcher_of(_tourbutton *x) {
    void *p = nullptr;
    return object_obex_lookup(x, sym("#P"), &p) == QERR_NONE ? static_cast<object *>(p) : nullptr;
}

qerr set_unlockedclick(_tourbutton *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    // Any non-zero value counts as 1, so setting 5 over 1 is no change and returns below without
    // adding the listener a second time.
    const char on = atom_getlong(argv) ? 1 : 0;
    if (on == x->unlockedclick)
        return QERR_NONE;
    x->unlockedclick = on;
    // With no patcher found, the flag still changes but no registration is touched.
    if (object *p = patcher_of(x)) {
        if (on)
            jpatcher_addboxlistener(p, &x->b.b_ob);
        else
            jpatcher_removeboxlistener(p, &x->b.b_ob);
    }
    jbox_redraw(&x->b);
    return QERR_NONE;
}

void *tourbutton_new(symbol *, qlong argc, atom *argv) {
    return qor::tour_box_new(s_class, offsetof(_tourbutton, identifier), argc, argv);
}

void tourbutton_free(_tourbutton *x) {
    // The registration names this box, so it has to go while the box is still whole, before
    // jbox_free.
    if (x->unlockedclick)
        if (object *p = patcher_of(x))
            jpatcher_removeboxlistener(p, &x->b.b_ob);
    jbox_free(&x->b);
}

void make_class() {
    qorclass *c = class_new("tourbutton", qor::as_method(tourbutton_new), qor::as_method(tourbutton_free),
                            sizeof(_tourbutton), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const auto add = [c](auto fn, const char *name) { class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0); };
    add(tourbutton_paint, "paint");
    add(tourbutton_mousedown, "mousedown");
    add(tourbutton_mouseup, "mouseup");
    add(tourbutton_mouseenter, "mouseenter");
    add(tourbutton_mouseleave, "mouseleave");
    add(tourbutton_boxmousedown, "boxmousedown");
    add(tourbutton_boxmouseup, "boxmouseup");
    qor::tour_box_addsymbol(c, "identifier", offsetof(_tourbutton, identifier));
    // The setter is handed over so that a change of the flag also adds or removes the listener; a
    // plain store at the offset would leave the two out of step.
    qor::tour_box_addonoff(c, "unlockedclick", offsetof(_tourbutton, unlockedclick), "Unlocked Click", true,
                           qor::as_method(set_unlockedclick));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 50. 50.");
    class_register(sym("box"), c);
    s_class = c;
}

} // namespace

extern "C" void tourbutton_initclass(void) { std::call_once(s_once, make_class); }
