// The older class interface: describing and installing classes, aliases,
// refused definitions, making instances, quit tasks, outlet_atoms, and the
// compatibility entry points kept beside it.
#include "core/classes/class_record.h"
#include "core/legacy/legacy_keystate.h"
#include "patcher/patcher_entries.h"
#include "patcher/patcher_services.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"
#include "tests/core/wiring_fixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <strings.h>

namespace {

using namespace qor::test;
using Log = std::vector<std::string>;

// These tests drive the older class interface through global definition state: c_setup or c_new
// starts a class, calls such as addint and addinx add to it, and c_install finishes it and fills a
// holder. The tests then look the class up by name, or make an instance and send it messages.
// Later tests cover quit tasks, outlet_atoms, class categories, key state and retired entry
// points. Installed classes stay registered, so each test takes new names, and messages to the
// user are checked through PostCapture.
struct Old {
    object ob;
    qlong value;
};

// Only its address matters to the checks: newobject must still return an instance although this
// returns null.
void *old_new(qlong) { return nullptr; }

messlist *g_holder = nullptr;

void old_int(Old *x, qlong v) { x->value = v; }
// The added 100 tells the numbered inlet apart from the plain int method: 7 is stored as 107 here
// and as 7 by old_int.
void old_in1(Old *x, qlong v) { x->value = 100 + v; }

// The counter is shared by all stems, so no two calls give the same name; a first call with "one"
// gives legacy_one_1.
std::string fresh(const char *stem) {
    static int serial = 0;
    return std::string("legacy_") + stem + "_" + std::to_string(++serial);
}

TEST(LegacyClassTest, SetupDescribesAndInstallsABoxClass) {
    std::string name = fresh("one");
    messlist ctor = {};
    messlist *holder = nullptr;
    c_setup(&ctor, gensym(name.c_str()), 0, gensym(name.c_str()));
    setup(&holder, wM(old_new), nullptr, sizeof(Old), nullptr, ATOM_DEFLONG, 0);
    addint(wM(old_int));
    addinx(wM(old_in1), 1);
    // Given null, c_install fills the holder that setup was handed. It returns null here and for a
    // refused definition too, so the holder is what shows success.
    EXPECT_EQ(c_install(nullptr), nullptr);
    ASSERT_NE(holder, nullptr);

    // The first entry of the holder carries the class pointer in its symbol field, hence the cast.
    auto *c = reinterpret_cast<qorclass *>(holder[0].m_sym);
    EXPECT_EQ(class_getifloaded(gensym("box"), gensym(name.c_str())), c);
    EXPECT_EQ(c->c_flags & 0x10001, 0x10001);
    EXPECT_EQ(ctor.m_fun, wM(old_new));
    EXPECT_EQ(ctor.m_type[0], ATOM_DEFLONG);
    EXPECT_NE(c->c_newmess, &ctor); // a copy of the entry
    EXPECT_EQ(c->c_newmess->m_fun, wM(old_new));

    auto *x = static_cast<Old *>(newobject(holder));
    ASSERT_NE(x, nullptr);
    atom a;
    atom_setlong(&a, 7);
    typedmess(&x->ob, gensym("int"), 1, &a);
    EXPECT_EQ(x->value, 7);
    typedmess(&x->ob, gensym("in1"), 1, &a);
    EXPECT_EQ(x->value, 107);
    // Nothing above adds sendbox, so installing a box class has to supply it.
    EXPECT_NE(zgetfn(&x->ob, gensym("sendbox")), nullptr);
    object_free(x);
}

TEST(LegacyClassTest, RefusedDefinitionsInstallNothing) {
    PostCapture cap;
    std::string name = fresh("menu");
    messlist ctor = {};
    messlist *holder = nullptr;
    c_setup(&ctor, gensym(name.c_str()), 0, nullptr);
    // The function in the fifth argument, null in the other tests, is what gets this definition
    // refused.
    setup(&holder, wM(old_new), nullptr, sizeof(Old), wM(old_new), 0);
    EXPECT_EQ(c_install(&holder), nullptr);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(class_getifloaded(gensym("box"), gensym(name.c_str())), nullptr);
    EXPECT_TRUE(cap.contains(name + ": old user interface objects not supported", POST_KIND_ERROR));

    c_setup(nullptr, gensym(fresh("nonew").c_str()), 0, nullptr);
    setup(&holder, wM(old_new), nullptr, sizeof(Old), nullptr, 0);
    // The message must be there after setup alone, before c_install is called.
    EXPECT_TRUE(cap.contains("extern class install: no newmess defined", POST_KIND_BUG));
    c_install(&holder);
}

TEST(LegacyClassTest, AnExternalsFileNameBecomesAnAlias) {
    std::string name = fresh("ext");
    std::string file = fresh("file");
    messlist ctor = {};
    messlist *holder = nullptr;
    // The extension is dropped for the alias: a file legacy_file_4.wqo makes the class reachable
    // as legacy_file_4.
    c_setup(&ctor, gensym(name.c_str()), 5, gensym((file + ".wqo").c_str()));
    // The path from c_setup is readable only while the definition is open; after c_install it is 0
    // again, and the class keeps the 5.
    EXPECT_EQ(install_loadingpath(), 5);
    setup(&holder, wM(old_new), nullptr, sizeof(Old), nullptr, 0);
    alias((name + "_also").c_str());
    c_install(nullptr);
    EXPECT_EQ(install_loadingpath(), 0);
    qorclass *c = class_getifloaded(gensym("box"), gensym(name.c_str()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(class_getpath(c), 5);
    for (const std::string &other : {file, name + "_also"}) {
        qorclass *a = class_getifloaded(gensym("box"), gensym(other.c_str()));
        ASSERT_NE(a, nullptr) << other;
        EXPECT_TRUE(a->c_flags & 0x20);
        // An alias is found under its own name but shares the class's method table, so the
        // pointers must be equal.
        EXPECT_EQ(a->c_messlist, c->c_messlist);
    }
}

TEST(LegacyClassTest, NumberedMethodsOutOfRangeUseTheFirst) {
    PostCapture cap;
    std::string name = fresh("range");
    c_setup(nullptr, nullptr, 0, nullptr);
    c_new(gensym(name.c_str()), nullptr, sizeof(Old), 0, 0);
    // Inlets 10 and 0 are both refused with an error, yet the methods are kept under number 1, as
    // in1 and ft1. They take slots 1 and 2 in the order they were added.
    addinx(wM(old_in1), 10);
    addftx(wM(old_in1), 0);
    c_install(&g_holder);
    EXPECT_EQ(cap.count("inlet method out of range", POST_KIND_ERROR), 2u);
    auto *c = reinterpret_cast<qorclass *>(g_holder[0].m_sym);
    EXPECT_EQ(c->c_messlist[1].m_sym, gensym("in1"));
    EXPECT_EQ(c->c_messlist[2].m_sym, gensym("ft1"));
    EXPECT_EQ(class_getifloaded(gensym("nobox"), gensym(name.c_str())), c);
}

messlist *g_shorts = nullptr;
std::string g_shortname;

// Setup functions take no arguments, so the class name travels through g_shortname, which must be
// set before the first obj_new or box_obj_new on an empty holder.
void short_setup() {
    c_new(gensym(g_shortname.c_str()), nullptr, sizeof(Old), 1, 1);
    addmess(wM(old_int), "poke", ATOM_LONG, 0);
}

TEST(LegacyClassTest, ObjNewInstallsOnFirstUse) {
    g_shortname = fresh("short");
    auto *x = static_cast<Old *>(obj_new(&g_shorts, wM(short_setup)));
    ASSERT_NE(x, nullptr);
    messlist *first = g_shorts;
    auto *y = static_cast<Old *>(obj_new(&g_shorts, wM(short_setup)));
    // The second call finds the holder filled and must reuse it rather than install the class
    // again.
    EXPECT_EQ(g_shorts, first);
    auto *c = reinterpret_cast<qorclass *>(g_shorts[0].m_sym);
    // These two values come from the pair of ones that short_setup passes last to c_new.
    EXPECT_EQ(c->c_headerkind, 1);
    EXPECT_EQ(c->c_noinlet, 1);
    object_method(x, gensym("poke"), reinterpret_cast<void *>(3));
    EXPECT_EQ(x->value, 3);
    freeobject(x);
    freeobject(y);

    // A separate empty holder makes the setup run again; the new name keeps this class apart from
    // the one above.
    messlist *boxed = nullptr;
    g_shortname = fresh("boxed");
    Old *z = static_cast<Old *>(box_obj_new(&boxed, wM(short_setup)));
    EXPECT_TRUE(class_is_box(reinterpret_cast<qorclass *>(boxed[0].m_sym)));
    freeobject(z);
}

std::vector<std::string> g_ran;

void task(void *arg) { g_ran.push_back(static_cast<const char *>(arg)); }
// The prefix would show up in g_ran if this task ran, and the test expects that it does not.
void other_task(void *arg) {
    g_ran.push_back(std::string("other ") + static_cast<const char *>(arg));
}

TEST(LegacyClassTest, QuitTasksRunNewestFirst) {
    g_ran.clear();
    static char a[] = "A", b[] = "B", c[] = "C", d[] = "D";
    quittask_install(task, a);
    quittask_install(task, b);
    quittask_install(other_task, d);
    quittask_install(task, c);
    // Function and argument must both match. D was installed with other_task, so this removes
    // nothing, and the next line takes D out by function alone. C, B and A remain.
    quittask_remove2(task, d);
    quittask_remove(other_task);
    quittask_exec();
    EXPECT_EQ(g_ran, (Log{"C", "B", "A"}));
    quittask_install(task, a);
    quittask_install(task, b);
    // Removing by function takes out only the newest match: of A and B, B goes and A still runs.
    quittask_remove(task);
    quittask_exec();
    EXPECT_EQ(g_ran.back(), "A");
    // Running the tasks empties the list, so this call adds nothing: three entries from the first
    // run and one from the second make 4.
    quittask_exec();
    EXPECT_EQ(g_ran.size(), 4u);
}

TEST(LegacyClassTest, OutletAtomsChoosesTheMessage) {
    Receiver *src = make_receiver(full_receiver_class(), "S");
    Receiver *dst = make_receiver(full_receiver_class(), "D");
    src->out = outlet_new(src, nullptr);
    ASSERT_EQ(outlet_add(src->out, dst), 0);
    struct Case {
        std::vector<atom> atoms;
        const char *expect;
    };
    auto L = [](qlong v) {
        atom t;
        atom_setlong(&t, v);
        return t;
    };
    auto F = [](double v) {
        atom t;
        atom_setfloat(&t, v);
        return t;
    };
    auto S = [](const char *v) {
        atom t;
        atom_setsym(&t, gensym(v));
        return t;
    };
    // A leading symbol is the message name and the rest are its arguments. A single number goes
    // out as int or float, and several atoms starting with a number go out as a list, whatever
    // follows.
    Case cases[] = {
        {{S("bang")}, "D:bang"}, {{L(1), L(2)}, "D:list 1 2"}, {{S("foo"), L(1)}, "D:foo 1"},
        {{L(5)}, "D:int 5"},     {{F(2.5)}, "D:float 2.5"},    {{F(1), S("x")}, "D:list 1 x"},
        {{S("foo")}, "D:foo"},
    };
    for (Case &k : cases) {
        wiring_log().clear();
        EXPECT_EQ(outlet_atoms(src->out, qlong(k.atoms.size()), k.atoms.data()), 1);
        // The whole log is compared, so a second message from one call would fail too.
        EXPECT_EQ(wiring_log(), (Log{k.expect}));
    }
    wiring_log().clear();
    // With no atoms nothing is sent, and the result is 0 instead of 1.
    EXPECT_EQ(outlet_atoms(src->out, 0, nullptr), 0);
    EXPECT_TRUE(wiring_log().empty());
    object_free(src);
    object_free(dst);
}

TEST(LegacyEntriesTest, ClassCategoriesAreSorted) {
    symbol *cat = gensym(fresh("Cat").c_str());
    // Leading spaces sort before letters, which puts this category at the front of the list
    // checked below.
    symbol *earlier = gensym("   first category");
    finder_symaddclass(nullptr, cat, gensym("zap"));
    finder_symaddclass(nullptr, cat, gensym("Apple"));
    finder_symaddclass(nullptr, cat, gensym("mid"));
    finder_symaddclass(nullptr, earlier, gensym("x"));
    qlong n = 0;
    symbol **names = nullptr;
    EXPECT_EQ(finder_getclasses(cat, &n, &names), 3);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(names[0]->name, "Apple");
    EXPECT_STREQ(names[1]->name, "mid");
    EXPECT_STREQ(names[2]->name, "zap");
    // The caller frees the array; the symbols in it are not freed.
    sysmem_freeptr(names);

    // An arbitrary address that is never read through. It shows that an unknown category leaves
    // the caller's pointer alone.
    symbol **untouched = reinterpret_cast<symbol **>(&n);
    symbol **array = untouched;
    EXPECT_EQ(finder_getclasses(gensym("never used category"), &n, &array), 0);
    EXPECT_EQ(array, untouched);

    finder_getcategories(&n, &names);
    // Other code may have added categories of its own, so the test asks for at least two and
    // compares neighbours, ignoring case.
    ASSERT_GE(n, 2);
    EXPECT_EQ(names[0], earlier);
    for (qlong i = 1; i < n; i++)
        EXPECT_LE(strcasecmp(names[i - 1]->name, names[i]->name), 0);
    sysmem_freeptr(names);

    PostCapture cap;
    finder_test();
    EXPECT_TRUE(cap.contains(std::string("cat: ") + cat->name));
    EXPECT_TRUE(cap.contains(" Apple"));
}

TEST(LegacyEntriesTest, KeyStateComesFromTheInstalledSource) {
    // Static because the lambdas below capture nothing and so can reach only static data.
    static std::set<qlong> held;
    qor::KeyStateSource fake = {[](qlong k) { return held.count(k) > 0; }, [] { return true; },
                                [] { return true; }, nullptr};
    qor::KeyStateSource old = qor::keystate_setsource(fake);
    held = {qor::KEY_SHIFT, qor::KEY_COMMAND};
    EXPECT_EQ(CurrentOptionKeysDown(), 0x300);
    EXPECT_TRUE(ShiftKeyDown());
    EXPECT_TRUE(CmdKeyDown());
    EXPECT_FALSE(OptionKeyDown());
    // Command is held but period is not; both are needed, as the next check shows once period is
    // added.
    EXPECT_FALSE(CmdPeriodDown());
    held.insert(qor::KEY_PERIOD);
    EXPECT_TRUE(CmdPeriodDown());
    EXPECT_EQ(AnyKeyDown(), 0);
    EXPECT_TRUE(IsLeftMouseButtonDown());
    // The source is global, so the old one goes back before the test ends; the fake's held keys
    // must no longer count.
    qor::keystate_setsource(old);
    EXPECT_EQ(CurrentOptionKeysDown(), 0);
    movecursor(0x00010002);
}

TEST(LegacyEntriesTest, UniqueTickCountNeverRepeats) {
    uint64_t a = UniqueTickCount();
    uint64_t b = UniqueTickCount();
    // Back-to-back calls differ by exactly one, even when both fall within the same clock tick.
    EXPECT_EQ(b, a + 1);
    EXPECT_GT(UniqueTickCount(), b);
}

TEST(LegacyEntriesTest, RetiredEntryPointsSayTheyAreGone) {
    PostCapture cap;
    // Cursor numbers 11 and 0 are accepted silently, while 1 and 10 in the table below each post a
    // message.
    wind_setcursor(11);
    wind_setcursor(0);
    EXPECT_TRUE(cap.lines().empty());
    struct Case {
        void (*fn)();
        const char *text;
        int kind;
    } cases[] = {
        {[] { wind_setcursor(1); }, "arrowcursor: not supported", POST_KIND_BUG},
        {[] { wind_setcursor(10); }, "diaggrowcursor: not supported", POST_KIND_BUG},
        {plug_setloopfun, "plug_setloopfun: no longer supported in qor 5.", POST_KIND_BUG},
        {CopyFromGWorld, "CopyFromGWorld: not supported on 64 bit build of qor", POST_KIND_BUG},
        {GWorldFromPict, "GWorldFromPict: no longer supported", POST_KIND_BUG},
        {drawstr, "drawstr: no longer supported", POST_KIND_BUG},
        {[] { EXPECT_EQ(ed_new(), nullptr); }, "ed_new: no longer supported", POST_KIND_ERROR},
        {ed_settext, "ed_settext: no longer supported", POST_KIND_ERROR},
        {ed_vis, "ed_vis: no longer supported", POST_KIND_ERROR},
        {assist_string, "assist_string: function no longer supported", POST_KIND_ERROR},
    };
    for (const Case &k : cases) {
        // Cleared for each case, so that an earlier message cannot satisfy a later check.
        cap.clear();
        k.fn();
        EXPECT_TRUE(cap.contains(k.text, k.kind)) << k.text;
    }
    cap.clear();
    // Unlike the entry points in the table, these do nothing and post nothing.
    qorupdatechecker_init();
    qorupdatechecker_startcheck();
    cweb_getproxyurlfromfile();
    EXPECT_EQ(qorupdatechecker_new(), nullptr);
    EXPECT_EQ(qor_cef_shutdown(), 0);
    EXPECT_EQ(lockout_set(1), 0);
    EXPECT_TRUE(cap.lines().empty());

    // The first inlet, number 0, stays hot and leaves the flag at 0; inlet 2 is reported as cold.
    char cold = 0;
    stdinletinfo(nullptr, nullptr, 0, &cold);
    EXPECT_EQ(cold, 0);
    stdinletinfo(nullptr, nullptr, 2, &cold);
    EXPECT_EQ(cold, 1);
}

TEST(LegacyEntriesTest, PatcherQueries) {
    jpatcher_api_init();
    symbol *po = gensym("#PO");
    Receiver *bound = make_receiver(full_receiver_class(), "B");
    // An object bound to #PO is handed back by the next vpatcher_new, which ignores the rectangle
    // and clears the binding. The call after that has to make a real patcher.
    po->thing = &bound->ob;
    EXPECT_EQ(vpatcher_new(0, 0, 10, 10), &bound->ob);
    EXPECT_EQ(po->thing, nullptr);
    object *p = vpatcher_new(10, 20, 110, 220);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ispatcher(p), 1);
    EXPECT_EQ(ispatcher(bound), 0);
    EXPECT_EQ(ispatcher(nullptr), 0);
    EXPECT_EQ(isnewex(p), 0);
    EXPECT_EQ(isbpatcher(p), 0);
    // The remaining queries get an object or a null they do not apply to, and must answer 0 or
    // null.
    EXPECT_EQ(newex_knows(bound, gensym("int")), 0);
    qlong index = 0;
    EXPECT_EQ(object_subpatcher(bound, &index, nullptr), nullptr);
    EXPECT_EQ(patcher_eachdo(nullptr, nullptr), 0);
    object_free(p);
    object_free(bound);
}

} // namespace
