// Classes: building the record and its message list, registration in
// namespaces, lookup with the loader's rules, aliases and copies, flags,
// extras, and the method objects of the fast method table.
#include "core/classes/class_record.h"
#include "core/classes/classes_hooks.h"
#include "files/class_loader.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "tests/core/class_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Drives the class calls directly and checks what they leave in the class record, in the registry
// and in the answers of live instances. Tests mostly start from plain_class with a fresh name, add
// methods or attributes, and then either free the class or register it; a registered class is left
// in place. The small answer methods return fixed numbers, so a dispatched call tells which
// function ran. Argument types are compared as text, read up to the first zero. Where lookup could
// reach the class loader, a scoped probe takes the loader's place and counts the requests.
std::string types_of(const messlist *m) {
    std::string out;
    for (int i = 0; i < 8 && m->m_type[i]; i++)
        out += std::to_string(m->m_type[i]) + " ";
    return out;
}

void *answer_one(Plain *) { return reinterpret_cast<void *>(1); }
void *answer_two(Plain *) { return reinterpret_cast<void *>(2); }
void *answer_value(Plain *x) { return reinterpret_cast<void *>(x->value); }

// Counts load attempts; when asked, registers the class it is asked for.
struct LoadProbe {
    int attempts = 0;
    bool define = false;
    symbol *name_space = nullptr;
    // What was installed before this probe, both hook and context, kept so the destructor can put
    // back the pair.
    qor::ClassLoadHookSlot previous;

    // Installs the hook with this object as its context, so the probe must stay at one address and
    // outlive every lookup it is meant to watch.
    explicit LoadProbe(bool defines = false, symbol *ns = nullptr)
        : define(defines), name_space(ns) {
        previous = qor::class_load_sethook(&LoadProbe::load, this);
    }
    ~LoadProbe() { qor::class_load_sethook(previous.hook, previous.context); }

    static qerr load(symbol *name, void *self) {
        auto probe = static_cast<LoadProbe *>(self);
        // Counted before the refusal below, so attempts also covers requests that end in failure.
        probe->attempts++;
        if (!probe->define)
            return QERR_GENERIC;
        // Registers under the very name that was asked for, which is what lets the caller's
        // repeated lookup succeed.
        class_register(probe->name_space, plain_class(name->name));
        return QERR_NONE;
    }
};

TEST(ClassNew, BuildsTheRecordAndItsThreeEntryList) {
    std::string name = fresh_name("new");
    qorclass *c =
        class_new(name.c_str(), M(answer_one), M(answer_two), sizeof(Plain), nullptr, ATOM_LONG, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->c_sym, sym(name.c_str()));
    EXPECT_EQ(c->c_filename, c->c_sym);
    EXPECT_EQ(c->c_freefun, M(answer_two));
    EXPECT_EQ(c->c_size, static_cast<int64_t>(sizeof(Plain)));
    EXPECT_EQ(c->c_flags, 0);
    ASSERT_EQ(c->c_messcount, 3);
    // The first entry is no message: its symbol slot holds the class pointer and its type word a
    // magic value. The null symbol in the third entry closes the list, so real messages sit
    // between the two.
    EXPECT_EQ(reinterpret_cast<qorclass *>(c->c_messlist[0].m_sym), c);
    EXPECT_EQ(qor::messlist_typeword(&c->c_messlist[0]), CLASS_MESSLIST_MAGIC);
    EXPECT_EQ(c->c_messlist[1].m_sym, sym("classname"));
    EXPECT_EQ(types_of(&c->c_messlist[1]), "9 ");
    EXPECT_EQ(c->c_messlist[2].m_sym, nullptr);
    // The constructor is kept in an entry of its own under the class's name and takes no place in
    // the message list.
    EXPECT_EQ(c->c_newmess->m_sym, c->c_sym);
    EXPECT_EQ(c->c_newmess->m_fun, M(answer_one));

    // An instance finds its class from its first word.
    auto x = static_cast<Plain *>(object_alloc(c));
    EXPECT_EQ(qor::object_classrecord(&x->ob), c);
    EXPECT_EQ(object_method(x, sym("classname")), c->c_sym);
    object_free(x);
    class_free(c);
}

// A GIMME, CANT or GIMMEBACK type is itself stored and then ends the list, so LONG, CANT, LONG
// keeps "1 9 ". Without one of these, storing stops at the zero or after six types, which cuts
// eight longs to six.
TEST(ClassNew, ConstructorTypesEndAtZeroAtTheVariableKindsOrAfterSix) {
    struct Case {
        std::vector<int> given;
        std::string stored;
    } cases[] = {
        {{0}, ""},
        {{ATOM_LONG, ATOM_FLOAT, 0}, "1 2 "},
        {{ATOM_GIMME, ATOM_LONG, 0}, "8 "},
        {{ATOM_LONG, ATOM_CANT, ATOM_LONG, 0}, "1 9 "},
        {{ATOM_SYM, ATOM_GIMMEBACK, ATOM_LONG, 0}, "3 14 "},
        {{1, 1, 1, 1, 1, 1, 1, 1, 0}, "1 1 1 1 1 1 "},
    };
    for (const Case &k : cases) {
        std::vector<int> t = k.given;
        // Pads each case with zeros to the nine values passed below, so short lists are closed by
        // a zero and indexing stays in range.
        t.resize(9, 0);
        qorclass *c = class_new("ctor_types", nullptr, nullptr, sizeof(Plain), nullptr, t[0], t[1],
                                t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(types_of(c->c_newmess), k.stored) << k.stored;
        EXPECT_EQ(c->c_newmess->m_type[7], 0);
        class_free(c);
    }
}

// Seven types are one more than fits without complaint: all seven are kept but the bug is posted.
// Nine given types post it too and lose the last two.
TEST(ClassAddMethod, TypesAreKeptUpToSevenAndTheSeventhPostsTheBug) {
    struct Case {
        int count;
        std::string stored;
        bool bug;
    } cases[] = {
        {0, "", false},
        {6, "1 1 1 1 1 1 ", false},
        {7, "1 1 1 1 1 1 1 ", true},
        {9, "1 1 1 1 1 1 1 ", true},
    };
    for (const Case &k : cases) {
        qorclass *c = plain_class(fresh_name("types"));
        // Ten zeroed slots leave a closing zero even after nine types, so the variable argument
        // list always has an end.
        int t[10] = {};
        for (int i = 0; i < k.count; i++)
            t[i] = ATOM_LONG;
        // A new capture for each case keeps a bug posted by one row from counting for the next.
        PostCapture cap;
        EXPECT_EQ(class_addmethod(c, M(answer_one), "m", t[0], t[1], t[2], t[3], t[4], t[5], t[6],
                                  t[7], t[8], t[9]),
                  0);
        EXPECT_EQ(cap.contains("class_addmethod: too many args!", POST_KIND_BUG), k.bug) << k.count;
        // The three entries of a new class plus the added one. The method lands at index 2, where
        // the closing entry was, and that entry moves up.
        ASSERT_EQ(c->c_messcount, 4);
        EXPECT_EQ(types_of(&c->c_messlist[2]), k.stored);
        EXPECT_EQ(c->c_messlist[2].m_type[7], 0);
        class_free(c);
    }
    EXPECT_EQ(class_addmethod(nullptr, M(answer_one), "m", 0), QERR_BADARG);
}

TEST(ClassAddMethod, ASelectorAddedTwiceKeepsOneEntryAndCallsTheSecondFunction) {
    qorclass *c = plain_class(fresh_name("twice"));
    class_addmethod(c, M(answer_one), "bang", 0);
    class_addmethod(c, M(answer_value), "other", 0);
    class_addmethod(c, M(answer_two), "bang", ATOM_LONG, 0);
    // Three entries from the start plus two distinct selectors make 5; the third add reuses the
    // slot of the first "bang".
    EXPECT_EQ(c->c_messcount, 5);
    EXPECT_EQ(c->c_messlist[2].m_sym, sym("bang"));
    EXPECT_EQ(types_of(&c->c_messlist[2]), "1 ");
    // The method object has to follow the replacement too, since larger classes dispatch through
    // these objects rather than through the list.
    EXPECT_EQ(method_object_getmethod(class_getmethod_object(c, sym("bang"))), M(answer_two));
    ASSERT_EQ(class_register(nullptr, c), 0);
    auto x = static_cast<Plain *>(object_alloc(c));
    EXPECT_EQ(object_method(x, sym("bang")), reinterpret_cast<void *>(2));
    object_free(x);
}

// The list moves as it grows; what was made against the old list keeps
// working, since an old list is never released.
TEST(ClassAddMethod, ObjectsMadeBeforeTheListGrewStillFindTheirClass) {
    qorclass *c = plain_class(fresh_name("growing"));
    ASSERT_EQ(class_register(nullptr, c), 0);
    auto early = static_cast<Plain *>(object_alloc(c));
    // Remembered only to prove that the list really moved; otherwise the checks on the early
    // object would show nothing.
    messlist *first = c->c_messlist;
    for (int i = 0; i < 30; i++)
        class_addmethod(c, M(answer_one), ("grow" + std::to_string(i)).c_str(), 0);
    EXPECT_NE(c->c_messlist, first);
    // The early object was made against the first list, whose first entry still names the class,
    // so the class is found although the record now points elsewhere.
    EXPECT_EQ(object_class(early), c);
    EXPECT_EQ(object_method(early, sym("classname")), c->c_sym);
    auto late = static_cast<Plain *>(object_alloc(c));
    // The last of the thirty messages, sent to an object made after the growth, shows that the new
    // list is complete.
    EXPECT_EQ(object_method(late, sym("grow29")), reinterpret_cast<void *>(1));
    object_free(early);
    object_free(late);
}

TEST(ClassAddMethod, MethodsOnlyClassesRecordTheMethodObjectButNotTheEntry) {
    qorclass *c = plain_class(fresh_name("methodsonly"));
    // Has to be set before the method is added, because the add is what decides whether a list
    // entry is written.
    c->c_flags |= CLASS_FLAG_METHODS_ONLY;
    class_addmethod(c, M(answer_one), "bang", 0);
    EXPECT_EQ(c->c_messcount, 3);
    EXPECT_NE(class_getmethod_object(c, sym("bang")), nullptr);
    class_free(c);
}

// 5 and 40 messages: only the larger class dispatches through the fast
// method table, which registration installs from the "methods" extra.
TEST(ClassFastTable, ClassesOverTwentyMessagesDispatchThroughMethodObjects) {
    // Adding the three entries a class starts with gives 8, 21, 22 and 43 messages. Only the first
    // count stays at or below 20, and 18 methods are enough to cross the limit.
    for (int n : {5, 18, 19, 40}) {
        qorclass *c = plain_class(fresh_name("fast"));
        for (int i = 0; i < n; i++)
            class_addmethod(c, M(answer_one), ("m" + std::to_string(i)).c_str(), 0);
        ASSERT_EQ(class_register(nullptr, c), 0);
        EXPECT_EQ(c->c_messcount, n + 3);
        // Method objects are recorded for small classes as well; the size only decides whether
        // dispatch goes through them.
        ASSERT_NE(c->c_methods, nullptr);
        bool hashed = c->c_messcount > 20;

        // Change a method object behind the list's back: only lookups that go
        // through the table see it.
        method_object_setmethod(class_getmethod_object(c, sym("m3")), M(answer_two));
        auto x = static_cast<Plain *>(object_alloc(c));
        EXPECT_EQ(object_method(x, sym("m3")), reinterpret_cast<void *>(hashed ? 2 : 1)) << n;
        // The last method was not altered, so it answers 1 by either route. For the smallest class
        // that is m4, next to the changed m3.
        EXPECT_EQ(object_method(x, sym(("m" + std::to_string(n - 1)).c_str())),
                  reinterpret_cast<void *>(1));
        EXPECT_EQ(object_method(x, sym("classname")), c->c_sym) << n;
        EXPECT_EQ(object_method(x, sym("nosuchmessage")), nullptr);
        object_free(x);
    }
}

// In "box" a zero result does not mean the class was stored. In all three namespaces the lookup
// must keep answering the first class.
TEST(ClassRegister, ADuplicateNameAnswersMinusThreeInNoboxAndZeroInBox) {
    struct Case {
        const char *ns;
        qerr second;
    } cases[] = {{"nobox", QERR_DUPCLASS}, {"box", QERR_NONE}, {"mine", QERR_DUPCLASS}};
    for (const Case &k : cases) {
        std::string name = fresh_name("dup");
        qorclass *first = plain_class(name);
        qorclass *second = plain_class(name);
        EXPECT_EQ(class_register(sym(k.ns), first), 0);
        EXPECT_EQ(class_register(sym(k.ns), second), k.second) << k.ns;
        EXPECT_EQ(class_findbyname(sym(k.ns), sym(name.c_str())), first) << k.ns;
        EXPECT_EQ(class_namespace(first), sym(k.ns));
        // The second never made it into the registry.
        class_free(second);
    }
    EXPECT_EQ(class_register(nullptr, nullptr), QERR_BADARG);
}

// These two exist so the class has the selectors of the value protocol; the tests look at the
// class flags, not at what the methods return.
void *answer_getvalueof(Plain *, qlong *, atom **) { return nullptr; }
void *answer_setvalueof(Plain *, qlong, atom *) { return nullptr; }

// The flag needs a box class with both getvalueof and setvalueof and no parameter_enable attribute
// of its own. Each of the other rows breaks one of these conditions and must come out without it.
TEST(ClassRegister, BoxClassesAnsweringTheValueProtocolBecomeParameterEnabled) {
    struct Case {
        const char *ns;
        bool get, set, declares_parameter_enable;
        int64_t flags;
    } cases[] = {
        {"box", true, true, false, CLASS_FLAG_BOX | CLASS_FLAG_PARAMETER_ENABLED},
        {"box", true, true, true, CLASS_FLAG_BOX},
        {"box", true, false, false, CLASS_FLAG_BOX},
        {"nobox", true, true, false, 0},
    };
    for (const Case &k : cases) {
        qorclass *c = plain_class(fresh_name("value"));
        if (k.get)
            class_addmethod(c, M(answer_getvalueof), "getvalueof", ATOM_CANT, 0);
        if (k.set)
            class_addmethod(c, M(answer_setvalueof), "setvalueof", ATOM_CANT, 0);
        if (k.declares_parameter_enable)
            class_addattr(c, &fakeattr_new("parameter_enable")->ob);
        ASSERT_EQ(class_register(sym(k.ns), c), 0);
        EXPECT_EQ(c->c_flags, k.flags);
        // class_method answers method_false for a selector the class lacks, so a different answer
        // means registration added sendbox, which is expected only in "box".
        EXPECT_EQ(class_method(c, sym("sendbox")) != M(method_false), std::string(k.ns) == "box");
    }
}

// The names "p" and "patcher" never reach the loader when the namespace is null or "box", but "p"
// in "nobox" does. Other unknown names cause one request, and a class already registered causes
// none.
TEST(ClassFindByName, TheLoaderIsAskedOnlyWhereTheRulesAllow) {
    std::string loaded = fresh_name("loaded");
    ASSERT_EQ(class_register(sym("nobox"), plain_class(loaded)), 0);
    struct Case {
        const char *ns;
        std::string name;
        int attempts;
    } cases[] = {
        {nullptr, "p", 0},
        {nullptr, "patcher", 0},
        {"box", "p", 0},
        {"box", "patcher", 0},
        {"nobox", "p", 1},
        {"nobox", fresh_name("absent"), 1},
        {nullptr, fresh_name("absent"), 1},
        {"box", fresh_name("absent"), 1},
        {"nobox", loaded, 0},
    };
    for (const Case &k : cases) {
        // Made anew for each row so the count starts at zero. It refuses every request, so a
        // missing class stays missing.
        LoadProbe probe;
        qorclass *found = class_findbyname(k.ns ? sym(k.ns) : nullptr, sym(k.name.c_str()));
        EXPECT_EQ(probe.attempts, k.attempts) << (k.ns ? k.ns : "null") << " " << k.name;
        EXPECT_EQ(found != nullptr, k.name == loaded);
    }
    LoadProbe none;
    // A null name is answered without asking the loader at all.
    EXPECT_EQ(class_findbyname(sym("nobox"), nullptr), nullptr);
    EXPECT_EQ(none.attempts, 0);
}

TEST(ClassFindByName, AClassTheLoaderRegistersIsFoundByTheSecondLook) {
    std::string name = fresh_name("ondemand");
    LoadProbe probe(true, sym("nobox"));
    // The first look finds nothing, the probe registers the class, and the second look returns it.
    qorclass *c = class_findbyname(sym("nobox"), sym(name.c_str()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->c_sym, sym(name.c_str()));
    EXPECT_EQ(class_findbyname(sym("nobox"), sym(name.c_str())), c);
    // Two lookups have run by now, yet the loader was asked once, because the second found the
    // class in the registry.
    EXPECT_EQ(probe.attempts, 1);
    // The class went into "nobox", and a lookup in "box" doesn't fall through to it.
    EXPECT_EQ(class_getifloaded(sym("box"), sym(name.c_str())), nullptr);
}

TEST(ClassGetIfLoaded, SuffixesAndCaseAreLookedPastOnlyWhereAsked) {
    std::string name = fresh_name("Suffix");
    qorclass *c = plain_class(name);
    ASSERT_EQ(class_register(sym("nobox"), c), 0);
    // The stem has mixed case, so the upper-case copy is a different symbol and only the case-free
    // calls can match it.
    std::string upper = name;
    for (char &ch : upper)
        ch = static_cast<char>(toupper(ch));
    struct Case {
        std::string asked;
        bool exact, casefree;
    } cases[] = {
        {name, true, true},
        {name + ".wqo", true, true},
        {name + ".txt", false, false},
        {name + ".wqo.wqo", false, false},
        {upper, false, true},
        {upper + ".wqo", false, true},
    };
    // Keeps the case-free find below, which may ask for a load, from reaching any other loader
    // hook.
    LoadProbe probe;
    // One known suffix is dropped and no more: a name ending in ".wqo.wqo" still has ".wqo" left
    // and matches nothing. An unknown suffix such as ".txt" is not dropped at all.
    for (const Case &k : cases) {
        EXPECT_EQ(class_getifloaded(nullptr, sym(k.asked.c_str())) == c, k.exact) << k.asked;
        EXPECT_EQ(class_getifloaded_casefree(sym("nobox"), sym(k.asked.c_str())) == c, k.casefree)
            << k.asked;
        EXPECT_EQ(class_findbyname_casefree(sym("nobox"), sym(k.asked.c_str())) == c, k.casefree)
            << k.asked;
    }
    // Answers 1 for equal names and 0 for different ones, the reverse of the strcmp habit.
    EXPECT_EQ(class_symcompare_casefree(sym("AbC"), sym("aBc")), 1);
    EXPECT_EQ(class_symcompare_casefree(sym("abc"), sym("abd")), 0);
}

// With no folder above to ask, registration completes on its own: the
// parameter flag is still set, and with no external suffix known a
// suffixed name is just another name.
TEST(ClassRegister, WithNothingAboveRegistrationStillCompletes) {
    // Takes effect before the class is registered, since registration is one of the steps under
    // test without hooks.
    qor::test::HooksEmptied<qor::ClassesHooks> alone(qor::classes_hooks());
    std::string name = fresh_name("alone");
    qorclass *c = plain_class(name);
    class_addmethod(c, M(answer_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, M(answer_setvalueof), "setvalueof", ATOM_CANT, 0);
    ASSERT_EQ(class_register(sym("box"), c), 0);
    EXPECT_EQ(c->c_flags, CLASS_FLAG_BOX | CLASS_FLAG_PARAMETER_ENABLED);
    EXPECT_EQ(class_getifloaded(sym("box"), sym(name.c_str())), c);
    // With the hooks in place the same kind of suffixed lookup succeeds, so knowledge of the
    // suffix comes through them and not from the registry.
    EXPECT_EQ(class_getifloaded(sym("box"), sym((name + ".wqo").c_str())), nullptr);
}

TEST(ClassAlias, AnAliasSharesTheListAndTablesAndSkipsTheRegistrationSteps) {
    std::string name = fresh_name("aliased");
    qorclass *c = plain_class(name);
    class_addmethod(c, M(answer_getvalueof), "getvalueof", ATOM_CANT, 0);
    ASSERT_EQ(class_register(sym("box"), c), 0);
    // Taken before setvalueof is added, so the later check for one more entry shows that making
    // the alias added none.
    int64_t count = c->c_messcount;
    std::string alias = fresh_name("alias");

    // Answering the value protocol would make a registered box class
    // parameter-enabled; an alias is stored as it stands.
    class_addmethod(c, M(answer_setvalueof), "setvalueof", ATOM_CANT, 0);
    ASSERT_EQ(class_alias(c, sym(alias.c_str())), 0);
    qorclass *a = class_getifloaded(sym("box"), sym(alias.c_str()));
    ASSERT_NE(a, nullptr);
    // The alias is a record of its own, which is how it can carry the alias flag while the source
    // does not.
    EXPECT_NE(a, c);
    EXPECT_EQ(a->c_flags, c->c_flags | CLASS_FLAG_ALIAS);
    EXPECT_FALSE(a->c_flags & CLASS_FLAG_PARAMETER_ENABLED);
    // Both records point at one list and one table of extras, so neither can be treated as the
    // alias's private copy.
    EXPECT_EQ(a->c_messlist, c->c_messlist);
    EXPECT_EQ(a->c_extra, c->c_extra);
    EXPECT_EQ(c->c_messcount, count + 1);
    EXPECT_EQ(class_getifloaded(sym("nobox"), sym(alias.c_str())), nullptr);
    // A taken alias name is reported even in "box", where class_register answers zero for a
    // duplicate.
    EXPECT_EQ(class_alias(c, sym(alias.c_str())), QERR_DUPCLASS);

    std::string plain = fresh_name("nobox_alias_src");
    qorclass *n = plain_class(plain);
    ASSERT_EQ(class_register(nullptr, n), 0);
    ASSERT_EQ(class_alias(n, sym((plain + "_alias").c_str())), 0);
    // An alias of a class registered with a null namespace is found through a null namespace as
    // well.
    EXPECT_NE(class_getifloaded(nullptr, sym((plain + "_alias").c_str())), nullptr);
}

TEST(ClassCopy, TheCopyRegistersUnderItsNewNameAndKeepsTheBoxFlag) {
    std::string name = fresh_name("copysrc");
    qorclass *c = plain_class(name);
    ASSERT_EQ(class_register(sym("box"), c), 0);
    std::string copyname = fresh_name("copy");
    // The source is looked up by namespace and name, and the copy goes under the second pair.
    EXPECT_EQ(class_copy(sym("box"), sym(name.c_str()), sym("nobox"), sym(copyname.c_str())), 0);
    qorclass *copy = class_getifloaded(sym("nobox"), sym(copyname.c_str()));
    ASSERT_NE(copy, nullptr);
    // The box flag travels with the copied record even though the copy is registered in "nobox",
    // so the flag alone doesn't tell which namespace a class is in.
    EXPECT_EQ(copy->c_flags & (CLASS_FLAG_ALIAS | CLASS_FLAG_BOX),
              CLASS_FLAG_ALIAS | CLASS_FLAG_BOX);
    EXPECT_EQ(copy->c_extra, c->c_extra);
    // A source that can't be found gives the general error, not the one for a duplicate.
    EXPECT_EQ(class_copy(sym("box"), sym(fresh_name("none").c_str()), nullptr, nullptr),
              QERR_GENERIC);
    // Without a new namespace and name the copy collides with its source.
    EXPECT_EQ(class_copy(sym("nobox"), sym(copyname.c_str()), nullptr, nullptr), QERR_DUPCLASS);
}

TEST(ClassFlags, EachTestAndSetterReadsItsOwnBitAndNullIsZero) {
    qorclass *c = plain_class(fresh_name("flags"));
    EXPECT_EQ(class_is_ui(c), 0);
    EXPECT_EQ(class_is_multitouch(c), 0);
    class_set_ui(c);
    // Comparing the whole flag word, here and after the other setters, would also catch a setter
    // that disturbs a neighbouring bit.
    EXPECT_EQ(c->c_flags, CLASS_FLAG_UI);
    class_set_multitouch(c);
    EXPECT_EQ(c->c_flags, CLASS_FLAG_UI | CLASS_FLAG_MULTITOUCH);
    EXPECT_EQ(class_is_ui(c), 1);
    EXPECT_EQ(class_is_multitouch(c), 1);
    EXPECT_EQ(class_is_box(c), 0);
    EXPECT_EQ(class_is_dictionary_constructor(c), 0);
    class_set_dictionary_constructor(c);
    EXPECT_EQ(c->c_flags, CLASS_FLAG_UI | CLASS_FLAG_MULTITOUCH | CLASS_FLAG_DICTIONARY_CONSTRUCTOR);
    EXPECT_EQ(class_is_dictionary_constructor(c), 1);
    class_obexoffset_set(c, 32);
    EXPECT_EQ(class_obexoffset_get(c), 32);
    // The five readers share one signature, so a single loop can check that a null class reads as
    // zero in each.
    for (auto test : {class_is_ui, class_is_multitouch, class_is_box, class_is_dictionary_constructor,
                      class_obexoffset_get})
        EXPECT_EQ(test(nullptr), 0);
    // Nothing can be read back from a null class; these calls only have to return.
    class_set_ui(nullptr);
    class_set_dictionary_constructor(nullptr);
    EXPECT_EQ(class_nameget(nullptr), nullptr);
    class_free(c);
}

TEST(ClassExtras, StoredValuesStickyTablesAndPaths) {
    qorclass *c = plain_class(fresh_name("extras"));
    EXPECT_EQ(class_extra_lookup(c, sym("k")), nullptr);
    // Stored as a reference because the value is a symbol dressed as an object pointer, which the
    // table must not free as if it owned an object.
    EXPECT_EQ(class_extra_storeflags(c, sym("k"), reinterpret_cast<object *>(sym("v")),
                                     HASHTAB_REFERENCE),
              0);
    EXPECT_EQ(class_extra_lookup(c, sym("k")), sym("v"));
    EXPECT_EQ(class_extra_store(nullptr, sym("k"), nullptr), QERR_BADARG);
    EXPECT_EQ(class_extra_store(c, nullptr, nullptr), QERR_BADARG);

    // An unset path reads as 0, and negative numbers are kept as they are, so only zero can stand
    // for no path.
    EXPECT_EQ(class_getpath(c), 0);
    EXPECT_EQ(class_setpath(c, -7), 0);
    EXPECT_EQ(class_getpath(c), -7);
    // A null class gives the general error here, unlike class_extra_store above, which reports a
    // bad argument.
    EXPECT_EQ(class_setpath(nullptr, 3), QERR_GENERIC);

    // Sticky tables: one clear by key, the whole table by null or "all".
    for (const char *clearall : {"", "all"}) {
        EXPECT_EQ(class_sticky(c, sym("sticky_attr"), sym("a"), &fakeattr_new("x")->ob), 0);
        EXPECT_EQ(class_sticky(c, sym("sticky_attr"), sym("b"), &fakeattr_new("y")->ob), 0);
        // Clearing by key takes out "a" alone, so the table is still there and holds one entry.
        EXPECT_EQ(class_sticky_clear(c, sym("sticky_attr"), sym("a")), 0);
        auto t = static_cast<hashtab *>(class_extra_lookup(c, sym("sticky_attr")));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(hashtab_getsize(t), 1);
        EXPECT_EQ(class_sticky_clear(c, sym("sticky_attr"), *clearall ? sym(clearall) : nullptr),
                  0);
        // Clearing the whole table also removes the extra that held it. A later store starts a new
        // table, and clearing again without one is an error.
        EXPECT_EQ(class_extra_lookup(c, sym("sticky_attr")), nullptr);
    }
    EXPECT_EQ(class_sticky_clear(c, sym("sticky_attr"), nullptr), QERR_GENERIC);
    EXPECT_EQ(class_sticky(c, sym("sticky_attr"), sym("a"), nullptr), QERR_BADARG);

    // A typed wrapper is looked up by its own call and keeps its function and types, closed by a
    // zero like those of a method.
    EXPECT_EQ(class_addtypedwrapper(c, M(answer_two), "wrapped", ATOM_LONG, ATOM_FLOAT, 0), 0);
    messlist *w = class_typedwrapper_get(c, sym("wrapped"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_fun, M(answer_two));
    EXPECT_EQ(types_of(w), "1 2 ");
    EXPECT_EQ(class_typedwrapper_get(c, sym("other")), nullptr);

    FakeAttr *adornment = fakeattr_new("adorn");
    EXPECT_EQ(class_addadornment(c, &adornment->ob), 0);
    // An adornment is found by the name of its class, not by the "adorn" name given to this
    // object.
    EXPECT_EQ(class_adornment_get(c, sym("test_fakeattr")), adornment);
    EXPECT_EQ(class_addadornment(c, nullptr), QERR_BADARG);
    class_free(c);
}

TEST(ClassExtras, ExternalClassesAreBoxClassesWithAPath) {
    std::string builtin = fresh_name("builtin"), external = fresh_name("external");
    qorclass *b = plain_class(builtin), *e = plain_class(external);
    // The path is what separates the two classes: the other one is registered in the same
    // namespace but keeps path 0 and is not external.
    class_setpath(e, 4);
    ASSERT_EQ(class_register(sym("box"), b), 0);
    ASSERT_EQ(class_register(sym("box"), e), 0);
    EXPECT_EQ(classname_isexternal(sym(builtin.c_str())), 0);
    EXPECT_EQ(classname_isexternal(sym(external.c_str())), 1);
    EXPECT_EQ(classname_isexternal(sym(fresh_name("missing").c_str())), 0);
}

TEST(ClassAttributes, AttributesAreStoredByTheNameTheyAnswer) {
    qorclass *c = plain_class(fresh_name("attrs"));
    FakeAttr *color = fakeattr_new("color");
    FakeAttr *again = fakeattr_new("color");
    EXPECT_EQ(class_addattr(c, &color->ob), 0);
    EXPECT_EQ(class_attr_get(c, sym("color")), color);
    // A second attribute of the same name takes the place of the first, so the table still counts
    // one.
    EXPECT_EQ(class_addattr(c, &again->ob), 0);
    EXPECT_EQ(class_attr_get(c, sym("color")), again);
    EXPECT_EQ(hashtab_getsize(c->c_attributes), 1);
    EXPECT_EQ(c->c_attributes->t_slotcount, 101);

    FakeAttr *nameless = fakeattr_new(nullptr);
    EXPECT_EQ(class_addattr(c, &nameless->ob), QERR_BADARG);
    // An attribute the class refuses stays with the caller, who has to free it.
    object_free(nameless);
    EXPECT_EQ(class_addattr(c, nullptr), QERR_BADARG);
    EXPECT_EQ(class_addattr(nullptr, &color->ob), QERR_BADARG);
    class_free(c);
}

TEST(ClassAttributes, DumpoutWrapAddsAGetterMessageForReadableAttributes) {
    qorclass *c = plain_class(fresh_name("dumpout"));
    class_addattr(c, &fakeattr_new("size", nullptr, nullptr, 1, 1)->ob);
    // Built with usercanget at 0, so wrapping must skip it and no "getsecret" message may appear.
    class_addattr(c, &fakeattr_new("secret", nullptr, nullptr, 0, 1)->ob);
    EXPECT_EQ(class_dumpout_wrap(c), 0);
    EXPECT_NE(class_method(c, sym("getsize")), M(method_false));
    EXPECT_EQ(class_method(c, sym("getsecret")), M(method_false));
    qorclass *bare = plain_class(fresh_name("bare"));
    // A class that never had an attribute added has nothing to wrap, which is an error and not an
    // empty success.
    EXPECT_EQ(class_dumpout_wrap(bare), QERR_GENERIC);
    class_free(bare);
    class_free(c);
}

// Shared through a global because the method is called by dispatch and has no way to receive the
// test's own string.
std::string g_dumped;
// Records name, count and first value as one text: "size" with the single long 12 becomes
// "size:1:12". The value reads -1 when no atoms come, so argv is not touched then.
void *record_dumpout(Plain *, symbol *name, qlong argc, atom *argv) {
    g_dumped = std::string(name->name) + ":" + std::to_string(argc) + ":" +
               std::to_string(argc ? argv[0].a_w.w_long : -1);
    return nullptr;
}

TEST(ClassAttributes, TheGetterMessageSendsTheValueThroughDumpout) {
    qorclass *c = plain_class(fresh_name("dumping"));
    FakeAttr *size = fakeattr_new("size", M(value_getter));
    size->value.a_type = ATOM_LONG;
    size->value.a_w.w_long = 12;
    class_addattr(c, &size->ob);
    class_addmethod(c, M(record_dumpout), "dumpout", ATOM_CANT, 0);
    // Wrapping walks the attributes the class has at this moment, so it follows class_addattr.
    class_dumpout_wrap(c);
    ASSERT_EQ(class_register(nullptr, c), 0);
    auto x = static_cast<Plain *>(object_alloc(c));
    g_dumped.clear();
    // The message name is split into "get" and "size"; the attribute's getter then supplies the
    // value and dumpout receives it with the bare name.
    EXPECT_EQ(object_method_typed(x, sym("getsize"), 0, nullptr, nullptr), 0);
    EXPECT_EQ(g_dumped, "size:1:12");
    // "get" leaves no attribute name after the prefix, and "setsize" doesn't start with the
    // prefix; both are refused.
    EXPECT_EQ(object_attr_dumpout(&x->ob, sym("get")), QERR_GENERIC);
    EXPECT_EQ(object_attr_dumpout(&x->ob, sym("setsize")), QERR_GENERIC);
    object_free(x);
}

// Box registration reads each attribute's own "style": the first attribute
// whose style text ends in its first "file" becomes the "file" extra.
TEST(ClassRegister, TheFileAttributeIsTheFirstWhoseStyleEndsInFile) {
    struct Case {
        const char *ns;
        std::vector<const char *> styles;
        const char *file;
    } cases[] = {
        {"box", {"textfile"}, "a0"},
        {"box", {"filename", "plain"}, nullptr},
        {"box", {"filefile"}, nullptr},
        {"nobox", {"textfile"}, nullptr},
    };
    // In "textfile" the first "file" starts at offset 4 and ends the text, so it counts. In
    // "filename" and "filefile" the first one starts at 0 with more text behind it, so neither
    // does. The last row shows that "nobox" classes are not examined.
    for (const Case &k : cases) {
        qorclass *c = plain_class(fresh_name("styled"));
        for (size_t i = 0; i < k.styles.size(); i++) {
            FakeAttr *attr = fakeattr_new(("a" + std::to_string(i)).c_str());
            FakeAttr *style = fakeattr_new("style", M(value_getter));
            style->value.a_type = ATOM_SYM;
            style->value.a_w.w_sym = sym(k.styles[i]);
            // The style is an attribute attached to another attribute, and it has to be there
            // before registration, which is when it is read.
            ASSERT_EQ(object_addattr(attr, &style->ob), 0);
            class_addattr(c, &attr->ob);
        }
        ASSERT_EQ(class_register(sym(k.ns), c), 0);
        EXPECT_EQ(class_extra_lookup(c, sym("file")), k.file ? sym(k.file) : nullptr)
            << k.styles[0];
        // No attribute follows a style until styles exist.
        EXPECT_EQ(class_extra_lookup(c, sym("stylenames")), nullptr);
    }
}

TEST(ClassNamespaces, NamesOfANamespaceComeInANewArray) {
    std::string ns = fresh_name("space");
    std::string a = fresh_name("a"), b = fresh_name("b");
    class_register(sym(ns.c_str()), plain_class(a));
    class_register(sym(ns.c_str()), plain_class(b));
    qlong count = 0;
    symbol **names = nullptr;
    // The fresh namespace holds nothing but the two classes above, so the count can be checked
    // exactly.
    ASSERT_EQ(class_namespace_getclassnames(sym(ns.c_str()), &count, &names), 0);
    ASSERT_EQ(count, 2);
    std::vector<std::string> got = {names[0]->name, names[1]->name};
    // Sorted first, so the check doesn't depend on the order in which the registry hands out the
    // names.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{a, b}));
    // Only the array is the caller's; the symbols it points at are not freed.
    sysmem_freeptr(names);
    // A namespace nobody has used is not an error: the call succeeds and sets the count to 0.
    EXPECT_EQ(class_namespace_getclassnames(sym(fresh_name("empty").c_str()), &count, &names), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(class_namespace_getclassnames(nullptr, nullptr, &names), QERR_BADARG);
}

TEST(ClassMethod, FreeIsAlwaysObjectFreeAndMissingSelectorsAreMethodFalse) {
    qorclass *c = plain_class(fresh_name("method"));
    class_addmethod(c, M(answer_one), "bang", 0);
    // No free method was given to this class, yet the selector still has an answer.
    EXPECT_EQ(class_method(c, sym("free")), M(object_free));
    EXPECT_EQ(class_method(c, sym("bang")), M(answer_one));
    // A missing selector gives a callable function that returns null, so callers must compare with
    // method_false rather than test for null.
    EXPECT_EQ(class_method(c, sym("nothing")), M(method_false));
    EXPECT_EQ(class_method(nullptr, sym("bang")), M(method_false));
    EXPECT_EQ(method_true(nullptr), reinterpret_cast<void *>(1));
    EXPECT_EQ(method_false(nullptr), nullptr);
    class_free(c);
}

// Adds one instead of setting a fixed number, so a bang that arrives, or one that arrives twice,
// shows in the value.
void *box_bang(Plain *box) {
    box->value++;
    return nullptr;
}
void *box_set(Plain *box, qlong v) {
    box->value = v;
    return nullptr;
}

TEST(ClassSendbox, BoxClassesPassTheMessageOfTheAtomsToTheirBox) {
    qorclass *boxclass = plain_class(fresh_name("thebox"));
    class_addmethod(boxclass, M(box_bang), "bang", 0);
    class_addmethod(boxclass, M(box_set), "set", ATOM_LONG, 0);
    ASSERT_EQ(class_register(nullptr, boxclass), 0);
    auto box = static_cast<Plain *>(object_alloc(boxclass));

    qorclass *c = plain_class(fresh_name("inbox"));
    ASSERT_EQ(class_register(sym("box"), c), 0);
    auto x = static_cast<Plain *>(object_alloc(c));
    // Zeroed first, then filled so that the leading atom names the message and the rest are its
    // arguments: the set array means "set" with 42.
    atom set[2] = {}, bang[1] = {}, number[1] = {}, empty[1] = {};
    set[0].a_type = bang[0].a_type = empty[0].a_type = ATOM_SYM;
    set[0].a_w.w_sym = sym("set");
    set[1].a_type = number[0].a_type = ATOM_LONG;
    set[1].a_w.w_long = 42;
    bang[0].a_w.w_sym = sym("bang");
    empty[0].a_w.w_sym = sym("");

    // Without a box nothing is sent.
    EXPECT_EQ(object_method_typed(x, sym("sendbox"), 2, set, nullptr), 0);
    // The direct call reports the missing box, while the same message sent through typed dispatch
    // just above answers 0.
    EXPECT_EQ(object_sendbox(&x->ob, sym("sendbox"), 2, set), QERR_GENERIC);
    // Stored by reference, so freeing x leaves the box alone and the test frees it separately
    // afterwards.
    ASSERT_EQ(object_obex_storeflags(x, sym("#B"), box, OBEX_STORE_REF), 0);
    struct Case {
        qlong argc;
        atom *argv;
        qerr result;
        qlong value;
    } cases[] = {
        {2, set, 0, 42},
        {1, bang, 0, 43},
        {0, set, QERR_GENERIC, 43},
        {1, number, QERR_GENERIC, 43},
        {1, empty, QERR_GENERIC, 43},
    };
    // The box keeps its value from row to row: set makes it 42, bang makes it 43, and the refused
    // rows must leave it at 43. Reordering the rows changes the expected numbers.
    for (const Case &k : cases) {
        EXPECT_EQ(object_sendbox(&x->ob, sym("sendbox"), k.argc, k.argv), k.result);
        EXPECT_EQ(box->value, k.value);
    }
    object_free(x);
    object_free(box);
}

TEST(MethodObject, HoldsACopyOfItsEntry) {
    method_object *m = method_object_new(M(answer_two), "act", ATOM_LONG, ATOM_SYM, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(method_object_getname(m), sym("act"));
    EXPECT_EQ(method_object_getmethod(m), M(answer_two));
    EXPECT_EQ(types_of(method_object_getmesslist(m)), "1 3 ");
    EXPECT_EQ(object_classname(m), sym("method_object"));
    EXPECT_EQ(object_method(m, sym("getname")), sym("act"));

    // A local entry with a single type; the remaining type slots are zero, which closes its list.
    messlist entry = {sym("other"), M(answer_one), {ATOM_FLOAT}};
    method_object_setmesslist(m, &entry);
    EXPECT_EQ(method_object_getname(m), sym("other"));
    EXPECT_EQ(types_of(method_object_getmesslist(m)), "2 ");
    object_free(m);

    // Without a function the object is still created, but the name is dropped as well, so callers
    // can get a method object whose name is null.
    method_object *empty = method_object_new(nullptr, "x", 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(method_object_getname(empty), nullptr);
    EXPECT_EQ(method_object_getmethod(empty), nullptr);
    object_free(empty);
}

TEST(ClassSticky, StickyMethodValuesAreClonedOntoEveryNewMethodObject) {
    qorclass *c = plain_class(fresh_name("stickymethod"));
    FakeAttr *category = fakeattr_new("category");
    // The sticky value must be in place before the method is added, because it is handed to method
    // objects as they are made.
    ASSERT_EQ(class_sticky(c, sym("sticky_method"), sym("category"), &category->ob), 0);
    class_addmethod(c, M(answer_one), "bang", 0);
    method_object *m = class_getmethod_object(c, sym("bang"));
    ASSERT_NE(m, nullptr);
    hashtab *own = nullptr;
    // A method object keeps its attributes in its own obex under "attributes", apart from those of
    // the class.
    object_obex_lookup(m, sym("attributes"), reinterpret_cast<void **>(&own));
    ASSERT_NE(own, nullptr);
    void *clone = nullptr;
    ASSERT_EQ(hashtab_lookup(own, sym("category"), &clone), 0);
    // A separate object is required here: were the original shared, the class and the method
    // object would both hold the same attribute.
    EXPECT_NE(clone, category);
    EXPECT_EQ(object_classname(clone), sym("test_fakeattr"));
    class_free(c);
}

} // namespace
