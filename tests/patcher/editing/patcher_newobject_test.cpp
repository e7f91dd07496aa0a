// Making and removing boxes: "newobject" with box dictionaries for both
// kinds of class, the placeholder that keeps an unknown class's box, the
// newest object and the new-object log, typed creation's arguments, and
// "remove".
#include "tests/patcher/patcher_fixture.h"

#include "core/classes/class_record.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/lines/patcher_lines.h"
#include "support/post_capture.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/sysmem.h"

namespace {

using qor::test::M;
using qor::test::PatcherTest;
using qor::test::PostCapture;
using qor::test::TestBox;

// What the dictionary-built class saw when it was made.
struct Seen {
    // Set from the "#P" entry of the constructor's dictionary. The entry is gone once creation has
    // finished, so the constructor is the place to observe it.
    object *pound_p = nullptr;
    symbol *text = nullptr;
    int made = 0;
};
// Written by dictbox_new and read by the tests. SetUp clears it, so the made count covers one
// test.
Seen g_seen;

// A box class built from its dictionary (one argument).
void *dictbox_new(symbol *, qlong argc, atom *argv) {
    // Anything but one argument leaves d null and refuses the creation. The object is cast without
    // a class check, so the caller must pass a dictionary.
    auto *d = argc == 1 ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    if (!d)
        return nullptr;
    g_seen.made++;
    object *bound = nullptr;
    dictionary_getobject(d, gensym("#P"), &bound);
    g_seen.pound_p = bound;
    dictionary_getsym(d, gensym("text"), &g_seen.text);
    // The class is looked up by name in the "box" namespace, so register_classes must have run
    // before any box is made.
    auto *x = static_cast<TestBox *>(
        object_alloc(class_findbyname(gensym("box"), gensym("editing_dictbox"))));
    jbox_new(&x->b, 0, argc, argv);
    return x;
}

// A box class made with the patcher and the dictionary.
void *pairbox_new(symbol *, qlong argc, atom *argv) {
    // Argument 0 is the patcher and argument 1 the dictionary; a wrong count or a null patcher
    // refuses the creation.
    if (argc != 2 || atom_getobj(argv) == nullptr)
        return nullptr;
    auto *x = static_cast<TestBox *>(
        object_alloc(class_findbyname(gensym("box"), gensym("editing_pairbox"))));
    // Steps past the patcher, so jbox_new gets the dictionary as its single argument, just as it
    // does from dictbox_new.
    jbox_new(&x->b, 0, 1, argv + 1);
    return x;
}

// Frees the part that jbox_new set up; TestBox needs no other cleanup here.
void box_free(TestBox *x) { jbox_free(&x->b); }

void register_classes() {
    // The static initialiser runs once per process, however many tests call this. Classes stay
    // registered between tests, so registering them in each SetUp would repeat the names.
    static bool done = [] {
        qorclass *d = class_new("editing_dictbox", M(dictbox_new), M(box_free), sizeof(TestBox),
                                nullptr, ATOM_GIMME, 0);
        jbox_initclass(d, 0);
        // This flag is what separates the two classes: with it the constructor gets the dictionary
        // alone, without it the patcher comes first and the dictionary second.
        d->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        class_register(gensym("box"), d);
        qorclass *p = class_new("editing_pairbox", M(pairbox_new), M(box_free), sizeof(TestBox),
                                nullptr, ATOM_GIMME, 0);
        jbox_initclass(p, 0);
        class_register(gensym("box"), p);
        return true;
    }();
    (void)done;
}

// Supplies the two test classes, builds box documents and wraps "newobject" so that a test can
// check the error code and the new box separately.
class PatcherNewObject : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        register_classes();
        g_seen = {};
    }
    // {"box": {"qorclass": cls, ...text}} from "@key values" text.
    static dictionary *document_box(const char *text) {
        dictionary *inner = dictionary_fromtext(text);
        dictionary *outer = dictionary_new();
        // The inner dictionary now hangs under "box" in the outer one. Tests free just the outer
        // dictionary and must not free the inner one as well.
        dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
        return outer;
    }
    // Sends one dictionary as the sole argument. The result atom starts as a null object, so it is
    // readable even if the call fails before setting it; made may be null when a test needs the
    // error code alone.
    static qerr newobject(object *p, dictionary *d, object **made) {
        atom arg, result;
        atom_setobj(&arg, d);
        atom_setobj(&result, nullptr);
        qerr err = jpatcher_newobject(p, gensym("newobject"), 1, &arg, &result);
        if (made)
            *made = static_cast<object *>(atom_getobj(&result));
        return err;
    }
    static std::vector<double> rect(object *box) {
        // The zeros make a failed read come back as an empty rectangle instead of uninitialised
        // values.
        double v[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(box, gensym("patching_rect"), 4, v);
        return {v, v + 4};
    }
};

TEST_F(PatcherNewObject, AnUnknownClassLeavesAPlaceholderKeepingTheWholeBox) {
    object *p = patcher();
    dictionary *d =
        document_box("@qorclass nosuchthing @patching_position 10 20 @id obj-7 @custom 1 2 3");
    PostCapture cap;
    object *made = nullptr;
    // An unknown class is not an error for the caller: the call returns 0 and the problem shows in
    // the posted message.
    EXPECT_EQ(newobject(p, d, &made), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), gensym("juibogus"));
    // The document gives a position but no size, so 10, 20 come from it and the placeholder
    // supplies 100 by 20.
    EXPECT_EQ(rect(made), (std::vector<double>{10, 20, 100, 20}));
    EXPECT_EQ(cap.count("nosuchthing: no such object"), 1u);
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-7")), made);
    // Written back, the placeholder gives every entry the document gave.
    dictionary *back = dictionary_new();
    object_method(made, gensym("appendtodictionary"), back);
    qlong n = 0;
    atom *v = nullptr;
    ASSERT_EQ(dictionary_getatoms(back, gensym("custom"), &n, &v), 0);
    EXPECT_EQ(n, 3);
    // It knows the class it stands for, which goes back as the class the
    // document named, and adds no entry of its own.
    EXPECT_EQ(object_attr_getsym(made, gensym("realclass")), gensym("nosuchthing"));
    symbol *qorclass = nullptr;
    dictionary_getsym(back, gensym("qorclass"), &qorclass);
    EXPECT_EQ(qorclass, gensym("nosuchthing"));
    EXPECT_FALSE(dictionary_hasentry(back, gensym("realclass")));
    EXPECT_FALSE(dictionary_hasentry(back, gensym("#P")));
    object_free(back);
    object_free(d);
}

TEST_F(PatcherNewObject, EachKindOfClassGetsItsArgumentsAndThePatcherStaysBound) {
    object *p = patcher();
    // Creation binds "#P" for its own duration. The earlier binding is kept here so the test can
    // check that it is put back after success and after failure.
    object *before = gensym("#P")->thing;
    // The class is written in mixed case but registered in lower case, so this also checks that
    // creation finds it regardless of case.
    dictionary *d = document_box("@qorclass Editing_DictBox @text hello @id obj-3 "
                                 "@patching_rect 1 2 3 4");
    dictionary *replaced = dictionary_fromtext("@text replaced");
    object *inner = nullptr;
    dictionary_getdictionary(d, gensym("box"), &inner);
    // This is the live inner dictionary, not a copy, so the checks after creation see the changes
    // made to the document itself.
    auto *box = reinterpret_cast<dictionary *>(inner);
    // The constructor must still see "hello". Afterwards "text" reads "replaced" and the
    // "replaced_args" entry is gone, so the replacement is applied after the box is made.
    dictionary_appenddictionary(box, gensym("replaced_args"), &replaced->d_ob);
    object *made = nullptr;
    ASSERT_EQ(newobject(p, d, &made), 0);
    EXPECT_EQ(g_seen.made, 1);
    EXPECT_EQ(g_seen.pound_p, p);
    EXPECT_EQ(g_seen.text, gensym("hello"));
    EXPECT_EQ(jpatcher_getboxfromid(p, gensym("obj-3")), made);
    EXPECT_EQ(rect(made), (std::vector<double>{1, 2, 3, 4}));
    symbol *text = nullptr;
    dictionary_getsym(box, gensym("text"), &text);
    EXPECT_EQ(text, gensym("replaced"));
    EXPECT_FALSE(dictionary_hasentry(box, gensym("replaced_args")));
    EXPECT_FALSE(dictionary_hasentry(box, gensym("#P")));
    EXPECT_EQ(record(p)->p_newestobject, made);
    EXPECT_EQ(gensym("#P")->thing, before);
    object_free(d);

    dictionary *pair = document_box("@qorclass editing_pairbox @id obj-3");
    ASSERT_EQ(newobject(p, pair, &made), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), gensym("editing_pairbox"));
    // The id in use is not taken twice.
    EXPECT_NE(jpatcher_getboxfromid(p, gensym("obj-3")), made);
    object_free(pair);

    // Without a "qorclass" entry there is no class to make, and the call returns -1 instead of
    // leaving a placeholder.
    dictionary *nameless = document_box("@text nothing");
    EXPECT_EQ(newobject(p, nameless, nullptr), -1);
    object_free(nameless);
    EXPECT_EQ(gensym("#P")->thing, before);
}

TEST_F(PatcherNewObject, NewBoxesAreLoggedOnceAndHiddenWhenAsked) {
    object *p = patcher();
    record(p)->p_newobjlog = linklist_new();
    // The log refers to boxes that the patcher holds, so clearing or freeing the list must not
    // free them.
    linklist_flags(record(p)->p_newobjlog, LINKLIST_REFERENCE);
    record(p)->p_hidenewobjects = 1;
    dictionary *d = document_box("@qorclass editing_pairbox");
    object *made = nullptr;
    ASSERT_EQ(newobject(p, d, &made), 0);
    // "newobject" has already logged the box; appending it again must leave the size at 1.
    jpatcher_appendnewobject(p, made);
    EXPECT_EQ(linklist_getsize(record(p)->p_newobjlog), 1);
    EXPECT_EQ(object_attr_getchar(made, gensym("hidden")), 1);
    // Without an out atom the box is made and nothing else.
    object *newest = record(p)->p_newestobject;
    atom arg;
    atom_setobj(&arg, d);
    // The same dictionary serves a second creation, so the first one must leave it usable.
    ASSERT_EQ(jpatcher_newobject(p, gensym("newobject"), 1, &arg, nullptr), 0);
    EXPECT_EQ(record(p)->p_newestobject, newest);
    EXPECT_EQ(linklist_getsize(record(p)->p_newobjlog), 1);
    object_free(d);
}

// Each case gives a typed class name and its arguments, then checks the class name as rewritten in
// place and the argument array that comes back.
TEST_F(PatcherNewObject, TypedCreationPreparesItsArguments) {
    object *p = patcher();
    auto S = [](const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    };
    auto L = [](qlong n) {
        atom a;
        atom_setlong(&a, n);
        return a;
    };
    struct Case {
        const char *cls;
        std::vector<atom> args;
        const char *want_cls;               // null: refused
        std::vector<std::string> want_args; // after the patcher
    };
    // In the first case "user" with com and 5 becomes class "comment" with three atoms: the
    // patcher, twobytecomment and 5. "user" without arguments has no class to turn into and is
    // refused.
    const Case cases[] = {
        {"user", {S("com"), L(5)}, "comment", {"twobytecomment", "5"}},
        {"user", {S("toggle"), L(1)}, "toggle", {"1"}},
        {"user", {}, nullptr, {}},
        {"vpicture", {L(3)}, "fpic", {"3"}},
    };
    for (const Case &c : cases) {
        symbol *cls = gensym(c.cls);
        qlong n = 0;
        atom *v = nullptr;
        // The cases are const while the call takes a plain atom pointer, so it works on a copy.
        std::vector<atom> args = c.args;
        qerr err =
            jpatcher_newinstance_prepareargs(p, &cls, qlong(args.size()), args.data(), &n, &v);
        if (!c.want_cls) {
            EXPECT_EQ(err, -1) << c.cls;
            continue;
        }
        ASSERT_EQ(err, 0) << c.cls;
        EXPECT_EQ(cls, gensym(c.want_cls));
        ASSERT_EQ(n, qlong(c.want_args.size()) + 1) << c.cls;
        EXPECT_EQ(atom_getobj(v), p);
        // Atom 0 is the patcher, so wanted argument i sits at i + 1. Comparing as text lets one
        // list of strings cover both symbols and integers.
        for (size_t i = 0; i < c.want_args.size(); i++) {
            char text[64];
            atoms_totext(text, sizeof text, 1, v + i + 1);
            EXPECT_EQ(std::string(text), c.want_args[i]) << c.cls;
        }
        // The returned array belongs to the caller, who must free it.
        sysmem_freeptr(v);
    }
    // An old-format object box line becomes the box dictionary the object
    // box is made from.
    {
        symbol *newex = gensym("newex");
        std::vector<atom> line = {L(10), L(20), L(80), L(12), S("print")};
        qlong n = 0;
        atom *v = nullptr;
        ASSERT_EQ(
            jpatcher_newinstance_prepareargs(p, &newex, qlong(line.size()), line.data(), &n, &v),
            0);
        // Here the dictionary stands alone, with no patcher atom in front, unlike the cases above.
        ASSERT_EQ(n, 1);
        auto *d = reinterpret_cast<dictionary *>(atom_getobj(v));
        const char *text = nullptr;
        EXPECT_EQ(dictionary_getstring(d, gensym("text"), &text), 0);
        EXPECT_STREQ(text, "print");
        EXPECT_TRUE(dictionary_hasentry(d, gensym("patching_rect")));
        // The dictionary and the array holding it are separate allocations; freeing the array does
        // not free the dictionary.
        object_free(d);
        sysmem_freeptr(v);
    }
    // "preset" only while no "_preset" is bound.
    object *bound = gensym("_preset")->thing;
    // Any object will do, as the refusal depends on the symbol being bound at all. Symbols are
    // global, so the old binding is restored below to keep it from affecting other tests.
    gensym("_preset")->thing = p;
    symbol *preset = gensym("preset");
    qlong n = 0;
    atom *v = nullptr;
    EXPECT_EQ(jpatcher_newinstance_prepareargs(p, &preset, 0, nullptr, &n, &v), -1);
    gensym("_preset")->thing = bound;
}

TEST_F(PatcherNewObject, TypedCreationOfAnUnknownClassLeavesAPlaceholderAtItsPosition) {
    object *p = patcher();
    // The two integers are taken as the position, giving the rectangle 30, 40, 100, 20 with the
    // placeholder's own size.
    atom args[2];
    atom_setlong(args, 30);
    atom_setlong(args + 1, 40);
    PostCapture cap;
    object *made = jpatcher_newinstance(p, gensym("nosuchwidget"), 2, args);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(rect(made), (std::vector<double>{30, 40, 100, 20}));
    EXPECT_EQ(record(p)->p_newestobject, made);
    EXPECT_TRUE(cap.contains("nosuchwidget: no such object"));
    // Through "newobject" with the message's name first, an old-format
    // object box line naming an unknown class makes a failed object box at
    // its position.
    atom msg[6];
    atom_setsym(msg, gensym("newex"));
    atom_setlong(msg + 1, 5);
    atom_setlong(msg + 2, 6);
    atom_setlong(msg + 3, 100);
    atom_setlong(msg + 4, 12);
    atom_setsym(msg + 5, gensym("nosuchwidget"));
    atom result;
    ASSERT_EQ(jpatcher_newobject(p, gensym("newobject"), 6, msg, &result), 0);
    object *box = static_cast<object *>(atom_getobj(&result));
    ASSERT_NE(box, nullptr);
    // Unlike the typed case above, the result is an object box marked as bogus, not a "juibogus"
    // placeholder.
    EXPECT_EQ(object_classname(box), gensym("newobj"));
    EXPECT_EQ(jbox_get_bogus(box), 1);
    const std::vector<double> r = rect(box);
    EXPECT_EQ(r[0], 5);
    EXPECT_EQ(r[1], 6);
}

TEST_F(PatcherNewObject, RemoveAnnouncesEachBoxOnceAndTakesItsLines) {
    object *p = patcher();
    std::vector<std::string> log;
    view(p, &log);
    TestBox *a = box(p), *b = box(p);
    line(p, a, 0, b, 0);
    // Making the boxes and the line may already have notified the view; clearing leaves just what
    // the removal sends.
    log.clear();
    // Built before the removal, because the box and its id must not be read through a afterwards.
    const std::string freed = std::string("boxnotify free ") + a->b.b_id->name;
    atom which;
    atom_setsym(&which, a->b.b_id);
    EXPECT_EQ(jpatcher_remove(p, gensym("remove"), 1, &which), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), freed), 1);
    EXPECT_EQ(linklist_getsize(record(p)->p_lines), 0);
    // The other box survives and moves up to index 0.
    EXPECT_EQ(jpatcher_getnthobject(p, 0), &b->b.b_ob);
    // With no argument there is nothing to remove, which is an error.
    EXPECT_EQ(jpatcher_remove(p, gensym("remove"), 0, nullptr), -1);
}

} // namespace
