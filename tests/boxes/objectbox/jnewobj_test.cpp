/*
** tests/boxes/objectbox/jnewobj_test.cpp
** The object box: what its text makes (a loaded class in any case, an
** abstraction beside the patcher, a placeholder with one error on the box),
** lines that join the objects it holds, the document entries it writes
** back, and the held object freed with it.
*/
#include "boxes/boxes_entries.h"
#include "files/loading/loading_fixture.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/naming/patcher_naming.h"
#include "patcher/patcher_fixture.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/object_box.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// A sender with one outlet that passes on what it gets, and a hearer with
// two inlets that records what comes in and counts its own end.
struct Sender {
    // Has to come first, because the same address is used as an object and as a Sender.
    object ob;
    outlet *out;
};
struct Hearer {
    object ob;
    // The proxy that gives the second inlet. The hearer owns it and frees it in hearer_free.
    void *right;
};

// The classes' methods are plain functions that know no fixture, so they report through globals.
// SetUp empties this list but does not reset the counter below, which is why a test compares it
// with an earlier reading.
std::vector<std::string> g_heard;
int g_hearers_freed = 0;
qorclass *g_sender = nullptr;
qorclass *g_hearer = nullptr;

void *sender_new(symbol *, qlong, atom *) {
    auto *x = static_cast<Sender *>(object_alloc(g_sender));
    if (x)
        x->out = c_outlet_new(x, nullptr);
    return x;
}
void sender_int(Sender *x, qlong n) { outlet_int(x->out, n); }

void *hearer_new(symbol *, qlong, atom *) {
    auto *x = static_cast<Hearer *>(object_alloc(g_hearer));
    if (x)
        x->right = proxy_new(x, 1, nullptr);
    return x;
}
void hearer_int(Hearer *x, qlong n) {
    // One method serves both inlets, and the proxy call tells which one the number came in by: a 9
    // at the right inlet is recorded as "in1 9".
    g_heard.push_back("in" + std::to_string(proxy_getinlet(&x->ob)) + " " + std::to_string(n));
}
void hearer_free(Hearer *x) {
    object_free(x->right);
    g_hearers_freed++;
}

// Classes stay registered for the whole process while SetUp runs for each test, so the work is
// done once. Testing g_sender is enough, since both classes are made in the same call.
void make_classes() {
    if (g_sender)
        return;
    g_sender = class_new("nb_send", M(sender_new), nullptr, sizeof(Sender), nullptr, ATOM_GIMME, 0);
    class_addmethod(g_sender, M(sender_int), "int", ATOM_LONG, 0);
    class_register(gensym("box"), g_sender);
    // The capital in the name is deliberate: it lets the test with "NB_HEAR" show that case is
    // ignored and that the registered spelling is kept.
    g_hearer =
        class_new("nb_Hear", M(hearer_new), M(hearer_free), sizeof(Hearer), nullptr, ATOM_GIMME, 0);
    class_addmethod(g_hearer, M(hearer_int), "int", ATOM_LONG, 0);
    class_register(gensym("box"), g_hearer);
}

// The smallest document these tests need: a patcher with a rectangle and no boxes or lines.
const std::string kAbstraction = "{ \"patcher\" : { \"rect\" : [ 0.0, 0.0, 200.0, 100.0 ], "
                                 "\"boxes\" : [ ], \"lines\" : [ ] } }";

class ObjectBox : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        fileformat_init();
        make_classes();
        g_heard.clear();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        folder.put("nb_abs.qorpat", kAbstraction);
        p = patcher();
        ASSERT_NE(p, nullptr);
        record(p)->vol = path; // abstractions are found beside the patcher
    }
    void TearDown() override {
        // The patcher goes first, while the file format and file kind tables it was loaded with
        // are still there.
        PatcherTest::TearDown();
        fileformat_shutdown();
        filekind_shutdown();
    }
    // An object box of that text made by the patcher, as a document makes
    // it; extra keys go into its dictionary as given.
    object *objectbox(const char *text, dictionary *extra = nullptr) {
        return qor::test::make_object_box(p, text, extra);
    }
    static object *held(object *box) { return jbox_get_object(box); }

    TempFolder folder{"qor_objectbox"};
    int16_t path = 0;
    object *p = nullptr;
};

TEST_F(ObjectBox, ItsTextMakesTheObjectItHolds) {
    struct Case {
        const char *text;
        const char *made;  // class of the held object
        const char *error; // the one error posted on the box; null: none
    };
    // In "5 nb_Hear" the first item alone decides, so 5 is looked up and fails although a class
    // name follows. Empty text also gives a placeholder, but without an error, and a comma or
    // semicolon is refused even after a good name.
    const Case cases[] = {
        {"nb_Hear", "nb_Hear", nullptr},
        {"NB_HEAR 1 2", "nb_Hear", nullptr},
        {"nb_abs 7", "jpatcher", nullptr},
        {"", "jbogus", nullptr},
        {"nb_nothing_by_this_name 1", "jbogus", "nb_nothing_by_this_name: No such object"},
        {"5 nb_Hear", "jbogus", "5: No such object"},
        {"nb_Hear , 1", "jbogus", "object box has comma or semicolon"},
        {"nb_Hear ; nb_send", "jbogus", "object box has comma or semicolon"},
    };
    for (const Case &c : cases) {
        // In place before the box is made, since the error is posted during its making, and new in
        // each round so that errors do not add up.
        PostCapture posts;
        object *box = objectbox(c.text);
        ASSERT_NE(box, nullptr) << c.text;
        EXPECT_EQ(object_classname(box), gensym("newobj")) << c.text;
        // The text is kept as typed, also in its case and also when nothing could be made from it.
        EXPECT_EQ(object_attr_getsym(box, gensym("text")), gensym(c.text)) << c.text;
        object *o = held(box);
        ASSERT_NE(o, box) << c.text;
        EXPECT_EQ(object_classname(o), gensym(c.made)) << c.text;
        void *b = nullptr, *q = nullptr;
        // The held object must find its way back to both its box and its patcher, placeholders
        // included.
        object_obex_lookup(o, gensym("#B"), &b);
        object_obex_lookup(o, gensym("#P"), &q);
        EXPECT_EQ(b, box) << c.text;
        EXPECT_EQ(q, p) << c.text;
        size_t errors = 0;
        for (const auto &line : posts.lines())
            if (line.kind == POST_KIND_ERROR) {
                errors++;
                // The error has to carry the box as its owner and not the placeholder held in it.
                EXPECT_EQ(line.owner, box) << c.text;
                EXPECT_NE(c.error, nullptr) << c.text << ": " << line.text;
                if (c.error) {
                    EXPECT_NE(line.text.find(c.error), std::string::npos) << line.text;
                }
            }
        // Counted exactly, so a second error for the same failure would be noticed.
        EXPECT_EQ(errors, c.error ? 1u : 0u) << c.text;
    }
}

TEST_F(ObjectBox, AnAbstractionSitsInItsBoxAndAFailedBoxPostsUnderItsFirstWord) {
    object *abs = objectbox("nb_abs 3");
    ASSERT_TRUE(jpatcher_is_patcher(held(abs)));
    // The link is checked from the inside too: the loaded patcher knows the box it sits in and the
    // patcher around that.
    EXPECT_EQ(jpatcher_get_box(held(abs)), abs);
    EXPECT_EQ(jpatcher_get_parentpatcher(held(abs)), p);

    struct Case {
        const char *text;
        const char *postname;
    };
    for (const Case &c :
         {Case{"nb_missing 1 2", "nb_missing"}, Case{"nb_Hear 1", "nb_Hear"}, Case{"", "jbogus"}}) {
        PostCapture quiet;
        object *box = objectbox(c.text);
        symbol *name = nullptr;
        // The name comes back through the pointer. A failed box answers the word it was asked for,
        // not the class of its placeholder, unless there is no word, as with the empty text.
        object_method(box, gensym("postname"), &name);
        EXPECT_EQ(name, gensym(c.postname)) << c.text;
    }
}

TEST_F(ObjectBox, LinesJoinTheHeldObjects) {
    object *send = objectbox("nb_send");
    object *hear = objectbox("nb_Hear");
    PostCapture quiet;
    object *failed = objectbox("nb_missing_end");
    ASSERT_NE(held(send), send);
    ASSERT_NE(held(hear), hear);
    // One inlet is the hearer's own, the other comes from its proxy.
    EXPECT_EQ(jbox_numinlets(hear), 2);
    EXPECT_EQ(jbox_numoutlets(send), 1);
    ASSERT_NE(jpatchline_new(p, send, 0, hear, 0), nullptr);
    ASSERT_NE(jpatchline_new(p, send, 0, hear, 1), nullptr);
    // A line to or from a failed box stays in the document and its
    // placeholder swallows what comes.
    EXPECT_NE(jpatchline_new(p, send, 0, failed, 0), nullptr);
    EXPECT_NE(jpatchline_new(p, failed, 0, hear, 0), nullptr);
    // Started after the boxes and lines are made, so the count below covers only what the sending
    // itself posts.
    PostCapture sent;
    atom nine;
    atom_setlong(&nine, 9);
    // Sent to the held object, not to its box. Its outlet is joined to both inlets of the hearer
    // and to the placeholder, so 9 must be heard twice, and the third line must cause no error.
    typedmess(held(send), gensym("int"), 1, &nine);
    EXPECT_EQ(sent.count("", POST_KIND_ERROR), 0u);
    std::vector<std::string> expected = {"in1 9", "in0 9"}; // rightmost first
    // Both lists are sorted before comparing, so this test checks what arrived at which inlet but
    // not the order of arrival.
    std::sort(g_heard.begin(), g_heard.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(g_heard, expected);
}

TEST_F(ObjectBox, TheDocumentGetsItsEntriesBackAndTheHeldObjectGoesWithTheBox) {
    // The second box asks for the name the first holds and gets the next
    // free one.
    symbol *names[] = {gensym("named"), gensym("named[1]")};
    int made = 0;
    for (const char *text : {"nb_Hear 1", "nb_missing_again 2"}) {
        // The boxes of both rounds stay in the patcher, so in the second round "named" is already
        // taken and "named[1]" is expected.
        symbol *want = names[made++];
        dictionary *extra = dictionary_new();
        // A key of no special meaning to the box; it has to come back with its value, for a
        // placeholder as well as for a loaded class.
        dictionary_appendlong(extra, gensym("mysetting"), 3);
        dictionary_appendlong(extra, gensym("numoutlets"), 0);
        PostCapture quiet;
        object *box = objectbox(text, extra);
        ASSERT_NE(box, nullptr);
        jbox_set_varname(box, gensym("named"));
        dictionary *d = dictionary_new();
        object_method(box, gensym("appendtodictionary"), d);
        symbol *cls = nullptr, *id = nullptr, *varname = nullptr;
        const char *written = nullptr;
        // Starts at -1, so that the 0 expected below can only have come from the dictionary.
        qlong setting = 0, outlets = -1;
        EXPECT_EQ(dictionary_getsym(d, gensym("qorclass"), &cls), 0);
        EXPECT_EQ(cls, gensym("newobj"));
        EXPECT_EQ(dictionary_getstring(d, gensym("text"), &written), 0);
        EXPECT_STREQ(written, text);
        EXPECT_EQ(dictionary_getsym(d, gensym("id"), &id), 0);
        EXPECT_EQ(id, jbox_get_id(box));
        EXPECT_EQ(dictionary_getsym(d, gensym("varname"), &varname), 0);
        EXPECT_EQ(varname, want);
        EXPECT_EQ(dictionary_getlong(d, gensym("mysetting"), &setting), 0);
        EXPECT_EQ(setting, 3);
        EXPECT_EQ(dictionary_getlong(d, gensym("numoutlets"), &outlets), 0);
        EXPECT_EQ(outlets, 0);
        // This key leads to the live patcher and has no meaning in a document.
        EXPECT_FALSE(dictionary_hasentry(d, gensym("#P")));
        EXPECT_TRUE(dictionary_hasentry(d, gensym("patching_rect")));
        object_free(d);
    }
    // Earlier tests free hearers as well, and the one from the loop above is still in the patcher,
    // so only the difference counts.
    const int before = g_hearers_freed;
    object *box = objectbox("nb_Hear");
    ASSERT_NE(held(box), box);
    atom a;
    atom_setobj(&a, box);
    // Removing the box must free the held object too: hearer_free runs once and the counter goes
    // up by exactly 1.
    jpatcher_remove(p, gensym("remove"), 1, &a);
    EXPECT_EQ(g_hearers_freed, before + 1);
}

// Scripting names a box by class and saved text: the text is kept as
// parsed atoms, so the int 100 and the float 100. stay apart, also for a
// box whose text made nothing.
TEST_F(ObjectBox, KeepsItsTextAsParsedAtomsThatScriptingMatches) {
    struct Case {
        const char *text;
        std::vector<short> types;
    };
    const Case cases[] = {
        {"nb_send 100", {ATOM_SYM, ATOM_LONG}},
        {"nb_send 100.", {ATOM_SYM, ATOM_FLOAT}},
        {"nb_nothing_by_this_name 1 x", {ATOM_SYM, ATOM_LONG, ATOM_SYM}},
        {"", {}},
    };
    // All four boxes stand in the patcher together, so that the scripts below have both the int
    // and the float version to choose between.
    std::vector<object *> boxes;
    {
        PostCapture quiet;
        for (const Case &c : cases)
            boxes.push_back(objectbox(c.text));
    }
    for (size_t i = 0; i < std::size(cases); i++) {
        auto *b = reinterpret_cast<jbox *>(boxes[i]);
        ASSERT_TRUE(b) << cases[i].text;
        std::vector<short> types;
        // The stored atoms are compared by type: "nb_send 100" gives a symbol and an int, "nb_send
        // 100." a symbol and a float, and empty text gives no atoms.
        for (qlong k = 0; k < b->b_textcount; k++)
            types.push_back(b->b_textatoms[k].a_type);
        EXPECT_EQ(types, cases[i].types) << cases[i].text;
    }
    auto script = [&](const char *text) {
        qlong argc = 0;
        atom *argv = nullptr;
        // A failed ASSERT inside a lambda leaves only the lambda; the test itself goes on to its
        // next line.
        ASSERT_EQ(atom_setparse(&argc, &argv, text), QERR_NONE);
        object_method_typed(p, gensym("script"), argc, argv, nullptr);
        sysmem_freeptr(argv);
    };
    auto named = [&](const char *name) { return jpatcher_getnamedbox(p, gensym(name)); };
    script("class asint nb_send 100");
    script("class asfloat nb_send 100.");
    // The extra 1 matches no box, because all of the text has to agree and not just its beginning.
    script("class none nb_send 100 1");
    EXPECT_EQ(named("asint"), boxes[0]);
    EXPECT_EQ(named("asfloat"), boxes[1]);
    EXPECT_EQ(named("none"), nullptr);
}

TEST_F(ObjectBox, WithoutAPatcherNeitherBoxIsMade) {
    // Both classes get the same dictionary, with class, text and real class but no patcher, so the
    // refusal can only come from that one lack.
    for (const char *cls : {"newobj", "juibogus"}) {
        PostCapture posts;
        const qlong before = jpatcher_get_count(p);
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym(cls));
        dictionary_appendstring(d, gensym("text"), "nb_Hear");
        dictionary_appendsym(d, gensym("realclass"), gensym("nb_gone"));
        atom a;
        atom_setobj(&a, d);
        EXPECT_EQ(object_new_typed(gensym("box"), gensym(cls), 1, &a), nullptr) << cls;
        EXPECT_TRUE(posts.contains("no patcher in box dictionary constructor")) << cls;
        EXPECT_EQ(jpatcher_get_count(p), before) << cls;
        // The failed constructor leaves the dictionary with the caller.
        object_free(d);
    }
}

} // namespace
