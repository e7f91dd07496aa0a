/*
** tests/boxes/objectbox/jnewobj_retype_test.cpp
** Text typed again into an object box: refused without a text field or
** text, taken in place by a class that accepts it and by a subpatcher
** renamed, otherwise a replacement box keeping id, name, place and lines;
** substitutions; what was typed reaching the history and collections.
*/
#include "objectbox_fixture.h"

#include "browser/history/objectcollection.h"
#include "browser/history/userhistory.h"
#include "patcher/patchers/patcher_object.h"
#include "runtime/application/application_hooks.h"
#include "support/post_capture.h"

#include "qor/patcher.h"
#include "qor/patchline.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;

class ObjectBoxRetype : public ObjectBoxTest {};

TEST_F(ObjectBoxRetype, WithoutATextFieldOrTextTheBoxStaysAsItWas) {
    object *box = objectbox("oc_rec 1");
    auto *b = reinterpret_cast<jbox *>(box);
    object *held = jbox_get_object(box);
    // The field is freed by hand and its pointer cleared, so that neither "enter" nor the later
    // end of the box reaches freed memory.
    if (b->b_textfield) {
        object_free(b->b_textfield);
        b->b_textfield = nullptr;
    }
    {
        PostCapture posts;
        object_method(box, gensym("enter"));
        EXPECT_TRUE(posts.contains("jnewobj_enter: no textfield!"));
    }
    {
        // A second capture in its own scope, so each message is looked for only among the posts of
        // its own step.
        PostCapture posts;
        type_into(box, nullptr);
        EXPECT_TRUE(posts.contains("jnewobj_enter: textPtr is NULL!"));
    }
    EXPECT_EQ(jpatcher_get_firstobject(p), box);
    EXPECT_EQ(jbox_get_object(box), held);
}

TEST_F(ObjectBoxRetype, AClassThatTakesTextInPlaceAndASubpatcherKeepTheirBoxAndObject) {
    object *box = objectbox("oc_inplace 1");
    object *held = jbox_get_object(box);
    // Making the box may log too; clearing here leaves only what the retyping adds.
    oc_log().clear();
    type_into(box, "oc_inplace 9 more");
    EXPECT_EQ(jpatcher_get_firstobject(p), box);
    EXPECT_EQ(jbox_get_object(box), held);
    // One entry exactly: the object got the text once, with the class name still in front of the
    // arguments.
    EXPECT_EQ(oc_log(), std::vector<std::string>{"oc_inplace 9 more"});
    EXPECT_EQ(object_attr_getsym(box, gensym("text")), gensym("oc_inplace 9 more"));

    object *sub = objectbox("p one");
    object *subpatcher = jbox_get_object(sub);
    type_into(sub, "p two");
    // The same pointer under a new name shows a rename; a replacement would have been another
    // patcher.
    EXPECT_EQ(jbox_get_object(sub), subpatcher);
    EXPECT_EQ(jpatcher_get_name(subpatcher), gensym("two"));
}

TEST_F(ObjectBoxRetype, OtherTextReplacesTheBoxKeepingIdNamePlaceAndLines) {
    object *from = objectbox("oc_rec source");
    // This box sits between the other two, so one line ends at it and one starts from it, and both
    // directions must survive the replacement.
    object *box = objectbox("oc_rec 1");
    object *to = objectbox("oc_rec sink");
    object_attr_set_xywh(box, gensym("patching_rect"), 40, 80, 90, 22);
    jbox_set_varname(box, gensym("kept_name"));
    ASSERT_NE(jpatchline_new(p, from, 0, box, 0), nullptr);
    ASSERT_NE(jpatchline_new(p, box, 0, to, 0), nullptr);
    // Taken before typing, because the old box pointer must not be used once the box has been
    // replaced; the new box is found by this id.
    symbol *id = jbox_get_id(box);
    oc_log().clear();
    // History and collection are shared stores, and making the boxes above may have filled them.
    // Emptied here, they can hold only what the next typing adds, which the counts of 1 below rely
    // on.
    userhistory_clear();
    objectcollection_clear();
    type_into(box, "oc_rec 2");
    object *now = jpatcher_getboxfromid(p, id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(object_attr_getsym(now, gensym("text")), gensym("oc_rec 2"));
    EXPECT_EQ(*rec(now)->args, "2");
    EXPECT_EQ(jbox_get_varname(now), gensym("kept_name"));
    qrect r{};
    jbox_get_patching_rect(now, &r);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, 80);
    // Still three boxes: a replacement added without removing the old one would give 4.
    EXPECT_EQ(jpatcher_get_count(p), 3);
    int joined = 0;
    // The two comparisons are joined by "or", so a line adds at most 1 and the two lines made
    // above give 2.
    for (object *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        joined += jpatchline_get_box1(l) == now || jpatchline_get_box2(l) == now;
    EXPECT_EQ(joined, 2);
    // What was typed reaches the history and the recent texts.
    qlong n = 0;
    historyentry *found = nullptr;
    userhistory_search(gensym("newobj"), "oc_rec", &n, &found);
    // Stops the test unless there is an entry, since found[0] is read next.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(found[0].kind, gensym("object"));
    // The search hands its array over to the caller.
    sysmem_freeptr(found);
    // Room for two although one is expected, so a stray second text would show in the returned
    // count.
    symbol *recent[2] = {};
    EXPECT_EQ(
        objectcollection_gettexts(gensym("box"), gensym("newobj"), gensym("recent"), recent, 2), 1);
    EXPECT_EQ(recent[0], gensym("oc_rec 2"));
}

// The box shows a "$" as it was typed unless it would read back as an
// argument; what it shows, typed again, makes the same atoms.
std::string field_text(object *box) {
    // Answers an empty string both for a box without a field and for an empty field. The text is
    // copied because the field it belongs to may go with its box at the next retyping.
    object *field = reinterpret_cast<jbox *>(box)->b_textfield;
    char *text = nullptr;
    qlong size = 0;
    if (field)
        object_method(field, gensym("gettextptr"), &text, &size);
    return text ? std::string(text) : std::string();
}

TEST_F(ObjectBoxRetype, ADollarShowsAsTypedUnlessItWouldReadAsAnArgument) {
    struct Case {
        const char *typed;
        // The rows are C++ literals, so "\\$2" is typed as \$2. Shown without its backslash it
        // would read back as an argument, while $i1 and a$b need none.
        const char *shown;
    } const cases[] = {
        {"oc_rec $i1 * 2", "oc_rec $i1 * 2"},
        {"oc_rec a$b $f2", "oc_rec a$b $f2"},
        {"oc_rec \\$1x", "oc_rec \\$1x"},
        {"oc_rec \\$2", "oc_rec \\$2"},
        {"oc_rec \"$ x\"", "oc_rec \"$ x\""},
    };
    object *box = objectbox("oc_rec 1");
    symbol *id = jbox_get_id(box);
    for (const Case &c : cases) {
        // Looked up by id in each round, since the round before may have replaced the box.
        type_into(jpatcher_getboxfromid(p, id), c.typed);
        object *now = jpatcher_getboxfromid(p, id);
        ASSERT_NE(now, nullptr) << c.typed;
        EXPECT_EQ(field_text(now), c.shown) << c.typed;
        // A copy, not a reference, because the held object may be freed by the typing on the next
        // line.
        const std::string args = *rec(now)->args;
        type_into(now, c.shown);
        EXPECT_EQ(*rec(jpatcher_getboxfromid(p, id))->args, args) << c.shown;
    }
}

TEST_F(ObjectBoxRetype, ASubstitutionReplacesTheWholeTypedText) {
    ASSERT_NE(qor::application_hooks().substitute_set, nullptr);
    atom a[2];
    atom_setsym(a, gensym("oc_rec"));
    atom_setlong(a + 1, 77);
    qor::application_hooks().substitute_set(gensym("oc_short"), 2, a);
    object *box = objectbox("oc_rec 1");
    symbol *id = jbox_get_id(box);
    // The typed 1 and 2 are dropped along with the name: the result is "oc_rec 77", not "oc_rec 77
    // 1 2".
    type_into(box, "oc_short 1 2");
    object *now = jpatcher_getboxfromid(p, id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(object_attr_getsym(now, gensym("text")), gensym("oc_rec 77"));
    // A later definition replaces the earlier one.
    atom_setlong(a + 1, 78);
    // Defined by a direct call this time, where the first definition went through the hook; the
    // getter answers name and arguments joined as one text.
    substitute_set(gensym("oc_short"), 2, a);
    EXPECT_STREQ(substitute_get(gensym("oc_short")), "oc_rec 78");
}

TEST_F(ObjectBoxRetype, AUserInterfaceNameGivesABoxOfItsOwnSizeAtTheSamePlace) {
    object *box = objectbox("oc_rec 1");
    // A width of 200 is set on purpose, to be a size that the new box must not take over along
    // with the place.
    object_attr_set_xywh(box, gensym("patching_rect"), 30, 60, 200, 22);
    symbol *id = jbox_get_id(box);
    type_into(box, "oc_ui");
    object *now = jpatcher_getboxfromid(p, id);
    ASSERT_NE(now, nullptr);
    // The box itself is an oc_ui now, not a newobj holding one, which is also what makes the cast
    // to OcUi below valid.
    EXPECT_EQ(object_classname(now), gensym("oc_ui"));
    qrect r{};
    jbox_get_patching_rect(now, &r);
    EXPECT_EQ(r.x, 30);
    EXPECT_EQ(r.y, 60);
    dictionary *given = reinterpret_cast<OcUi *>(now)->given;
    // With no rectangle in the dictionary, the old 200 by 22 cannot reach the new box by that way,
    // although x and y were carried over.
    EXPECT_FALSE(dictionary_hasentry(given, gensym("patching_rect")));
}

} // namespace
