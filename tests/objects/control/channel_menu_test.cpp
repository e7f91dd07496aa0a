/*
** tests/objects/control/channel_menu_test.cpp
** The box menu entry of a channel object: "Create receive foo" on a
** "send foo" box makes "receive foo" 25 right of and 25 below it, one
** undoable step, as "Create send foo" does for "receive foo"; a nameless
** receive offers nothing; and the view's "insertobj" with "@text" alone.
*/
#include "tests/patcher/controller/edit_fixture.h"

#include "objects/objects_entries.h"
#include "patcher/editing/patcher_editing.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "support/object_box.h"

#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

using insertobj_fn = void (*)(object *view, qlong argc, atom *argv, double x, double y);

// Fixture that gives a test one patcher, p_, and a view on it, v_. Boxes are put into p_ from
// text, the menu is driven by sending its two messages to the box itself, and the outcome is read
// back from the patcher's box list, box rectangles and undo step count.
class ChannelMenus : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // Made once the base fixture is up and dropped after the base has torn down, so it spans
        // the life of the patcher and view used here.
        gui_ = std::make_unique<MessageThreadForTest>();
        patcherview_initclass();
        send_initclass();
        receive_initclass();
        p_ = patcher();
        ASSERT_NE(p_, nullptr);
        v_ = least_view(p_);
        ASSERT_NE(v_, nullptr);
    }
    void TearDown() override {
        EditTest::TearDown();
        gui_.reset();
    }

    object *box_at(const char *text, double x, double y) {
        char spec[128];
        // The place goes in as attribute text: 100 and 200 give "@patching_rect 100 200 80 22", so
        // width and height are the same for all boxes made here.
        std::snprintf(spec, sizeof spec, "@patching_rect %g %g 80 22", x, y);
        return make_object_box(p_, text, dictionary_fromtext(spec));
    }
    static std::vector<std::string> entries(object *box) {
        qlong count = 0;
        symbol **items = nullptr;
        // The box fills in both the count and the array. With nothing to offer the count stays 0
        // and the result is an empty vector.
        object_method(box, gensym("objectspecific_enumerate"), &count, &items);
        std::vector<std::string> out;
        for (qlong i = 0; i < count; i++)
            out.push_back(items[i]->name);
        // The array is this caller's to free; the symbols it points to are not.
        sysmem_freeptr(items);
        return out;
    }
    // The box whose object is of that class and is not `besides`.
    object *box_of_class(const char *cls, object *besides) {
        // The first match in list order wins, so a leftover box of the same class would hide the
        // one a test is after.
        for (linklist_element *e = record(p_)->p_boxes->l_head; e; e = e->next) {
            auto *b = static_cast<object *>(e->item);
            object *o = jbox_get_object(b);
            if (b != besides && o && object_classname(o) == gensym(cls))
                return b;
        }
        return nullptr;
    }

    std::unique_ptr<MessageThreadForTest> gui_;
    object *p_ = nullptr;
    object *v_ = nullptr;
};

TEST_F(ChannelMenus, TheOtherEndLandsBesideTheBoxAsOneStep) {
    struct Case {
        const char *box, *entry, *made_class;
        // Direction for "assist": 1 asks about an inlet, 2 about an outlet. A send names its
        // channel on its inlet, a receive on its outlet.
        qlong io;
        const char *made_help;
    };
    for (const Case &c : {Case{"send ctl_menu_foo", "Create receive ctl_menu_foo", "receive", 2,
                               "Message Received from send ctl_menu_foo"},
                          Case{"r ctl_menu_bar", "Create send ctl_menu_bar", "send", 1,
                               "Message to Send to receive ctl_menu_bar"}}) {
        SCOPED_TRACE(c.box);
        object *box = box_at(c.box, 100, 200);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(entries(box), std::vector<std::string>{c.entry});
        // Both counts are taken after the first box exists, so the differences below come from the
        // menu choice alone.
        const size_t boxes = boxcount(p_), before = steps(p_);
        object_method(box, gensym("objectspecific_itemchosen"), reinterpret_cast<void *>(qlong(0)));
        ASSERT_EQ(boxcount(p_), boxes + 1);
        EXPECT_EQ(steps(p_), before + 1) << "one undoable step";
        object *made = box_of_class(c.made_class, box);
        ASSERT_NE(made, nullptr);
        const qrect r = rect(made);
        // 100 + 25 across and 200 + 25 down.
        EXPECT_DOUBLE_EQ(r.x, 125);
        EXPECT_DOUBLE_EQ(r.y, 225);
        char help[512] = "";
        // The class alone would not show that the name was carried over; the help text contains
        // it.
        object_method(jbox_get_object(made), gensym("assist"), nullptr,
                      reinterpret_cast<void *>(c.io), nullptr, help);
        EXPECT_STREQ(help, c.made_help) << "the new box's channel";
        // One undo must take the new box out again, so `made` is not used past this point.
        ASSERT_EQ(jpatchercontroller_undo(controller_of(p_)), 0);
        EXPECT_EQ(boxcount(p_), boxes);
        // The first case's "send" box has to go, since the second case looks for a "send" and
        // would find the old one first.
        jpatcher_deleteobj(p_, box);
    }
}

TEST_F(ChannelMenus, ANamelessReceiveOffersNothing) {
    object *box = box_at("receive", 10, 10);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(entries(box).empty());
}

TEST_F(ChannelMenus, InsertobjWithTextMakesTheFinishedBox) {
    // The method is fetched as a bare function and called through its real signature, so that x
    // and y are passed as doubles.
    auto insert = reinterpret_cast<insertobj_fn>(
        reinterpret_cast<void *>(zgetfn(v_, gensym("insertobj"))));
    ASSERT_NE(insert, nullptr);
    atom atoms[3];
    // The class comes first, then the attribute and its value. The whole box text is one symbol,
    // space included, not two atoms.
    atom_setsym(atoms, gensym("newobj"));
    atom_setsym(atoms + 1, gensym("@text"));
    atom_setsym(atoms + 2, gensym("send ctl_insert"));
    const size_t before = steps(p_);
    insert(v_, 3, atoms, 40, 50);
    object *made = box_of_class("send", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_DOUBLE_EQ(rect(made).x, 40);
    EXPECT_DOUBLE_EQ(rect(made).y, 50);
    // Making the box and giving it its text must count as one step together.
    EXPECT_EQ(steps(p_), before + 1);
}

} // namespace
