/*
** tests/patcher/geometry/geometry_fixture.h
** Boxes placed at given rectangles, with as many inlets and outlets as a
** test asks, and a view whose mode, visible area and holder a test sets:
** what the geometric queries read.
*/
#pragma once

#include "patcher/geometry/patcher_geometry.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patcher_services.h"
#include "tests/patcher/patcher_fixture.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <vector>

namespace qor::test {

// Builds the scene for geometric queries: boxes at exact rectangles and views whose state is a set
// of plain fields. A test calls at() and view(), then writes a view's fields directly. The view
// class publishes some of those fields as attributes by offset and answers getholder from another,
// so a query sees whatever the test wrote last. Both helpers work on the shared patcher p, which
// exists only after SetUp. Each view is linked to p when made and kept in geoviews_ until TearDown
// frees it, which also unlinks it.
struct GeoView {
    object ob;
    // Null once the patcher has announced its own freeing; geoview_free tests this before
    // unlinking.
    object *patcher;
    char presentation;
    char locked;
    double visible[4];
    object *holder;
    double rect[4];
};

inline void *geoview_getholder(GeoView *x, object **holder) {
    if (holder)
        *holder = x->holder;
    return x->holder;
}

// Notifications are taken and dropped; a view leaves with its patcher.
inline void *geoview_notice(GeoView *x, symbol *s, qlong argc, atom *argv) {
    // The argument count is tested before the atom is read, and only the word free clears the
    // pointer.
    if (s == gensym("patchernotify") && argc > 0 && atom_getsym(argv) == gensym("free"))
        x->patcher = nullptr;
    return nullptr;
}

inline void geoview_free(GeoView *x) {
    if (x->patcher)
        jpatcher_unlinkview(x->patcher, &x->ob);
}

inline qorclass *geoview_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("geometry_test_view", nullptr, M(geoview_free), sizeof(GeoView), nullptr, 0);
        class_addmethod(k, M(geoview_getholder), "getholder", ATOM_CANT, 0);
        for (const char *name : {"boxnotify", "linenotify", "patchernotify"})
            class_addmethod(k, M(geoview_notice), name, ATOM_GIMME, 0);
        // The declared type and count must match the field behind the offset, since the attribute
        // reaches it as raw memory: one char here, four doubles for each of the two rectangles
        // below.
        class_addattr(k, attr_offset_new(gensym("presentation"), gensym("char"), 0, nullptr,
                                         nullptr, offsetof(GeoView, presentation)));
        class_addattr(k, attr_offset_new(gensym("locked"), gensym("char"), 0, nullptr, nullptr,
                                         offsetof(GeoView, locked)));
        class_addattr(k, attr_offset_array_new(gensym("visiblecanvasrect"), gensym("float64"), 4, 0,
                                               nullptr, nullptr, 0, offsetof(GeoView, visible)));
        class_addattr(k, attr_offset_array_new(gensym("rect"), gensym("float64"), 4, 0, nullptr,
                                               nullptr, 0, offsetof(GeoView, rect)));
        return k;
    }();
    return c;
}

// A box's own hit test that never reports a part.
inline qlong blind_hittest(TestBox *, object *, double, double) { return 0; }

inline qorclass *blindbox_class() {
    static qorclass *c = [] {
        // Size and free function are those of TestBox, which is what lets at() build this class
        // through a TestBox pointer.
        qorclass *k =
            class_new("geometry_blind_box", nullptr, M(testbox_free), sizeof(TestBox), nullptr, 0);
        class_addmethod(k, M(blind_hittest), "hittest", ATOM_CANT, 0);
        jbox_initclass(k, JBOX_FONTATTR);
        return k;
    }();
    return c;
}

class GeometryTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
    }
    void TearDown() override {
        // Freeing a view may call jpatcher_unlinkview on its patcher, so the views go before the
        // base class tears down.
        for (object *v : geoviews_)
            object_free(v);
        PatcherTest::TearDown();
    }

    // A box at (x, y, w, h) with extra inlets and outlets beyond the one
    // inlet every box has.
    object *at(double x, double y, double w, double h, int outlets = 0, int extra_inlets = 0,
               qorclass *c = nullptr) {
        object *b;
        if (c) {
            auto *t = static_cast<TestBox *>(object_alloc(c));
            object_obex_store(t, gensym("#P"), p);
            jbox_new(&t->b, 0, 0, nullptr);
            t->sub = nullptr;
            b = &t->b.b_ob;
        } else {
            b = &box(p)->b.b_ob;
        }
        object_attr_set_xywh(b, gensym("patching_rect"), x, y, w, h);
        for (int i = 0; i < outlets; i++)
            outlet_append(b, nullptr, nullptr);
        for (int i = 0; i < extra_inlets; i++)
            inlet_append(b, nullptr, nullptr, nullptr);
        // Runs after the appends, when the box has its final ports: outlets 2 and extra_inlets 1
        // give two of each.
        jbox_iosetup(b, b);
        return b;
    }
    GeoView *view(char presentation = 0, char locked = 0) {
        auto *v = static_cast<GeoView *>(object_alloc(geoview_class()));
        v->patcher = p;
        v->presentation = presentation;
        v->locked = locked;
        // Read as x, y, width and height, this reaches from -1e6 to 1e6 on both axes, so a box
        // placed at ordinary coordinates is in view until the test narrows visible.
        double big[4] = {-1e6, -1e6, 2e6, 2e6};
        std::copy(big, big + 4, v->visible);
        jpatcher_linkview(p, &v->ob);
        geoviews_.push_back(&v->ob);
        return v;
    }
    static std::vector<atom> atoms(std::initializer_list<object *> boxes) {
        std::vector<atom> v;
        for (object *b : boxes) {
            atom a;
            atom_setobj(&a, b);
            v.push_back(a);
        }
        return v;
    }
    static std::vector<object *> objects(const std::vector<atom> &v, qlong count) {
        std::vector<object *> out;
        // count must not exceed v.size(), as the index is not checked; entries past count are left
        // out.
        for (qlong i = 0; i < count; i++)
            out.push_back(static_cast<object *>(atom_getobj(&v[size_t(i)])));
        return out;
    }

    object *p = nullptr;

private:
    std::vector<object *> geoviews_;
};

} // namespace qor::test
