/*
** tests/boxes/iolets/jbox_iolets_test.cpp
** A box's inlets and outlets: the chains it copies from its held object,
** where each sits by the patcher's box look, the narrowest box that fits
** them, which may be joined, the order an outlet delivers in, changes
** while another thread sends, and subpatcher elements ordered by their
** boxes.
*/
#include "patcher/patcher_fixture.h"
#include "support/post_capture.h"

#include "boxes/base/jbox_geometry.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/base/jbox_rects.h"
#include "core/messaging/inout_internal.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/obex.h"
#include "qor/systhread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace qor::test;

// A box that holds itself, logs the ints its own leftmost inlet gets and
// may refuse connections.
struct IoBox {
    jbox b;
    std::vector<std::string> *log;
    qlong accept;
};

void iobox_free(IoBox *x) { jbox_free(&x->b); }

void iobox_int(IoBox *x, qlong) {
    if (x->log)
        x->log->push_back(x->b.b_id ? x->b.b_id->name : "?");
}

void *iobox_connectionaccept(IoBox *x, object *, qlong, qlong, void *, void *) {
    return reinterpret_cast<void *>(x->accept);
}

qorclass *iobox_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("boxes_iolets_box", nullptr, M(iobox_free), sizeof(IoBox), nullptr, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        class_addmethod(k, M(iobox_int), "int", ATOM_LONG, 0);
        class_addmethod(k, M(iobox_connectionaccept), "connectionaccept", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// An inlet box inside a subpatcher: the element it stands for.
struct ElementBox {
    jbox b;
    object *element;
};

void elementbox_free(ElementBox *x) { jbox_free(&x->b); }

qorclass *elementbox_class() {
    static qorclass *c = [] {
        // Named as inlet boxes are, whose moves their holder follows.
        qorclass *k = class_new("inlet", nullptr, M(elementbox_free),
                                sizeof(ElementBox), nullptr, 0);
        jbox_initclass(k, 0);
        class_addattr(k, attr_offset_new(gensym("inlet"), gensym("object"), 0, nullptr, nullptr,
                                         offsetof(ElementBox, element)));
        return k;
    }();
    return c;
}

class BoxIolets : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
    }
    // In the patcher, or outside any with a null patcher.
    IoBox *box(object *in, qlong inlets, qlong outlets, qrect at) {
        auto *x = static_cast<IoBox *>(object_alloc(iobox_class()));
        if (in) {
            object_obex_store(x, gensym("#P"), in);
            jbox_new(&x->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        } else {
            // Outside any patcher construction fails, as it must; the
            // record still answers the placement rule.
            PostCapture quiet;
            EXPECT_NE(jbox_new(&x->b, JBOX_DRAWFIRSTIN, 0, nullptr), QERR_NONE);
            x->b.b_drawfirstin = 1;
        }
        x->b.b_object = &x->b.b_ob;
        x->accept = 1;
        for (qlong i = 1; i < inlets; i++)
            inlet_append(x, x, nullptr, nullptr);
        for (qlong i = 0; i < outlets; i++)
            outlet_append(x, nullptr, nullptr);
        jbox_set_patching_rect(&x->b.b_ob, &at);
        if (!in)
            owned.push_back(&x->b.b_ob);
        return x;
    }
    void TearDown() override {
        for (object *o : owned)
            object_free(o);
        PatcherTest::TearDown();
    }
    object *p = nullptr;
    std::vector<object *> owned;
};

object *ob(IoBox *x) { return &x->b.b_ob; }

TEST_F(BoxIolets, PlacementFollowsTheBoxLookOfThePatcherOrTheLooseOne) {
    struct Row {
        bool in_patcher;
        qlong outlets;
        double width;
        qlong index;
        double x, w;
    };
    // In a new patcher W 7, R 0.85, M 6; outside W 10, R 0.8, M 6.
    static const Row rows[] = {
        {true, 3, 60, 0, 6, 7},     // 41 x 0.85 / 2.15 lowered to W
        {true, 3, 60, 1, 26.5, 7},  // centre 30
        {true, 3, 60, 2, 47, 7},    // centre 50.5
        {false, 3, 60, 1, 25, 10},  // wider marks, same centre
        {false, 2, 60, 1, 44, 10},  // centre 49: the last mirrors the first
        {true, 10, 40, 0, 0, 4},    // too many: width 4, the first at 0
    };
    for (const Row &r : rows) {
        IoBox *x = box(r.in_patcher ? p : nullptr, 1, r.outlets, {0, 0, r.width, 20});
        qrect at{};
        double value = 0;
        ASSERT_EQ(jbox_ioplacement(ob(x), nullptr, r.index, &at, &value, 1), QERR_NONE);
        EXPECT_DOUBLE_EQ(at.x, r.x) << r.outlets << " at " << r.index;
        EXPECT_DOUBLE_EQ(at.width, r.w) << r.outlets << " at " << r.index;
        EXPECT_DOUBLE_EQ(value, 3);
    }
    // A look changed in the patcher moves the marks.
    jpatcher *look = qor::patcher_record(p);
    look->inletinset = 0;
    look->inlettargetwidth = 10;
    struct Narrow {
        double look_width, box_width;
        qlong outlet;
        double x, w;
    };
    // Below the least box size, written straight into the record.
    for (const Narrow &n : {Narrow{10, 20, 0, 0, 10}, Narrow{7, 12, 1, 0, 7},
                            Narrow{10, 6, 0, 0.6, 4.8}}) {
        look->inlettargetwidth = n.look_width;
        IoBox *x = box(p, 1, 1, {0, 0, 20, 20});
        x->b.b_patching_rect[2] = n.box_width;
        qrect at{};
        ASSERT_EQ(jbox_ioplacement(ob(x), nullptr, 0, &at, nullptr, n.outlet), QERR_NONE);
        EXPECT_DOUBLE_EQ(at.x, n.x) << n.box_width;
        EXPECT_DOUBLE_EQ(at.width, n.w) << n.box_width;
    }
}

TEST_F(BoxIolets, ChainsCountFindAndNumberTheHeldObjectsIolets) {
    IoBox *x = box(p, 3, 2, {0, 0, 80, 20});
    EXPECT_EQ(jbox_numinlets(ob(x)), 3);
    EXPECT_EQ(jbox_numoutlets(ob(x)), 2);
    EXPECT_EQ(jbox_getinlet(ob(x), 0), ob(x)); // the held object itself
    EXPECT_EQ(jbox_getinlet(ob(x), 1), inlet_nth(x, 1));
    EXPECT_EQ(jbox_getinlet(ob(x), 3), nullptr);
    EXPECT_EQ(jbox_getoutlet(ob(x), 1), outlet_nth(x, 1));
    EXPECT_EQ(jbox_getoutlet(ob(x), 2), nullptr);
    EXPECT_EQ(jbox_getinletindex(ob(x), inlet_nth(x, 2)), 2);
    EXPECT_EQ(jbox_getoutletindex(ob(x), outlet_nth(x, 0)), 1);
    EXPECT_EQ(jbox_getoutletindex(ob(x), nullptr), 0);
    // Without drawfirstin the chain starts at inlet 0.
    x->b.b_drawfirstin = 0;
    EXPECT_EQ(jbox_numinlets(ob(x)), 2);
    EXPECT_EQ(jbox_getinlet(ob(x), 0), inlet_nth(x, 1));
    // The narrowest box: three iolets, 3 x 7 + 2 x 6 + 0.5 x 7 x 2.
    x->b.b_drawfirstin = 1;
    EXPECT_DOUBLE_EQ(jbox_iowidth(ob(x)), 40);
    EXPECT_DOUBLE_EQ(jbox_iowidth(ob(box(nullptr, 3, 0, {0, 0, 80, 20}))), 0);
}

TEST_F(BoxIolets, ABoxHoldingAnotherObjectLendsItsChains) {
    IoBox *held = box(p, 2, 3, {0, 100, 80, 20});
    IoBox *holder = box(p, 1, 0, {0, 0, 80, 20});
    jbox_setinlet(ob(holder), ob(held));
    EXPECT_EQ(jbox_numinlets(ob(holder)), 2);
    EXPECT_EQ(jbox_numoutlets(ob(holder)), 3);
    EXPECT_EQ(jbox_getinlet(ob(holder), 0), ob(held));
    EXPECT_EQ(jbox_getoutlet(ob(holder), 2), outlet_nth(held, 2));
    // Holding nothing empties both chains; the held object keeps its own.
    jbox_setinlet(ob(holder), nullptr);
    EXPECT_EQ(jbox_numinlets(ob(holder)), 0);
    EXPECT_EQ(jbox_numoutlets(ob(holder)), 0);
    EXPECT_EQ(outlet_count(held), 3);
    // Freed while holding it: the held object's outlets stay whole.
    jbox_setinlet(ob(holder), ob(held));
    object_free(ob(holder));
    EXPECT_EQ(outlet_count(held), 3);
    EXPECT_NE(outlet_nth(held, 2), nullptr);
}

TEST_F(BoxIolets, JoiningAsksTheTypesThenTheSourcesOwnSay) {
    IoBox *src = box(p, 1, 2, {0, 0, 60, 20});
    IoBox *dst = box(p, 2, 0, {0, 100, 60, 20});
    IoBox *none = box(p, 0, 0, {0, 200, 60, 20});
    none->b.b_drawfirstin = 0;
    struct Row {
        object *dst, *src;
        qlong outlet, inlet;
        bool expected;
    };
    const Row rows[] = {
        {ob(dst), ob(src), 0, 1, true},   {ob(dst), ob(src), -1, 1, true},
        {ob(dst), ob(src), 1, -1, true},  {ob(dst), ob(src), -1, -1, false},
        {ob(dst), ob(src), 2, 0, false},  {ob(dst), ob(src), 0, 2, false},
        {ob(src), ob(src), 0, 0, false},  {ob(none), ob(src), 0, -1, false},
        {ob(src), ob(dst), 0, 0, false}, // the destination has no outlets
        {nullptr, ob(src), 0, 0, false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(jbox_outletcanconnecttoinlet(r.dst, r.src, r.outlet, r.inlet), r.expected)
            << r.outlet << " -> " << r.inlet;
    // A refusal of the source decides only when both ends are given.
    src->accept = 0;
    EXPECT_FALSE(jbox_outletcanconnecttoinlet(ob(dst), ob(src), 0, 1));
    EXPECT_TRUE(jbox_outletcanconnect(ob(dst), ob(src), 0));
    EXPECT_TRUE(jbox_inletcanconnect(ob(src), ob(dst), 1));
}

TEST_F(BoxIolets, AnOutletDeliversToItsRightmostDestinationFirst) {
    std::vector<std::string> log;
    std::vector<IoBox *> made;
    IoBox *src = box(p, 1, 1, {0, 0, 60, 20});
    struct Dest {
        double x, y;
        const char *id;
    };
    // 100.2 and 100.9 share a whole unit: the lower one (larger y) first.
    const Dest dests[] = {{10, 50, "left"},    {200, 50, "right"},  {100.2, 20, "high"},
                          {100.9, 80, "low"}, {150, 50, "middle"}};
    for (const Dest &d : dests) {
        IoBox *x = box(p, 1, 0, {d.x, d.y, 60, 20});
        x->log = &log;
        x->b.b_id = gensym(d.id);
        ASSERT_EQ(outlet_add(outlet_nth(src, 0), x), 0);
        made.push_back(x);
    }
    jbox_sort_outlet(ob(src), outlet_nth(src, 0));
    outlet_int(outlet_nth(src, 0), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"right", "middle", "low", "high", "left"}));

    // An inlet counts where the box draws it: inlet 1 of a box at 0 sits at
    // 47, right of a box at 40.
    log.clear();
    IoBox *two = box(p, 2, 0, {0, 300, 60, 20});
    IoBox *at40 = box(p, 1, 0, {40, 300, 60, 20});
    at40->log = &log;
    at40->b.b_id = gensym("at40");
    IoBox *src2 = box(p, 1, 1, {0, 0, 60, 20});
    inlet *second = static_cast<inlet *>(inlet_nth(two, 1));
    EXPECT_EQ(second->i_xpos, 47);
    ASSERT_EQ(outlet_add(outlet_nth(src2, 0), at40), 0);
    ASSERT_EQ(outlet_add(outlet_nth(src2, 0), second), 0);
    jbox_sort_outlet(ob(src2), outlet_nth(src2, 0));
    EXPECT_EQ(outlet_getorder(outlet_nth(src2, 0), second), 0);
    EXPECT_EQ(outlet_getorder(outlet_nth(src2, 0), at40), 1);
    // Joined without patch lines: undone before the patcher frees the boxes.
    for (IoBox *x : made)
        outlet_rm(outlet_nth(src, 0), x);
    outlet_rm(outlet_nth(src2, 0), at40);
    outlet_rm(outlet_nth(src2, 0), second);
}

TEST_F(BoxIolets, PatchLinesKeepTheOrderByPosition) {
    std::vector<std::string> log;
    IoBox *src = box(p, 1, 1, {0, 0, 60, 20});
    object *left = nullptr;
    for (auto [x, id] : {std::pair{300.0, "right"}, std::pair{10.0, "left"}}) {
        IoBox *d = box(p, 1, 0, {x, 100, 60, 20});
        left = ob(d);
        d->log = &log;
        d->b.b_id = gensym(id);
        ASSERT_NE(jpatchline_new(p, ob(src), 0, ob(d), 0), nullptr);
    }
    // The newest line goes left, yet the right one still comes first.
    outlet_int(outlet_nth(src, 0), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"right", "left"}));
    // Moved past the other, a box is served first once its lines follow.
    const qpt far = {500, 100};
    jbox_set_patching_position(left, &far);
    const jpatcher *record = qor::patcher_record(p);
    for (linklist_element *e = record->p_lines->l_head; e; e = e->next)
        jpatchline_updateifconnected_func(static_cast<object *>(e->item), left);
    log.clear();
    outlet_int(outlet_nth(src, 0), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"left", "right"}));
}

TEST_F(BoxIolets, OutletsAddedWhileAnotherThreadSendsStayConsistent) {
    IoBox *x = box(p, 1, 1, {0, 0, 60, 20});
    std::atomic<bool> stop{false};
    std::atomic<qlong> seen{0};
    // The sender walks the box's outlets inside the region, as delivery on
    // a scheduler thread does.
    std::thread sender([&] {
        for (bool last = false; !last;) {
            last = stop.load(); // one more pass after the last change
            critical_enter(nullptr);
            for (qlong k = 0, n = jbox_numoutlets(ob(x)); k < n; k++)
                outlet_int(jbox_getoutlet(ob(x), k), k);
            seen.store(jbox_numoutlets(ob(x)));
            critical_exit(nullptr);
        }
    });
    while (seen.load() == 0) // the sender is under way before the outlets change
        std::this_thread::yield();
    for (int i = 0; i < 200; i++) {
        jbox_dynlet_begin(ob(x));
        if (i % 2 == 0)
            outlet_append(x, nullptr, nullptr);
        else
            outlet_delete(outlet_nth(x, 1));
        jbox_dynlet_end(ob(x));
        EXPECT_EQ(jbox_numoutlets(ob(x)), i % 2 == 0 ? 2 : 1);
    }
    stop.store(true);
    sender.join();
    EXPECT_EQ(seen.load(), 1);
}

TEST_F(BoxIolets, ALineMeetsTheInletOrOutletItNames) {
    IoBox *a = box(p, 1, 2, {0, 0, 60, 20});
    IoBox *b = box(p, 2, 0, {0, 100, 60, 20});
    ASSERT_NE(jpatchline_new(p, ob(a), 1, ob(b), 1), nullptr);
    struct Row {
        IoBox *box;
        qlong index, outlet, expected;
    };
    for (const Row &r : {Row{a, 1, 1, 1}, Row{a, 0, 1, 0}, Row{b, 1, 0, 1}, Row{b, 0, 0, 0},
                         Row{a, 1, 0, 0}})
        EXPECT_EQ(jbox_io_isconnected(ob(r.box), r.index, r.outlet), r.expected)
            << r.index << " " << r.outlet;
    EXPECT_EQ(jbox_io_isconnected(nullptr, 0, 0), 0);
}

TEST_F(BoxIolets, SubpatcherInletsFollowTheirBoxesFromLeftToRight) {
    std::vector<std::string> log;
    view(p, &log);
    object *sub = subpatcher(p);
    ASSERT_NE(sub, nullptr);
    // The head of the chain keeps the patcher's extension: it must move
    // with the head.
    object_obex_storesym(sub, gensym("boxes_relink_mark"), gensym("kept"));
    std::vector<void *> elements;
    std::vector<ElementBox *> inner;
    for (double x : {300.0, 100.0, 200.0}) {
        elements.push_back(inlet_append(sub, sub, nullptr, nullptr));
        auto *e = static_cast<ElementBox *>(object_alloc(elementbox_class()));
        object_obex_store(e, gensym("#P"), sub);
        jbox_new(&e->b, 0, 0, nullptr);
        e->element = static_cast<object *>(elements.back());
        e->b.b_patching_rect[0] = x;
        inner.push_back(e);
    }
    IoBox *holder = box(p, 1, 0, {0, 0, 80, 20});
    holder->b.b_object = sub;
    record(sub)->box = ob(holder);
    jbox_iosetup(ob(holder), sub);
    const qlong first = holder->b.b_drawfirstin ? 1 : 0;
    auto order = [&] {
        std::vector<void *> v;
        for (qlong k = 0; k < 3; k++)
            v.push_back(jbox_getinlet(ob(holder), first + k));
        return v;
    };
    log.clear();
    jbox_moveinlet(ob(holder), elements[0]); // at 300: after the rest
    EXPECT_EQ(order(), (std::vector<void *>{elements[1], elements[2], elements[0]}));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string &l) { return l.find("inletoutlet") != l.npos; }),
              1);
    // Moving an inlet box moves its element and redraws its siblings.
    for (ElementBox *e : inner)
        e->b.b_redrawstate = JBOX_REDRAWSTATE_NONE;
    jbox_setrect(&inner[2]->b, gensym("patching_rect"), 50, 0, 20, 20); // now leftmost
    EXPECT_EQ(order(), (std::vector<void *>{elements[2], elements[1], elements[0]}));
    for (ElementBox *e : inner)
        EXPECT_EQ(e->b.b_redrawstate, JBOX_REDRAWSTATE_FULL);
    EXPECT_EQ(inlet_nth(sub, 1), elements[2]); // the patcher's own chain
    symbol *still = nullptr;
    object_obex_lookupsym(sub, gensym("boxes_relink_mark"), &still);
    EXPECT_EQ(still, gensym("kept"));
    // An element of no chain moves nothing.
    IoBox *stranger = box(nullptr, 2, 0, {0, 0, 1, 1});
    jbox_moveinlet(ob(holder), inlet_nth(stranger, 1));
    EXPECT_EQ(order(), (std::vector<void *>{elements[2], elements[1], elements[0]}));
    void *found = nullptr;
    EXPECT_EQ(jinlet_get_inlet(&inner[0]->b.b_ob, &found), QERR_NONE);
    EXPECT_EQ(found, elements[0]);
    EXPECT_NE(jinlet_get_inlet(ob(holder), &found), QERR_NONE); // no such attribute
    record(sub)->box = nullptr;
    jbox_setinlet(ob(holder), nullptr);
    object_free(sub);
}

} // namespace
