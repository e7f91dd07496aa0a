/*
** windows/auxiliary/jpopupholder.cpp
** The pop-over's window object: the window messages a patcher view sends,
** and attributes that live in the pop-over component's fields.
*/
#include "windows/auxiliary/jpopupholder.h"
#include "windows/auxiliary/jpopupholder_component.h"
#include "windows/auxiliary/window_follower.h"

#include "core/classes/class_record.h"
#include "patcherview/view/patcherview_toolkit.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string_view>

namespace {

// Gives a pop-over component the form of a window object that a patcher view can drive with
// messages. Making one builds the component for the view, takes over the view's rectangle, applies
// an optional dictionary of attributes and then places the pop-over near its toolbar button.
// Except for autodismiss, which is a field of the object, attribute values live in the component:
// a table pairs each name with a getter and a setter, and one shared pair of accessors finds the
// row by name. The class must be registered before the first object is made.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

// Methods return void *, so plain numbers travel inside the pointer value.
void *answer(qlong v) { return reinterpret_cast<void *>(v); }

// ---- attributes ----

using Getter = qlong (*)(JPopupHolderComponent &, atom *); // values written, at most 4
using Setter = void (*)(JPopupHolderComponent &, qlong, atom *);

// One row of the attribute table. The getter returns how many atoms it wrote, which must not
// exceed the four that attr_get sets aside. The setter is given the atom count, which matters only
// where a row needs more than one.
struct Attribute {
    const char *name;
    const char *type;
    qlong count;
    Getter get;
    Setter set;
};

// Returns the number of atoms written, so a getter can be this single call.
qlong put_long(atom *a, qlong v) {
    atom_setlong(a, v);
    return 1;
}
qlong put_float(atom *a, double v) {
    atom_setfloat(a, v);
    return 1;
}

// The row order is also the order of registration, and make_class uses one row to place
// autodismiss. A new row here is registered and served without further code.
const Attribute k_attributes[] = {
    {"ownerview", "object", 1,
     [](JPopupHolderComponent &c, atom *a) -> qlong {
         atom_setobj(a, c.getOwnerView());
         return 1;
     },
     [](JPopupHolderComponent &c, qlong, atom *a) {
         // Anything other than an object clears the owner view.
         c.setOwnerView(atom_gettype(a) == ATOM_OBJ ? static_cast<object *>(atom_getobj(a))
                                                    : nullptr);
     }},
    {"toolbarcmd", "symbol", 1,
     [](JPopupHolderComponent &c, atom *a) -> qlong {
         // A null command is reported as a real symbol, so readers never receive null; the setter
         // turns that same symbol back into null.
         atom_setsym(a, c.toolbarCommand ? c.toolbarCommand : sym(""));
         return 1;
     },
     [](JPopupHolderComponent &c, qlong, atom *a) {
         symbol *s = atom_getsym(a);
         c.toolbarCommand = s && s != sym("") ? s : nullptr;
     }},
    {"followownerview", "char", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_long(a, c.followOwnerView); },
     [](JPopupHolderComponent &c, qlong, atom *a) { c.followOwnerView = atom_getlong(a) != 0; }},
    {"ignorekeypresses", "char", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_long(a, c.ignoreKeyPresses); },
     [](JPopupHolderComponent &c, qlong, atom *a) { c.ignoreKeyPresses = atom_getlong(a) != 0; }},
    {"positioninsidetoolbar", "char", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_long(a, c.positionInsideToolbar); },
     [](JPopupHolderComponent &c, qlong, atom *a) {
         // As with the other flags, any nonzero number counts as on: setting 5 reads back as 1.
         c.positionInsideToolbar = atom_getlong(a) != 0;
     }},
    {"drawarrow", "char", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_long(a, c.drawArrow); },
     [](JPopupHolderComponent &c, qlong, atom *a) {
         c.drawArrow = atom_getlong(a) != 0;
         c.repaint();
     }},
    {"candragbackground", "char", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_long(a, c.canDragBackground); },
     [](JPopupHolderComponent &c, qlong, atom *a) { c.canDragBackground = atom_getlong(a) != 0; }},
    {"clickscreenshouldblockmouse", "char", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_long(a, c.clickScreenBlocksMouse); },
     [](JPopupHolderComponent &c, qlong, atom *a) {
         // Turning the flag on sets up the click screen at once; turning it off only records the
         // value here.
         c.clickScreenBlocksMouse = atom_getlong(a) != 0;
         if (c.clickScreenBlocksMouse)
             c.setupClickScreenComponent();
     }},
    {"borderthickness", "float32", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_float(a, c.borderThickness); },
     [](JPopupHolderComponent &c, qlong, atom *a) {
         c.setBorderThickness(float(atom_getfloat(a)));
     }},
    {"bordercornersize", "float32", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_float(a, c.cornerSize); },
     [](JPopupHolderComponent &c, qlong, atom *a) {
         c.cornerSize = float(atom_getfloat(a));
         c.repaint();
     }},
    {"bordercolor", "float32", 4,
     [](JPopupHolderComponent &c, atom *a) -> qlong {
         const juce::Colour k = c.borderColour;
         atom_setfloat(a, k.getFloatRed());
         atom_setfloat(a + 1, k.getFloatGreen());
         atom_setfloat(a + 2, k.getFloatBlue());
         atom_setfloat(a + 3, k.getFloatAlpha());
         return 4;
     },
     [](JPopupHolderComponent &c, qlong n, atom *a) {
         // attr_set promises just one atom, so a shorter list has to be refused before the other
         // three are read. The colour then stays as it was.
         if (n < 4)
             return;
         // The order is red, green, blue, alpha, each from 0 to 1. A juce::Colour keeps 8 bits a
         // channel, so a value read back can differ slightly from the one set.
         c.borderColour =
             juce::Colour::fromFloatRGBA(float(atom_getfloat(a)), float(atom_getfloat(a + 1)),
                                         float(atom_getfloat(a + 2)), float(atom_getfloat(a + 3)));
         c.repaint();
     }},
    {"toolbaroffset", "float32", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_float(a, c.toolbarOffset); },
     [](JPopupHolderComponent &c, qlong, atom *a) {
         // The fraction is dropped toward zero: 7.9 is kept, and read back, as 7.
         c.toolbarOffset = int(atom_getfloat(a));
         c.repaint();
     }},
    {"animationtime", "float32", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_float(a, c.animationTime); },
     [](JPopupHolderComponent &c, qlong, atom *a) {
         // Cut to a whole number and kept from going negative: 250.7 becomes 250 and -20 becomes
         // 0.
         c.animationTime = std::max(0, int(atom_getfloat(a)));
     }},
    {"animationgrowpos", "char", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_long(a, c.growPosition); },
     [](JPopupHolderComponent &c, qlong, atom *a) { c.growPosition = int(atom_getlong(a)); }},
    {"followedges", "char", 1,
     [](JPopupHolderComponent &c, atom *a) { return put_long(a, c.followEdges); },
     [](JPopupHolderComponent &c, qlong, atom *a) {
         // The component keeps the value whether or not a follower exists; one that is already
         // attached is told as well, so the change reaches it at once.
         c.followEdges = int(atom_getlong(a));
         if (WindowFollower *f = c.getFollower())
             f->setEdges(c.followEdges);
     }},
};

// Asks the attribute object for its name and compares symbols by pointer, which works because
// gensym returns the same symbol for the same text. Returns null for a name outside the table,
// which both accessors report as an error.
const Attribute *attribute_of(object *attr) {
    auto *name = static_cast<symbol *>(object_method(attr, sym("getname")));
    for (const Attribute &a : k_attributes)
        if (name == sym(a.name))
            return &a;
    return nullptr;
}

qerr attr_get(t_jpopupholder *x, object *attr, qlong *argc, atom **argv) {
    const Attribute *a = attribute_of(attr);
    if (!a || !x->p_component || !argc || !argv)
        return QERR_GENERIC;
    // The getter writes into a local array first, because the number of values to ask
    // atom_alloc_array for is known only once it has run.
    atom values[4];
    const qlong n = a->get(*x->p_component, values);
    char allocated = 0;
    if (atom_alloc_array(n, argc, argv, &allocated) != QERR_NONE)
        return QERR_GENERIC;
    // The caller's count is then set to the number written, four for bordercolor and one for the
    // other rows.
    std::copy(values, values + n, *argv);
    *argc = n;
    return QERR_NONE;
}

qerr attr_set(t_jpopupholder *x, object *attr, qlong argc, atom *argv) {
    const Attribute *a = attribute_of(attr);
    // Requiring one atom here lets the single-value setters read the first atom without a check of
    // their own.
    if (!a || !x->p_component || argc < 1 || !argv)
        return QERR_GENERIC;
    a->set(*x->p_component, argc, argv);
    return QERR_NONE;
}

// ---- the window object ----

void *holder_new(symbol *, qlong argc, atom *argv) {
    // Only the view is required; it must be a non-null object in the first atom.
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = static_cast<t_jpopupholder *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->p_view = static_cast<object *>(atom_getobj(argv));
    // A failed allocation gives null instead of an exception, so the half-made object can be freed
    // and null returned. holder_free copes with the missing component.
    x->p_component = new (std::nothrow) JPopupHolderComponent(x->p_view);
    if (!x->p_component) {
        object_free(x);
        return nullptr;
    }
    qrect r{};
    if (patcherview_get_rect(x->p_view, &r) == QERR_NONE)
        x->p_component->setrect(r);
    // A second argument that is not a dictionary is ignored, and the pop-over is still made.
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_OBJ && atom_getobj(argv + 1) &&
        object_classname(atom_getobj(argv + 1)) == sym("dictionary"))
        attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv + 1)));
    // Comes after the dictionary, so that placement runs with the attributes it has set.
    x->p_component->positionNearToolbarButton();
    return x;
}

void holder_free(t_jpopupholder *x) {
    delete x->p_component;
    x->p_component = nullptr;
}

void *holder_notify(t_jpopupholder *, symbol *, symbol *, void *, void *) { return answer(0); }

void *holder_vis(t_jpopupholder *x, qlong) {
    // Without a running toolkit the request is dropped. autodismiss is read at each showing, so a
    // change applies from the next "vis".
    if (x->p_component && qor::patcherview_toolkit_running())
        x->p_component->vis(x->p_autodismiss != 0);
    return nullptr;
}

void *holder_invis(t_jpopupholder *x, qlong) {
    if (!x->p_component)
        return nullptr;
    // The bounds are taken before hiding and stored as the patcher's "defrect". p_view is used
    // only while the component still reports a view.
    const juce::Rectangle<int> b = x->p_component->getBounds();
    const qrect r{double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    if (object *patcher = x->p_component->getView() ? patcherview_get_patcher(x->p_view) : nullptr)
        object_attr_set_rect(patcher, sym("defrect"), &r);
    x->p_component->invis();
    return nullptr;
}

void *holder_getrect(t_jpopupholder *x, qrect *r) {
    // The answer is 0 with the rectangle untouched when there is nothing to read, and -1 once it
    // has been filled in.
    if (!r || !x->p_component)
        return answer(0);
    const juce::Rectangle<int> b = x->p_component->getrect();
    *r = {double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    return answer(-1);
}

void *holder_setrect(t_jpopupholder *x, const qrect *r) {
    if (!r || !x->p_component)
        return answer(0);
    x->p_component->setrect(*r);
    return answer(-1);
}

// Pairs with holder_didsetwindowrect, which attaches a follower again: between the two messages
// the rectangle can change with none attached.
void *holder_willsetwindowrect(t_jpopupholder *x) {
    if (x->p_component)
        x->p_component->dropWindowFollower();
    return nullptr;
}

void *holder_didsetwindowrect(t_jpopupholder *x) {
    if (x->p_component)
        x->p_component->addWindowFollower();
    return nullptr;
}

void *holder_getdefaultfocuscomponent(t_jpopupholder *x, juce::Component **out) {
    // A pop-over that does not want the keyboard answers null, both in the return value and
    // through out.
    juce::Component *c =
        x->p_component && x->p_component->getWantsKeyboardFocus() ? x->p_component : nullptr;
    if (out)
        *out = c;
    return c;
}

void *holder_getcomponentpeer(t_jpopupholder *x, juce::ComponentPeer **out) {
    // Null while the component has no native window of its own.
    juce::ComponentPeer *peer = x->p_component ? x->p_component->getPeer() : nullptr;
    if (out)
        *out = peer;
    return peer;
}

void *holder_paintsbackground(t_jpopupholder *) { return answer(1); }

void *holder_helpok(t_jpopupholder *, qlong *out) {
    if (out)
        *out = 0;
    return answer(0);
}

// The view asks its window for these as it asks a document window: the
// pop-over is its own window record, and closing it hides the view.
void *holder_getwind(t_jpopupholder *x) { return x; }

void *holder_close(t_jpopupholder *x) {
    // Nothing is deleted directly here; the component lasts until holder_free.
    patcherview_set_visible(x->p_view, 0);
    return nullptr;
}

void make_class() {
    qorclass *c = class_new("jpopupholder", qor::as_method(holder_new), qor::as_method(holder_free),
                            sizeof(t_jpopupholder), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    auto cant = [c](auto *fn, const char *name) {
        class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0);
    };
    cant(holder_notify, "notify");
    cant(holder_vis, "vis");
    cant(holder_invis, "invis");
    cant(holder_getrect, "getrect");
    cant(holder_setrect, "setrect");
    cant(holder_willsetwindowrect, "willsetwindowrect");
    cant(holder_didsetwindowrect, "didsetwindowrect");
    cant(holder_getdefaultfocuscomponent, "getdefaultfocuscomponent");
    cant(holder_getcomponentpeer, "getcomponentpeer");
    cant(holder_paintsbackground, "paintsbackground");
    cant(holder_helpok, "helpok");
    cant(holder_getwind, "getwind");
    cant(holder_close, "close");
    // One getter and one setter serve every row; they tell the rows apart by the attribute's name.
    const method get = qor::as_method(attr_get), set = qor::as_method(attr_set);
    for (const Attribute &a : k_attributes) {
        // Renaming this row in the table would leave autodismiss unregistered, and moving it would
        // change its place. With null accessors and a field offset, autodismiss is read and
        // written straight in the object.
        if (a.name == std::string_view(
                          "followownerview")) // registered in the table's order, autodismiss third
            class_addattr(c, attr_offset_new(sym("autodismiss"), sym("char"), 0, nullptr, nullptr,
                                             offsetof(t_jpopupholder, p_autodismiss)));
        // Rows with more than one value, such as bordercolor with four, need the array form. The
        // offset is 0 because the accessors reach the component instead of a field.
        class_addattr(c, a.count > 1 ? attr_offset_array_new(sym(a.name), sym(a.type), a.count, 0,
                                                             get, set, 0, 0)
                                     : attr_offset_new(sym(a.name), sym(a.type), 0, get, set, 0));
    }
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

// Repeated or simultaneous calls still build one class, and a caller that arrives during the first
// call waits for it to finish.
void jpopupholder_initclass() { std::call_once(g_once, make_class); }
