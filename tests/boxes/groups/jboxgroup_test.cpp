/*
** tests/boxes/groups/jboxgroup_test.cpp
** Box groups in their patcher: numbered from 1 in the patcher's list,
** kept in step with freed and removed boxes, ungrouped and appended to
** through the controller's edits, logged while a log is open, written as
** "boxgroups" and read back (also from plain id arrays, and through the
** paste renaming table), and copied only whole.
*/
#include "tests/patcher/controller/edit_fixture.h"
#include "tests/patcher/document/document_fixture.h"

#include "boxes/groups/jboxgroup.h"

#include "qor/linklist.h"
#include "qor/patcher.h"

namespace qor::test {
namespace {

// Helpers that turn groups into plain vectors of box pointers, so the tests compare both
// membership and order by identity.
class BoxGroupTest : public EditTest {
protected:
    // A null group gives an empty vector: g is tested in the loop condition, before its count is
    // asked for.
    static std::vector<object *> members(t_jboxgroup *g) {
        std::vector<object *> out;
        for (qlong i = 0; g && i < jboxgroup_count(g); i++)
            out.push_back(jboxgroup_box(g, i));
        return out;
    }
    // The call hands back an array that the caller must free. A nonzero result, as for a box in no
    // group, leaves the vector empty, and the array is freed whenever one was set, whatever the
    // result.
    static std::vector<object *> group_of(object *box) {
        std::vector<object *> out;
        qlong n = 0;
        atom *boxes = nullptr;
        if (jboxgroup_boxes_forbox(box, &n, &boxes) == 0)
            for (qlong i = 0; i < n; i++)
                out.push_back(static_cast<object *>(atom_getobj(boxes + i)));
        if (boxes)
            sysmem_freeptr(boxes);
        return out;
    }
    // Positions in the patcher's list start at 0 while the index a group reports starts at 1, so
    // two groups in step with the list read {1, 2}.
    static std::vector<qlong> indexes(object *p) {
        std::vector<qlong> out;
        for (qlong i = 0; i < jboxgroup_patchercount(p); i++)
            out.push_back(qlong(object_method(jboxgroup_nth(p, i), gensym("getindex"))));
        return out;
    }
    // The JSON text is taken before the dictionary is freed, and the string is all that outlives
    // the call.
    static std::string written(object *p) {
        dictionary *d = dictionary_new();
        jboxgroup_appendtodictionary(p, d);
        std::string text = to_json(d);
        object_free(d);
        return text;
    }
    static std::string id(object *box) { return jbox_get_id(box)->name; }
};

TEST_F(BoxGroupTest, GroupsAreNumberedInTheirPatchersListAndRenumberedAfterUngrouping) {
    object *p = patcher();
    object *c = controller_of(p);
    least_view(p);
    object *a = make(p, 0, 0), *b = make(p, 60, 0), *d = make(p, 120, 0), *e = make(p, 180, 0);
    ASSERT_EQ(send(c, "boxgroup_create", {obj(a), obj(b)}), 0);
    ASSERT_EQ(send(c, "boxgroup_create", {obj(d), obj(e)}), 0);
    EXPECT_EQ(indexes(p), (std::vector<qlong>{1, 2}));
    EXPECT_EQ(group_of(e), (std::vector<object *>{d, e}));
    // b sits in the first group and d in the second, so the request is refused with -1 and both
    // groups stay as they were.
    EXPECT_EQ(send(c, "boxgroup_create", {obj(b), obj(d)}), -1) << "no box in two groups";

    object *v = jpatcher_get_firstview(p);
    // Naming one member is enough to ungroup: with a alone given, the whole group {a, b} goes. The
    // group {d, e} then moves from index 2 to index 1.
    atom going[] = {obj(a)};
    EXPECT_EQ(patcherview_freegroup_withboxes(v, 1, going), 0);
    EXPECT_EQ(jboxgroup_patchercount(p), 1);
    EXPECT_EQ(indexes(p), (std::vector<qlong>{1}));
    EXPECT_TRUE(group_of(a).empty());
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(group_of(b), (std::vector<object *>{a, b})) << "the undo makes the whole group";
}

TEST_F(BoxGroupTest, AFreedBoxLeavesItsGroupAndRemovingDownToOneFreesIt) {
    object *p = patcher();
    object *v = least_view(p);
    object *a = make(p, 0, 0), *b = make(p, 60, 0), *d = make(p, 120, 0);
    atom three[] = {obj(a), obj(b), obj(d)};
    ASSERT_EQ(jboxgroup_newforpatcherview(v, p, 3, three), 0);
    // Freed directly, with no edit through the controller. The group drops d by itself and
    // survives, since two members remain.
    object_free(d);
    t_jboxgroup *g = jboxgroup_nth(p, 0);
    EXPECT_EQ(members(g), (std::vector<object *>{a, b}));
    // Taking b out would leave a alone, so the whole group is freed and a becomes ungrouped. g is
    // dangling from here on and must not be used again.
    EXPECT_EQ(jboxgroup_removebox(g, b, v), 1);
    EXPECT_EQ(jboxgroup_patchercount(p), 0);
    EXPECT_EQ(jboxgroup_boxisgrouped(a), 0);
    // An empty box list and a null patcher are both refused with -1, even though the array itself
    // holds entries.
    EXPECT_EQ(jboxgroup_newforpatcherview(v, p, 0, three), -1);
    EXPECT_EQ(jboxgroup_newforpatcherview(v, nullptr, 3, three), -1);
}

TEST_F(BoxGroupTest, AppendingNeedsExactlyOneGroupTouched) {
    object *p = patcher();
    object *v = least_view(p);
    object *a = make(p, 0, 0), *b = make(p, 60, 0), *d = make(p, 120, 0), *e = make(p, 180, 0),
           *f = make(p, 240, 0);
    atom ab[] = {obj(a), obj(b)}, de[] = {obj(d), obj(e)};
    jboxgroup_newforpatcherview(v, p, 2, ab);
    jboxgroup_newforpatcherview(v, p, 2, de);
    // The rows run in order against the same two groups, and f starts in neither. The first three
    // must fail without changing anything, or the last row would no longer begin from {a, b}.
    struct Row {
        const char *what;
        std::vector<atom> boxes;
        qerr result;
        std::vector<object *> added;
    } rows[] = {
        {"two groups touched", {obj(a), obj(d), obj(f)}, -1, {}},
        {"no group touched", {obj(f)}, -1, {}},
        {"nothing new", {obj(a), obj(b)}, -1, {}},
        {"one group", {obj(f), obj(a)}, 0, {f}},
    };
    for (Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Reset for each row, so a refused call that writes neither output reads as nothing added.
        qlong n = 0;
        atom *added = nullptr;
        EXPECT_EQ(patcherview_appendtogroup_withboxes(v, qlong(r.boxes.size()), r.boxes.data(),
                                                      &n, &added),
                  r.result);
        std::vector<object *> got;
        for (qlong i = 0; i < n; i++)
            got.push_back(static_cast<object *>(atom_getobj(added + i)));
        if (added)
            sysmem_freeptr(added);
        EXPECT_EQ(got, r.added);
    }
    // f was named before a in the request, yet it lands at the end: a merely picks the group,
    // whose existing order is kept, and f is appended.
    EXPECT_EQ(group_of(a), (std::vector<object *>{a, b, f}));
}

TEST_F(BoxGroupTest, NewGroupsAreLoggedOnlyWhileTheLogIsOpen) {
    object *p = patcher();
    object *v = least_view(p);
    object *a = make(p, 0, 0), *b = make(p, 60, 0), *d = make(p, 120, 0), *e = make(p, 180, 0);
    atom ab[] = {obj(a), obj(b)}, de[] = {obj(d), obj(e)};
    // Made before the log opens, so it must not show up in the count of 1 below.
    jboxgroup_newforpatcherview(v, p, 2, ab);
    jboxgroup_beginlognewgroups();
    jboxgroup_newforpatcherview(v, p, 2, de);
    EXPECT_EQ(jboxgroup_loggedgroupscount(), 1);
    qlong n = 0;
    atom *boxes = nullptr;
    ASSERT_EQ(jboxgroup_boxes_forloggedgroup(0, &n, &boxes), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getobj(boxes), d);
    sysmem_freeptr(boxes);
    // Logged groups are counted from 0, so with one group logged, 1 is already past the end.
    EXPECT_EQ(jboxgroup_boxes_forloggedgroup(1, &n, &boxes), -1);
    jboxgroup_endlognewgroups();
    EXPECT_EQ(jboxgroup_loggedgroupscount(), 0);
}

TEST_F(BoxGroupTest, SavedAsBoxIdsInListOrderAndCopiedOnlyWhole) {
    object *p = patcher();
    object *v = least_view(p);
    // Whitespace is stripped before comparing, here and below, so the layout of the JSON text does
    // not matter.
    std::string none = written(p);
    none.erase(std::remove_if(none.begin(), none.end(), ::isspace), none.end());
    EXPECT_EQ(none, "{}") << "no groups, no key";
    object *a = make(p, 0, 0), *b = make(p, 60, 0), *d = make(p, 120, 0), *e = make(p, 180, 0),
           *f = make(p, 240, 0);
    atom ab[] = {obj(a), obj(b)}, def[] = {obj(d), obj(e), obj(f)};
    jboxgroup_newforpatcherview(v, p, 2, ab);
    jboxgroup_newforpatcherview(v, p, 3, def);
    // Built from the ids the boxes really have, with groups in the patcher's order and boxes in
    // their group's order.
    const std::string expected = "{\"boxgroups\":[{\"boxes\":[\"" + id(a) + "\",\"" + id(b) +
                                 "\"]},{\"boxes\":[\"" + id(d) + "\",\"" + id(e) + "\",\"" +
                                 id(f) + "\"]}]}";
    std::string text = written(p);
    text.erase(std::remove_if(text.begin(), text.end(), ::isspace), text.end());
    EXPECT_EQ(text, expected);

    dictionary *copy = dictionary_new();
    // Holds both boxes of the first group but just one of the three in the second, so a single
    // group is written.
    atom part[] = {obj(a), obj(b), obj(d)};
    patcherview_appendgroupstodictionary(v, copy, 3, part);
    text = to_json(copy);
    text.erase(std::remove_if(text.begin(), text.end(), ::isspace), text.end());
    EXPECT_EQ(text, "{\"boxgroups\":[{\"boxes\":[\"" + id(a) + "\",\"" + id(b) + "\"]}]}")
        << "the group of three is only partly copied";
    object_free(copy);
}

TEST_F(BoxGroupTest, ReadBackFromBothFormsAndThroughThePasteRenamingTable) {
    light_box_class();
    object *p = patcher();
    least_view(p);
    // Four entries give two groups: one in the dictionary form and one as a plain id array. The
    // unknown "obj-9" is dropped while its two neighbours still form a group, and the number and
    // the dictionary without "boxes" are skipped.
    const char *text = R"({"boxes": [
        {"box": {"id": "obj-1", "qorclass": "qortest_lightbox"}},
        {"box": {"id": "obj-2", "qorclass": "qortest_lightbox"}},
        {"box": {"id": "obj-3", "qorclass": "qortest_lightbox"}},
        {"box": {"id": "obj-4", "qorclass": "qortest_lightbox"}}],
        "boxgroups": [{"boxes": ["obj-1", "obj-2"]}, ["obj-3", "obj-4", "obj-9"], 5, {"x": 1}]})";
    dictionary *d = parse_json(text);
    ASSERT_NE(d, nullptr);
    jpatcher_pastefromdictionary(p, d);
    ASSERT_EQ(jboxgroup_patchercount(p), 2);
    object *one = jpatcher_getboxfromid(p, gensym("obj-1"));
    object *three = jpatcher_getboxfromid(p, gensym("obj-3"));
    EXPECT_EQ(members(jboxgroup_nth(p, 0)),
              (std::vector<object *>{one, jpatcher_getboxfromid(p, gensym("obj-2"))}));
    EXPECT_EQ(members(jboxgroup_nth(p, 1)),
              (std::vector<object *>{three, jpatcher_getboxfromid(p, gensym("obj-4"))}));

    // Pasted again, the same ids already belong to boxes in the patcher. The new groups, at
    // positions 2 and 3, must find their boxes through the renaming; looking up the written ids
    // directly would reach the boxes of the first paste.
    jpatcher_pastefromdictionary(p, d);
    ASSERT_EQ(jboxgroup_patchercount(p), 4);
    for (qlong g = 2; g < 4; g++)
        for (object *box : members(jboxgroup_nth(p, g))) {
            SCOPED_TRACE(id(box));
            EXPECT_EQ(jboxgroup_count(jboxgroup_nth(p, g)), 2);
            for (qlong old = 0; old < 2; old++)
                EXPECT_FALSE(jboxgroup_holds(jboxgroup_nth(p, old), box))
                    << "pasted groups hold the pasted boxes";
        }
    // Both pastes read this dictionary, so it is freed after the second.
    object_free(d);
}

} // namespace
} // namespace qor::test
