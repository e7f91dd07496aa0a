#pragma once
// Boxes to drop onto and to make quick-reference boxes for: a target
// class with colour attributes (one labelled, one hidden, one an alias),
// a method declaring three numbers, its own locked context-menu items and
// its own drag answers; and the control classes a quick reference makes
// that the program does not have yet, each keeping its box dictionary.

#include "tests/patcher/controller/edit_fixture.h"
#include "tests/patcher/document/light_box.h"

#include "boxes/editing/jbox_editing.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jdrag.h"
#include "qor/patcher.h"
#include "qor/patchline.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qor::test {

struct DropTarget {
    jbox b;
    double fillcolor[4];
    double inkcolor[4];
    double ghostcolor[4];
    double range[3];
    qlong size;
};

// What the target's own methods heard.
inline std::vector<std::string> &target_log() {
    static std::vector<std::string> log;
    return log;
}

// Menu items the target offers; how many it claims, and how many it
// writes (it never writes beyond 256).
inline std::vector<std::string> &target_items() {
    static std::vector<std::string> items;
    return items;
}
inline qlong &target_claims() {
    static qlong n = -1;
    return n;
}

inline qlong target_menu(DropTarget *, qlong *count, char **items, char **shortcuts,
                         char *checked) {
    if (*count >= 1) {
        target_log().push_back("chose " + std::to_string(*count) + " " +
                               std::string(items[*count - 1]));
        return 0;
    }
    const size_t n = std::min<size_t>(target_items().size(), qor::kBoxContextMenuMax);
    for (size_t i = 0; i < n; i++) {
        items[i] = const_cast<char *>(target_items()[i].c_str());
        shortcuts[i] = nullptr;
        checked[i] = 0;
    }
    *count = target_claims() >= 0 ? target_claims() : qlong(n);
    return 0;
}

inline void target_setrange(DropTarget *, qlong a, qlong b, qlong c) {
    target_log().push_back("setrange " + std::to_string(a) + " " + std::to_string(b) + " " +
                           std::to_string(c));
}

inline void target_read(DropTarget *, symbol *s, qlong argc, atom *argv) {
    target_log().push_back(std::string(s->name) + " " +
                           (argc > 0 ? atom_getsym(argv)->name : std::string("-")));
}

inline qlong target_acceptsdrag_unlocked(DropTarget *, _jdrag *drag, object *) {
    target_log().push_back("acceptsdrag_unlocked");
    return jdrag_matchdragrole(drag, gensym("audiofile"), 0);
}

inline void target_free(DropTarget *x) { jbox_free(&x->b); }

inline qorclass *droptarget_class() {
    static qorclass *c = [] {
        auto m = [](auto *fn) { return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn)); };
        qorclass *k = class_new("edt_droptarget", nullptr, m(target_free), sizeof(DropTarget),
                                nullptr, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        auto colour = [&](const char *name, size_t offset) {
            class_addattr(k, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr,
                                                   nullptr, 0, qlong(offset)));
            class_attr_addattr_parse(k, gensym(name), gensym("style"), gensym("symbol"), 0,
                                     "rgba");
        };
        colour("fillcolor", offsetof(DropTarget, fillcolor));
        colour("inkcolor", offsetof(DropTarget, inkcolor));
        colour("ghostcolor", offsetof(DropTarget, ghostcolor));
        class_attr_addattr_parse(k, gensym("fillcolor"), gensym("label"), gensym("symbol"), 0,
                                 "\"Fill Colour\"");
        class_attr_addattr_parse(k, gensym("ghostcolor"), gensym("invisible"), gensym("long"), 0,
                                 "1");
        class_addattr(k, attr_offset_new(gensym("size"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(DropTarget, size)));
        class_addmethod(k, m(target_menu), "locked_contextmenu", ATOM_CANT, 0);
        class_addmethod(k, m(target_setrange), "setrange", ATOM_LONG, ATOM_LONG, ATOM_LONG, 0);
        class_addmethod(k, m(target_read), "read", ATOM_GIMME, 0);
        class_addmethod(k, m(target_acceptsdrag_unlocked), "acceptsdrag_unlocked", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class EditingTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        jdrag_initclass();
        for (const char *name : {"button", "number", "flonum", "attrui"})
            light_box_class(name);
        target_log().clear();
        target_items().clear();
        target_claims() = -1;
    }
    // A target box at (x, y), 60 x 20, in the patcher.
    object *target(object *p, double x, double y) {
        auto *t = static_cast<DropTarget *>(object_alloc(droptarget_class()));
        object_obex_store(t, gensym("#P"), p);
        jbox_new(&t->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        outlet_append(t, nullptr, nullptr);
        const qrect r = {x, y, 60, 20};
        jbox_set_patching_rect(&t->b.b_ob, &r);
        return &t->b.b_ob;
    }
    // The patcher's other boxes, newest last.
    static std::vector<object *> boxes_except(object *p, object *kept) {
        std::vector<object *> out;
        for (object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            if (b != kept)
                out.push_back(b);
        return out;
    }
    // What a connecting drop made: one message box of the text at (x, y),
    // joined to the box's first inlet by the only line.
    static void expect_joined(object *p, object *box, const char *text, double x, double y) {
        const std::vector<object *> made = boxes_except(p, box);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_NE(made_from(made[0]).find(std::string("text=") + text), std::string::npos)
            << made_from(made[0]);
        qrect r = {0, 0, 0, 0};
        jbox_get_patching_rect(made[0], &r);
        EXPECT_EQ(r.x, x) << "at the drop, in canvas units";
        EXPECT_EQ(r.y, y);
        ASSERT_EQ(linecount(p), 1u);
        object *line = jpatcher_get_firstline(p);
        EXPECT_EQ(jpatchline_get_box1(line), made[0]);
        EXPECT_EQ(jpatchline_get_box2(line), box);
    }
    // What a light box was made from, as "key=value" lines in order. A
    // class of the program itself (the message box) stands in no light
    // box's place: its class, place and text are what it was made from.
    static std::string made_from(object *box) {
        if (light_box_class(object_classname(box)->name) != object_class(box))
            return made_from_box(box);
        auto *x = reinterpret_cast<LightBox *>(box);
        std::string out;
        qlong n = 0;
        symbol **keys = nullptr;
        if (!x->kept || dictionary_getkeys_ordered(x->kept, &n, &keys) != QERR_NONE)
            return out;
        for (qlong i = 0; i < n; i++) {
            qlong argc = 0;
            atom *argv = nullptr;
            dictionary_getatoms(x->kept, keys[i], &argc, &argv);
            char *text = nullptr;
            qlong size = 0;
            atom_gettext(argc, argv, &size, &text, GETTEXT_NO_QUOTES);
            if (keys[i] == gensym("text")) {
                const char *s = nullptr;
                dictionary_getstring(x->kept, keys[i], &s);
                out += std::string(keys[i]->name) + "=" + (s ? s : "") + "\n";
            } else {
                out += std::string(keys[i]->name) + "=" + (text ? text : "") + "\n";
            }
            if (text)
                sysmem_freeptr(text);
        }
        dictionary_freekeys(x->kept, n, keys);
        return out;
    }
    static std::string made_from_box(object *box) {
        qrect r{};
        jbox_get_patching_rect(box, &r);
        atom place[2];
        atom_setfloat(place, r.x);
        atom_setfloat(place + 1, r.y);
        char *position = nullptr, *text = nullptr;
        qlong size = 0;
        atom_gettext(2, place, &size, &position, 0);
        object_method(box, gensym("gettext"), &size, &text);
        std::string out = std::string("qorclass=") + object_classname(box)->name + "\n" +
                          "patching_position=" + (position ? position : "") + "\n";
        if (text)
            out += std::string("text=") + text + "\n";
        sysmem_freeptr(position);
        sysmem_freeptr(text);
        return out;
    }
};

} // namespace qor::test
