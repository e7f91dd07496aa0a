/*
** tests/boxes/base/box_view_fixture.h
** A small view of the boxes' own: the modes a hit test reads, a
** selection, a device scale, the drawing context of a paint in progress,
** and a table of box layers answering the layer messages; every box
** notification it hears is logged. Boxes with inlets and outlets on the
** patcher fixture's box class.
*/
#pragma once

#include "boxes/layers/box_layer.h"
#include "boxes/base/boxes_hooks.h"
#include "boxes/iolets/jbox_iolets.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patcher_fixture.h"

#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/sysmem.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qor::test {

struct BoxView {
    object ob;
    object *patcher;
    char locked, presentation, autolock, interaction;
    double zoom;
    double devicescale;
    t_jgraphics *painting; // the context while "painting"; else null
    std::vector<object *> *selected;
    std::map<std::pair<object *, symbol *>, t_boxlayer *> *layers;
    std::vector<std::string> *log;
};

inline void *boxview_notice(BoxView *x, symbol *s, qlong argc, atom *argv) {
    if (x->log && argc >= 1)
        x->log->push_back(std::string(s->name) + " " + atom_getsym(argv)->name);
    if (s == gensym("patchernotify") && argc > 0 && atom_getsym(argv) == gensym("free"))
        x->patcher = nullptr;
    return nullptr;
}

inline void boxview_free(BoxView *x) {
    if (x->patcher)
        jpatcher_unlinkview(x->patcher, &x->ob);
    for (auto &kv : *x->layers)
        object_free(kv.second);
    delete x->layers;
    delete x->selected;
}

inline void *boxview_getlayer(BoxView *x, object *box, symbol *name) {
    auto &slot = (*x->layers)[{box, name}];
    if (!slot)
        slot = boxlayer_new(name);
    return slot;
}

inline void *boxview_invalidate(BoxView *x, object *box, symbol *name) {
    auto it = x->layers->find({box, name});
    if (it == x->layers->end())
        return reinterpret_cast<void *>(qlong(-1));
    it->second->invalid = 1;
    return nullptr;
}

inline void *boxview_invalidateall(BoxView *x, object *box) {
    for (auto &kv : *x->layers)
        if (kv.first.first == box)
            kv.second->invalid = 1;
    return nullptr;
}

inline void *boxview_remove(BoxView *x, object *box, symbol *name) {
    auto it = x->layers->find({box, name});
    if (it == x->layers->end())
        return reinterpret_cast<void *>(qlong(-1));
    object_free(it->second);
    x->layers->erase(it);
    return nullptr;
}

inline void *boxview_devicescale(BoxView *x, double *out) {
    if (out)
        *out = x->devicescale;
    return nullptr;
}

inline qerr boxview_getselection(BoxView *x, object *, qlong *argc, atom **argv) {
    *argc = qlong(x->selected->size());
    *argv = *argc ? static_cast<atom *>(sysmem_newptr(*argc * qlong(sizeof(atom)))) : nullptr;
    for (qlong i = 0; i < *argc; i++)
        atom_setobj(*argv + i, (*x->selected)[size_t(i)]);
    return QERR_NONE;
}

inline qorclass *boxview_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("box_test_view", nullptr, M(boxview_free), sizeof(BoxView), nullptr, 0);
        for (const char *name : {"boxnotify", "linenotify", "patchernotify"})
            class_addmethod(k, M(boxview_notice), name, ATOM_GIMME, 0);
        class_addmethod(k, M(boxview_getlayer), "getboxlayer", ATOM_CANT, 0);
        class_addmethod(k, M(boxview_invalidate), "invalidateboxlayer", ATOM_CANT, 0);
        class_addmethod(k, M(boxview_invalidateall), "invalidateallboxlayers", ATOM_CANT, 0);
        class_addmethod(k, M(boxview_remove), "removeboxlayer", ATOM_CANT, 0);
        class_addmethod(k, M(boxview_devicescale), "getdevicescalefactor", ATOM_CANT, 0);
        auto flag = [k](const char *name, size_t offset) {
            class_addattr(k, attr_offset_new(gensym(name), gensym("char"), 0, nullptr, nullptr,
                                             offset));
        };
        flag("locked", offsetof(BoxView, locked));
        flag("presentation", offsetof(BoxView, presentation));
        flag("autolockunselected", offsetof(BoxView, autolock));
        flag("unlockedinteraction", offsetof(BoxView, interaction));
        class_addattr(k, attr_offset_new(gensym("zoomfactor"), gensym("float64"), 0, nullptr,
                                         nullptr, offsetof(BoxView, zoom)));
        class_addattr(k, attribute_new(gensym("selectedboxes"), gensym("object"), 0,
                                       M(boxview_getselection), nullptr));
        return k;
    }();
    return c;
}

// The context of the view painting now, as the view layer will answer it.
inline t_jgraphics *boxview_painting(object *view) {
    return object_classname(view) == gensym("box_test_view")
               ? reinterpret_cast<BoxView *>(view)->painting
               : nullptr;
}

class BoxTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        saved_ = boxes_hooks();
        boxes_hooks().view_jgraphics = boxview_painting;
        p = patcher();
    }
    void TearDown() override {
        for (auto it = views_.rbegin(); it != views_.rend(); ++it)
            object_free(*it);
        PatcherTest::TearDown();
        boxes_hooks() = saved_;
    }

    // A box at (x, y, w, h) with extra inlets beyond its first and outlets.
    jbox *at(double x, double y, double w, double h, int outlets = 0, int extra_inlets = 0) {
        TestBox *t = box(p);
        object *b = &t->b.b_ob;
        object_attr_set_xywh(b, gensym("patching_rect"), x, y, w, h);
        for (int i = 0; i < outlets; i++)
            outlet_append(b, nullptr, nullptr);
        for (int i = 0; i < extra_inlets; i++)
            inlet_append(b, nullptr, nullptr, nullptr);
        jbox_iosetup(b, b); // holds itself
        return &t->b;
    }
    BoxView *boxview(std::vector<std::string> *log = nullptr) {
        auto *v = static_cast<BoxView *>(object_alloc(boxview_class()));
        v->patcher = p;
        v->zoom = 1;
        v->devicescale = 1;
        v->selected = new std::vector<object *>;
        v->layers = new std::map<std::pair<object *, symbol *>, t_boxlayer *>;
        v->log = log;
        jpatcher_linkview(p, &v->ob);
        views_.push_back(&v->ob);
        return v;
    }

    object *p = nullptr;

private:
    BoxesHooks saved_{};
    std::vector<object *> views_;
};

} // namespace qor::test
