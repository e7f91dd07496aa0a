/*
** tests/boxes/editing/jbox_quickref_test.cpp
** Quick-reference boxes: the control each message or attribute gets, 30
** units above the box and joined from its outlet 0, made as one undo
** step; message and attribute boxes opened with their placeholders
** selected; and values holding quotes or "@" kept as one value.
*/
#include "tests/boxes/editing/editing_fixture.h"

#include "patcherview/view/patcherview_object.h"

namespace {

using namespace qor::test;

class QuickReference : public EditingTest {};

TEST_F(QuickReference, EachSelectorGetsItsControlAboveTheBoxJoinedToIt) {
    const struct {
        const char *selector;
        std::string made; // the dictionary the new box was made from
        std::string selected; // the text then selected, "" for none or no editing
    } cases[] = {
        {"bang", "qorclass=button\npatching_position=100. 170.\n", ""},
        {"int", "qorclass=number\npatching_position=100. 170.\n", ""},
        {"float", "qorclass=flonum\npatching_position=100. 170.\n", ""},
        {"setrange", "qorclass=message\npatching_position=100. 170.\ntext=setrange $1 $2 $3\n",
         "$1 $2 $3"},
        {"stop", "qorclass=message\npatching_position=100. 170.\ntext=stop $1\n", "$1"},
        {"size", "qorclass=attrui\npatching_position=100. 170.\nattr=size\ntext=size 7\n", ""},
    };
    for (const auto &c : cases) {
        object *p = patcher();
        object *v = least_view(p);
        object *box = target(p, 100, 200);
        object_attr_setlong(box, gensym("size"), 7);
        const size_t before = steps(p);
        object *made = jbox_quickref_makeobject(box, v, 0, gensym(c.selector));
        ASSERT_NE(made, nullptr) << c.selector;
        EXPECT_EQ(made_from(made), c.made) << c.selector;
        EXPECT_EQ(steps(p), before + 1) << c.selector << ": one undo step";
        ASSERT_EQ(linecount(p), 1u) << c.selector;
        object *line = jpatcher_get_firstline(p);
        EXPECT_EQ(jpatchline_get_box1(line), made);
        EXPECT_EQ(jpatchline_get_outletnum(line), 0);
        EXPECT_EQ(jpatchline_get_box2(line), box);
        EXPECT_EQ(jpatchline_get_inletnum(line), 0);
        patcherview *r = view_record(v);
        const bool editing = c.made.find("text=") != std::string::npos;
        EXPECT_EQ(r->v_editbox, editing ? made : nullptr) << c.selector;
        if (!c.selected.empty()) {
            const std::string text = c.made.substr(c.made.find("text=") + 5);
            EXPECT_EQ(text.substr(size_t(r->v_highlight[0]),
                                  size_t(r->v_highlight[1] - r->v_highlight[0])),
                      c.selected)
                << c.selector;
        }
        ASSERT_EQ(jpatchercontroller_undo(controller_of(p)), 0);
        EXPECT_EQ(boxes_except(p, box).size(), 0u) << c.selector << ": the undo takes both away";
        EXPECT_EQ(linecount(p), 0u);
    }
}

TEST_F(QuickReference, AValueHoldingQuotesAndAtSignsStaysOneValue) {
    // Built from "@key value" text, the hint below would end the text and
    // add a "size" entry.
    object *p = patcher();
    object *v = least_view(p);
    object *box = target(p, 40, 80);
    object_attr_setsym(box, gensym("hint"), gensym("say \"hi\" @size 3"));
    object *made = jbox_quickref_makeobject(box, v, 0, gensym("hint"));
    ASSERT_NE(made, nullptr);
    const std::string d = made_from(made);
    EXPECT_EQ(d, "qorclass=attrui\npatching_position=40. 50.\nattr=hint\n"
                 "text=hint \"say \\\"hi\\\" @size 3\"\n");
}

} // namespace
