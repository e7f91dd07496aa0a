/*
** objects/colorpopup.cpp
** The least colour pop-up: a colour selector window whose edits become
** the colour well's transaction notifications.
*/
#include "objects/colorpopup.h"
#include "objects/color_popup_window.h"
#include "objects/colorwell.h"

#include "core/classes/class_record.h"
#include "graphics/color/color_convert.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <mutex>

namespace {

// Ties a selector window to a colour well. popup_new only records the well and the flags; the
// first popup_show builds the window and wires its callbacks, so that edits go out as the well's
// notifications and hiding as the pop-up's own. The kFillFlag bit decides whether the colour is
// read from the well's fill or its "color" attribute, and what fill_of sends back.
// colorpopup_initclass has to run before an object is made, since popup_new allocates from
// g_class.
struct ColorPopup {
    object ob;
    object *well;
    qlong flags;
    ColorPopupWindow *window;
};

constexpr qlong kFillFlag = 8;

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

// With the fill flag the well's stored fill is the base, so a gradient keeps color1 and color2 and
// only its solid colour changes. Otherwise the fill starts zeroed, counts as solid, and all three
// colours become the picked one.
t_fillspec fill_of(ColorPopup *x, juce::Colour colour) {
    t_fillspec f{};
    if (x->flags & kFillFlag)
        colorwell_getfill(x->well, &f);
    f.color = jrgba_from_juce_color(colour);
    if (!f.gradient)
        f.color1 = f.color2 = f.color;
    return f;
}

void *popup_new(symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv)) {
        object_error(nullptr, "colorpopup: needs a colour well");
        return nullptr;
    }
    auto *x = static_cast<ColorPopup *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Kept as a bare pointer that the window's callbacks use later, so the well has to outlive the
    // edits made here.
    x->well = static_cast<object *>(atom_getobj(argv));
    x->flags = argc > 1 ? atom_getlong(argv + 1) : 0;
    x->window = nullptr;
    return x;
}

void popup_free(ColorPopup *x) {
    if (ColorPopupWindow *w = x->window) {
        // Cleared first, so colorpopup_window already answers null during hide. onEditEnded stays
        // set, and an edit still open is ended on the well.
        x->window = nullptr;
        w->onHiding = nullptr; // its owner, freeing it, knows it goes
        w->hide();
        delete w;
    }
}

void popup_show(ColorPopup *x, symbol *, qlong argc, atom *argv) {
    if (argc < 6) {
        object_error(&x->ob, "show: needs two views and a rectangle");
        return;
    }
    // The first two arguments, the views, are skipped. Reals are cut toward zero, so 100.9 becomes
    // 100.
    const juce::Rectangle<int> area(int(atom_getfloat(argv + 2)), int(atom_getfloat(argv + 3)),
                                    int(atom_getfloat(argv + 4)), int(atom_getfloat(argv + 5)));
    // Built once and reused, as hiding doesn't delete it. The callbacks hold the raw pop-up
    // pointer, which works because popup_free deletes the window with its owner.
    if (!x->window) {
        x->window = new ColorPopupWindow();
        ColorPopup *self = x;
        x->window->onEditBegan = [self] { colorwell_begintransaction(self->well); };
        x->window->onColourChanged = [self](juce::Colour c) {
            // This fill lives only for the call; whoever hears the change has to copy what it
            // keeps.
            const t_fillspec f = fill_of(self, c);
            colorwell_change(self->well, &f);
        };
        x->window->onEditEnded = [self] { colorwell_endtransaction(self->well); };
        x->window->onHiding = [self] { object_notify(self, sym("popuphiding"), nullptr); };
    }
    jrgba c{0, 0, 0, 1};
    if (x->flags & kFillFlag) {
        t_fillspec f{};
        colorwell_getfill(x->well, &f);
        c = f.color;
    } else {
        object_attr_getjrgba(x->well, sym("color"), &c);
    }
    x->window->showBeside(area, juce_color_from_jrgba(&c));
}

void make_class() {
    qorclass *c = class_new("colorpopup", qor::as_method(popup_new), qor::as_method(popup_free), sizeof(ColorPopup),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(popup_show), "show", ATOM_GIMME, 0);
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

void colorpopup_initclass(void) { std::call_once(g_once, make_class); }

} // extern "C"

ColorPopupWindow *colorpopup_window(object *popup) {
    // The class name is checked before the cast; symbols are unique per text, so comparing
    // pointers is enough. Before the first "show" the result is null too.
    if (!popup || object_classname(popup) != sym("colorpopup"))
        return nullptr;
    return reinterpret_cast<ColorPopup *>(popup)->window;
}
