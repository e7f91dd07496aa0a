#pragma once
// The colour pop-up under test: a fake owner that answers what a colour
// well answers and records every message the pop-up sends it, and fake
// widgets standing for "sw2" ... "sw5" that record what they receive and
// answer the grid's and variation row's questions. The pop-up, its
// patcher and its holder view are real.

#include "styles/colorpopup/colorpopup.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/headless_view.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// SetUp calls these after boot() and before a test can make a pop-up.
extern "C" void jpatcher_api_init(void);
extern "C" void comment_initclass(void);
extern "C" void slider_initclass(void);
extern "C" void svgcolor_initclass(void);

namespace qor::test {

// A static inside an inline function is one object for the whole program, so test files that
// include this header share the same log.
inline std::vector<std::string> &heard() {
    static std::vector<std::string> log;
    return log;
}

inline std::string text_of(const jrgba &c) {
    char s[96];
    std::snprintf(s, sizeof s, "%.3f %.3f %.3f %.3f", c.red, c.green, c.blue, c.alpha);
    return s;
}

// ---- the owner ----

struct FakeWell {
    // The object header has to stay first, since the same memory is handled both as an object and
    // as a FakeWell.
    object ob;
    void *obex;
    char filltype;
    jrgba color, color1, color2, pickercolor;
    symbol *captiontext, *colorattrname, *stylemapname;
    // Written by "set" and handed back by "get", so the pop-up reads the fill it last stored here.
    t_fillspec fill;
};

inline void well_picker(FakeWell *, qlong show, const jrgba *c) {
    heard().push_back("picker " + std::to_string(show) + " " + text_of(*c));
}
inline void well_updatecolor(FakeWell *, const jrgba *c) { heard().push_back("updatecolor " + text_of(*c)); }
inline void well_set(FakeWell *x, const t_fillspec *f, qlong flag) {
    x->fill = *f;
    // The angle is cut to a whole number for the log; the stored fill keeps its fraction.
    heard().push_back("set " + std::to_string(flag) + " angle " + std::to_string(int(f->angle)));
}
inline void well_get(FakeWell *x, t_fillspec *f) {
    *f = x->fill;
    heard().push_back("get");
}
inline void well_colornotify(FakeWell *, symbol *s) { heard().push_back(std::string("colornotify ") + s->name); }

// The static is initialised by the lambda on the first call, so the class is made and registered
// once however many wells are allocated.
inline qorclass *well_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("colorpopup_test_well", nullptr, nullptr, sizeof(FakeWell), nullptr, 0);
        class_obexoffset_set(k, offsetof(FakeWell, obex));
        // The handlers take plain C pointers and not atoms, hence ATOM_CANT. Their parameter lists
        // must match what the pop-up passes.
        class_addmethod(k, M(well_picker), "picker", ATOM_CANT, 0);
        class_addmethod(k, M(well_updatecolor), "updatecolor", ATOM_CANT, 0);
        class_addmethod(k, M(well_set), "set", ATOM_CANT, 0);
        class_addmethod(k, M(well_get), "get", ATOM_CANT, 0);
        class_addmethod(k, M(well_colornotify), "colornotify", ATOM_CANT, 0);
        // Lays an attribute of four float64 over one jrgba field, so the colour can be read and
        // set by name, and marks it as a colour with the "style" value "rgba".
        auto rgba = [k](const char *name, size_t offset) {
            class_addattr(k, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                                   qlong(offset)));
            class_attr_addattr_parse(k, gensym(name), gensym("style"), gensym("symbol"), 0, "rgba");
        };
        rgba("color", offsetof(FakeWell, color));
        rgba("color1", offsetof(FakeWell, color1));
        rgba("color2", offsetof(FakeWell, color2));
        rgba("pickercolor", offsetof(FakeWell, pickercolor));
        class_addattr(k, attr_offset_new(gensym("filltype"), gensym("char"), 0, nullptr, nullptr,
                                         qlong(offsetof(FakeWell, filltype))));
        for (auto [name, offset] : {std::pair{"captiontext", offsetof(FakeWell, captiontext)},
                                    std::pair{"colorattrname", offsetof(FakeWell, colorattrname)},
                                    std::pair{"stylemapname", offsetof(FakeWell, stylemapname)}})
            class_addattr(k, attr_offset_new(gensym(name), gensym("symbol"), 0, nullptr, nullptr, qlong(offset)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Hears what the owner's listeners hear.
struct PopupListener {
    object ob;
};
// Other notifications are dropped, so they cannot disturb the order of lines a test expects.
// Symbols are unique per name, which is why comparing pointers is enough.
inline void *popup_listener_notify(PopupListener *, symbol *, symbol *msg, void *, void *) {
    if (msg == gensym("popuphiding"))
        heard().push_back("popuphiding");
    return nullptr;
}
inline qorclass *popup_listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("colorpopup_test_listener", nullptr, nullptr, sizeof(PopupListener), nullptr, 0);
        class_addmethod(k, M(popup_listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// ---- the widgets ----

struct FakeWidget {
    jbox b;
    symbol *transform;
    qlong cellcolors; // the grid answers "getcolorinfo" with a colour-info list when set
};

// Used both for the class and for each new box, so the two cannot disagree.
constexpr long kWidgetFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

// One constructor serves the four widget classes: s is the name the box was created under, and it
// selects the class to allocate.
inline void *widget_new(symbol *s, qlong argc, atom *argv) {
    qorclass *c = class_findbyname(gensym("box"), s);
    auto *x = static_cast<FakeWidget *>(object_alloc(c));
    if (!x || jbox_new(&x->b, kWidgetFlags, argc, argv) != QERR_NONE)
        return nullptr;
    x->b.b_object = &x->b.b_ob;
    // Outlets are made from right to left, so the last one made is outlet 0. Swapping these two
    // lines would swap what the patcher's cords connect to.
    outlet_new(x, nullptr); // 1: to the opacity slider, from the grid
    outlet_new(x, nullptr); // 0: the colour-info list
    // Defaults go in before the dictionary is processed, so a "transform" saved in the patcher
    // replaces this one.
    x->transform = gensym("mix with black");
    x->cellcolors = 1;
    attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv)));
    jbox_ready(&x->b);
    return x;
}
inline void widget_free(FakeWidget *x) { jbox_free(&x->b); }
// Logs the class name, the number of atoms and the atom at index 7, the second colour's alpha. The
// list from widget_getcolorinfo ends in "colorinfo 11 1.000"; a list shorter than eight atoms logs
// -1.000.
inline void widget_colorinfo(FakeWidget *x, symbol *, qlong argc, atom *argv) {
    char s[160];
    std::snprintf(s, sizeof s, "%s colorinfo %ld %.3f", object_classname(x)->name, long(argc),
                  argc >= 8 ? atom_getfloat(argv + 7) : -1.);
    heard().push_back(s);
}
inline void widget_float(FakeWidget *x, double v) {
    heard().push_back(std::string(object_classname(x)->name) + " float " + std::to_string(int(v)));
}
// The label stays null when the dictionary has no such entry, and is then logged as "?".
inline void widget_palette(FakeWidget *, dictionary *d) {
    symbol *label = nullptr;
    dictionary_getsym(d, gensym("label"), &label);
    heard().push_back(std::string("palette ") + (label ? label->name : "?"));
}
inline void widget_getcolorinfo(FakeWidget *x, qlong cell, qlong *n, atom **info) {
    *n = 0;
    *info = nullptr;
    if (!x->cellcolors)
        return;
    *info = static_cast<atom *>(sysmem_newptr(11 * sizeof(atom)));
    for (int i = 0; i < 8; i++)
        atom_setfloat(*info + i, i % 4 == 3 ? 1. : double(cell) / 10.);
    atom_setsym(*info + 8, gensym("mix with black"));
    atom_setlong(*info + 9, 0);
    atom_setfloat(*info + 10, 0.);
    *n = 11;
}
inline void widget_gettransforms(FakeWidget *, qlong *n, symbol ***names) {
    *n = 2;
    *names = static_cast<symbol **>(sysmem_newptr(2 * sizeof(symbol *)));
    (*names)[0] = gensym("mix with black");
    (*names)[1] = gensym("mix with white");
}

// A click in the grid chooses the colour of its column: (column / 10, 0,
// 1 - column / 10, 1), as the grid tells it.
inline void widget_mouseup(FakeWidget *x, object *view, qpt pt, qlong) {
    // Of the four widgets, "sw5" alone plays the grid; a release over the others does nothing.
    if (object_classname(x) != gensym("sw5"))
        return;
    qrect r{};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    // In a box 198 wide, a release at x = 100 gives 5.05, so column 5 and the colour 0.5, 0, 0.5,
    // 1. A box without width counts as column 0 and avoids the division.
    const int column = r.width > 0 ? int(pt.x / r.width * 10) : 0;
    atom info[11];
    const double v = column / 10.;
    for (int twice = 0; twice < 2; twice++) {
        atom_setfloat(info + 4 * twice, v);
        atom_setfloat(info + 4 * twice + 1, 0);
        atom_setfloat(info + 4 * twice + 2, 1 - v);
        atom_setfloat(info + 4 * twice + 3, 1);
    }
    atom_setsym(info + 8, gensym("mix with black"));
    atom_setlong(info + 9, 0);
    atom_setfloat(info + 10, 0);
    // The atoms live on this function's stack, so a listener must read them before the call
    // returns.
    object_notify(x, gensym("colorchosen"), info);
}
// Takes the press without acting on it; the choice is made on release, in widget_mouseup.
inline void widget_mousedown(FakeWidget *, object *, qpt, qlong) {}

// "sw2" ... "sw5" stand in for the widget external when it is not loaded.
inline void make_widget_classes() {
    for (const char *name : {"sw2", "sw3", "sw4", "sw5"}) {
        // Keeps a class already registered under the name, whether the real external or one made
        // by an earlier test, so SetUp can run repeatedly.
        if (class_findbyname(gensym("box"), gensym(name)))
            continue;
        qorclass *c = class_new(name, M(widget_new), M(widget_free), sizeof(FakeWidget), nullptr, ATOM_GIMME, 0);
        // widget_new reads its first argument as a dictionary, so the class must be flagged to be
        // constructed from one.
        c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(c, kWidgetFlags);
        class_addmethod(c, M(widget_colorinfo), "colorinfo", ATOM_GIMME, 0);
        class_addmethod(c, M(widget_float), "float", ATOM_FLOAT, 0);
        class_addmethod(c, M(widget_palette), "palette", ATOM_CANT, 0);
        class_addmethod(c, M(widget_getcolorinfo), "getcolorinfo", ATOM_CANT, 0);
        class_addmethod(c, M(widget_gettransforms), "gettransforms", ATOM_CANT, 0);
        class_addmethod(c, M(widget_mousedown), "mousedown", ATOM_CANT, 0);
        class_addmethod(c, M(widget_mouseup), "mouseup", ATOM_CANT, 0);
        class_addattr(c, attr_offset_new(gensym("transform"), gensym("symbol"), 0, nullptr, nullptr,
                                         qlong(offsetof(FakeWidget, transform))));
        class_register(gensym("box"), c);
    }
}

class ColorPopup : public testing::Test {
protected:
    void SetUp() override {
        boot();
        jpatcher_api_init();
        comment_initclass();
        slider_initclass();
        svgcolor_initclass();
        make_widget_classes();
        // Cleared last, so nothing logged while the classes are set up counts toward the test.
        heard().clear();
    }
    void TearDown() override {
        // A pop-up may already be gone by now. Its pointer is therefore only compared with the
        // current pop-up, and freed when it is that one.
        for (object *p : popups)
            if (p && colorpopup_current() == reinterpret_cast<t_colorpopup *>(p))
                object_free(p);
        for (object *o : owned)
            object_free(o);
    }

    // Gives distinct colours so a test can tell which was used: orange at alpha 0.75 for color,
    // red and blue for the gradient. The fill repeats the same red and blue.
    FakeWell *well(char filltype = 0) {
        auto *w = static_cast<FakeWell *>(object_alloc(well_class()));
        w->filltype = filltype;
        w->color = {1, 0.5, 0, 0.75};
        w->color1 = {1, 0, 0, 1};
        w->color2 = {0, 0, 1, 1};
        w->captiontext = w->colorattrname = w->stylemapname = gensym("");
        w->fill.gradient = 1;
        w->fill.angle = 45;
        w->fill.proportion = 0.5;
        w->fill.color1 = w->color1;
        w->fill.color2 = w->color2;
        owned.push_back(&w->ob);
        return w;
    }

    // Made and shown under an anchor at (300, 200), 40 × 20.
    t_colorpopup *shown(FakeWell *owner, qlong flags, qlong offset = 0) {
        // The creation arguments go owner, offset, flags, which is not the order of this
        // function's parameters.
        atom a[3];
        atom_setobj(a, owner);
        atom_setlong(a + 1, offset);
        atom_setlong(a + 2, flags);
        auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("colorpopup"), 3, a));
        if (!p)
            return nullptr;
        // Recorded before "show" is sent, so TearDown knows the pop-up whatever comes of that
        // message.
        popups.push_back(p);
        atom show[6];
        atom_setobj(show, p);
        atom_setobj(show + 1, view_owner());
        atom_setfloat(show + 2, 300);
        atom_setfloat(show + 3, 200);
        atom_setfloat(show + 4, 40);
        atom_setfloat(show + 5, 20);
        object_method_typed(p, gensym("show"), 6, show, nullptr);
        return reinterpret_cast<t_colorpopup *>(p);
    }

    // One anchor is shared by the tests of a process. It is not in owned, so TearDown leaves it
    // alive for the next test, and its class logs "popuphiding".
    object *view_owner() {
        static object *anchor = static_cast<object *>(object_alloc(popup_listener_class()));
        return anchor;
    }

    // As a member it is in place before SetUp runs and until after TearDown has freed the objects.
    MessageThreadForTest gui;
    std::vector<object *> owned;
    std::vector<object *> popups;
};

// A null box or a missing text gives an empty string, so a comparison fails instead of crashing.
inline std::string text_in(object *box) {
    symbol *s = box ? object_attr_getsym(box, gensym("text")) : nullptr;
    return s ? s->name : "";
}

inline qrect rect_of(object *box) {
    qrect r{};
    jbox_get_patching_rect(box, &r);
    return r;
}

} // namespace qor::test
