// Box ids and the box-id cache, the box list's order, and the lookups of
// boxes and patch lines.
#include "tests/patcher/patcher_fixture.h"

#include "support/attr_objects.h"

#include "qor/linklist.h"
#include "qor/loader.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace {

using qor::test::PatcherTest;
using qor::test::TestBox;

using PatcherIdsTest = PatcherTest;

// Each request counts on from the last number given out and never goes back. Box a gets obj-1,
// obj-2 is passed over because a now holds it, and the direct request returns obj-3. That number
// is used up although no box takes it, so b gets obj-4.
TEST_F(PatcherIdsTest, NewIdsSkipIdsInUse) {
    object *p = patcher();
    TestBox *a = box(p);
    EXPECT_EQ(id(a), "obj-1");
    // A box that came with its id (pasted, read) holds the next one.
    jbox_set_id(&a->b, gensym("obj-2"));
    EXPECT_EQ(jpatcher_newobjid(p), gensym("obj-3"));
    TestBox *b = box(p);
    EXPECT_EQ(id(b), "obj-4");
    // An id freed by its box may be taken again only by counting past it.
    object_free(b);
    EXPECT_EQ(jpatcher_newobjid(p), gensym("obj-5"));
    EXPECT_EQ(jpatcher_newobjid(nullptr), nullptr);
}

TEST_F(PatcherIdsTest, BoxesAreFoundByIdAlsoAfterTheyChangeIt) {
    object *p = patcher();
    TestBox *a = box(p);
    TestBox *b = box(p);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-1")), &a->b.b_ob);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-2")), &b->b.b_ob);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-9")), nullptr);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("")), nullptr);
    EXPECT_EQ(jpatcher_getboxfromid(nullptr, gensym("obj-1")), nullptr);

    // jbox_set_id lets the patcher know, so the new id is found and the old one no longer leads to
    // the box.
    jbox_set_id(&a->b, gensym("renamed"));
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("renamed")), &a->b.b_ob);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-1")), nullptr);
    // Changed without telling the patcher: found by the list, not the stale entry.
    a->b.b_id = gensym("quiet");
    // The entry for "renamed" may still point to a, whose own id is now "quiet". A hit therefore
    // has to be compared with the box's b_id before it is returned, or this lookup would give a.
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("renamed")), nullptr);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("quiet")), &a->b.b_ob);

    atom as_id, as_box, other;
    atom_setsym(&as_id, gensym("obj-2"));
    atom_setobj(&as_box, &b->b.b_ob);
    // A bare number is not shorthand for an id: 2 does not find "obj-2". Just a symbol or an
    // object leads to a box.
    atom_setlong(&other, 2);
    EXPECT_EQ(jpatcher_boxfromatom(p, &as_id), &b->b.b_ob);
    EXPECT_EQ(jpatcher_boxfromatom(p, &as_box), &b->b.b_ob);
    EXPECT_EQ(jpatcher_boxfromatom(p, &other), nullptr);

    object_free(a);
    // A freed box must be out of reach by its id, or the caller would get a pointer to released
    // memory.
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("quiet")), nullptr);
    EXPECT_EQ(jpatcher_boxfromatom(p, &as_box), &b->b.b_ob);
}

TEST_F(PatcherIdsTest, BoxesAreListedNewestFirst) {
    object *p = patcher();
    // Starting at -1 shows that the call itself wrote the 0 for an empty patcher.
    qlong count = -1;
    atom *boxes = nullptr;
    EXPECT_EQ(jpatcher_getboxes(p, &count, &boxes), 0);
    EXPECT_EQ(count, 0);
    TestBox *a = box(p);
    TestBox *b = box(p);
    TestBox *c = box(p);
    ASSERT_EQ(jpatcher_getboxes(p, &count, &boxes), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getobj(boxes), &c->b.b_ob);
    EXPECT_EQ(atom_getobj(boxes + 1), &b->b.b_ob);
    EXPECT_EQ(atom_getobj(boxes + 2), &a->b.b_ob);
    // The array is the caller's to free; the boxes in it still belong to the patcher.
    sysmem_freeptr(boxes);
    EXPECT_EQ(jpatcher_getnthobject(p, 0), &c->b.b_ob);
    EXPECT_EQ(jpatcher_getnthobject(p, 2), &a->b.b_ob);
    EXPECT_EQ(jpatcher_getboxes(p, nullptr, &boxes), -1);
    EXPECT_EQ(jpatcher_getboxes(p, &count, nullptr), -1);
    // Linking a box twice, or unlinking one the patcher lacks, changes nothing.
    jpatcher_linkbox(p, &a->b.b_ob);
    // The patcher's own object is a valid object that is not in the box list, which makes it a box
    // the patcher lacks.
    jpatcher_unlinkbox(p, &record(p)->p_ob);
    EXPECT_EQ(linklist_getsize(record(p)->p_boxes), 3);
}

// A listing is kept between asks while the box list stands; every change
// of the list, through the patcher or straight on the list, shows in the
// next one.
TEST_F(PatcherIdsTest, EachListingOfTheBoxesFollowsTheListAsItStandsNow) {
    object *p = patcher();
    // Asks through the public call, which may answer from a kept listing. Comparing it with `list`
    // after every change shows whether that listing was renewed.
    auto listing = [&] {
        qlong count = 0;
        atom *boxes = nullptr;
        EXPECT_EQ(jpatcher_getboxes(p, &count, &boxes), 0);
        return qor::test::taken_objects(count, boxes);
    };
    // Walks p_boxes by index, so it gives the true order whatever jpatcher_getboxes has kept.
    auto list = [&] {
        std::vector<object *> out;
        for (qlong i = 0; i < linklist_getsize(record(p)->p_boxes); i++)
            out.push_back(static_cast<object *>(linklist_getindex(record(p)->p_boxes, i)));
        return out;
    };
    TestBox *a = box(p);
    TestBox *b = box(p);
    EXPECT_EQ(listing(), list());
    EXPECT_EQ(listing(), list()) << "asked again";
    TestBox *c = box(p);
    EXPECT_EQ(listing(), list()) << "a box added";
    ASSERT_EQ(listing().size(), 3u);
    // Taking a out and linking it again moves it to the front: c, b, a becomes a, c, b. The size
    // is three before and after, so a kept listing checked by its size alone would be out of date
    // here.
    jpatcher_unlinkbox(p, &a->b.b_ob);
    jpatcher_linkbox(p, &a->b.b_ob);
    EXPECT_EQ(listing(), list()) << "a box moved";
    EXPECT_EQ(listing().front(), &a->b.b_ob);
    // No patcher function is called here, so the change can be noticed only from the list itself:
    // a, c, b becomes b, c, a.
    linklist_reverse(record(p)->p_boxes);
    EXPECT_EQ(listing(), list()) << "the list itself reordered";
    object_free(&b->b.b_ob);
    EXPECT_EQ(listing(), list()) << "a box freed";
    EXPECT_EQ(listing().size(), 2u);
    object_free(&c->b.b_ob);
    object_free(&a->b.b_ob);
    EXPECT_TRUE(listing().empty());
}

// A line is found only when both boxes, the outlet and the inlet agree, and direction counts: a to
// b and b to a are two different lines.
TEST_F(PatcherIdsTest, PatchLinesAreFoundByTheirEnds) {
    object *p = patcher();
    TestBox *a = box(p);
    TestBox *b = box(p);
    object *ab = line(p, a, 0, b, 1);
    object *ba = line(p, b, 2, a, 0);
    object *ao = &a->b.b_ob, *bo = &b->b.b_ob;
    EXPECT_EQ(jpatcher_getpatchline(p, ao, 0, bo, 1), ab);
    EXPECT_EQ(jpatcher_getpatchline(p, bo, 2, ao, 0), ba);
    EXPECT_EQ(jpatcher_getpatchline(p, ao, 0, bo, 0), nullptr);
    EXPECT_EQ(jpatcher_getpatchline(p, ao, 1, bo, 1), nullptr);
    // The callback takes its key as three pointer-wide slots: the two boxes and a number carried
    // as a pointer. The number is 0 while ab enters inlet 1, and ab still matches, so the inlet
    // plays no part in this comparison.
    void *data[3] = {ao, bo, reinterpret_cast<void *>(qlong{0})};
    EXPECT_EQ(jpatcher_linefromobjects_cb(ab, data), 1);
    EXPECT_EQ(jpatcher_linefromobjects_cb(ba, data), 0);
}

} // namespace

namespace {

// The object of a box that holds a nested patcher and reloads it.
struct Holder {
    // Has to stay the first member, so that a Holder and its object share one address and the
    // casts between them hold.
    object ob;
    // Not owned: the class has no free method, so the test frees the nested patcher itself.
    object *sub;
};

std::vector<std::string> &reloads() {
    static std::vector<std::string> log;
    return log;
}

// Index 0 gives the one nested patcher and other indexes give null, so a caller counting up from 0
// stops at 1.
void *holder_subpatcher(Holder *x, qlong index, void *) { return index == 0 ? x->sub : nullptr; }

// Logs the file name of the patcher to reload. " (wrong)" is added when the object passed is not
// this holder or the box is null, so a bad argument makes the comparison of the log fail.
void *holder_pupdate(Holder *x, object *o, object *box, object *sub) {
    reloads().push_back(std::string(reinterpret_cast<jpatcher *>(sub)->filename->name) +
                        (o == &x->ob && box ? "" : " (wrong)"));
    return nullptr;
}

qorclass *holder_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("patcher_ids_holder", nullptr, nullptr, sizeof(Holder), nullptr, 0);
        class_addmethod(k, qor::test::M(holder_subpatcher), "subpatcher", ATOM_CANT, 0);
        class_addmethod(k, qor::test::M(holder_pupdate), "pupdate", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// Three top-level patchers each have one box holding a nested patcher, two from abs.qorpat and one
// from other.qorpat. Updating abs.qorpat must log exactly two reloads, which shows that every
// top-level patcher is visited and the other file is left alone.
TEST_F(PatcherIdsTest, AnUpdatedFileReloadsItsInstancesInEveryPatcher) {
    std::vector<object *> holders, subs, tops;
    for (const char *file : {"abs.qorpat", "abs.qorpat", "other.qorpat"}) {
        object *top = patcher();
        TestBox *b = box(top);
        auto *h = static_cast<Holder *>(object_alloc(holder_class()));
        h->sub = subpatcher(top);
        record(h->sub)->filename = gensym(file);
        b->b.b_object = &h->ob;
        holders.push_back(&h->ob);
        subs.push_back(h->sub);
        tops.push_back(top);
    }
    reloads().clear();
    // The first check marks the name as being loaded and answers 0; the second meets that mark and
    // answers 1. The update runs with the mark in place, so the 0 after it shows that the update
    // cleared it.
    EXPECT_EQ(loader_checkrecurse("abs.qorpat"), 0);
    EXPECT_EQ(loader_checkrecurse("abs.qorpat"), 1) << "being loaded";
    jpatcher_dopupdate(gensym("abs.qorpat"));
    EXPECT_EQ(reloads(), (std::vector<std::string>{"abs.qorpat", "abs.qorpat"}));
    EXPECT_EQ(loader_checkrecurse("abs.qorpat"), 0) << "the check starts again";
    // The check just made marked the name once more, so the marks are cleared for whatever loads
    // next.
    loader_startrecursecheck();
    for (object *top : tops) {
        // The box lets go of its holder before the patcher is freed, because the holders are freed
        // on their own below and each may be freed only once.
        reinterpret_cast<jbox *>(jpatcher_getnthobject(top, 0))->b_object = nullptr;
        free_now(top);
    }
    for (object *x : subs)
        object_free(x);
    for (object *x : holders)
        object_free(x);
}

} // namespace
