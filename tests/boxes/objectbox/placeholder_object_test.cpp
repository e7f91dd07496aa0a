/*
** tests/boxes/objectbox/placeholder_object_test.cpp
** The placeholder an object box holds when its text makes nothing: it
** swallows every message in silence, grows the inlets and outlets its
** lines name (within reason), and answers the help of the class the box
** asked for.
*/
#include "boxes/objectbox/placeholder_object.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/patcher_fixture.h"
#include "support/post_capture.h"
#include "support/object_box.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/post.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// A real class to put at the other end of patch lines. It keeps its outlet so that a test can send
// through it directly.
struct Sender {
    object ob;
    outlet *out;
};
// Set by the first SetUp and kept for later tests. sender_new allocates from it, so it must be set
// before a "ph_send" box is made.
qorclass *g_sender = nullptr;

void *sender_new(symbol *, qlong, atom *) {
    auto *x = static_cast<Sender *>(object_alloc(g_sender));
    if (x)
        x->out = c_outlet_new(x, nullptr);
    return x;
}

class Placeholder : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        // The class is registered once for the program, not once per test.
        if (!g_sender) {
            g_sender = class_new("ph_send", M(sender_new), nullptr, sizeof(Sender), nullptr,
                                 ATOM_GIMME, 0);
            class_register(gensym("box"), g_sender);
        }
        p = patcher();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use p
        // without checking it.
        ASSERT_NE(p, nullptr);
    }
    // With noeval at -1 the entry is left out altogether; 0 and 1 are both written, so a test can
    // tell a missing entry from a zero one.
    object *objectbox(const char *text, qlong noeval = -1) {
        dictionary *d = dictionary_new();
        if (noeval >= 0)
            dictionary_appendlong(d, gensym("noeval"), noeval);
        return qor::test::make_object_box(p, text, d);
    }
    object *p = nullptr;
};

TEST_F(Placeholder, EveryMessageIsTakenInSilence) {
    PostCapture quiet;
    object *box = objectbox("ph_missing_class 1 2");
    object *held = jbox_get_object(box);
    // Fatal, because the rest of the test means nothing if the box holds a real object.
    ASSERT_TRUE(jbogus_is(held));
    atom args[3];
    atom_setlong(args, 1);
    atom_setfloat(args + 1, 2.5);
    atom_setsym(args + 2, gensym("word"));
    PostCapture posts;
    const char *selectors[] = {"int", "float", "bang", "list", "anything", "set", "whatever"};
    // Each selector is sent twice, once with an integer, a float and a symbol and once with no
    // arguments, which makes 14 messages in all.
    for (const char *s : selectors) {
        typedmess(held, gensym(s), 3, args);
        typedmess(held, gensym(s), 0, nullptr);
    }
    EXPECT_EQ(posts.lines().size(), 0u);
    // Runs only when the count above was wrong, and shows the text of each unexpected line.
    for (const auto &l : posts.lines())
        ADD_FAILURE() << l.text;
}

TEST_F(Placeholder, LinesGrowTheEndsTheyName) {
    PostCapture quiet;
    // Three kinds of ends: an empty box, a box whose class is missing and a box with a real
    // object. Only the failed one is expected to grow.
    object *empty = objectbox("");
    object *failed = objectbox("ph_missing_class");
    object *send = objectbox("ph_send");
    ASSERT_TRUE(jbogus_is(jbox_get_object(empty)));
    ASSERT_TRUE(jbogus_is(jbox_get_object(failed)));
    // An empty box is ready for lines; a failed one has only what its
    // lines asked for.
    EXPECT_EQ(jbox_numinlets(empty), 1);
    EXPECT_EQ(jbox_numoutlets(empty), 1);
    EXPECT_EQ(jbox_numoutlets(failed), 0);

    struct Case {
        object *from;
        qlong outlet;
        object *to;
        qlong inlet;
        qlong inlets_after;  // of the failed box
        qlong outlets_after; // of the failed box
    };
    // The rows build on each other, since the lines stay in the patcher. Inlet 5 needs inlets 0 to
    // 5, hence 6; inlet 2 then exists already. Outlet 2 needs three outlets, and outlet 0 in the
    // last row adds none.
    const Case cases[] = {
        {send, 0, failed, 5, 6, 0},
        {send, 0, failed, 2, 6, 0}, // a lower index adds nothing
        {failed, 2, empty, 0, 6, 3},
        {failed, 0, send, 0, 6, 3},
    };
    for (const Case &c : cases) {
        object *line = jpatchline_new(p, c.from, c.outlet, c.to, c.inlet);
        ASSERT_NE(line, nullptr) << c.outlet << " -> " << c.inlet;
        EXPECT_EQ(jbox_numinlets(failed), c.inlets_after) << c.outlet << " -> " << c.inlet;
        EXPECT_EQ(jbox_numoutlets(failed), c.outlets_after) << c.outlet << " -> " << c.inlet;
    }
    // What reaches the placeholder goes nowhere and says nothing.
    PostCapture posts;
    // The first two rows joined this outlet to the failed box, so the 7 travels along real lines
    // to the placeholder, at inlets 5 and 2.
    outlet_int(reinterpret_cast<Sender *>(jbox_get_object(send))->out, 7);
    EXPECT_EQ(posts.lines().size(), 0u);
}

TEST_F(Placeholder, AnEmptyOrUnevaluatedBoxIsReadyForLinesAndNoFailure) {
    struct Case {
        const char *text;
        qlong noeval; // -1: no such entry
        bool failed;
    };
    // The second and third rows have the same text and differ only in noeval: with 1 the box holds
    // a placeholder although the class exists, with 0 it holds the real object.
    const Case cases[] = {
        {"", -1, false},
        {"ph_send 1", 1, false},
        {"ph_send 1", 0, false}, // evaluated: the real object
        {"ph_missing_class", 0, true},
    };
    for (const Case &c : cases) {
        // A new capture for each row, so that errors of one row are not counted in the next.
        PostCapture posts;
        object *box = objectbox(c.text, c.noeval);
        ASSERT_NE(box, nullptr) << c.text;
        object *held = jbox_get_object(box);
        const bool placeholder = jbogus_is(held);
        // A placeholder is expected for three reasons: evaluation was switched off, there was no
        // text, or the class was missing. Only the last may post an error, and exactly one.
        EXPECT_EQ(placeholder, c.noeval == 1 || c.text[0] == '\0' || c.failed) << c.text;
        EXPECT_EQ(posts.count("", POST_KIND_ERROR), c.failed ? 1u : 0u) << c.text;
        if (placeholder && !c.failed) {
            EXPECT_EQ(jbox_numinlets(box), 1) << c.text;
            EXPECT_EQ(jbox_numoutlets(box), 1) << c.text;
        }
        if (c.failed) {
            EXPECT_EQ(jbox_numoutlets(box), 0) << c.text;
        }
    }
}

TEST_F(Placeholder, ADamagedIndexGrowsNothingAndIsSaidOnTheBox) {
    PostCapture quiet;
    object *failed = objectbox("ph_missing_class");
    object *send = objectbox("ph_send");
    PostCapture posts;
    // The second index, 2 to the power 40, has all its low 32 bits at zero. Cut to 32 bits it
    // would become 0 and look like an ordinary index, so it has to be checked at full width.
    for (qlong index : {qlong(100000), qlong(1) << 40}) {
        jpatchline_new(p, send, 0, failed, index);
        jpatchline_new(p, failed, index, send, 0);
    }
    // The failed box may have an inlet of its own, so one is allowed; what matters is that the
    // damaged indexes added none.
    EXPECT_LE(jbox_numinlets(failed), 1);
    EXPECT_EQ(jbox_numoutlets(failed), 0);
    size_t on_box = 0;
    for (const auto &l : posts.lines())
        if (l.kind == POST_KIND_ERROR && l.owner == failed)
            on_box++;
    // Two indexes, each used for one line into the failed box and one out of it, make four errors.
    // They are counted by owner, so a post not tied to that box does not count.
    EXPECT_EQ(on_box, 4u); // each end of each damaged line, once
    EXPECT_TRUE(posts.contains("no inlet 100000", POST_KIND_ERROR));
    EXPECT_TRUE(posts.contains("no outlet 100000", POST_KIND_ERROR));
    EXPECT_EQ(jbogus_makeinlet(send, 0), nullptr); // no placeholder held
    EXPECT_EQ(jbogus_makeoutlet(nullptr, 0), nullptr);
    EXPECT_EQ(jbogus_makeinlet(failed, -1), nullptr);
}

TEST_F(Placeholder, ItsHelpIsThatOfTheClassAskedFor) {
    // Has to come before the boxes are made. The help name differs from both the class and the
    // file name, so the second row shows which of the three was answered.
    nametab_add(gensym("ph_known_class"), gensym("ph_known_file"), gensym("ph_known_help"),
                nullptr);
    struct Case {
        const char *text;
        const char *help;
    };
    const Case cases[] = {
        {"ph_unknown_class 1 2", "ph_unknown_class"},
        {"ph_known_class 3", "ph_known_help"},
    };
    for (const Case &c : cases) {
        PostCapture quiet;
        object *box = objectbox(c.text);
        // Cleared for each row, so a help name that was not written shows up as an empty string
        // and not as the last row's answer.
        char name[256] = {};
        object_method(jbox_get_object(box), gensym("helpname"), name);
        EXPECT_STREQ(name, c.help) << c.text;
    }
    // With no box around it there is no class that was asked for, so it answers its own name. No
    // box owns it either, so the test frees it.
    object *loose = jbogus_new();
    ASSERT_NE(loose, nullptr);
    char name[256] = {};
    object_method(loose, gensym("helpname"), name);
    EXPECT_STREQ(name, "jbogus");
    object_free(loose);
}

} // namespace
