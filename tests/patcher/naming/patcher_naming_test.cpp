/*
** tests/patcher/naming/patcher_naming_test.cpp
** Box names and global names made unique, walks over nested patchers
** and boxes with their flags, finding text, and the describing texts.
*/
#include "patcher/naming/patcher_naming.h"

#include "docs/editor/vov.h"
#include "support/headless_view.h"
#include "tests/patcher/patcher_fixture.h"

#include "qor/attr.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Checks how a patcher names its boxes and itself, and how it walks, searches and describes what
// is nested in it. The plain fixture builds named boxes, and WalkTest adds a fixed tree of nested
// patchers. The walk callbacks are plain function pointers, so they report through static members
// that each test resets before a run. Arrays of names, atoms and text handed out by the patcher
// belong to the caller, and the tests free them with sysmem_freeptr.
class NamingTest : public PatcherTest {
protected:
    // A patcher a box will hold and free.
    static object *held() {
        // An empty #P keeps the new patcher from picking up whichever one is being loaded; the old
        // binding returns right after.
        symbol *pound_p = gensym("#P");
        object *loading = pound_p->thing;
        pound_p->thing = nullptr;
        auto *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        pound_p->thing = loading;
        return p;
    }
    TestBox *named(object *p, const char *name, object *sub = nullptr) {
        TestBox *b = box(p, sub);
        // The name goes through jbox_setname, not straight into the field, so the patcher's name
        // lookup and its listeners learn of it.
        jbox_setname(&b->b, gensym(name));
        return b;
    }
};

TEST_F(NamingTest, UniqueBoxNamesAppendAnIndexToTheWholeName) {
    object *p = patcher();
    named(p, "osc");
    named(p, "osc[1]");
    const std::string long_name(JPATCHER_NAME_MAX, 'n');
    named(p, long_name.c_str());
    // With "osc" and "osc[1]" taken, the first free index for "osc" is 2. "osc[1]" is treated as a
    // whole name and gets its own index, not the next number. The name one character over the
    // limit is refused although no box has it.
    struct Case {
        std::string asked;
        const char *expected; // null: refused
    } cases[] = {
        {"lfo", "lfo"},
        {"osc", "osc[2]"},
        {"osc[1]", "osc[1][1]"},
        // Taken at the limit: no candidate fits, none is cut to fit.
        {long_name, nullptr},
        {long_name + "x", nullptr},
    };
    for (const Case &c : cases) {
        symbol *got = jpatcher_uniqueboxname(p, gensym(c.asked.c_str()));
        if (c.expected)
            EXPECT_EQ(got, gensym(c.expected)) << c.asked;
        else
            EXPECT_EQ(got, nullptr) << c.asked.size();
    }
}

TEST_F(NamingTest, NamedBoxesAreFoundListedAndForgottenWhenRenamed) {
    object *p = patcher();
    TestBox *a = named(p, "alpha");
    named(p, "beta");
    EXPECT_EQ(object_method(p, gensym("getnamedbox"), gensym("alpha")), &a->b.b_ob);
    qlong count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(jpatcher_getboxnames(p, &count, &names), QERR_NONE);
    std::vector<std::string> got;
    for (qlong i = 0; i < count; i++)
        got.push_back(names[i]->name);
    sysmem_freeptr(names);
    // Sorted so that the check does not depend on the order in which the names come back.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"alpha", "beta"}));
    jbox_setname(&a->b, gensym("gamma"));
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("alpha")), nullptr);
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("gamma")), &a->b.b_ob);
    // Without a place for the count, the call fails instead of returning an array of unknown
    // length.
    EXPECT_EQ(jpatcher_getboxnames(p, nullptr, &names), QERR_GENERIC);
}

// The log is held by pointer because object_alloc hands out plain memory in which no C++
// constructor runs; the vector itself lives in the test.
struct Listener {
    object ob;
    std::vector<std::string> *log;
};

TEST_F(NamingTest, ListenersFollowNamesAsBoxesTakeAndDropThem) {
    static qorclass *k = [] {
        qorclass *c = class_new("naming_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        // The plus turns the lambda into a plain function pointer, which works only as long as it
        // captures nothing; the log is therefore reached through x.
        class_addmethod(c, M(+[](Listener *x, symbol *s) -> void * {
                            x->log->push_back(std::string("+") + s->name);
                            return nullptr;
                        }),
                        "connectsym", ATOM_CANT, 0);
        class_addmethod(c, M(+[](Listener *x, symbol *s) -> void * {
                            x->log->push_back(std::string("-") + s->name);
                            return nullptr;
                        }),
                        "disconnectsym", ATOM_CANT, 0);
        return c;
    }();
    std::vector<std::string> log;
    auto *l = static_cast<Listener *>(object_alloc(k));
    l->log = &log;
    object *p = patcher();
    // Registered before the first box is named, so the log starts with "+knob".
    object_method(p, gensym("addpvar"), l);
    TestBox *b = named(p, "knob");
    // A rename is reported as two events, the old name dropped and then the new one taken.
    jbox_setname(&b->b, gensym("dial"));
    // The listener leaves before it is freed, and the later rename to "wheel" must add nothing to
    // the log.
    object_method(p, gensym("deletepvar"), l);
    jbox_setname(&b->b, gensym("wheel"));
    EXPECT_EQ(log, (std::vector<std::string>{"+knob", "-knob", "+dial"}));
    object_free(l);
}

TEST_F(NamingTest, GlobalNamesAreUniqueAndBelongToOnePatcher) {
    object *first = patcher();
    object *second = patcher();
    auto global = [](object *p) { return object_attr_getsym(p, gensym("globalpatchername")); };
    auto table = static_cast<hashtab *>(object_findregistered(gensym("nobox"), gensym("__pattr_marker_tab")));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, jpatcher_globalnametable());

    object_attr_setsym(first, gensym("globalpatchername"), gensym("main"));
    // The name is already held by first, so second ends up with "main[1]" without an error.
    object_attr_setsym(second, gensym("globalpatchername"), gensym("main"));
    EXPECT_EQ(global(first), gensym("main"));
    EXPECT_EQ(global(second), gensym("main[1]"));
    // A patcher's own entry does not count as a clash, so setting the same name again does not
    // turn it into an indexed one.
    object_attr_setsym(first, gensym("globalpatchername"), gensym("main"));
    EXPECT_EQ(global(first), gensym("main"));

    // Clearing drops only the patcher's own entry.
    object_attr_setsym(second, gensym("globalpatchername"), gensym(""));
    void *held = nullptr;
    ASSERT_EQ(hashtab_lookup(table, gensym("main"), &held), QERR_NONE);
    // The table maps each name to its patcher, so this also proves that clearing second left the
    // entry of first alone.
    EXPECT_EQ(held, first);
    EXPECT_NE(hashtab_lookup(table, gensym("main[1]"), &held), QERR_NONE);

    // Freeing the patcher must take its name out of the table, which would otherwise keep a
    // pointer to a dead object.
    free_now(first);
    EXPECT_NE(hashtab_lookup(table, gensym("main"), &held), QERR_NONE);
    std::string too_long(JPATCHER_NAME_MAX + 1, 'g');
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(second, gensym(too_long.c_str())), nullptr);
}

// top holds a (holding sub) and b (holding sub too) and c (holding file,
// a patcher read from a folder, holding deep); sub holds one plain box.
class WalkTest : public NamingTest {
protected:
    // The same sub is put in two boxes on purpose, so that a walk meets it twice and the unique
    // walk has something to leave out.
    void SetUp() override {
        NamingTest::SetUp();
        top = patcher();
        sub = held();
        file = held();
        deep = held();
        // Only file gets a folder here, which is what sets it apart from sub in the walk that
        // leaves files out.
        record(file)->vol = -5;
        // Boxes are made newest first: c, then b, then a in the list.
        a = box(top, sub);
        b = box(top, sub);
        c = box(top, file);
        box(file, deep);
        box(sub);
        log.clear();
    }
    // Two boxes hold one patcher, and both would free it. The second lets go, and the back pointer
    // of sub is set to the box that remains its owner, before the base class frees everything.
    void TearDown() override {
        b->sub = nullptr; // a frees the shared one
        record(sub)->box = &a->b.b_ob;
        NamingTest::TearDown();
    }
public:
    std::string name(object *p) const {
        return p == top ? "top" : p == sub ? "sub" : p == file ? "file" : p == deep ? "deep" : "?";
    }
    // Static and public, because the callbacks capture nothing and run outside any fixture object.
    static std::vector<std::string> log;
    static object *stopat;
    object *top = nullptr, *sub = nullptr, *file = nullptr, *deep = nullptr;
    TestBox *a, *b, *c;
};

std::vector<std::string> WalkTest::log;
object *WalkTest::stopat = nullptr;

TEST_F(WalkTest, TraversalFlagsOrderSkipAndPrune) {
    static WalkTest *self = this;
    // Answers 7 at the chosen patcher and 0 elsewhere, so the result shows whether the callback's
    // own value is passed on.
    auto fn = +[](object *p, void *) -> qlong {
        self->log.push_back(self->name(p));
        return p == stopat ? 7 : 0;
    };
    // With flags 0 a patcher comes before its contents, and boxes go in list order: c gives file
    // and deep, then b and a give sub twice. Flag 1 leaves out file with all it holds, and flag 2
    // visits contents first. A stop at the top patcher passes 7 through, while a stop further down
    // yields 1. With flag 4 a stop only prunes: deep is skipped, the walk goes on to sub, and the
    // result is 0.
    struct Case {
        qlong flags;
        object *stop;
        std::vector<std::string> visits;
        qlong result;
    } cases[] = {
        {0, nullptr, {"top", "file", "deep", "sub", "sub"}, 0},
        {1, nullptr, {"top", "sub", "sub"}, 0},
        {2, nullptr, {"deep", "file", "sub", "sub", "top"}, 0},
        {0, top, {"top"}, 7},
        {0, file, {"top", "file"}, 1},
        {4, file, {"top", "file", "sub", "sub"}, 0},
    };
    for (const Case &k : cases) {
        log.clear();
        stopat = k.stop;
        qlong result = -1;
        jpatcher_traverse_walk(top, fn, nullptr, k.flags, nullptr, &result);
        EXPECT_EQ(log, k.visits) << k.flags;
        EXPECT_EQ(result, k.result) << k.flags;
    }
    stopat = nullptr;
    log.clear();
    // The caller owns the table of patchers already visited. Since it is kept between the two
    // calls, the second walk visits nothing and the log stays at four.
    hashtab *seen = hashtab_new(0);
    qlong result = -1;
    object_method(top, gensym("traverseunique"), fn, nullptr, seen, &result);
    EXPECT_EQ(log, (std::vector<std::string>{"top", "file", "deep", "sub"}));
    object_method(top, gensym("traverseunique"), fn, nullptr, seen, &result);
    EXPECT_EQ(log.size(), 4u);
    object_free(seen);
}

TEST_F(WalkTest, IterationFlagsChooseBoxesPatchersAndTheStopBox) {
    static WalkTest *self = this;
    static object *stopbox = nullptr;
    auto fn = +[](void *, object *x) -> qlong {
        // Boxes and patchers arrive through the same argument, and only a patcher has a record,
        // which tells them apart.
        if (qor::patcher_record(x))
            self->log.push_back(self->name(x));
        else
            self->log.push_back("box");
        return x == stopbox || x == stopat;
    };
    // Flag 8 enters only patchers with this namespace, so in that case the count is the three
    // boxes of top plus the one in file, 4 in all.
    record(file)->classnamespace = gensym("box");
    record(sub)->classnamespace = gensym("");
    // Flags 0 visit just the three boxes of top. Flag 1 goes into nested patchers and adds the box
    // of sub twice and the box of file once, making 6. Flag 0x10 also calls for the patchers
    // themselves, five visits more, making 11.
    struct Case {
        qlong flags;
        object *stop_at_box;
        object *stop_at_patcher;
        size_t calls;
        object *answer;
        object *outbox;
    } cases[] = {
        {0, nullptr, nullptr, 3, nullptr, nullptr},
        {1, nullptr, nullptr, 6, nullptr, nullptr},        // a, sub's, b, sub's, c, file's
        {0x10 | 1, nullptr, nullptr, 11, nullptr, nullptr}, // and top, sub, sub, file, deep
        {1 | 8, nullptr, nullptr, 4, nullptr, nullptr},    // only file is entered
        {0x10, nullptr, top, 1, top, nullptr},
        {1 | 4, nullptr, nullptr, 6, nullptr, nullptr},
    };
    for (const Case &k : cases) {
        log.clear();
        stopbox = k.stop_at_box;
        stopat = k.stop_at_patcher;
        // Starts as a real box, so a null afterwards shows that the walk cleared it, and an
        // unchanged value that it left it alone.
        object *out = &a->b.b_ob;
        object *answer = jpatcher_iterate(top, fn, nullptr, k.flags, &out);
        EXPECT_EQ(log.size(), k.calls) << k.flags;
        EXPECT_EQ(answer, k.answer) << k.flags;
        if (k.answer)
            EXPECT_EQ(out, &a->b.b_ob) << "the out box is kept when a patcher stops it";
        else
            EXPECT_EQ(out, k.outbox) << k.flags;
    }
    // A stop at a box inside file answers the box of top that holds it.
    object *inner = jpatcher_getnthobject(file, 0);
    stopbox = inner;
    stopat = nullptr;
    object *out = nullptr;
    EXPECT_EQ(jpatcher_iterate(top, fn, nullptr, 1, &out), nullptr);
    EXPECT_EQ(out, &c->b.b_ob);
    // The pointer is static and would otherwise outlast the box it names.
    stopbox = nullptr;
}

TEST_F(NamingTest, FindMatchesClassTextAndNamesOnceWithIdsAndCounts) {
    object *p = patcher();
    object *inner = held();
    TestBox *top_box = named(p, "Metronome");
    box(p, inner);
    named(inner, "metro one");
    named(inner, "two metro");
    named(inner, "other");
    // Matching ignores case and accepts any part of a name: "Metro" finds one box in top and two
    // in inner. Flag 0x10000 leaves nested patchers out, so the inner count drops to 0. Flag
    // 0x20000 asks for the whole name, so "metronome" matches but "met" does not.
    struct Case {
        const char *pattern;
        qlong flags;
        qlong boxes;
        qlong inner_count;
    } cases[] = {
        {"Metro", 4, 1, 2},
        {"Metro", 4 | 0x10000, 1, 0},
        {"metronome", 4 | 0x20000, 1, 0},
        {"met", 4 | 0x20000, 0, 0},
        // The class name and the scripting name both match: counted once;
        // the box holding inner matches by its class too.
        {"patcher_test", 1 | 4, 2, 3},
        {"", 7, 0, 0},
    };
    for (const Case &c : cases) {
        // Starting at -1 shows that both counts are written even when nothing is found.
        qlong nb = -1, np = -1;
        atom *boxes = nullptr, *patchers = nullptr;
        ASSERT_EQ(jpatcher_find(p, c.pattern, c.flags, &nb, &boxes, &np, &patchers), QERR_NONE);
        EXPECT_EQ(nb, c.boxes) << c.pattern << " " << c.flags;
        if (nb > 0) {
            // The box list is newest first and top_box was made first, so it is the last of the
            // matches.
            EXPECT_EQ(atom_getsym(boxes + nb - 1), top_box->b.b_id);
        }
        EXPECT_EQ(np, c.inner_count ? 1 : 0) << c.pattern << " " << c.flags;
        if (np > 0) {
            // For a nested patcher the answer is a pair of atoms, its id and then the number of
            // matches in it, so one patcher takes two atoms.
            EXPECT_EQ(atom_getsym(patchers), record(inner)->p_patcherid);
            EXPECT_EQ(atom_getlong(patchers + 1), c.inner_count);
        }
        sysmem_freeptr(boxes);
        sysmem_freeptr(patchers);
    }
    qlong n = 0;
    atom *a = nullptr;
    EXPECT_EQ(jpatcher_find(p, nullptr, 7, &n, &a, &n, &a), QERR_GENERIC);
}

// An object box: class "newobj", its text as typed in one symbol.
struct ObjectBox {
    jbox b;
    symbol *text;
    object *sub;
};

// The box part is taken down first, then the patcher it holds; sub may be null when none was ever
// attached.
void objectbox_free(ObjectBox *x) {
    jbox_free(&x->b);
    if (x->sub)
        object_free(x->sub);
}

qorclass *objectbox_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("newobj", nullptr, M(objectbox_free), sizeof(ObjectBox), nullptr, 0);
        jbox_initclass(k, 0);
        // The typed text is published as an attribute read straight from the struct, so the
        // patcher code can ask for it without knowing this type.
        class_addattr(k, attr_offset_new(gensym("text"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(ObjectBox, text)));
        return k;
    }();
    return c;
}

TEST_F(NamingTest, AnObjectBoxDescribesItsSubpatcherByTheTextAsTyped) {
    object *p = patcher();
    // The first word of the text is dropped, so "nosuch inner 3" leaves "inner 3", and "p" leaves
    // nothing after the space. Once the patcher has a file name, the file is named and the typed
    // text is not used.
    struct Case {
        const char *text, *filename, *expected;
    } cases[] = {
        {"nosuch inner 3", "", "subpatcher inner 3"},
        {"p", "", "subpatcher "},
        {"voice 1", "voice.qorpat", "abstraction voice.qorpat"},
    };
    for (const Case &c : cases) {
        auto *x = static_cast<ObjectBox *>(object_alloc(objectbox_class()));
        // The patcher is stored in the box's obex before jbox_new runs, since it is not passed to
        // jbox_new itself.
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        x->text = gensym(c.text);
        x->sub = held();
        record(x->sub)->box = &x->b.b_ob;
        record(x->sub)->filename = gensym(c.filename);
        char text[64];
        jpatcher_getdescription(x->sub, text, sizeof text);
        EXPECT_STREQ(text, c.expected) << c.text;
    }
}

TEST_F(NamingTest, DescribingTextsNameHowAPatcherIsHeld) {
    object *p = patcher();
    object *inner = held();
    box(p, inner);
    record(inner)->filename = gensym("voice.qorpat");
    char text[64];
    jpatcher_getdescription(inner, text, sizeof text);
    EXPECT_STREQ(text, "patcher_test_box voice.qorpat");
    // Eight bytes hold seven characters and the terminator, so the longer description is cut to
    // "patcher".
    jpatcher_getdescription(inner, text, 8);
    EXPECT_STREQ(text, "patcher");
    jpatcher_getdescription(p, text, sizeof text);
    EXPECT_STREQ(text, "");

    char name[JPATCHER_NAME_MAX + 1];
    // The name wins over the title, and a fixed word stands in when neither is set.
    struct Case {
        const char *name, *title, *expected;
    } cases[] = {
        {"synth", "Title", "synth"},
        {"", "Title", "Title"},
        {"", "", "patcher"},
    };
    for (const Case &c : cases) {
        record(p)->name = gensym(c.name);
        record(p)->title = gensym(c.title);
        jpatcher_namestring(p, name);
        EXPECT_STREQ(name, c.expected);
        object_method(p, gensym("helpname"), name);
        EXPECT_STREQ(name, c.expected) << "a top-level patcher's help is its name";
    }
    // A held patcher with no help file found is looked up by its box.
    record(inner)->name = gensym("nohelp_anywhere");
    object_method(inner, gensym("helpname"), name);
    EXPECT_STREQ(name, "patcher_test_box");
}

TEST_F(NamingTest, TheFileListNamesAbstractionsInATextWindow) {
    MessageThreadForTest toolkit; // the editor's components
    // The text window's class has to exist before "listfiles" makes a window of it.
    vov_initclass();
    object *p = patcher();
    object *inner = held();
    // The box holds the abstraction as its object, as an object box does.
    TestBox *holder = box(p, inner);
    holder->b.b_object = inner;
    record(p)->name = gensym("main");
    record(inner)->vol = -5;
    record(inner)->name = gensym("voice");
    record(inner)->filename = gensym("voice.qorpat");
    auto *window = static_cast<object *>(object_method(p, gensym("listfiles")));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object_attr_getsym(window, gensym("title")), gensym("File List (main)"));
    EXPECT_EQ(object_attr_getchar(window, gensym("dirty")), 0);
    // The text comes back in a buffer the caller must free, so it is copied into a string first.
    char *got = nullptr;
    ASSERT_EQ(object_method(window, gensym("gettext"), &got), nullptr);
    ASSERT_NE(got, nullptr);
    std::string text = got;
    sysmem_freeptr(got);
    EXPECT_EQ(text.rfind("Externals and subpatcher files for main:\n", 0), 0u) << text;
    // One line: the kind, the file name padded to its width plus 19, the folder.
    size_t at = text.find("Abstraction    voice.qorpat");
    ASSERT_NE(at, std::string::npos) << text;
    std::string line = text.substr(at, text.find('\n', at) - at);
    // The bound works out as 15 for the kind column, 12 for the file name and 19 of padding, less
    // 15, which is 31 characters. It is a minimum, since the folder that follows varies.
    EXPECT_GE(line.size(), std::string("Abstraction    ").size() + 12 + 19 - 15) << line;
    EXPECT_EQ(text.back(), '\n');
    object_free(window);
    // The second reference to inner is dropped before teardown, so that only the box's sub pointer
    // still stands for ownership.
    holder->b.b_object = nullptr;
}

} // namespace
} // namespace qor::test
