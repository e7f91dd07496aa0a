// The "script" message: the strict argument check, the creation texts of
// "newdefault", sending, naming by class text and by count, lines with
// their posted messages, moving and flags, and the two roads of
// "replace" and "pastereplace".
#include "tests/patcher/patcher_fixture.h"
#include "tests/patcher/document/light_box.h"

#include "core/classes/class_record.h"
#include "patcher/controller/controller_record.h"
#include "patcher/scripting/patcher_scripting.h"
#include "support/post_capture.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/patcher.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace {

using qor::test::light_box_class;
using qor::test::M;
using qor::test::PatcherTest;
using qor::test::PostCapture;

// A box class of the test's own namespace that keeps the dictionary it
// was made from and every message it was sent. Like an object box it
// keeps its text in the box record, and it has four inlets and three
// outlets, so lines are judged by the box layer's own test.
constexpr qlong probe_inlets = 4;
// Outlets and inlets are numbered from 0, so the last outlet is 2 and the last inlet is 3. The
// line tests use 3 and 4 as the first numbers to be refused.
constexpr qlong probe_outlets = 3;

struct ProbeBox {
    // Has to stay first: probe() casts the object pointer of a named box straight back to a
    // ProbeBox.
    jbox b;
    // A clone owned by this box, or null when the box was made by a creation message without a
    // dictionary.
    dictionary *made;
    symbol *text;
    std::vector<std::string> *heard;
    // The inlets after the first, so inlet i is kept at index i - 1. Inlet 0 is the box itself and
    // needs no proxy.
    proxy *right[probe_inlets - 1];
};

symbol *ns() { return gensym("scripttest_ns"); }

// Serves two calling forms: a dictionary, or a patcher followed by x, y and the text. The loop
// tells objects apart by class name, so a dictionary is recognised wherever it stands and any
// other object is taken as the patcher.
void *probe_new(symbol *s, qlong argc, atom *argv) {
    dictionary *d = nullptr;
    object *patcher = nullptr;
    for (qlong i = 0; i < argc; i++)
        if (argv[i].a_type == ATOM_OBJ && object_classname(argv[i].a_w.w_obj) == gensym("dictionary"))
            d = reinterpret_cast<dictionary *>(argv[i].a_w.w_obj);
        else if (argv[i].a_type == ATOM_OBJ)
            patcher = argv[i].a_w.w_obj;
    // The class is looked up by the name the constructor was called with, which lets "newobj",
    // "metro" and "scripttest_other" share this one function.
    auto *x = static_cast<ProbeBox *>(object_alloc(class_findbyname(ns(), s)));
    x->heard = new std::vector<std::string>;
    // Cloned so that the tests can still read the creation values after the caller has disposed of
    // its own dictionary.
    x->made = d ? dictionary_clone(d) : nullptr;
    // Set before anything reads it, because the check of name[0] below and the tests need a valid
    // symbol even when no text is given.
    x->text = gensym("");
    if (d) {
        dictionary_getsym(d, gensym("text"), &x->text);
        if (!patcher)
            dictionary_getobject(d, gensym("#P"), &patcher);
    }
    if (patcher)
        object_obex_store(x, gensym("#P"), patcher);
    atom a;
    atom_setobj(&a, d);
    jbox_new(&x->b, 0, d ? 1 : 0, d ? &a : nullptr);
    if (d && x->text->name[0]) {
        qlong n = 0;
        atom *v = nullptr;
        if (atom_setparse(&n, &v, x->text->name) == QERR_NONE)
            jbox_set_savedtext(&x->b, n, v);
        sysmem_freeptr(v);
    } else if (!d && argc > 3) { // (patcher, x, y, text ...)
        // The first three atoms are skipped. For (patcher, 10, 20, metro, 100) argc is 5, so two
        // atoms are left and the text becomes "metro 100". With argc 3 this branch is not entered
        // and the text stays empty.
        char *text = nullptr;
        qlong size = 0;
        atom_gettext(argc - 3, argv + 3, &size, &text, 0);
        x->text = gensym(text ? text : "");
        if (text)
            sysmem_freeptr(text);
        jbox_set_savedtext(&x->b, argc - 3, argv + 3);
    }
    for (qlong i = 1; i < probe_inlets; i++)
        x->right[i - 1] = proxy_new(x, i, nullptr);
    for (qlong i = 0; i < probe_outlets; i++)
        c_outlet_new(x, nullptr);
    // Holds itself: the box's chains are its own inlets and outlets.
    jbox_iosetup(&x->b.b_ob, &x->b.b_ob);
    return x;
}

void probe_free(ProbeBox *x) {
    // The proxies were made for this box, so they are freed while its box record is still whole.
    for (proxy *in : x->right)
        object_free(in);
    jbox_free(&x->b);
    if (x->made)
        object_free(x->made);
    delete x->heard;
}

// Stores one string for each message: the selector, then a space and the arguments if there are
// any. An int 5 is kept as "int 5" and a bang as "bang", without a trailing space.
void probe_hear(ProbeBox *x, symbol *s, qlong argc, atom *argv) {
    char *text = nullptr;
    qlong size = 0;
    atom_gettext(argc, argv, &size, &text, 0);
    x->heard->push_back(std::string(s->name) + (argc ? " " : "") + (text ? text : ""));
    if (text)
        sysmem_freeptr(text);
}

// Written back as an object box of the same text, so that a box made by a
// creation message can be pasted again.
void probe_appendtodictionary(ProbeBox *x, dictionary *d) {
    dictionary_appendsym(d, gensym("qorclass"), gensym("newobj"));
    dictionary_appendsym(d, gensym("text"), x->text);
    dictionary_appendsym(d, gensym("id"), x->b.b_id);
    // An unnamed box is written without the key, so pasting it brings in no empty name.
    if (x->b.b_varname && x->b.b_varname->name[0])
        dictionary_appendsym(d, gensym("varname"), x->b.b_varname);
}

qorclass *probe_class(const char *name, bool fromdictionary) {
    qorclass *c = class_new(name, M(probe_new), M(probe_free), sizeof(ProbeBox), nullptr,
                            ATOM_GIMME, 0);
    jbox_initclass(c, 0);
    // There is no method for "bang" or "set", so those reach probe_hear through "anything" and
    // still arrive under their own selector.
    for (const char *sel : {"int", "float", "list", "anything"})
        class_addmethod(c, M(probe_hear), sel, ATOM_GIMME, 0);
    class_addmethod(c, M(probe_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    // In this file only "newobj" is made with the flag. The other probe classes are built from the
    // patcher, the position and the text atoms.
    if (fromdictionary)
        c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    class_register(ns(), c);
    return c;
}

class Script : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        // The static's initializer runs once in the process, so the classes are not registered
        // again when the next test sets up its own fixture.
        static bool made = [] {
            probe_class("newobj", true);
            probe_class("metro", false);
            probe_class("scripttest_other", false);
            light_box_class("scripttest_light");
            return true;
        }();
        (void)made;
    }
    // A patcher whose boxes come from the test's namespace.
    object *probe_patcher() {
        object *p = patcher();
        jpatcher_setclassnamespace(p, ns());
        return p;
    }
    // Returns void because ASSERT_EQ can only be used in such a function. If the text does not
    // parse, this helper returns early but the calling test goes on.
    static void script(object *p, const std::string &text) {
        // Parsing decides the atom types, and the argument checks depend on them: "30" becomes an
        // int and "30." a float.
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(atom_setparse(&argc, &argv, text.c_str()), QERR_NONE);
        object_method_typed(p, gensym("script"), argc, argv, nullptr);
        sysmem_freeptr(argv);
    }
    static object *named(object *p, const char *name) {
        return qor::script_namedbox(p, gensym(name));
    }
    // A name that no box has gives null here too, so callers test the result before they use it.
    static ProbeBox *probe(object *p, const char *name) {
        return reinterpret_cast<ProbeBox *>(named(p, name));
    }
    // A probe box made by "user": (class word, x, y, then its text).
    static ProbeBox *make(object *p, const char *name, const char *classword,
                          const char *text = "") {
        // The name after "new" is the scripting name and the word after "user" is the class.
        // make(p, "i", "metro", "metro 100") sends "new i user metro 10 20 metro 100", so the
        // class word must be repeated in the text if the saved text is to contain it.
        script(p, std::string("new ") + name + " user " + classword + " 10 20 " + text);
        return probe(p, name);
    }
    // A light box of the box namespace, which writes itself back whole.
    static object *light(object *p, const char *name, const char *text) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym("scripttest_light"));
        dictionary_appendsym(d, gensym("text"), gensym(text));
        dictionary_appendsym(d, gensym("varname"), gensym(name));
        // The order is left, top, width, height, so this is a box of 20 by 20 at (10, 10).
        double r[4] = {10, 10, 20, 20};
        atom a[4];
        atom_setdouble_array(4, a, 4, r);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, a);
        dictionary *wrapper = dictionary_new();
        dictionary_appenddictionary(wrapper, gensym("box"), reinterpret_cast<object *>(d));
        object *made = newobject_fromdictionary(p, wrapper);
        // Only the wrapper is freed: d was handed over to it as the entry "box" and must not be
        // freed a second time.
        object_free(wrapper);
        return made;
    }
    static std::vector<double> rect(object *box) {
        std::vector<double> r(4);
        object_attr_getdouble_array(box, gensym("patching_rect"), 4, r.data());
        return r;
    }
    static std::string made_text(ProbeBox *b, const char *key) {
        atom a;
        if (!b || !b->made || dictionary_getatom(b->made, gensym(key), &a) != QERR_NONE)
            return "<none>";
        char *text = nullptr;
        qlong size = 0;
        qlong n = 0;
        atom *v = nullptr;
        dictionary_getatoms(b->made, gensym(key), &n, &v);
        atom_gettext(n, v, &size, &text, 0);
        std::string out = text ? text : "";
        if (text)
            sysmem_freeptr(text);
        return out;
    }
};

TEST_F(Script, ArgumentChecksAreExactAndSilent) {
    object *p = probe_patcher();
    ProbeBox *a = make(p, "a", "metro");
    ASSERT_TRUE(a);
    const std::vector<double> before = rect(&a->b.b_ob);
    // Created after the box, so that nothing posted during the setup counts.
    PostCapture posts;
    // Each command breaks a rule in its own way: a float where an int belongs, an argument too
    // few, a number in place of a name, "hidden" with no command word after it, or an unknown
    // command. None of them may move the box or post a line.
    for (const char *text : {"move a 30. 40", "move a 30", "move 5 30 40", "hidden", "hidden 3 move",
                             "5 move a 1 2", "nosuchcommand a 1 2", "offset a 1.5 2",
                             "size a 10 20.", "background a 1.", "nth a metro 1.",
                             "connect a 0. a 0"})
        script(p, text);
    EXPECT_EQ(rect(&a->b.b_ob), before);
    EXPECT_TRUE(posts.lines().empty());
    // The same command with two ints does move the box, which shows that the refusals came from
    // the arguments and not from the name or the box.
    script(p, "move a 30 40");
    EXPECT_EQ(rect(&a->b.b_ob)[0], 30);
    EXPECT_EQ(rect(&a->b.b_ob)[1], 40);
    EXPECT_EQ(jpatcher_script_validate_args(0, nullptr, 0), 1);
}

TEST_F(Script, NewdefaultBuildsItsCreationText) {
    // Numbers before the class word are a position and numbers after it belong to the text. "p 30
    // 40 toggle" thus gives {30, 40} and "toggle", while "h toggle 1 2" gives no position and
    // "toggle 1 2".
    struct Case {
        const char *command;
        const char *name;
        const char *hidden;
        std::vector<double> position;
        const char *text;
    } cases[] = {
        {"newdefault t toggle", "t", "0", {}, "toggle"},
        {"hidden newdefault h toggle 1 2", "h", "1", {}, "toggle 1 2"},
        {"hidden newdefault p 30 40 toggle", "p", "1", {30, 40}, "toggle"},
        {"newdefault f 3.5 4.5 metro 100", "f", "0", {3.5, 4.5}, "metro 100"},
    };
    for (const Case &c : cases) {
        // Each case has a patcher of its own, so no box of an earlier case can answer for this
        // one.
        object *p = probe_patcher();
        script(p, c.command);
        ProbeBox *b = probe(p, c.name);
        ASSERT_TRUE(b) << c.command;
        EXPECT_EQ(made_text(b, "qorclass"), "newobj") << c.command;
        EXPECT_EQ(made_text(b, "hidden"), c.hidden) << c.command;
        qlong n = 0;
        atom *v = nullptr;
        std::vector<double> position;
        // Without a position the key is absent, the lookup fails and the vector stays empty, which
        // is what {} in the table stands for.
        if (dictionary_getatoms(b->made, gensym("patching_position"), &n, &v) == QERR_NONE)
            for (qlong i = 0; i < n; i++)
                position.push_back(atom_getfloat(v + i));
        EXPECT_EQ(position, c.position) << c.command;
        EXPECT_EQ(std::string(b->text->name), c.text) << c.command;
    }
}

TEST_F(Script, NewdefaultRefusesAnOverlongTextWholeAndSaysSo) {
    object *p = probe_patcher();
    PostCapture posts;
    // 4100 characters are five over the limit of 4095. The text must not be cut to fit, so no box
    // may appear at all.
    script(p, "newdefault big " + std::string(4100, 'x'));
    EXPECT_EQ(named(p, "big"), nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 0);
    EXPECT_TRUE(posts.contains("creation text longer than 4095 bytes"));
    // A name that is not one plain word stays one name.
    script(p, "newdefault \"two words\" toggle");
    EXPECT_TRUE(named(p, "two words"));
}

TEST_F(Script, SendChoosesTheMessageFromItsFirstAtom) {
    // A single number is sent as "int" or "float", several atoms starting with a number as "list",
    // and a leading word is itself the selector. With no atoms nothing is sent, which the null in
    // the first row stands for.
    struct Case {
        const char *args;
        const char *heard;
    } cases[] = {
        {"", nullptr},
        {"5", "int 5"},
        {"5 6", "list 5 6"},
        {"2.5", "float 2.5"},
        {"2.5 7", "list 2.5 7"},
        {"bang", "bang"},
        {"set 1 2", "set 1 2"},
    };
    object *p = probe_patcher();
    ProbeBox *b = make(p, "r", "metro");
    ASSERT_TRUE(b);
    for (const Case &c : cases) {
        // Emptied for each case, so the comparison also catches a second message that was not
        // expected.
        b->heard->clear();
        script(p, std::string("send r ") + c.args);
        std::vector<std::string> expected;
        if (c.heard)
            expected.push_back(c.heard);
        EXPECT_EQ(*b->heard, expected) << c.args;
    }
    b->heard->clear();
    script(p, "sendbox r 9");
    EXPECT_EQ(*b->heard, std::vector<std::string>{"int 9"});
}

TEST_F(Script, ClassMatchesSavedTextExactlyAndNthCountsByClass) {
    object *p = probe_patcher();
    ProbeBox *asint = make(p, "i", "metro", "metro 100");
    ProbeBox *asfloat = make(p, "f", "metro", "metro 100.");
    // Has the same saved text as the first box but another class, so a match by text alone could
    // land on it. It is also the newest box, and counting by class must pass over it.
    make(p, "o", "scripttest_other", "metro 100");
    // Both names are cleared, so a name found later can only have come from the "class" and "nth"
    // commands.
    object_attr_setsym(&asint->b.b_ob, gensym("varname"), gensym(""));
    object_attr_setsym(&asfloat->b.b_ob, gensym("varname"), gensym(""));

    script(p, "class found metro 100");
    EXPECT_EQ(named(p, "found"), &asint->b.b_ob);
    script(p, "class other metro 100.");
    EXPECT_EQ(named(p, "other"), &asfloat->b.b_ob);
    // The text must agree to its end: "metro 100" is not taken for "metro 100 1".
    script(p, "class none metro 100 1");
    EXPECT_EQ(named(p, "none"), nullptr);
    // Newest first: the float box is the first metro, the int box the second.
    script(p, "nth second metro 2");
    EXPECT_EQ(named(p, "second"), &asint->b.b_ob);
    EXPECT_EQ(named(p, "found"), nullptr) << "the name went over to the second box's";
    // The patcher holds three boxes but only two of class "metro", so there is no third to name.
    script(p, "nth third metro 3");
    EXPECT_EQ(named(p, "third"), nullptr);
}

TEST_F(Script, NewTakesTheNameFromAnotherBoxAndHiddenLastsOneCreation) {
    object *p = probe_patcher();
    ProbeBox *first = make(p, "x", "metro");
    script(p, "hidden new x user metro 0 0");
    ProbeBox *second = probe(p, "x");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // The older box stays in the patcher and loses its name, which becomes the empty symbol and
    // not null.
    EXPECT_EQ(first->b.b_varname, gensym(""));
    EXPECT_EQ(second->b.b_hidden, 1);
    EXPECT_EQ(record(p)->p_hidenewobjects, 0);
    // The binding of "#P" must be gone once the box is made, or later code would find a patcher
    // through it outside any creation.
    EXPECT_EQ(gensym("#P")->thing, nullptr);
    // A box made without "hidden" comes out visible, so the flag did not carry over from the
    // creation before.
    ProbeBox *third = make(p, "y", "metro");
    EXPECT_EQ(third->b.b_hidden, 0);
}

TEST_F(Script, ConnectAndDisconnectPostOnlyWhatTheyCouldNotDo) {
    object *p = probe_patcher();
    ProbeBox *a = make(p, "a", "metro");
    ProbeBox *b = make(p, "b", "metro");
    PostCapture posts;
    script(p, "connect a 0 b 1");
    ASSERT_TRUE(jpatcher_getpatchline(p, &a->b.b_ob, 0, &b->b.b_ob, 1));
    script(p, "connect a 0 b 1");
    EXPECT_FALSE(posts.contains("can't make connection")) << "the line exists";
    script(p, "connect a 0 missing 1");
    EXPECT_TRUE(posts.contains("script connect: can't make connection (a 0 -> missing 1)"));
    // The box layer judges the numbers: the last outlet and inlet join,
    // one past them or a box to itself does not.
    struct Refused {
        const char *command;
        const char *posted;
    } refused[] = {
        {"connect a -1 b 0", "(a -1 -> b 0)"},
        {"connect a 3 b 0", "(a 3 -> b 0)"},
        {"connect a 0 b 4", "(a 0 -> b 4)"},
        {"connect a 0 a 1", "(a 0 -> a 1)"},
    };
    for (const Refused &r : refused) {
        // Cleared before each command, so a match can only come from the refusal just made.
        posts.clear();
        script(p, r.command);
        EXPECT_TRUE(posts.contains(r.posted)) << r.command;
    }
    object *ab = &a->b.b_ob, *bb = &b->b.b_ob;
    EXPECT_FALSE(jpatcher_getpatchline(p, ab, 3, bb, 0));
    EXPECT_FALSE(jpatcher_getpatchline(p, ab, 0, bb, 4));
    EXPECT_FALSE(jpatcher_getpatchline(p, ab, 0, ab, 1));
    // The declared counts still hold, so the refused numbers really were one past the last outlet
    // and inlet.
    EXPECT_EQ(jbox_numoutlets(&a->b.b_ob), probe_outlets);
    EXPECT_EQ(jbox_numinlets(&a->b.b_ob), probe_inlets);
    posts.clear();
    // Outlet 2 and inlet 3 are the last ones, and the line is drawn from b to a. Both numbers must
    // be accepted, and the prefix must mark the line itself as hidden.
    script(p, "hidden connect b 2 a 3");
    object *hiddenline = jpatcher_getpatchline(p, &b->b.b_ob, 2, &a->b.b_ob, 3);
    ASSERT_TRUE(hiddenline);
    EXPECT_EQ(object_attr_getlong(hiddenline, gensym("hidden")), 1);
    script(p, "disconnect a 0 b 1");
    EXPECT_FALSE(jpatcher_getpatchline(p, &a->b.b_ob, 0, &b->b.b_ob, 1));
    EXPECT_FALSE(posts.contains("connection not found"));
    // The line was removed by the command before, so the same words now fail and have to be
    // posted.
    script(p, "disconnect a 0 b 1");
    EXPECT_TRUE(posts.contains("script disconnect: connection not found"));
}

TEST_F(Script, GeometryFlagsAndOrderChangeOnlyTheNamedBox) {
    object *p = probe_patcher();
    ProbeBox *a = make(p, "a", "metro");
    ProbeBox *b = make(p, "b", "metro");
    object *ab = &a->b.b_ob, *bb = &b->b.b_ob;
    double r[4] = {10, 20, 50, 30};
    object_attr_setdouble_array(ab, gensym("patching_rect"), 4, r);
    double s[4] = {100, 200, 40, 60};
    object_attr_setdouble_array(bb, gensym("patching_rect"), 4, s);
    using R = std::vector<double>;
    // The cases build on each other: the offset 5 -2 takes (1, 2) to (6, 0). In "offsetfrom" the
    // flag 0 measures from b's top left corner, (100, 200) plus (1, 1) giving (101, 201). The flag
    // 1 measures from its bottom right corner, (100 + 40, 200 + 60) = (140, 260), and with 0 -10
    // gives (140, 250).
    struct Case {
        const char *command;
        R expected;
    } cases[] = {
        {"move a 1 2", {1, 2, 50, 30}},
        {"offset a 5 -2", {6, 0, 50, 30}},
        {"size a 70 80", {6, 0, 70, 80}},
        {"offsetfrom a b 0 1 1", {101, 201, 70, 80}},
        {"offsetfrom a b 1 0 -10", {140, 250, 70, 80}},
        {"offsetfrom a missing 0 0 0", {140, 250, 70, 80}},
    };
    for (const Case &c : cases) {
        script(p, c.command);
        EXPECT_EQ(rect(ab), c.expected) << c.command;
    }
    // The box used as the reference must not move itself.
    EXPECT_EQ(rect(bb), (R{100, 200, 40, 60}));

    script(p, "hide a");
    script(p, "ignoreclick a");
    // The 7 is stored as 1, so the value counts only as on or off.
    script(p, "background a 7");
    EXPECT_EQ(a->b.b_hidden, 1);
    EXPECT_EQ(a->b.b_ignoreclick, 1);
    EXPECT_EQ(a->b.b_background, 1);
    script(p, "show a");
    script(p, "respondtoclick a");
    script(p, "background a 0");
    // The sum is a short way to check that all three flags are back at 0.
    EXPECT_EQ(a->b.b_hidden + a->b.b_ignoreclick + a->b.b_background, 0);

    // Newest first: b, a. Front is the end of the list.
    script(p, "bringtofront b");
    // With two boxes, index 1 is the end of the list and index 0 its start.
    EXPECT_EQ(jpatcher_getnthobject(p, 1), bb);
    script(p, "sendtoback b");
    EXPECT_EQ(jpatcher_getnthobject(p, 0), bb);

    script(p, "delete a");
    EXPECT_EQ(named(p, "a"), nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 1);
}

TEST_F(Script, ReplaceByTheCreationDictionaryKeepsNameAndPlace) {
    object *p = probe_patcher();
    ProbeBox *old = make(p, "v", "metro", "metro 5");
    double r[4] = {40, 50, 60, 20};
    // Placed away from the 0 0 in the replace command, so the position checked below must come
    // from the old box and not from the message.
    object_attr_setdouble_array(&old->b.b_ob, gensym("patching_rect"), 4, r);
    script(p, "replace v newobj 0 0 60 20 toggle 1");
    ProbeBox *now = probe(p, "v");
    ASSERT_TRUE(now);
    EXPECT_NE(now, old);
    // The old box was a "metro". The new one is the "newobj" that carries the given text.
    EXPECT_EQ(object_classname(&now->b.b_ob), gensym("newobj"));
    EXPECT_EQ(jpatcher_get_count(p), 1);
    EXPECT_EQ(rect(&now->b.b_ob)[0], 40);
    EXPECT_EQ(rect(&now->b.b_ob)[1], 50);
    EXPECT_EQ(jpatcher_getnewobjectssize(p), 0);
    // Without a box of that name nothing is replaced, and no new box is left behind either.
    script(p, "replace missing newobj 0 0 60 20 toggle");
    EXPECT_EQ(jpatcher_get_count(p), 1);
}

TEST_F(Script, ReplaceByTheLogPastesWhatTheCreationMessageMade) {
    object *p = probe_patcher();
    ProbeBox *old = make(p, "v", "metro", "metro 5");
    // A log is already running when "replace" needs one of its own, which is the case the last two
    // checks look at.
    jpatcher_beginlognewobjects(p);
    script(p, "replace v user metro 7 8 hello there");
    ProbeBox *now = probe(p, "v");
    ASSERT_TRUE(now);
    EXPECT_NE(now, old);
    // The message makes a "metro", but probe_appendtodictionary writes it out as "newobj". The
    // class seen here therefore shows that the box was pasted from that dictionary and is not the
    // one first made.
    EXPECT_EQ(object_classname(&now->b.b_ob), gensym("newobj"));
    EXPECT_EQ(std::string(now->text->name), "hello there");
    EXPECT_EQ(jpatcher_get_count(p), 1) << "the made box was freed, the old one replaced";
    EXPECT_EQ(jpatcher_getnewobjectssize(p), 0) << "the log ends, also one running before";
    // The field itself must be null. A size of 0 would also be reported for a log that is still
    // open but empty.
    EXPECT_EQ(record(p)->p_newobjlog, nullptr);
}

TEST_F(Script, PastereplaceCopiesTheSourceOverEveryNamedTarget) {
    object *p = patcher();
    // Hides the fixture's box() in this test, so every box here is a light box with a name and a
    // text.
    auto box = [&](const char *name, const char *text) { return light(p, name, text); };
    auto text_of = [&](const char *name) {
        auto *x = reinterpret_cast<qor::test::LightBox *>(named(p, name));
        return x ? qor::test::light_text(x) : std::string("<none>");
    };
    box("src", "source");
    object *t1 = box("t1", "one");
    object *t2 = box("t2", "two");
    // The 5 is no name and "nobody" names no box. Both are passed over, and t2, which stands
    // between them, must still be replaced.
    script(p, "pastereplace src t1 5 t2 nobody");
    EXPECT_EQ(text_of("t1"), "source");
    EXPECT_EQ(text_of("t2"), "source");
    // The name now leads to a different object, so the target was really exchanged and did not
    // just take over the text.
    EXPECT_NE(named(p, "t1"), t1);
    EXPECT_NE(named(p, "t2"), t2);
    EXPECT_EQ(text_of("src"), "source");
    // Still src, t1 and t2: each copy takes the place of its target, so the count does not grow.
    EXPECT_EQ(jpatcher_get_count(p), 3);

    // No source box: the targets stay as they are.
    script(p, "pastereplace nosource t1");
    EXPECT_EQ(text_of("t1"), "source");
    EXPECT_EQ(jpatcher_get_count(p), 3);

    // A target named twice, or named as its own source, is replaced once.
    script(p, "pastereplace src t1 nobody t1 src t1");
    EXPECT_EQ(text_of("t1"), "source");
    EXPECT_EQ(text_of("src"), "source");
    EXPECT_EQ(jpatcher_get_count(p), 3);
}

TEST_F(Script, DuplicateCopiesNamedBoxesWithoutAnUndoStep) {
    object *p = patcher();
    light(p, "a", "one");
    light(p, "b", "two");
    object *controller = record(p)->controller;
    // The lookup gives method_false when the controller has no "duplicate" method. The test then
    // expects the patcher to stay at two boxes, otherwise 2 + 2 = 4.
    const bool built = object_getmethod(controller, gensym("duplicate")) !=
                       reinterpret_cast<method>(method_false);
    // The unknown name and the number are skipped, so a and b are the two boxes to be copied.
    script(p, "duplicate a nobody 7 b");
    EXPECT_EQ(jpatcher_get_count(p), built ? 4 : 2);
    EXPECT_EQ(jpatchercontroller_canundo(controller), 0) << "the transaction was cancelled";
    // Checked apart from undo, because a transaction left open would take in whatever edits come
    // next.
    EXPECT_EQ(jpatchercontroller_insidetransaction(controller), 0);
    // No name leads to a box, so there is nothing to copy and the count stays as it was.
    script(p, "duplicate nobody");
    EXPECT_EQ(jpatcher_get_count(p), built ? 4 : 2);
}

} // namespace
