/*
** docs/tours/tour_mask.cpp
** The tour mask box, and what both tour boxes share: how they are made
** from their dictionaries, declared and drawn.
*/
#include "docs/tours/tour_mask.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/patcherview.h"
#include "qor/preferences.h"
#include "qor/translation.h"

#include <mutex>

namespace {

qorclass *s_class = nullptr;
std::once_flag s_once;

symbol *sym(const char *name) { return gensym(name); }

bool is_set(symbol *s) { return s && s != sym(""); }

// The outline has dashes of 4 and carries the command as its text.
void tourmask_paint(_tourmask *x, object *view) {
    qor::tour_paint_outline(&x->b, view, 4, x->command);
}

// A press straight on the box needs both clickenabled and a non-null command, whereas
// toolbarmousedown needs only one of them.
void tourmask_mousedown(_tourmask *x, object *, double, double, qlong) {
    if (x->clickenabled && x->command)
        object_notify(x, sym("tourmask_mousedown"), x->command);
}

// Sent by TourHolderComponent::mouseDown when no toolbar control took the press. The view, point
// and last argument are not used; the notice carries just the command.
void tourmask_toolbarmousedown(_tourmask *x, object *, double *, qlong) {
    if (x->command || x->clickenabled)
        object_notify(x, sym("tourmask_mousedown"), x->command);
}

// The offset tells the shared maker where this box keeps its symbol, so it can fill the field
// without knowing the type.
void *tourmask_new(symbol *, qlong argc, atom *argv) { return qor::tour_box_new(s_class, offsetof(_tourmask, command), argc, argv); }

void tourmask_free(_tourmask *x) { jbox_free(&x->b); }

void make_class() {
    qorclass *c = class_new("tourmask", qor::as_method(tourmask_new), qor::as_method(tourmask_free),
                            sizeof(_tourmask), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Goes with tour_box_new, which makes no box unless its first argument is an object, read as
    // the creation dictionary.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, qor::as_method(tourmask_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(tourmask_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(tourmask_toolbarmousedown), "toolbarmousedown", ATOM_CANT, 0);
    qor::tour_box_addsymbol(c, "command", offsetof(_tourmask, command));
    // Declared without the paint attribute, because the outline does not show this setting;
    // command has it, since its text is drawn.
    qor::tour_box_addonoff(c, "clickenabled", offsetof(_tourmask, clickenabled), "Click Enabled", false,
                           nullptr);
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 50. 50.");
    class_register(sym("box"), c);
    s_class = c;
}

} // namespace

extern "C" void tourmask_initclass(void) { std::call_once(s_once, make_class); }

namespace qor {

void tour_paint_outline(jbox *box, object *view, double dash, symbol *text) {
    if (!view || patcherview_get_locked(view))
        return;
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    // A box whose rectangle cannot be had for this view is not drawn.
    if (!g || jbox_get_rect_for_view(&box->b_ob, view, &r) != QERR_NONE)
        return;
    const jrgba black = {0, 0, 0, 1};
    jgraphics_set_source_jrgba(g, &black);
    jgraphics_set_line_width(g, 1);
    const double dashes[2] = {dash, dash};
    // Equal on and off lengths, so a dash of 4 draws 4, skips 4 and repeats, starting at the
    // rectangle's corner.
    jgraphics_set_dash(g, dashes, 2, 0);
    // Drawn from 0, 0 in the box's own space, so only the width and height of r are used.
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_stroke(g);
    if (!is_set(text))
        return;
    t_jfont *font = jfont_create(preferences_getsystemfontname()->name, JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_NORMAL, 11);
    t_jtextlayout *layout = jtextlayout_create();
    // If the font or the layout cannot be made, the text is left out and the outline stands alone.
    if (font && layout) {
        jtextlayout_set(layout, text->name, font, 0, 0, r.width, r.height, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED,
                        t_jgraphics_textlayout_flags(0));
        jtextlayout_settextcolor(layout, &black);
        jtextlayout_draw(layout, g);
    }
    if (layout)
        jtextlayout_destroy(layout);
    jfont_destroy(font);
}

void *tour_box_new(qorclass *c, size_t symoffset, qlong argc, atom *argv) {
    // Checked before anything is allocated, so a refusal has nothing to undo.
    if (!c || argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = static_cast<jbox *>(object_alloc(c));
    if (!x)
        return nullptr;
    if (jbox_new(x, 66, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // Both boxes start from the empty symbol, then take their dictionary.
    *reinterpret_cast<symbol **>(reinterpret_cast<char *>(x) + symoffset) = sym("");
    // Must follow the line above: a symbol in the dictionary then replaces the empty one, and one
    // missing from it leaves the field empty rather than null. The other way round, each loaded
    // symbol would be wiped.
    attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv)));
    // Called last, once the attributes hold their loaded values.
    jbox_ready(x);
    return x;
}

// The field at the offset must be a symbol pointer, since no getter or setter is given and values
// go straight to it. The "save" and "paint" attributes are both set to 1.
void tour_box_addsymbol(qorclass *c, const char *name, size_t offset) {
    class_addattr(c, attr_offset_new(sym(name), sym("symbol"), 0, nullptr, nullptr, qlong(offset)));
    class_attr_addattr_parse(c, sym(name), sym("save"), sym("long"), 0, "1");
    class_attr_addattr_parse(c, sym(name), sym("paint"), sym("long"), 0, "1");
}

// The field at the offset must be a char. A null setter stores the value directly; pass one when a
// change needs more work.
void tour_box_addonoff(qorclass *c, const char *name, size_t offset, const char *label, bool paint,
                       method setter) {
    class_addattr(c, attr_offset_new(sym(name), sym("char"), 0, nullptr, setter, qlong(offset)));
    class_attr_addattr_parse(c, sym(name), sym("save"), sym("long"), 0, "1");
    if (paint)
        class_attr_addattr_parse(c, sym(name), sym("paint"), sym("long"), 0, "1");
    class_attr_addattr_parse(c, sym(name), sym("style"), sym("symbol"), 0, "onoff");
    // Formatted rather than parsed because the label is a translated symbol, found at run time.
    class_attr_addattr_format(c, sym(name), sym("label"), sym("symbol"), 0, "s", gensym_tr(label));
}

} // namespace qor
