/*
** styles/colorpanel/colorselector.cpp
** The "colorselector" box. The loop: the picker's change sets "color"
** through the attribute, whose setter shows the colour in every picker
** quietly (so nothing comes back), and whose "attr_modified" hands the
** colour to the panel object.
*/
#include "styles/colorpanel/colorselector.h"

#include "graphics/color/color_convert.h"
#include "styles/colorpanel/color_selector_listener.h"
#include "styles/colorpanel/colour_selector_with_swatches.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <new>

namespace {

// Puts one colour picker into each patcher view of the box and holds them all at the box's own
// colour. That field is the shared state: the attribute setter writes it and refreshes the
// pickers, a new view's picker starts from it, and the panel object is handed a pointer to it. The
// pickers share a single listener, made with the first view and deleted after the last picker.
// Views come and go through colorselector_newpatcherview and colorselector_freepatcherview, which
// keep the list of pickers.
qorclass *g_class = nullptr;

constexpr long kFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

symbol *sym(const char *text) { return gensym(text); }

using qor::as_method;

void show_quietly(t_colorselector *x) {
    const juce::Colour c = juce_color_from_jrgba(&x->color);
    for (auto &[view, picker] : *x->shown)
        picker->setCurrentColour(c, true);
}

void *colorselector_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<t_colorselector *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The fields get known values before anything can fail, because object_free on the failure
    // path leads to colorselector_free, which reads them.
    x->picker = nullptr;
    x->listener = nullptr;
    x->color = {1, 1, 1, 1};
    x->panel = nullptr;
    // The list must exist before the attributes are processed, since the colour setter walks it.
    x->shown = new (std::nothrow) std::vector<std::pair<object *, ColourSelectorWithSwatches *>>();
    if (!x->shown || jbox_new(&x->b, kFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    // A colour saved in the dictionary replaces the white set above.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

// The listener is taken off before the picker goes; it is null when its allocation failed.
void forget_picker(t_colorselector *x, ColourSelectorWithSwatches *picker) {
    if (x->listener)
        picker->removeChangeListener(x->listener);
    delete picker;
}

void colorselector_free(t_colorselector *x) {
    // A null list means the constructor stopped before jbox_new, so there is no box part to free.
    if (x->b.b_ob.o_magic && x->shown)
        jbox_free(&x->b);
    if (x->shown) {
        // Pickers go before the listener, which forget_picker still needs to unhook them.
        for (auto &[view, picker] : *x->shown)
            forget_picker(x, picker);
        delete x->shown;
        x->shown = nullptr;
    }
    x->picker = nullptr;
    delete x->listener;
    x->listener = nullptr;
}

qerr colorselector_color_set(t_colorselector *x, void *, qlong argc, atom *argv) {
    // Fewer than three numbers leave the colour as it was and still report no error. Three make an
    // opaque colour: 0.2 0.4 0.6 is stored as 0.2 0.4 0.6 1.
    if (argc < 3 || !argv)
        return QERR_NONE;
    x->color = {atom_getfloat(&argv[0]), atom_getfloat(&argv[1]), atom_getfloat(&argv[2]),
                argc > 3 ? atom_getfloat(&argv[3]) : 1.0};
    show_quietly(x);
    return QERR_NONE;
}

void colorselector_list(t_colorselector *x, symbol *, qlong argc, atom *argv) {
    if (argc < 4)
        return;
    // Going through the attribute, not the field, is what brings the pickers up to date and leads
    // to the panel being told. Atoms after the fourth are dropped.
    object_attr_setvalueof(x, sym("color"), 4, argv);
}

// The bare pointer is kept and the box does not free it; null stops the forwarding.
void colorselector_setpanel(t_colorselector *x, object *panel) { x->panel = panel; }

void *colorselector_notify(t_colorselector *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("attr_modified") && sender == x && data &&
        static_cast<symbol *>(object_method(data, sym("getname"))) == sym("color")) {
        // The panel receives the address of the box's own field, so a later change shows through
        // the same pointer.
        if (x->panel)
            object_method(x->panel, sym("colorchanged"), &x->color);
        return nullptr;
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

void colorselector_newpatcherview(t_colorselector *x, object *view) {
    auto *picker = new (std::nothrow) ColourSelectorWithSwatches(31, 4, 7);
    if (!picker)
        return;
    picker->setEmbedded(true);
    picker->setConsoleOwner(x);
    picker->setVisible(true);
    object_method(view, sym("setcontainedcomponent"), x, picker);
    // Made once and then shared, so closing one view must not delete it.
    if (!x->listener)
        x->listener = new (std::nothrow) ColorSelectorListener(&x->b.b_ob);
    x->shown->emplace_back(view, picker);
    x->picker = picker;
    // Without this a second view would open on the picker's own starting colour instead of the
    // box's.
    picker->setCurrentColour(juce_color_from_jrgba(&x->color), true);
    if (x->listener)
        picker->addChangeListener(x->listener);
}

void colorselector_freepatcherview(t_colorselector *x, object *view) {
    // The loop must stop after the erase, which invalidates the iterator.
    for (auto it = x->shown->begin(); it != x->shown->end(); ++it)
        if (it->first == view) {
            forget_picker(x, it->second);
            x->shown->erase(it);
            break;
        }
    // Falls back to the newest view left: with views A, B and C, closing C selects B's picker,
    // while closing A keeps C's.
    x->picker = x->shown->empty() ? nullptr : x->shown->back().second;
}

void colorselector_nothing(t_colorselector *, object *) {}

} // namespace

extern "C" {

void colorselector_initclass(void) {
    if (g_class)
        return;
    qorclass *c = class_new("colorselector", as_method(colorselector_new), as_method(colorselector_free),
                            sizeof(t_colorselector), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // colorselector_new gives up without a dictionary argument, so the class has to be marked as
    // built from one.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kFlags);
    class_addmethod(c, as_method(colorselector_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(colorselector_setpanel), "setpanel", ATOM_OBJ, 0);
    class_addmethod(c, as_method(colorselector_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(colorselector_newpatcherview), "newpatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(colorselector_freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(colorselector_nothing), "patcherview_vis", ATOM_CANT, 0);
    class_addmethod(c, as_method(colorselector_nothing), "patcherview_invis", ATOM_CANT, 0);
    // The four doubles are addressed by offset, so the colour field must stay four consecutive
    // doubles in the order red, green, blue, alpha.
    class_addattr(c, attr_offset_array_new(sym("color"), sym("float64"), 4, 0, nullptr,
                                           as_method(colorselector_color_set), 0,
                                           qlong(offsetof(t_colorselector, color))));
    class_attr_addattr_parse(c, sym("color"), sym("paint"), sym("long"), 0, "1");
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 300. 420.");
    class_register(sym("box"), c);
    // Set last, so that a call whose class_new failed can be followed by another try.
    g_class = c;
}

} // extern "C"
