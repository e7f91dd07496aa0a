/*
** tests/boxes/base/jbox_describe_test.cpp
** What a box says of itself and of what it holds: its description, what
** kind of thing it holds, its help names, the box messages passed on to
** the held object, and the assistance texts of its inlets and outlets,
** from the object's own answer or built from its class.
*/
#include "boxes/base/box_record.h"
#include "patcher/patcher_fixture.h"
#include "support/post_capture.h"

#include "boxes/iolets/jbox_iolets.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/charset.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/patcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// The object header comes first, so a Held and its object share an address. The other two fields
// record what reached the object. Nothing here sets them, so their starting values rest on
// object_alloc handing out cleared memory.
struct Held {
    object ob;
    qlong stops;
    void *pupdated;
};

void *held_nothing(Held *) { return nullptr; }
void held_stop(Held *x) { x->stops++; }
void held_pupdate(Held *x, void *arg) { x->pupdated = arg; }
void held_helpname(Held *, char *name) { std::strcpy(name, "held-help"); }
void held_display(Held *, char *name) { std::strcpy(name, "Held Display"); }
// Answers with its own address for index 0, which the test can recognise, and with null for other
// indexes.
void *held_subpatcher(Held *x, qlong index, void *) { return index == 0 ? &x->ob : nullptr; }

// Messages a class lists, in this order; "cant" ones, "preset" and the
// numbered-inlet ones are never listed.
qorclass *held_class(const char *name, int listed, bool helpname) {
    qorclass *c = class_new(name, nullptr, nullptr, sizeof(Held), nullptr, 0);
    // These four are added ahead of the listed names. If one of them were wrongly listed, it would
    // show up at the front of the expected inlet text.
    class_addmethod(c, M(held_nothing), "dump", ATOM_CANT, 0);
    class_addmethod(c, M(held_nothing), "preset", ATOM_GIMME, 0);
    class_addmethod(c, M(held_nothing), "ft1", ATOM_FLOAT, 0);
    class_addmethod(c, M(held_nothing), "in2", ATOM_LONG, 0);
    // The first listed entries are taken in this order, so 2 gives bang and stop, and 4 leaves out
    // set. The count must not exceed the five names.
    const char *names[] = {"bang", "stop", "list", "anything", "set"};
    // Index 1 is "stop", the only message that counts its calls.
    for (int i = 0; i < listed; i++)
        class_addmethod(c, i == 1 ? M(held_stop) : M(held_nothing), names[i], ATOM_GIMME, 0);
    class_addmethod(c, M(held_pupdate), "pupdate", ATOM_CANT, 0);
    class_addmethod(c, M(held_subpatcher), "subpatcher", ATOM_CANT, 0);
    if (helpname) {
        class_addmethod(c, M(held_helpname), "helpname", ATOM_CANT, 0);
        class_addmethod(c, M(held_display), "helpdisplayname", ATOM_CANT, 0);
    }
    return c;
}

// Switches assisted_assist to its overlong answer. The class is shared, so a test that sets this
// has to put it back to 0.
qlong g_long_answer = 0;

// The long answer is one "x" and 350 two-byte characters, 701 bytes in all. The single leading
// byte decides whether a cut at a given length falls between two characters or inside one.
void assisted_assist(Held *, jbox *, qlong kind, qlong index, char *text) {
    if (g_long_answer) {
        std::string wide;
        while (wide.size() < 700)
            wide += "\xC3\xA9";
        std::strcpy(text, ("x" + wide).c_str());
        return;
    }
    std::snprintf(text, 512, "%s %ld", kind == 1 ? "in" : "out", long(index));
}

// Only the first inlet is hot, so index 0 clears the mark and later ones set it.
void assisted_inletinfo(Held *, jbox *, qlong index, char *cold) { *cold = index > 0; }

// The name is fixed, not made unique, because the expected texts contain "metro".
qorclass *assisted_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("metro", nullptr, nullptr, sizeof(Held), nullptr, 0);
        class_addmethod(k, M(assisted_assist), "assist", ATOM_CANT, 0);
        class_addmethod(k, M(assisted_inletinfo), "inletinfo", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// Takes its name literally, since a box class such as "bpatcher" is recognised by it.
qorclass *plain_box_class(const char *name) {
    qorclass *c = class_new(name, nullptr, M(jbox_free), sizeof(TestBox), nullptr, 0);
    jbox_initclass(c, 0);
    return c;
}

// Held objects are kept in held_ and belong to the fixture, not to the boxes that point to them.
class BoxDescribe : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
    }
    // The base tear-down runs first, so the held objects are still there for whatever it does with
    // the boxes that point to them.
    void TearDown() override {
        PatcherTest::TearDown();
        for (object *o : held_)
            object_free(o);
    }
    object *make_held(qorclass *c) {
        auto *o = static_cast<object *>(object_alloc(c));
        held_.push_back(o);
        return o;
    }
    // A box in p holding o.
    TestBox *holding(object *o) {
        // The box is tied to the object first, and jbox_iosetup then matches its inlets and
        // outlets to that object. Inlets and outlets must therefore be appended to o before this
        // call.
        TestBox *b = box(p);
        b->b.b_object = o;
        jbox_iosetup(&b->b.b_ob, o);
        return b;
    }
    std::string assist(TestBox *b, qlong kind, qlong index, char *cold) {
        char text[512];
        // The marker stays in place when the call writes nothing, which tells that case from an
        // empty answer.
        std::strcpy(text, "untouched");
        assist_getstring(&b->b.b_ob, kind, index, text, cold);
        return text;
    }
    object *p = nullptr;
    std::vector<object *> held_;
};

TEST_F(BoxDescribe, ADescriptionNamesWhatTheBoxHolds) {
    static qorclass *plain = held_class("jbox_test_pack", 5, false);
    static qorclass *helped = held_class("jbox_test_multi", 2, true);
    static qorclass *unhelped = held_class("jbox_test_multi2", 2, false);
    // Registers two words for each class name, so both classes can be reached under several names.
    // Their class name alone then no longer tells what was typed.
    for (const char *cls : {"jbox_test_multi", "jbox_test_multi2"})
        for (const char *word : {"jbox_word_a", "jbox_word_b"})
            nametab_add(gensym((std::string(word) + cls).c_str()), gensym(cls), nullptr, nullptr);
    EXPECT_EQ(jbox_getdescription(&holding(make_held(plain))->b), gensym("jbox_test_pack"));
    // The object's own "helpname" answer wins over its class name.
    EXPECT_EQ(jbox_getdescription(&holding(make_held(helped))->b), gensym("held-help"));
    TestBox *typed = holding(make_held(unhelped));
    atom words[2];
    atom_setsym(words, gensym("first"));
    atom_setsym(words + 1, gensym("second"));
    // Without that method, a class known by several words is described by the first word of the
    // saved text.
    jbox_set_savedtext(&typed->b, 2, words);
    EXPECT_EQ(jbox_getdescription(&typed->b), gensym("first"));

    object *sub = subpatcher(p);
    TestBox *holder = box(p, sub);
    holder->b.b_object = sub;
    // A patcher without a file name keeps the prefix, trailing space included.
    EXPECT_EQ(jbox_getdescription(&holder->b), gensym("patcher - "));
    record(sub)->filename = gensym("voice.qorpat");
    EXPECT_EQ(jbox_getdescription(&holder->b), gensym("patcher - voice.qorpat"));
    std::string wide(600, 'w');
    record(sub)->filename = gensym(wide.c_str());
    // The prefix takes 10 characters, so 501 of the 600 remain and the text ends at 511, leaving
    // room for the terminator in 512 bytes.
    EXPECT_EQ(std::strlen(jbox_getdescription(&holder->b)->name), 511u);
    record(sub)->filename = gensym("");
}

TEST_F(BoxDescribe, EmbeddedPatchersAndHostedClassesAreKnown) {
    static qorclass *embedded = plain_box_class("bpatcher");
    auto *bp = static_cast<TestBox *>(object_alloc(embedded));
    object_obex_store(bp, gensym("#P"), p);
    jbox_new(&bp->b, 0, 0, nullptr);
    object *sub = subpatcher(p);
    TestBox *shows = box(p, sub);
    shows->b.b_object = sub;
    EXPECT_EQ(jbox_containsbpatcher(&shows->b.b_ob), 0) << "a patcher held in a plain box";
    // The answer follows the patcher's own link to its box. The box that holds sub is the same as
    // before, but it now counts because that link leads to a bpatcher.
    record(sub)->box = &bp->b.b_ob;
    EXPECT_EQ(jbox_containsbpatcher(&shows->b.b_ob), 1);
    EXPECT_EQ(jbox_containsbpatcher(&bp->b.b_ob), 1);
    EXPECT_EQ(jbox_getdescription(&shows->b), gensym("patcher - "));
    // The link goes back to the holder before bp is freed below, so sub is not left pointing at a
    // freed box.
    record(sub)->box = &shows->b.b_ob;
    EXPECT_TRUE(qor::patchers_hooks().box_containsbpatcher(&bp->b.b_ob));

    static qorclass *vst = held_class("vst~", 0, false);
    static qorclass *device = held_class("qdev~", 0, false);
    TestBox *plugin = holding(make_held(vst));
    TestBox *dev = holding(make_held(device));
    // It is the class of the held object that decides, and each question recognises only its own
    // kind.
    EXPECT_EQ(jbox_containsvsttilde(&plugin->b.b_ob), 1);
    EXPECT_EQ(jbox_containsqortilde(&plugin->b.b_ob), 0);
    EXPECT_EQ(jbox_containsqortilde(&dev->b.b_ob), 1);
    // Made by hand and not through the fixture's box(), so it is freed by hand too.
    object_free(bp);
}

TEST_F(BoxDescribe, HelpNamesComeFromTheHeldObjectOrItsDescription) {
    static qorclass *helped = held_class("jbox_test_helped", 1, true);
    static qorclass *plain = held_class("jbox_test_unhelped", 1, false);
    TestBox *a = holding(make_held(helped));
    TestBox *b = holding(make_held(plain));
    char help[16], display[16];
    // Old text in the buffer shows whether the display name is really written. In the second call
    // it must come back empty, not stale.
    std::strcpy(display, "stale");
    jbox_get_helpname_for_namespace(&a->b.b_ob, gensym("box"), help, display, 16);
    EXPECT_STREQ(help, "held-help");
    EXPECT_STREQ(display, "Held Display");
    std::strcpy(display, "stale");
    jbox_get_helpname_for_namespace(&b->b.b_ob, gensym("box"), help, display, 16);
    // The length includes the terminator: 16 leaves 15 of the 18 characters, and the 6 used
    // further down leaves "jbox_".
    EXPECT_STREQ(help, "jbox_test_unhel") << "the description, cut to the length";
    EXPECT_STREQ(display, "");
    jbox_get_helpname_for_namespace(&b->b.b_ob, gensym("other"), help, display, 6);
    EXPECT_STREQ(help, "jbox_");
}

TEST_F(BoxDescribe, BoxMessagesReachTheHeldObject) {
    static qorclass *c = held_class("jbox_test_messages", 2, false);
    auto *o = reinterpret_cast<Held *>(make_held(c));
    TestBox *b = holding(&o->ob);
    atom arg, rv;
    atom_setsym(&arg, gensym("stop"));
    // The question goes to the box, but it is the held object's class that knows "stop" and not
    // "nosuch".
    object_method_typed(b, gensym("understands"), 1, &arg, &rv);
    EXPECT_NE(atom_getlong(&rv), 0);
    atom_setsym(&arg, gensym("nosuch"));
    object_method_typed(b, gensym("understands"), 1, &arg, &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);

    atom_setsym(&arg, gensym("stop"));
    // The first atom names the message to pass on, so this call ends in held_stop.
    object_method_typed(b, gensym("message"), 1, &arg, nullptr);
    EXPECT_EQ(o->stops, 1);
    {
        PostCapture posts;
        // A number cannot name a message. The call is refused with a post, and the count checked
        // after the block stays at 1.
        atom_setlong(&arg, 5);
        object_method_typed(b, gensym("message"), 1, &arg, nullptr);
        EXPECT_TRUE(posts.contains("message")) << "refused on the box's console line";
    }
    EXPECT_EQ(o->stops, 1);

    // A box class of its own answers "subpatcher" through the box.
    static qorclass *plainbox = plain_box_class("jbox_test_plainbox");
    auto *pb = static_cast<TestBox *>(object_alloc(plainbox));
    object_obex_store(pb, gensym("#P"), p);
    jbox_new(&pb->b, 0, 0, nullptr);
    atom_setlong(&arg, 0);
    object_method_typed(pb, gensym("subpatcher"), 1, &arg, &rv);
    EXPECT_EQ(atom_getobj(&rv), nullptr) << "holding nothing but itself";
    pb->b.b_object = &o->ob;
    object_method_typed(pb, gensym("subpatcher"), 1, &arg, &rv);
    EXPECT_EQ(atom_getobj(&rv), &o->ob);
    // The object belongs to the fixture, so the box lets go of it before being freed.
    pb->b.b_object = nullptr;
    object_free(pb);
    int token = 0;
    object_method(b, gensym("bpupdate"), &token);
    // "bpupdate" sent to the box arrives at the object as "pupdate", with the very same pointer.
    EXPECT_EQ(o->pupdated, &token);
    jbox_set_varname(&b->b.b_ob, gensym("v"));
    PostCapture posts;
    object_method(b, gensym("boxdump"));
    // The class posted is that of the held object, not that of the box.
    EXPECT_TRUE(posts.contains("jbox: varname=[v] qorclass=[jbox_test_messages] background=[0]"));
}

// The object's own answer, behind its description and scripting name;
// the cold mark from "inletinfo" for inlets only.
TEST_F(BoxDescribe, AnObjectsOwnAssistanceFollowsTheBoxPrefix) {
    TestBox *b = holding(make_held(assisted_class()));
    // 7 is neither of the two valid marks, so a value left unwritten can be told from a hot or a
    // cold one.
    char cold = 7;
    EXPECT_EQ(assist(b, 1, 1, &cold), "metro: in 1");
    EXPECT_EQ(cold, 1);
    EXPECT_EQ(assist(b, 1, 0, &cold), "metro: in 0");
    EXPECT_EQ(cold, 0);
    cold = 7;
    jbox_set_varname(&b->b.b_ob, gensym("clock"));
    EXPECT_EQ(assist(b, 2, 0, &cold), "metro (clock): out 0");
    EXPECT_EQ(cold, 7) << "outlets leave the cold mark alone";

    g_long_answer = 1;
    // The prefix "metro (clock): " takes 15 bytes and the "x" one more, so two-byte characters
    // start at 16. A plain cut at 511 bytes would keep 495 of theirs, an odd number, and split the
    // last one.
    const std::string cut = assist(b, 1, 0, &cold);
    g_long_answer = 0;
    // The range allows for the bytes dropped to end on a whole character, while still showing that
    // the text was not cut much shorter.
    EXPECT_LE(cut.size(), 511u);
    EXPECT_GE(cut.size(), 509u);
    EXPECT_TRUE(charset_isvalidutf8(cut.c_str(), qlong(cut.size()), nullptr));

    TestBox *empty = box(p);
    // With nothing held there is nobody to ask, so neither the text nor the mark may change.
    empty->b.b_object = nullptr;
    cold = 7;
    EXPECT_EQ(assist(empty, 1, 0, &cold), "untouched");
    EXPECT_EQ(cold, 7);
}

// Without "assist": the first inlet lists up to four messages, later
// inlets and outlets their declared types; outlets need a description.
TEST_F(BoxDescribe, AssistanceIsBuiltFromTheClassWhenTheObjectGivesNone) {
    static qorclass *many = held_class("jbox_pack", 5, false);
    static qorclass *four = held_class("jbox_four", 4, false);
    static qorclass *two = held_class("jbox_two", 2, false);
    object *o = make_held(many);
    // Appended inlets come after the first one every object has, so these two are indexes 1 and 2.
    // All four appends happen before holding() sets the box up.
    inlet_append(o, o, nullptr, nullptr);
    inlet_append(o, o, gensym("float"), gensym("ft1"));
    outlet_append(o, nullptr, gensym("float"));
    outlet_append(o, nullptr, nullptr);
    TestBox *b = holding(o);
    char cold = 7;
    // Indexes count from 0 and the texts from 1. An inlet or outlet without a declared type leaves
    // the trailing space and no brackets.
    struct Case {
        qlong kind, index;
        const char *text;
    } cases[] = {
        {1, 0, "jbox_pack inlet 1 (bang,stop,list,anything...)"},
        {1, 1, "jbox_pack inlet 2 "},
        {1, 2, "jbox_pack inlet 3 (float)"},
        {2, 0, "jbox_pack outlet 1 (float)"},
        {2, 1, "jbox_pack outlet 2 "},
    };
    for (const Case &c : cases) {
        cold = 7;
        EXPECT_EQ(assist(b, c.kind, c.index, &cold), c.text);
        // With no "inletinfo" to ask, the mark is cleared, here for outlets as well.
        EXPECT_EQ(cold, 0) << c.text;
    }
    // The dots follow the fourth message even when the class has no fifth, while two messages are
    // listed without them.
    EXPECT_EQ(assist(holding(make_held(four)), 1, 0, &cold),
              "jbox_four inlet 1 (bang,stop,list,anything...)");
    EXPECT_EQ(assist(holding(make_held(two)), 1, 0, &cold), "jbox_two inlet 1 (bang,stop)");
    jbox_set_varname(&b->b.b_ob, gensym("pk"));
    EXPECT_EQ(assist(b, 1, 2, &cold), "jbox_pack (pk) inlet 3 (float)");

    object *sub = subpatcher(p);
    TestBox *holder = box(p, sub);
    holder->b.b_object = sub;
    // The description already ends in a space, and the separator is added to it all the same.
    EXPECT_EQ(assist(holder, 1, 0, &cold), "patcher - : ") << "the patcher answers nothing";
}

} // namespace
