// Monikers name boxes, held objects, lines and patchers by ids, so that
// an undo record finds its target again after the target was made anew.
#include "undo_fixture.h"

#include "patcher/patchers/patchers_hooks.h"
#include "qor/dictionary.h"
#include "qor/obex.h"

namespace qor::test {
namespace {

struct Held {
    object ob;
};

qorclass *held_class() {
    static qorclass *c = class_new("undo_test_held", nullptr, nullptr, sizeof(Held), nullptr, 0);
    return c;
}

// Maps a box to its held object. It is a function-level static because the box_object hook is a
// plain function and cannot carry state of its own. The map owns nothing.
std::map<object *, object *> &held_by_box() {
    static std::map<object *, object *> held;
    return held;
}

// A box with no entry answers itself, so boxes that hold nothing separate still resolve.
object *held_object_of(object *box) {
    auto it = held_by_box().find(box);
    return it != held_by_box().end() ? it->second : box;
}

class MonikerTest : public UndoTest {};

TEST_F(MonikerTest, ABoxMadeAgainWithItsIdIsFoundByTheOldMoniker) {
    object *p = patcher();
    TestBox *b = box(p);
    // Read before the box is freed; the symbol outlives the box that used it.
    symbol *old_id = b->b.b_id;
    object *m = jpatcher_monikerforobject(p, &b->b.b_ob);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(jpatcher_objectformoniker(p, m), &b->b.b_ob);

    object_free(b);
    EXPECT_EQ(jpatcher_objectformoniker(p, m), nullptr) << "a deleted box resolves to nothing";
    TestBox *again = box(p);
    // The new box is a different object with its own id. Only taking over the old id makes the
    // moniker find it, which shows that no pointer is kept.
    jbox_set_id(&again->b, old_id);
    EXPECT_EQ(jpatcher_objectformoniker(p, m), &again->b.b_ob);
    atom a;
    atom_setobj(&a, m);
    EXPECT_EQ(jpatcher_boxfromatom(p, &a), &again->b.b_ob) << "box atoms resolve monikers too";
    object_free(m);
}

TEST_F(MonikerTest, AHeldObjectResolvesToItselfAndComparesEqualToItsBox) {
    object *p = patcher();
    TestBox *b = box(p);
    auto *held = static_cast<object *>(object_alloc(held_class()));
    // The link is needed in both directions: #B leads from the held object to its box, and the map
    // leads from the box to the held object.
    object_obex_store(held, gensym("#B"), &b->b.b_ob);
    held_by_box()[&b->b.b_ob] = held;
    // Copies the whole hook table, so that putting it back below restores every hook at once.
    PatchersHooks saved = patchers_hooks();
    patchers_hooks().box_object = held_object_of;

    object *for_held = jpatcher_monikerforobject(p, held);
    object *for_box = jpatcher_monikerforobject(p, &b->b.b_ob);
    ASSERT_NE(for_held, nullptr);
    qlong firstin = 0;
    dictionary_getlong(reinterpret_cast<dictionary *>(for_held), gensym("isfirstin"), &firstin);
    // This entry is what separates a moniker for the held object from one for its box. Both carry
    // the same box id, so they resolve to different objects and yet compare equal.
    EXPECT_EQ(firstin, 1);
    EXPECT_FALSE(dictionary_hasentry(reinterpret_cast<dictionary *>(for_box), gensym("isfirstin")));
    EXPECT_EQ(jpatcher_objectformoniker(p, for_held), held);
    EXPECT_EQ(jpatcher_objectformoniker(p, for_box), &b->b.b_ob);
    EXPECT_TRUE(jpatcher_comparemonikers(p, for_held, for_box)) << "only the ids are compared";

    patchers_hooks() = saved;
    // Emptied before the held object is freed, so the shared map does not keep a dangling pointer
    // for later tests.
    held_by_box().clear();
    object_free(for_held);
    object_free(for_box);
    object_free(held);
}

TEST_F(MonikerTest, LinesCompareByAllFourEnds) {
    object *p = patcher();
    TestBox *a = box(p), *b = box(p);
    // The two lines share source box, outlet and destination box; only the inlet differs, 0
    // against 1.
    object *l0 = line(p, a, 0, b, 0);
    object *l1 = line(p, a, 0, b, 1);
    ASSERT_TRUE(l0 && l1);
    object *m0 = jpatcher_monikerforobject(p, l0), *m1 = jpatcher_monikerforobject(p, l1);
    // A second moniker for the same line, so that the equality below has to come from the contents
    // and not from the pointer.
    object *m0again = jpatcher_monikerforobject(p, l0);
    EXPECT_EQ(jpatcher_objectformoniker(p, m0), l0);
    EXPECT_EQ(jpatcher_objectformoniker(p, m1), l1);
    EXPECT_FALSE(jpatcher_comparemonikers(p, m0, m1)) << "they differ only in inletnum";
    EXPECT_TRUE(jpatcher_comparemonikers(p, m0, m0again));
    object_free(m0);
    object_free(m1);
    object_free(m0again);
}

TEST_F(MonikerTest, PatcherMonikersResolveButNeverCompareEqual) {
    object *p = patcher();
    object *a = jpatcher_monikerforobject(p, p), *b = jpatcher_monikerforobject(p, p);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(jpatcher_objectformoniker(p, a), p);
    EXPECT_EQ(jpatcher_objectformoniker(p, b), p);
    // Two monikers for one patcher are unequal although both resolve to it, so a false answer here
    // does not prove that the targets differ. Only the identical pointer compares equal.
    EXPECT_FALSE(jpatcher_comparemonikers(p, a, b));
    EXPECT_TRUE(jpatcher_comparemonikers(p, a, a)) << "the same pointer";
    object_free(a);
    object_free(b);
}

TEST_F(MonikerTest, PlainPointersPassAndBoxAtomsCompareByIdOrIdentity) {
    object *p = patcher();
    TestBox *b = box(p), *c = box(p);
    // A pointer that is not a moniker comes back as it is, so a caller may pass either kind.
    EXPECT_EQ(jpatcher_objectformoniker(p, &b->b.b_ob), &b->b.b_ob);
    EXPECT_EQ(jpatcher_monikerforobject(p, nullptr), nullptr);
    EXPECT_EQ(jpatcher_monikerforobject(nullptr, &b->b.b_ob), nullptr);

    object *mb = jpatcher_monikerforobject(p, &b->b.b_ob);
    object *mb2 = jpatcher_monikerforobject(p, &b->b.b_ob);
    object *mc = jpatcher_monikerforobject(p, &c->b.b_ob);
    atom sym_b, sym_b2, obj_b, obj_b2, obj_c, ptr_b, ptr_b2;
    atom_setsym(&sym_b, b->b.b_id);
    atom_setsym(&sym_b2, b->b.b_id);
    atom_setobj(&obj_b, mb);
    atom_setobj(&obj_b2, mb2);
    atom_setobj(&obj_c, mc);
    atom_setobj(&ptr_b, &b->b.b_ob);
    atom_setobj(&ptr_b2, &b->b.b_ob);
    // Atoms are compared as they stand, without resolving them first: ptr_b and obj_b lead to the
    // same box but count as different, while obj_b and obj_b2 are separate monikers that match by
    // id.
    const struct {
        atom *x, *y;
        qlong same;
        const char *why;
    } cases[] = {
        {&sym_b, &sym_b2, 1, "two ids"},
        {&sym_b, &obj_b, 0, "an id and an object"},
        {&obj_b, &obj_b2, 1, "two monikers of one box"},
        {&obj_b, &obj_c, 0, "monikers of two boxes"},
        {&ptr_b, &ptr_b2, 1, "one pointer twice"},
        {&ptr_b, &obj_b, 0, "a pointer and a moniker"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(jpatcher_compareboxatoms(p, k.x, k.y), k.same) << k.why;
    object_free(mb);
    object_free(mb2);
    object_free(mc);
}

} // namespace
} // namespace qor::test
