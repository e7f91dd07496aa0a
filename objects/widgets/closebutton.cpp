/*
** objects/widgets/closebutton.cpp
** The "closebutton" box: a round close button placed in a patcher. Its
** colours start as the theme's at creation and are its own attributes
** after that; a click on its button, or the message "click", tells the
** objects attached to it "mousedown".
*/
#include "objects/objects_entries.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "windows/frame/bars/close_button.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <cstddef>
#include <new>

namespace {

// Registers a patcher box whose visible part is a CloseButton component. Instances are built from
// a dictionary, with init filling in the defaults; each patcher view that opens then receives a
// button of its own, and the box keeps just a borrowed pointer to the latest. The "click" message
// goes out to attached objects as a notification. The jbox must stay the first member, because the
// code casts between jbox and CloseButtonBox pointers.
struct CloseButtonBox {
    jbox b;
    CloseButton *button; // the last view's, which owns it
    jrgba bgcolor;
    jrgba color;
};

constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

qorclass *g_class = nullptr;

using qor::as_method;

jrgba theme(const char *name) { return qor::theme_jrgba(name, {0, 0, 0, 1}); }

// Handed to box_from_dictionary as a callback. The cast holds because g_class is created with
// sizeof(CloseButtonBox) and the jbox sits at offset 0.
void init(jbox *b) {
    auto *x = reinterpret_cast<CloseButtonBox *>(b);
    x->button = nullptr;
    x->bgcolor = theme("toolbar_enabled_off");
    x->color = theme("toolbar_background_active");
}

void *closebutton_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init);
}

// The button is not deleted here, since the view owns it.
void closebutton_free(CloseButtonBox *x) { jbox_free(&x->b); }

void closebutton_newpatcherview(CloseButtonBox *x, object *view) {
    // The nothrow form yields null when memory runs out; the box then stays usable without a
    // button in this view.
    auto *button = new (std::nothrow) CloseButton(juce::String());
    if (!button)
        return;
    button->setOwner(&x->b.b_ob);
    button->setVisible(true);
    // Passes the button to the view, which owns it from here on. A second view overwrites the
    // pointer kept below.
    object_method(view, gensym("setcontainedcomponent"), x, button);
    x->button = button;
}

// The view deletes the button with the box's component.
void closebutton_freepatcherview(CloseButtonBox *x, object *) { x->button = nullptr; }

// Shared by both visibility messages, as this box keeps no state that depends on being shown.
void closebutton_nothing(CloseButtonBox *, object *) {}

void closebutton_click(CloseButtonBox *x) { object_notify(x, gensym("mousedown"), nullptr); }

void *closebutton_notify(CloseButtonBox *x, symbol *s, symbol *msg, void *sender, void *data) {
    return jbox_notify(&x->b, s, msg, sender, data);
}

// Exposes a jrgba field as four float64 values starting at offset, so its components must lie in
// sequence as doubles. The attribute is added first because the properties below are attached to
// it by name.
void add_rgba(qorclass *c, const char *name, size_t offset) {
    class_addattr(c, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr,
                                           as_method(jgraphics_attr_setrgba), 0, qlong(offset)));
    class_attr_addattr_parse(c, gensym(name), gensym("style"), gensym("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, gensym(name), gensym("paint"), gensym("long"), 0, "1");
}

} // namespace

void closebutton_initclass(void) {
    // Makes repeated calls harmless; if class_new fails, g_class stays null and a later call tries
    // again.
    if (g_class)
        return;
    qorclass *c = class_new("closebutton", as_method(closebutton_new), as_method(closebutton_free),
                            sizeof(CloseButtonBox), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    // Must come before the patching_rect default below, as that attribute is not added in this
    // function.
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(closebutton_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(closebutton_newpatcherview), "newpatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(closebutton_freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(closebutton_nothing), "patcherview_vis", ATOM_CANT, 0);
    class_addmethod(c, as_method(closebutton_nothing), "patcherview_invis", ATOM_CANT, 0);
    class_addmethod(c, as_method(closebutton_click), "click", 0);
    add_rgba(c, "bgcolor", offsetof(CloseButtonBox, bgcolor));
    add_rgba(c, "color", offsetof(CloseButtonBox, color));
    class_attr_addattr_parse(c, gensym("patching_rect"), gensym("default"), gensym("float64"), 0, "0 0 13 13");
    class_register(gensym("box"), c);
    g_class = c;
}
