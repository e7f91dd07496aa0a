/*
** tests/boxes/editing/jbox_drag_test.cpp
** Drags onto a box: what each role is offered (names the object answers
** as attributes or methods, prototypes, colours by attribute with the
** dragged label first, the object's own answer), what a locked view
** offers, the highlight, and what each drop does as one undo step.
*/
#include "tests/boxes/editing/editing_fixture.h"

#include "patcherview/dragdrop/drag_items.h"
#include "patcherview/dragdrop/jdrag_record.h"

namespace {

using namespace qor::test;

// Takes drags onto a box from the offer to the drop. Each test puts items into a drag descriptor
// with drag or colour and passes it to jbox_acceptsdrag, which writes the possible actions into
// the same descriptor, where offered reads them back as text. The drops then act on that
// descriptor, so the tests ask for the offer first. Because the descriptor is shared, filling it
// for a new drag replaces the one before, and results must be read before that. Undo is checked by
// comparing the number of steps before and after a drop.
class BoxDrag : public EditingTest {
protected:
    // The shared descriptor holding one item per (role, name).
    static _jdrag *drag(std::initializer_list<std::pair<const char *, const char *>> items) {
        _jdrag *d = jdrag_new();
        for (const auto &[role, name] : items)
            qor::jdrag_append(d, qor::filedrag_new(nullptr, gensym(name), gensym(role)), nullptr,
                              0);
        return d;
    }
    static _jdrag *colour(const char *label) {
        _jdrag *d = jdrag_new();
        qor::jdrag_append(d, qor::colordrag_new(nullptr, gensym(label), 0.25, 0.5, 0.75, 1),
                          nullptr, 0);
        return d;
    }
    static std::vector<std::string> offered(_jdrag *d) {
        std::vector<std::string> out;
        for (_dropaction *a : *d->actions)
            out.push_back(std::string(a->message->name) + " | " + a->label);
        return out;
    }
};

TEST_F(BoxDrag, EachRoleIsOfferedWhatTheBoxAnswers) {
    object *p = patcher();
    object *v = least_view(p);
    object *box = target(p, 100, 100);
    const std::string connect = "Connect a message box to this object";
    // The names in a row are looked up on the target box, which has the attribute "size" and the
    // method "setrange". The last two rows offer nothing, yet their answers differ, because the
    // target itself accepts an audio file and refuses a text file.
    const struct {
        std::vector<std::pair<const char *, const char *>> items;
        std::vector<std::string> offered;
        qlong accepted;
        bool asks_object; // other roles are the object's to answer
    } cases[] = {
        {{{"attribute", "size"}, {"attribute", "fillcolor"}},
         {"drag_attr_connectmessage | " + connect}, 1, false},
        {{{"message", "setrange"}}, {"drag_connectmessage | " + connect}, 1, false},
        // "size" is an attribute, so the first other name must be a method.
        {{{"message", "size"}, {"message", "setrange"}}, {"drag_connectmessage | " + connect}, 1,
         false},
        {{{"message", "nosuchthing"}}, {}, 0, false},
        {{{"audiofile", "drum.wav"}}, {}, 1, true},
        {{{"textfile", "notes.txt"}}, {}, 0, true},
    };
    for (const auto &c : cases) {
        // Starts with an empty descriptor and appends in a loop, as each row has its own number of
        // items.
        _jdrag *d = drag({});
        for (const auto &[role, name] : c.items)
            qor::jdrag_append(d, qor::filedrag_new(nullptr, gensym(name), gensym(role)), nullptr,
                              0);
        // Cleared before each call, so the count below covers this row only. The target writes one
        // line when it is asked, so 0 lines means the box settled the answer without it.
        target_log().clear();
        const qlong answer = jbox_acceptsdrag(box, d, v);
        EXPECT_EQ(offered(d), c.offered) << c.items.front().second;
        EXPECT_EQ(answer, c.accepted) << c.items.front().second;
        EXPECT_EQ(target_log().size(), c.asks_object ? 1u : 0u) << c.items.front().second;
    }
}

TEST_F(BoxDrag, AColourOffersEveryVisibleColourWithItsOwnLabelFirst) {
    object *p = patcher();
    object *v = least_view(p);
    object *box = target(p, 100, 100);
    _jdrag *d = colour("inkcolor");
    ASSERT_EQ(jbox_acceptsdrag(box, d, v), 1);
    const std::vector<std::string> actions = offered(d);
    ASSERT_GE(actions.size(), 2u);
    // This attribute has no label of its own, so its name is used in the entry, while fillcolor is
    // listed by its label, "Fill Colour".
    EXPECT_EQ(actions[0], "drag_applycolor | Set inkcolor");
    EXPECT_NE(std::find(actions.begin(), actions.end(), "drag_applycolor | Set Fill Colour"),
              actions.end());
    for (const std::string &a : actions)
        EXPECT_EQ(a.find("ghostcolor"), std::string::npos) << "an invisible colour is not offered";
    EXPECT_EQ(d->forcemenu, 0);

    _jdrag *unlabelled = colour("");
    ASSERT_EQ(jbox_acceptsdrag(box, unlabelled, v), 1);
    EXPECT_EQ(unlabelled->forcemenu, 1) << "without a label the user picks from the menu";

    // Dropping it sets the attribute as one undo step.
    d = colour("inkcolor");
    // The unlabelled drag took over the shared descriptor, so the colour is put in again and has
    // to be offered again before it can be dropped.
    jbox_acceptsdrag(box, d, v);
    const size_t before = steps(p);
    jbox_dragdrop(box, d, v, nullptr, 0, 0);
    double rgba[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(box, gensym("inkcolor"), 4, rgba);
    // All four values are exact in binary, so comparing doubles for equality is sound here.
    EXPECT_EQ(std::vector<double>(rgba, rgba + 4), (std::vector<double>{0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(steps(p), before + 1);
}

TEST_F(BoxDrag, ALockedViewAsksTheObjectOnlyAndTheHighlightFollowsTheDrag) {
    object *p = patcher();
    object *v = least_view(p);
    object *box = target(p, 100, 100);
    // The same drag is accepted in an unlocked view. Locked, the box's own offers fall away and
    // only the object could accept.
    object_attr_setchar(v, gensym("locked"), 1);
    _jdrag *d = drag({{"message", "setrange"}});
    EXPECT_EQ(jbox_acceptsdrag(box, d, v), 0) << "the target has no acceptsdrag_locked";
    EXPECT_TRUE(offered(d).empty());

    jbox_dragenter(box, d, v);
    EXPECT_EQ(reinterpret_cast<jbox *>(box)->b_draghilite, 1);
    jbox_dragexit(box, d, v);
    EXPECT_EQ(reinterpret_cast<jbox *>(box)->b_draghilite, 0);
}

TEST_F(BoxDrag, AMessageDropMakesAJoinedBoxAtTheDropAsOneUndoStep) {
    object *p = patcher();
    object *v = least_view(p);
    object *box = target(p, 100, 100);
    _jdrag *d = drag({{"message", "setrange"}});
    ASSERT_EQ(jbox_acceptsdrag(box, d, v), 1);
    // Counted after the offer, so that only what the drop itself does can add a step.
    const size_t before = steps(p);
    jbox_dragenter(box, d, v);
    jbox_dragdrop(box, d, v, nullptr, 30, 40);
    EXPECT_EQ(reinterpret_cast<jbox *>(box)->b_draghilite, 0) << "the drop clears the highlight";
    EXPECT_EQ(reinterpret_cast<jbox *>(box)->b_dropview, nullptr);
    expect_joined(p, box, "setrange", 30, 40);
    EXPECT_EQ(steps(p), before + 1) << "the box and its line are one step";
    // A single undo must take away both the message box and its line, which leaves the target
    // alone in the patcher.
    ASSERT_EQ(jpatchercontroller_undo(controller_of(p)), 0);
    EXPECT_TRUE(boxes_except(p, box).empty());

    // Dragged names read into the object item by item.
    _jdrag *files = drag({{"file", "a.txt"}, {"file", "b.txt"}});
    // Skips the offer and sends the named message straight to the object, once for each item and
    // in their order, with the item's name as its argument.
    jbox_drag_jbox_message(box, files, 0, v, gensym("read"));
    EXPECT_EQ(target_log(), (std::vector<std::string>{"read a.txt", "read b.txt"}));
}

} // namespace
