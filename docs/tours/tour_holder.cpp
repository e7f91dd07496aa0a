/*
** docs/tours/tour_holder.cpp
** The tour holder: made by a stop's patcher view, it answers the view's
** holder messages for the overlay and hands it the tour view to lie over.
*/
#include "docs/tours/tour_holder.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "docs/tours/tour_guide.h"
#include "docs/tours/tour_holder_component.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/obex.h"

#include <cstddef>
#include <mutex>

namespace {

// Stands between a stop's patcher view and the overlay component that shows it. The view's
// messages arrive as class methods and are passed on to the component, which the holder creates
// and deletes. The tour view to lie over comes in through the "ownerview" attribute, usually from
// the dictionary given at construction. Most methods tolerate a missing component, as the pointer
// is cleared before the component is deleted.
qorclass *s_class = nullptr;
std::once_flag s_once;

symbol *sym(const char *name) { return gensym(name); }

qerr get_ownerview(_tourholder *x, object *, qlong *argc, atom **argv) {
    object *view = x->component ? x->component->getOwnerView() : nullptr;
    return qor::attr_answer_obj(argc, argv, view);
}

qerr set_ownerview(_tourholder *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ)
        return QERR_GENERIC;
    if (x->component)
        x->component->setOwnerView(static_cast<object *>(atom_getobj(argv)));
    return QERR_NONE;
}

void *holder_new(symbol *, qlong argc, atom *argv) {
    // The view is required as the first argument; without it no holder is made. The attribute
    // dictionary in second place is optional.
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = static_cast<_tourholder *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->view = static_cast<object *>(atom_getobj(argv));
    x->component = new TourHolderComponent(x->view);
    // The component has to exist by now, because the "ownerview" setter stores nothing in the
    // record and would drop the view without it.
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_OBJ && atom_getobj(argv + 1))
        attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv + 1)));
    return x;
}

void holder_free(_tourholder *x) {
    if (TourHolderComponent *c = x->component) {
        // With the pointer cleared first, a message reaching the holder during the deletion finds
        // no component. The patcher component is let go before the overlay is destroyed.
        x->component = nullptr;
        c->setPatcherComponent(nullptr);
        delete c;
    }
}

void holder_notify(_tourholder *) {}

void holder_vis(_tourholder *x) {
    if (!x->component)
        return;
    // The attribute is written only when it is off, so showing a visible view again causes no
    // needless change.
    if (!object_attr_getlong(x->view, sym("visible")))
        object_attr_setchar(x->view, sym("visible"), 1);
    x->component->animateVisible();
}

void holder_invis(_tourholder *x, qlong) {
    if (x->component)
        x->component->invis();
}

void *holder_getrect(_tourholder *x, qrect *r) {
    if (x->component && r) {
        const auto b = x->component->getBounds();
        *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    }
    return nullptr;
}

void *holder_getpatcherrect(_tourholder *x, qrect *r) {
    if (x->component && r) {
        // Gives the patcher's area inside the overlay, unlike "getrect", which gives the overlay's
        // own bounds. The guide takes its mask offsets from this origin.
        const auto b = x->component->getPatcherRect();
        *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    }
    return nullptr;
}

// The overlay's size follows the window's frame, not the view.
void *holder_setrect(_tourholder *, const qrect *) { return nullptr; }

void *holder_getdefaultfocuscomponent(_tourholder *x, juce::Component **out) {
    // A component that does not want the keyboard is reported as null, both through the pointer
    // and as the return value.
    juce::Component *c = x->component && x->component->getWantsKeyboardFocus() ? x->component : nullptr;
    if (out)
        *out = c;
    return c;
}

void *holder_getcomponentpeer(_tourholder *x, juce::ComponentPeer **out) {
    juce::ComponentPeer *peer = x->component ? x->component->getPeer() : nullptr;
    if (out)
        *out = peer;
    return peer;
}

void *holder_paintsbackground(_tourholder *) { return reinterpret_cast<void *>(qlong(1)); }

void *holder_helpok(_tourholder *, qlong *ok) {
    if (ok)
        *ok = 0;
    return nullptr;
}

void holder_setguide(_tourholder *x, object *guide) {
    // The cast holds because the object header is the first member of the guide's record.
    if (x->component)
        x->component->setGuide(reinterpret_cast<_tourguide *>(guide));
}

void holder_updateownerrect(_tourholder *x) {
    // The guide sends this, deferred, after the tour view's rectangle has changed.
    if (x->component)
        x->component->updateOwnerRect();
}

void make_class() {
    qorclass *c = class_new("tourholder", qor::as_method(holder_new), qor::as_method(holder_free),
                            sizeof(_tourholder), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(_tourholder, obex));
    const auto add = [c](auto fn, const char *name) { class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0); };
    add(holder_notify, "notify");
    add(holder_vis, "vis");
    add(holder_invis, "invis");
    add(holder_getrect, "getrect");
    add(holder_getpatcherrect, "getpatcherrect");
    add(holder_setrect, "setrect");
    add(holder_getdefaultfocuscomponent, "getdefaultfocuscomponent");
    add(holder_getcomponentpeer, "getcomponentpeer");
    add(holder_paintsbackground, "paintsbackground");
    add(holder_helpok, "helpok");
    add(holder_setguide, "setguide");
    add(holder_updateownerrect, "updateownerrect");
    // The offset is 0 because both accessors are given: the value lives in the component and not
    // in the holder's record.
    class_addattr(c, attr_offset_new(sym("ownerview"), sym("object"), 0, qor::as_method(get_ownerview),
                                     qor::as_method(set_ownerview), 0));
    class_register(sym("nobox"), c);
    s_class = c;
}

} // namespace

extern "C" void tourholder_initclass(void) { std::call_once(s_once, make_class); }
