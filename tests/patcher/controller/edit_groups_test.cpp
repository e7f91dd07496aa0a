// Box groups through the controller: each group edit and its undo, a
// failed edit that leaves the undo stack as it was, and a grouped box
// removed and brought back with its group.
#include "edit_fixture.h"

#include "boxes/groups/jboxgroup.h"

#include "qor/sysmem.h"

namespace qor::test {
namespace {

// Sends group edits to the controller and checks who is in a group by asking a member box, before
// and after undo and redo. Members are compared as sorted lists of ids, so neither the order
// within a group nor the address of a box matters. The tests move test_now on by 1000 between
// edits that follow each other.
class EditGroups : public EditTest {
protected:
    // The boxes of the group holding the box, by id, or nothing.
    static std::vector<std::string> group(object *, object *box) {
        std::vector<std::string> out;
        qlong count = 0;
        atom *boxes = nullptr;
        // A result other than 0 gives an empty list, which is how a box outside any group reads.
        // The array belongs to the caller and is freed below whenever it was set, whatever the
        // result.
        if (jboxgroup_boxes_forbox(box, &count, &boxes) == 0)
            for (qlong i = 0; i < count; i++)
                out.push_back(jbox_get_id(static_cast<object *>(atom_getobj(boxes + i)))->name);
        if (boxes)
            sysmem_freeptr(boxes);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Sorted in the same way as group, so the two results can be compared directly.
    static std::vector<std::string> ids(std::vector<object *> boxes) {
        std::vector<std::string> out;
        for (object *b : boxes)
            out.push_back(jbox_get_id(b)->name);
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The stages build on each other: each starts from the group the last one left, so a change to one
// stage shifts what the later ones expect.
TEST_F(EditGroups, EachGroupEditUndoesAndRedoes) {
    object *p = patcher();
    object *c = controller_of(p);
    object *v = least_view(p);
    object *a = make(p, 0, 0), *b = make(p, 50, 0), *d = make(p, 100, 0);
    using Group = std::vector<std::string>;

    EXPECT_EQ(send(c, "boxgroup_create", {obj(a), obj(b)}), 0);
    EXPECT_EQ(group(v, a), ids({a, b}));
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "boxgroup_create");
    test_now() += 1000;

    // The grouped box a tells which group is meant, and d is the newcomer.
    EXPECT_EQ(send(c, "boxgroup_append", {obj(a), obj(d)}), 0);
    EXPECT_EQ(group(v, d), ids({a, b, d}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(group(v, a), ids({a, b}));
    EXPECT_EQ(group(v, d), Group{});
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(group(v, d), ids({a, b, d}));
    test_now() += 1000;

    // Names only the box that leaves; the group is found through it.
    EXPECT_EQ(send(c, "boxgroup_remove", {obj(d)}), 0);
    EXPECT_EQ(group(v, a), ids({a, b}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(group(v, a), ids({a, b, d}));
    test_now() += 1000;

    EXPECT_EQ(send(c, "boxgroup_delete", {obj(a), obj(b), obj(d)}), 0);
    EXPECT_EQ(group(v, a), Group{});
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(group(v, a), ids({a, b, d}));
}

TEST_F(EditGroups, AFailedEditLeavesTheUndoStackAsItWas) {
    const struct {
        const char *why;
        const char *message;
        bool grouped; // a and b form a group first
    } cases[] = {
        {"append with nothing new", "boxgroup_append", true},
        {"append with no group named", "boxgroup_append", false},
        {"create over a grouped box", "boxgroup_create", true},
        {"delete of ungrouped boxes", "boxgroup_delete", false},
    };
    for (const auto &k : cases) {
        object *p = patcher();
        object *c = controller_of(p);
        least_view(p);
        object *a = make(p, 0, 0), *b = make(p, 50, 0);
        if (k.grouped)
            send(c, "boxgroup_create", {obj(a), obj(b)});
        test_now() += 1000;
        // This is not zero in the grouped cases, where creating the group was itself a step, so
        // the count is compared with itself.
        size_t before = steps(p);
        EXPECT_EQ(send(c, k.message, {obj(a), obj(b)}), -1) << k.why;
        EXPECT_EQ(steps(p), before) << k.why;
        // A refused edit must not leave a transaction open, or later edits would be gathered into
        // it.
        EXPECT_FALSE(jpatchercontroller_insidetransaction(c)) << k.why;
    }
}

TEST_F(EditGroups, RemovingAGroupedBoxEndsTheGroupAndUndoBringsBoth) {
    object *p = patcher();
    object *c = controller_of(p);
    object *v = least_view(p);
    object *a = make(p, 0, 0), *b = make(p, 50, 0);
    // The id is taken while b exists. After the removal the pointer must not be used, and the box
    // is found again by this id.
    symbol *bid = jbox_get_id(b);
    send(c, "boxgroup_create", {obj(a), obj(b)});
    test_now() += 1000;
    EXPECT_EQ(send(c, "removeobjects", {obj(b)}), 0);
    // Taking one box from a pair leaves a single box, and the group ends with it.
    EXPECT_EQ(qor::jboxgroup_patchercount(p), 0);
    // The two steps are the creation and the removal, so one undo has to restore both the box and
    // its group.
    EXPECT_EQ(steps(p), 2u) << "the group's end is part of the removal";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    object *back = jpatcher_getboxfromid(p, bid);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(group(v, a), ids({a, back}));
}

} // namespace
} // namespace qor::test
