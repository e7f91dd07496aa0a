/*
** tests/objects/lists/list_classes_test.cpp
** What every list and ordering class shows a patch: the class each box
** text makes (aliases and the old "#N" names among them), its inlets and
** outlets, which inlets are cold, the assistance texts, and the old names
** "unpack", "swap" and "fswap" reached every way an old document or an
** external reaches them.
*/
#include "lists_fixture.h"

#include "patcher/editing/patcher_editing.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/sysmem.h"

namespace {

using namespace qor::test;
using namespace qor::test::lists;

using ListClasses = ListCases;

TEST_F(ListClasses, EachBoxTextMakesItsClassWithItsInletsAndOutlets) {
    const ClassShape shapes[] = {
        {"pack", "pack", 2, 1},          {"pack 0 f x y", "pack", 4, 1},
        {"list 1", "pack", 1, 1},        {"unpack", "unpack", 1, 2},
        {"unpack 0 f x", "unpack", 1, 3}, {"trigger", "trigger", 1, 2},
        {"t b b b", "trigger", 1, 3},    {"bangbang", "bangbang", 1, 2},
        {"b 5", "bangbang", 1, 5},       {"swap", "swap", 2, 2},
        {"fswap 2.5", "swap", 2, 2},
    };
    for (const ClassShape &s : shapes)
        expect_shape(s);
}

TEST_F(ListClasses, EveryInletButTheLeftmostIsCold) {
    for (const char *text : {"pack 0 0 0", "swap", "fswap 1."}) {
        object *x = make(text);
        ASSERT_NE(x, nullptr) << text;
        for (qlong n = 0; n < 3; n++) {
            char cold = 0;
            object_method(x, gensym("inletinfo"), nullptr, reinterpret_cast<void *>(n), &cold);
            EXPECT_EQ(cold, n == 0 ? 0 : 1) << text << " inlet " << n;
        }
    }
}

struct Texts {
    const char *box;
    std::vector<std::string> inlets, outlets;
};

TEST_F(ListClasses, AssistanceTextsOfEveryInletAndOutlet) {
    const Texts all[] = {
        {"pack 0 2.5 foo",
         {"int to be Element 1 In List, Causes Output", "float to be Element 2 In List",
          "symbol to be Element 3 In List"},
         {"Combined list from Inputs"}},
        {"pack x i",
         {"symbol to be Element 1 In List, Causes Output", "int to be Element 2 In List"},
         {"Combined list from Inputs"}},
        {"unpack 0 0 0",
         {"List to be Unpacked"},
         {"Element 1 of List", "Element 2 of List", "Element 3 of List"}},
        {"t 7 -2.5 foo i f b l s #1",
         {"Message to be Fanned to Multiple Outputs"},
         {"Output Order 9 (7)", "Output Order 8 (-2.500000)", "Output Order 7 (foo)",
          "Output Order 6 (int)", "Output Order 5 (float)", "Output Order 4 (bang)",
          "Output Order 3 (list)", "Output Order 2 (symbol)", "Output Order 1 (anything)"}},
        {"trigger", {"Message to be Fanned to Multiple Outputs"},
         {"Output Order 2 (int)", "Output Order 1 (int)"}},
        {"b 4",
         {"Any Message, Repeated as One or More bangs"},
         {"Last bang Output", "bang Output After Right Outlet", "bang Output After Right Outlet",
          "First bang Output"}},
        {"swap",
         {" Sets Value for Right Outlet, Causes Output", " Sets Value for Left Outlet"},
         {" Value From Right Inlet", " Value From Left Inlet"}},
    };
    for (const Texts &t : all) {
        SCOPED_TRACE(t.box);
        object *x = make(t.box);
        ASSERT_NE(x, nullptr);
        expect_assistance(x, t.inlets, t.outlets);
    }
}

// The old names make the same object as a "#N" line, through newinstance
// and as box text; "swap" is installed in "box" by its first instance.
TEST_F(ListClasses, TheOldCreationNamesMakeTheSameObjectEveryWay) {
    struct Case {
        const char *text;
        const char *classname;
        const char *input; // then what a bang sends
        Log sent;
    };
    const Case cases[] = {
        {"unpack 0 f", "unpack", "list 4 5", {"1: float 5", "0: int 4"}},
        {"swap 2", "swap", "1.5", {"1: int 1", "0: int 2"}},
        {"fswap 2", "swap", "1.5", {"1: float 1.5", "0: int 2"}},
        {"fswap", "swap", "1.5", {"1: float 1.5", "0: int 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(atom_setparse(&argc, &argv, c.text), QERR_NONE);
        symbol *name = atom_getsym(argv);
        auto *by_line =
            static_cast<object *>(typedmess(gensym("#N")->thing, name, int16_t(argc - 1), argv + 1));
        auto *by_instance = static_cast<object *>(newinstance(name, argc - 1, argv + 1));
        object *by_text = make(c.text);
        sysmem_freeptr(argv);
        for (object *x : {by_line, by_instance, by_text}) {
            ASSERT_NE(x, nullptr);
            EXPECT_EQ(object_classname(x), gensym(c.classname));
            listen(x);
            send(x, c.input);
            EXPECT_EQ(take(), c.sent);
        }
        freeobject(by_line);
        freeobject(by_instance);
    }
    qorclass *installed = class_findbyname(gensym("box"), gensym("swap"));
    ASSERT_NE(installed, nullptr);
    EXPECT_TRUE(class_is_box(installed));
}

// A trigger fills a pack through patch lines into each of its inlets, the
// pack's list goes through an unpack; deleting the pack box takes the
// lines into its right inlets with it.
TEST_F(ListClasses, BoxesJoinedByLinesPackAndUnpackInOrder) {
    object *t = make_object_box(p, "t b 2 1");
    object *pk = make_object_box(p, "pack 0 0 0");
    object *up = make_object_box(p, "unpack 0 0 0");
    ASSERT_TRUE(t && pk && up);
    for (qlong i = 0; i < 3; i++)
        ASSERT_EQ(jpatcher_connectobj(p, t, i, pk, i, 0, 0, 0), 0) << i;
    ASSERT_EQ(jpatcher_connectobj(p, pk, 0, up, 0, 0, 0, 0), 0);
    listen(jbox_get_object(up));
    send(jbox_get_object(t), "bang");
    EXPECT_EQ(take(), (Log{"2: int 1", "1: int 2", "0: int 0"}));

    jpatcher_deleteobj(p, pk);
    send(jbox_get_object(t), "bang");
    EXPECT_TRUE(take().empty());
}

} // namespace
