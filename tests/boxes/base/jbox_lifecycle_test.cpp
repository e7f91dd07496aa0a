/*
** tests/boxes/base/jbox_lifecycle_test.cpp
** A box from its box dictionary to its end: what construction takes from
** the dictionary and in what order, load arguments and the written form
** kept beside them, taken ids, frozen and saved attribute-attributes
** applied at readiness, placement in the box list, a constructor without
** a patcher, freeing, the box's own notifications and legacy defaults.
*/
#include "boxes/base/box_record.h"
#include "patcher/patcher_fixture.h"
#include "support/atom_builders.h"
#include "support/box_new_ready.h"
#include "support/post_capture.h"

#include "core/classes/class_record.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/scripting/patcher_scripting.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/patcher.h"
#include "qor/stringobj.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Takes boxes through their whole life by way of the registered class "jbox_life_box". A test
// fills a box dictionary, make hands it to the class's constructor as the single argument, and the
// test then looks at the box, its patcher and the dictionary, which construction also writes to.
// The patcher comes from the dictionary's "#P" entry, so load arguments and renaming tables must
// be set on that patcher before make is called. The flags here serve the class and each of its
// boxes and have to agree.
constexpr qlong kFlags = JBOX_FONTATTR | JBOX_COLOR | JBOX_BINBUF | JBOX_LEGACYCOLOR;

struct LifeBox {
    jbox b;
    qlong own; // an attribute of the class itself, applied by the generic pass
};

// Returns a reference, so that make_life_class can store the class and lifebox_new can read it
// from the same place.
qorclass *&life_class() {
    static qorclass *c = nullptr;
    return c;
}

// Leaves the whole construction to box_new_ready, so the box has also been through its readiness
// step by the time make returns it.
void *lifebox_new(symbol *, qlong argc, atom *argv) {
    return qor::test::box_new_ready<LifeBox>(life_class(), kFlags, argc, argv);
}

void lifebox_free(LifeBox *x) { jbox_free(&x->b); }

void make_life_class() {
    // The fixture calls this before each test, but the class may be built and registered only
    // once.
    if (life_class())
        return;
    qorclass *c = class_new("jbox_life_box", M(lifebox_new), M(lifebox_free), sizeof(LifeBox),
                            nullptr, ATOM_GIMME, 0);
    // Marks the class as one whose constructor takes a box dictionary, which is what make passes
    // in its one atom.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kFlags);
    // Added after the box attributes and not marked as one of them, so it shows whether the
    // class's own attributes get their values too.
    class_addattr(c, attr_offset_new(gensym("own"), gensym("long"), 0, nullptr, nullptr,
                                     offsetof(LifeBox, own)));
    // Registered under "box", the same name space that make asks for when it creates the object.
    class_register(gensym("box"), c);
    life_class() = c;
}

atom rect_atoms(std::vector<atom> &v, double x, double y, double w, double h) {
    v.resize(4);
    // The temporary vector lives until the call returns, so its data pointer is good for as long
    // as it is needed here.
    atom_setdouble_array(4, v.data(), 4, std::vector<double>{x, y, w, h}.data());
    return v[0];
}

class BoxLife : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        make_life_class();
        p = patcher();
    }
    void TearDown() override {
        // The dictionaries go before the base class tears down, as they still refer to the
        // patcher.
        for (dictionary *d : dicts_)
            object_free(d);
        PatcherTest::TearDown();
    }
    // A box dictionary naming the test class, in this test's patcher.
    dictionary *dict(bool with_patcher = true) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym("jbox_life_box"));
        if (with_patcher)
            dictionary_appendobject_flags(d, gensym("#P"), p, DICTIONARY_ENTRY_REFERENCE);
        dicts_.push_back(d);
        return d;
    }
    static void put_rect(dictionary *d, const char *key, double x, double y, double w, double h) {
        std::vector<atom> v;
        rect_atoms(v, x, y, w, h);
        dictionary_appendatoms(d, gensym(key), 4, v.data());
    }
    // Parses the text into atoms first, so "1 2" is stored as two numbers and "#1" as a single
    // symbol. A key that has to hold a string is entered with dictionary_appendstring instead.
    static void put_text(dictionary *d, const char *key, const char *text) {
        qlong n = 0;
        atom *v = nullptr;
        atom_setparse(&n, &v, text);
        dictionary_appendatoms(d, gensym(key), n, v);
        sysmem_freeptr(v);
    }
    // Creates the box by class name, as a loaded document would, and not by calling the
    // constructor directly. The result is null when construction fails, so the tests check it
    // before use.
    jbox *make(dictionary *d) {
        atom a;
        atom_setobj(&a, d);
        return static_cast<jbox *>(object_new_typed(gensym("box"), gensym("jbox_life_box"), 1, &a));
    }
    // The patcher's load arguments, as a document loaded with arguments has:
    // "#n" stands for the n-th, counted from 0.
    void load_arguments(const char *text) {
        qlong n = 0;
        atom *v = nullptr;
        atom_setparse(&n, &v, text);
        // Stored as an attribute of the patcher, where construction looks it up; boxes made
        // earlier are not affected.
        object_addattr_atoms(p, gensym("arguments"), gensym("atom"), 0, n, v);
        sysmem_freeptr(v);
    }
    static std::vector<double> rect(jbox *b, const char *which) {
        std::vector<double> r(4);
        object_attr_getdouble_array(b, gensym(which), 4, r.data());
        return r;
    }
    static std::string text_of(qlong n, atom *v) { return atoms_as_text(n, v); }
    // Walks the patcher's own list from its head. The head is the frontmost box, so a new box
    // normally appears first in the result.
    std::vector<jbox *> boxes_front_to_back() {
        std::vector<jbox *> out;
        jpatcher *x = record(p);
        for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
            out.push_back(static_cast<jbox *>(e->item));
        return out;
    }
    object *p = nullptr;

private:
    std::vector<dictionary *> dicts_;
};

TEST_F(BoxLife, RectAloneBecomesThePatchingRectAndAZeroWidePresentationRectIsNotApplied) {
    dictionary *d = dict();
    put_rect(d, "rect", 10, 20, 100, 22);
    // A width of 0 makes the whole rectangle unusable, although its position and height are sound.
    put_rect(d, "presentation_rect", 5, 5, 0, 30);
    jbox *b = make(d);
    ASSERT_TRUE(b);
    EXPECT_EQ(rect(b, "patching_rect"), (std::vector<double>{10, 20, 100, 22}));
    // Looks in the dictionary that was passed in: construction added the key there, next to
    // "rect".
    EXPECT_TRUE(dictionary_hasentry(d, gensym("patching_rect"))) << "saved under its own name";
    for (double v : b->b_presentation_rect)
        EXPECT_EQ(v, 0);
    EXPECT_TRUE(object_attr_attr_getlong(b, gensym("patching_rect"), gensym("save")));
    void *found = nullptr;
    object_obex_lookup(b, gensym("#P"), &found);
    EXPECT_EQ(found, p) << "the patcher of the dictionary, not whatever was loading";
}

// A box made by a message without a rectangle takes its class's size; a
// key given in the creation dictionary wins over the default.
TEST_F(BoxLife, ClassDefaultsFillWhatTheCreationDictionaryLeavesOut) {
    // A patcher made for this test, which hides the fixture's p inside it.
    object *p = patcher();
    struct Case {
        const char *text;
        double x, y, width, height; // height < 0: the text decides it once shown
    } cases[] = {
        {"@qorclass bpatcher", 0, 0, 128, 128},
        {"@qorclass bpatcher @patching_rect 10 20 60 40", 10, 20, 60, 40},
        {"@qorclass message", 0, 0, 50, -1},
        {"@qorclass message @patching_rect 5 6 70 22", 5, 6, 70, -1},
    };
    for (const Case &c : cases) {
        // The text goes through "%s", so a percent sign in it would not be taken for a format.
        object *box = newobject_sprintf(p, "%s", c.text);
        ASSERT_NE(box, nullptr) << c.text;
        qrect r{};
        jbox_get_patching_rect(box, &r);
        EXPECT_EQ(r.x, c.x) << c.text;
        EXPECT_EQ(r.y, c.y) << c.text;
        EXPECT_EQ(r.width, c.width) << c.text;
        // Message boxes fit their height to their text, so a negative height in the table skips
        // the check, even where the rectangle names 22.
        if (c.height >= 0)
            EXPECT_EQ(r.height, c.height) << c.text;
    }
}

TEST_F(BoxLife, BadValuesLeaveTheDefaults) {
    dictionary *d = dict();
    put_text(d, "patching_rect", "1 2");    // short
    put_text(d, "color", "1 2");            // neither an entry nor a colour
    put_text(d, "annotation", "two words"); // not one symbol
    put_text(d, "hidden", "maybe");
    jbox *b = make(d);
    ASSERT_TRUE(b);
    // Two numbers are not a whole rectangle but are still used: 1 and 2 become x and y, while
    // width and height stay 0.
    EXPECT_EQ(rect(b, "patching_rect"), (std::vector<double>{1, 2, 0, 0}))
        << "the given values replace x and y only";
    EXPECT_EQ(std::vector<double>(b->b_color, b->b_color + 4), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(b->b_annotation, nullptr);
    EXPECT_EQ(b->b_hidden, 0);
}

TEST_F(BoxLife, ATakenIdGetsAFreshOneAndTheRenamingIsRecorded) {
    dictionary *first = dict();
    dictionary_appendsym(first, gensym("id"), gensym("obj-7"));
    jbox *a = make(first);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->b_id, gensym("obj-7"));

    // The renaming is recorded in this dictionary, so it has to exist before the second box is
    // made.
    record(p)->p_pasterename = dictionary_new();
    dictionary *second = dict();
    dictionary_appendsym(second, gensym("id"), gensym("obj-7"));
    jbox *b = make(second);
    ASSERT_TRUE(b);
    EXPECT_NE(b->b_id, gensym("obj-7"));
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    // The number after it is left open.
    EXPECT_EQ(std::string(b->b_id->name).rfind("obj-", 0), 0u);
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("obj-7")), b->b_id)
        << "lines naming the old id still reach the box";
    object_free(record(p)->p_pasterename);
    // Reset after the free above, so the patcher is not left holding a dangling pointer when it is
    // torn down.
    record(p)->p_pasterename = nullptr;
}

TEST_F(BoxLife, LoadArgumentsReplaceHashArgumentsAndTheWrittenFormIsKept) {
    // Counted from 0: #0 is 1000, #1 is foo and #2 is 42.
    load_arguments("1000 foo 42");
    dictionary *d = dict();
    dictionary_appendstring(d, gensym("text"), "set #1");
    put_text(d, "annotation", "#1");
    put_text(d, "own", "#2");
    jbox *b = make(d);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->b_boxatoms);
    EXPECT_EQ(text_of(b->b_boxatoms->a_argc, b->b_boxatoms->a_argv), "set foo");
    // The replaced text is what the box shows; the string kept beside it still has "#1", so saving
    // need not lose the argument.
    auto *frozen = static_cast<object *>(object_attr_getobj(b, gensym("frozen_text")));
    ASSERT_TRUE(frozen);
    EXPECT_STREQ(string_getptr(reinterpret_cast<stringobj *>(frozen)), "set #1");

    EXPECT_STREQ(b->b_annotation, "foo");
    EXPECT_EQ(reinterpret_cast<LifeBox *>(b)->own, 42) << "the class's own pass sees the value";
    // Construction leaves the written forms in a dictionary inside d, under the same keys:
    // "annotation" holds "#1" and "own" holds "#2".
    object *replaced = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("replaced_args"), &replaced), QERR_NONE);
    for (const char *key : {"annotation", "own"}) {
        qlong n = 0;
        atom *v = nullptr;
        dictionary_getatoms(reinterpret_cast<dictionary *>(replaced), gensym(key), &n, &v);
        EXPECT_EQ(text_of(n, v), key == std::string("own") ? "#2" : "#1") << key;
        EXPECT_EQ(object_attr_attr_getlong(b, gensym(key), gensym("autofrozen")), 1) << key;
        EXPECT_EQ(object_attr_attr_getlong(b, gensym(key), gensym("frozen")), 1) << key;
        // Cleared before the second query. The atoms from dictionary_getatoms belong to the
        // dictionary and are not freed here, unlike those the next call returns.
        n = 0;
        v = nullptr;
        object_attr_attr_getvalueof(b, gensym(key), gensym("freezevalue"), &n, &v);
        EXPECT_EQ(text_of(n, v), key == std::string("own") ? "#2" : "#1") << key;
        sysmem_freeptr(v);
    }
}

TEST_F(BoxLife, WithoutLoadArgumentsNothingIsFrozen) {
    dictionary *d = dict();
    dictionary_appendstring(d, gensym("text"), "set #1");
    jbox *b = make(d);
    ASSERT_TRUE(b);
    // The same "#1" in the text as above, but the patcher has no arguments, so there is nothing to
    // replace and no written form to keep.
    EXPECT_FALSE(object_attr_get(b, gensym("frozen_text")));
    EXPECT_FALSE(dictionary_hasentry(d, gensym("replaced_args")));
}

TEST_F(BoxLife, ReadinessAppliesFrozenNamesSavedAttributeAttributesAndInstanceAttributes) {
    dictionary *d = dict();
    put_text(d, "own", "5");
    // Names the attributes to freeze. The value "own" has at that time, 5, becomes its freeze
    // value.
    put_text(d, "frozen_box_attributes", "own");
    dictionary *saved = dictionary_new();
    dictionary *own = dictionary_new();
    put_text(own, "label", "Mine");
    // Two levels deep: the attribute's name first, then the name of the setting, so this reads as
    // "own" having the label "Mine".
    dictionary_appenddictionary(saved, gensym("own"), &own->d_ob);
    // Settings of an attribute the box does not have (a parameter's
    // "valueof" saved while the mode is off) are passed over in silence.
    dictionary *absent = dictionary_new();
    put_text(absent, "parameter_type", "0");
    put_text(absent, "parameter_longname", "Gain");
    dictionary_appenddictionary(saved, gensym("valueof"), &absent->d_ob);
    dictionary_appenddictionary(d, gensym("saved_attribute_attributes"), &saved->d_ob);
    dictionary *inst = dictionary_new();
    // The class has no attribute "extra"; readiness has to add it to this one box and mark it as
    // belonging to the instance.
    put_text(inst, "extra", "1 2 3");
    dictionary_appenddictionary(d, gensym("instance_attributes"), &inst->d_ob);
    // Set up before make, so that it catches whatever is posted during construction.
    PostCapture posts;
    jbox *b = make(d);
    ASSERT_TRUE(b);
    // The text after << is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(posts.lines().empty()) << posts.lines().front().text;
    EXPECT_FALSE(object_attr_get(b, gensym("valueof")));
    EXPECT_EQ(object_attr_attr_getlong(b, gensym("own"), gensym("frozen")), 1);
    qlong n = 0;
    atom *v = nullptr;
    object_attr_attr_getvalueof(b, gensym("own"), gensym("freezevalue"), &n, &v);
    EXPECT_EQ(text_of(n, v), "5");
    sysmem_freeptr(v);
    EXPECT_EQ(object_attr_attr_getsym(b, gensym("own"), gensym("label")), gensym("Mine"));
    void *left = nullptr;
    // The lists held back for readiness must be gone once applied.
    EXPECT_NE(object_obex_lookup(b, gensym("frozen_pendingattrs"), &left), QERR_NONE);
    EXPECT_NE(object_obex_lookup(b, gensym("saved_attribute_attributes"), &left), QERR_NONE);

    EXPECT_EQ(object_attr_attr_getlong(b, gensym("extra"), gensym("instanceattr")), 1);
    n = 0;
    v = nullptr;
    object_attr_getvalueof(b, gensym("extra"), &n, &v);
    EXPECT_EQ(text_of(n, v), "1 2 3");
    sysmem_freeptr(v);
    EXPECT_EQ(b->b_boxstate & JBOX_STATE_READY, JBOX_STATE_READY);
    EXPECT_EQ(gensym("g_qor_newest_box")->thing, &b->b_ob);
}

TEST_F(BoxLife, OrderbeforePutsTheBoxBehindTheNamedOne) {
    dictionary *d1 = dict();
    dictionary_appendsym(d1, gensym("id"), gensym("obj-1"));
    jbox *a = make(d1);
    jbox *b = make(dict());
    EXPECT_EQ(boxes_front_to_back(), (std::vector<jbox *>{b, a})) << "a new box comes in front";
    dictionary *d3 = dict();
    // "orderbefore" speaks of drawing order: drawn before obj-1 means lying behind it, hence last
    // in a list that runs from front to back.
    dictionary_appendsym(d3, gensym("orderbefore"), gensym("obj-1"));
    jbox *c = make(d3);
    EXPECT_EQ(boxes_front_to_back(), (std::vector<jbox *>{b, a, c}));
}

// The order stays whole while boxes placed by "orderbefore" come, move in
// the stacking order and go; a box named by a gone or unknown id comes in
// front, one asking for a taken id is placed all the same.
TEST_F(BoxLife, OrderbeforeKeepsTheOrderAsBoxesComeMoveAndGo) {
    // A null id or a null "before" leaves that key out of the dictionary, which is not the same as
    // giving an empty name.
    auto make_with = [this](const char *id, const char *before) {
        dictionary *d = dict();
        if (id)
            dictionary_appendsym(d, gensym("id"), gensym(id));
        if (before)
            dictionary_appendsym(d, gensym("orderbefore"), gensym(before));
        return make(d);
    };
    jbox *a = make_with("obj-1", nullptr);
    jbox *b = make_with("obj-2", nullptr);
    jbox *c = make_with("obj-3", nullptr);
    // Goes directly behind obj-2 and not to the back: {c, b, a} becomes {c, b, d, a}.
    jbox *d = make_with("obj-4", "obj-2");
    EXPECT_EQ(boxes_front_to_back(), (std::vector<jbox *>{c, b, d, a})) << "in the middle";
    jbox *e = make_with("obj-5", "obj-9");
    EXPECT_EQ(boxes_front_to_back(), (std::vector<jbox *>{e, c, b, d, a})) << "unknown id";
    // The id is refused because box a has it, but the wish to lie behind obj-3 is still granted.
    jbox *f = make_with("obj-1", "obj-3");
    EXPECT_NE(f->b_id, gensym("obj-1"));
    EXPECT_EQ(boxes_front_to_back(), (std::vector<jbox *>{e, c, f, b, d, a})) << "taken id";
    // Takes two neighbours out of the middle, one of them the box that d was placed by.
    object_free(b);
    object_free(d);
    EXPECT_EQ(boxes_front_to_back(), (std::vector<jbox *>{e, c, f, a}));
    jbox *g = make_with(nullptr, "obj-2");
    EXPECT_EQ(boxes_front_to_back(), (std::vector<jbox *>{g, e, c, f, a})) << "gone id";
    // Box a is the last one, so the place behind it is the end of the list.
    jbox *h = make_with(nullptr, "obj-1");
    EXPECT_EQ(boxes_front_to_back(), (std::vector<jbox *>{g, e, c, f, a, h})) << "the back";
    // From {g, e, c, f, a, h}, sending e back gives {g, c, f, a, h, e}, and bringing h forward
    // gives {h, g, c, f, a, e}.
    EXPECT_EQ(jbox_sendtoback(e), QERR_NONE);
    EXPECT_EQ(jbox_bringtofront(h), QERR_NONE);
    EXPECT_EQ(boxes_front_to_back(), (std::vector<jbox *>{h, g, c, f, a, e}));
    // One box from the middle, then the one at the back and the one at the front, so each kind of
    // removal is covered.
    object_free(f);
    object_free(e);
    object_free(h);
    EXPECT_EQ(boxes_front_to_back(), (std::vector<jbox *>{g, c, a}));
    EXPECT_EQ(jpatcher_get_count(p), 3);
}

TEST_F(BoxLife, WithoutAPatcherConstructionFailsAndNothingIsLinked) {
    PostCapture posts;
    const qlong before = jpatcher_get_count(p);
    // The dictionary has no "#P" entry, although a patcher exists; the constructor must not pick
    // up that one by itself.
    jbox *b = make(dict(false));
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(posts.contains("no patcher in box dictionary constructor"));
    EXPECT_EQ(jpatcher_get_count(p), before);
}

TEST_F(BoxLife, FreeingTellsThePatcherAndTakesTheBoxOut) {
    std::vector<std::string> log;
    dictionary *d = dict();
    dictionary_appendsym(d, gensym("id"), gensym("obj-3"));
    // Gives the box a replaced text, so that it is freed while holding a written form as well as
    // its atoms.
    load_arguments("1000 x");
    dictionary_appendstring(d, gensym("text"), "#1");
    jbox *b = make(d);
    ASSERT_TRUE(b);
    view(p, &log);
    object_free(b);
    EXPECT_EQ(jpatcher_get_count(p), 0);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-3")), nullptr);
    // b is only compared as an address here; the box itself is already gone.
    EXPECT_NE(gensym("g_qor_newest_box")->thing, static_cast<object *>(static_cast<void *>(b)));
}

TEST_F(BoxLife, NotifyActsOnlyOnTheBoxsOwnChanges) {
    jbox *b = make(dict());
    jbox *other = make(dict());
    ASSERT_TRUE(b && other);
    std::vector<std::string> log;
    view(p, &log);
    // Despite its name this is the "patching_rect" attribute, passed along with the three messages
    // that must not cause a redraw.
    object *border = object_attr_get(b, gensym("patching_rect"));
    struct Case {
        void *sender;
        symbol *msg;
        bool redraw;
    } cases[] = {
        {other, gensym("attr_modified"), false},
        {b, gensym("attr_modified"), false}, // "patching_rect" does not paint
        {b, gensym("free"), false},
    };
    for (const Case &c : cases) {
        // Cleared before each case, since construction or an earlier case could have left a redraw
        // pending.
        b->b_redrawstate = JBOX_REDRAWSTATE_NONE;
        EXPECT_EQ(jbox_notify(b, gensym("x"), c.msg, c.sender, border), nullptr);
        EXPECT_EQ(b->b_redrawstate != JBOX_REDRAWSTATE_NONE, c.redraw) << c.msg->name;
    }
    // "fontsize" carries paint 1.
    b->b_redrawstate = JBOX_REDRAWSTATE_NONE;
    // The same message and sender as the second case above; only the attribute differs, so its
    // paint mark is what decides about the redraw.
    jbox_notify(b, gensym("x"), gensym("attr_modified"), b, object_attr_get(b, gensym("fontsize")));
    EXPECT_EQ(b->b_redrawstate, JBOX_REDRAWSTATE_FULL);
}

TEST_F(BoxLife, LayoutWaitsForTheFirstViewAndKeepsTheSavedLineCounts) {
    dictionary *d = dict();
    put_text(d, "linecount", "2");
    put_text(d, "presentation_linecount", "3");
    put_text(d, "fixwidth", "1");
    jbox *b = make(d);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->b_boxstate & JBOX_STATE_DEFERRED, JBOX_STATE_DEFERRED) << "no view shows it";
    void *kept = nullptr;
    ASSERT_EQ(object_obex_lookup(b, gensym("boxtextinfo"), &kept), QERR_NONE);
    auto *info = static_cast<int64_t *>(kept);
    // The order is fixwidth, line count, presentation line count. The three values differ so that
    // a swapped pair would show.
    EXPECT_EQ(std::vector<int64_t>(info, info + 3), (std::vector<int64_t>{1, 2, 3}));

    jpatcher_update_boxes_before_vis(p);
    EXPECT_EQ(b->b_boxstate & JBOX_STATE_DEFERRED, 0);
    // The saved counts are dropped together with the deferred state, once the layout has been
    // done.
    EXPECT_NE(object_obex_lookup(b, gensym("boxtextinfo"), &kept), QERR_NONE);

    // Raises the number of views showing the patcher, and the matching -1 at the end takes it
    // back. A box made in between has no reason to wait.
    jpatcher_addvisibleview(p, 1);
    jbox *shown = make(dict());
    EXPECT_EQ(shown->b_boxstate & JBOX_STATE_DEFERRED, 0) << "a view shows the patcher";
    jpatcher_addvisibleview(p, -1);
}

} // namespace
