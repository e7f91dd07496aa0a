/*
** tests/objects/storage/storage_classes_test.cpp
** What every storage class shows a patch: the class a box text makes
** (aliases and the old "#N" names among them), its inlets and outlets,
** which inlets are cold, and the assistance text of each.
*/
#include "storage_fixture.h"

#include "qor/class.h"
#include "qor/legacy.h"

#include <map>

namespace {

using namespace qor::test;
using namespace qor::test::storage;

using StorageClasses = StorageFixture;

TEST_F(StorageClasses, EachBoxTextMakesItsClassWithItsInletsAndOutlets) {
    // Rows give box text, class name, then inlet and outlet counts. An alias must report the full
    // class name: "i 3" makes an "int" with 2 inlets and 1 outlet. The accum and abs pairs check
    // that a float argument leaves the counts alone.
    const ClassShape shapes[] = {
        {"int", "int", 2, 1},          {"i 3", "int", 2, 1},
        {"float", "float", 2, 1},      {"f 0.5", "float", 2, 1},
        {"value a", "value", 1, 1},    {"v a", "value", 1, 1},
        {"accum", "accum", 3, 1},      {"accum 0.5", "accum", 3, 1},
        {"bag", "bag", 2, 1},          {"change", "change", 1, 3},
        {"random 10", "random", 2, 1}, {"stripnote", "stripnote", 2, 2},
        {"abs", "abs", 1, 1},          {"abs 0.", "abs", 1, 1},
    };
    // A fatal assertion inside expect_shape returns only from that helper, so the rows after a
    // failed one still run.
    for (const ClassShape &s : shapes)
        expect_shape(s);
}

TEST_F(StorageClasses, EveryInletButTheLeftmostIsCold) {
    // Boxes with a single inlet (value, change, abs) have no cold inlet to ask about and are left
    // out.
    for (const char *text : {"int", "float", "accum", "bag", "random", "stripnote"}) {
        object *x = make(text);
        ASSERT_NE(x, nullptr) << text;
        // Three rounds cover accum's inlets 0 to 2. The two-inlet classes are asked about index 2
        // as well and must still answer 1.
        for (qlong n = 0; n < 3; n++) {
            // Cleared for each inlet, so a 1 left by the previous round cannot pass for an answer.
            char cold = 0;
            object_method(x, gensym("inletinfo"), nullptr, reinterpret_cast<void *>(n), &cold);
            EXPECT_EQ(cold, n == 0 ? 0 : 1) << text << " inlet " << n;
        }
    }
}

// The list lengths matter too: expect_assistance also asks for the index just past each list and
// expects empty text there, so leaving out an inlet's text fails the test.
struct Texts {
    const char *box;
    std::vector<std::string> inlets, outlets;
};

TEST_F(StorageClasses, AssistanceTextsOfEveryInletAndOutlet) {
    // Compared exactly, leading space included; int and float share this wording.
    const std::string int_left = " bang Outputs Value, int Sets and Outputs Value";
    const Texts all[] = {
        {"int", {int_left, " Set Value Without Output"}, {" Value"}},
        {"f", {int_left, " Set Value Without Output"}, {" Value"}},
        {"value storage_assist_name",
         {"int or float Sets Value, bang Causes Output"},
         {"Value Shared by All value storage_assist_name Objects"}},
        {"accum",
         {" int Sets and Outputs Value, bang Outputs Value", " Add Input to Current Value",
          " Multiplies Current Value by Input"},
         {" Accumulator Output"}},
        {"bag",
         {" list Adds Items, bang Dumps Items", " Item Value in List"},
         {" Output for Items When bang is Received"}},
        {"change",
         {" Repeated to Output if Number Changes"},
         {" Number if it Changes", " 1 for Logical Transition from 0 to Non-Zero",
          " 1 for Logical Transition from Non-Zero to 0"}},
        {"random",
         {" Causes Random Number Output", " Set the Random Number Range"},
         {" Random Number Output"}},
        {"stripnote",
         {" Pitch (from notein Left Outlet)", " Velocity (from notein Velocity Outlet)"},
         {" Pitch", " Velocity if Note-on Message"}},
        {"abs", {" Input for Absolute Value"}, {" Absolute Value of Input"}},
    };
    for (const Texts &t : all) {
        SCOPED_TRACE(t.box);
        object *x = make(t.box);
        ASSERT_NE(x, nullptr);
        expect_assistance(x, t.inlets, t.outlets);
    }
}

// "float" is described in the old way and installed by its first
// instance; "f", "float" and "stripnote" are also names the "#N" receiver
// answers itself, for old documents and for newinstance.
TEST_F(StorageClasses, NewinstanceMakesTheOldCreationNames) {
    // Every row passes this atom, but argc decides whether it counts: "f" with argc 1 starts at
    // 0.5, with argc 0 at 0.
    atom half;
    atom_setfloat(&half, 0.5);
    struct Made {
        const char *name;
        qlong argc;
        const char *classname;
        // Null skips the bang check for that row.
        const char *bang;
    };
    const Made made[] = {
        {"f", 1, "float", "0: float 0.5"},
        {"float", 1, "float", "0: float 0.5"},
        {"f", 0, "float", "0: float 0"},
        {"stripnote", 0, "stripnote", nullptr},
    };
    for (const Made &m : made) {
        SCOPED_TRACE(m.name);
        auto *x = static_cast<object *>(newinstance(gensym(m.name), m.argc, &half));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(object_classname(x), gensym(m.classname));
        if (m.bang) {
            listen(x);
            send(x, "bang");
            EXPECT_EQ(take(), Log{m.bang});
        }
        // Made without a box in the patcher, so the test frees it itself. The recorders from
        // listen stay until TearDown.
        freeobject(x);
    }
    // Looked up after the loop, which has made a float by then, so the class is installed even
    // when this test runs alone.
    qorclass *installed = class_findbyname(gensym("box"), gensym("float"));
    ASSERT_NE(installed, nullptr);
    EXPECT_TRUE(class_is_box(installed));
}

} // namespace
