// Registration by name: refcounts of repeated registrations, the newcomer
// that loses a taken name, namespaces, generated unique names and their
// reuse, bracketed names, one-symbol names, lookups by pointer, and the
// end of a registration when its object is freed.
#include "core/registry/registry_internal.h"
#include "tests/core/registry_fixtures.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// gtest builds a new fixture for each test, so the journal and the freed count start empty. The
// listeners hold pointers to both, and a test therefore has to free its listeners before it ends.
class Registration : public testing::Test {
protected:
    std::vector<Heard> journal;
    int freed = 0;
    qorclass *kind = listener_class("reg_kind");
    // A second class, needed where the registry treats a newcomer of the holder's class
    // differently from one of another class.
    qorclass *other_kind = listener_class("reg_other");
    symbol *nobox = sym("nobox");

    // Without an argument the listener is of the class kind; each one reports to the same journal
    // and the same counter.
    Listener *make(qorclass *c = nullptr) { return listener_new(c ? c : kind, &journal, &freed); }
};

TEST_F(Registration, RegisteringTwiceUnderOneNameCountsAndTheLastUnregisterEndsIt) {
    symbol *name = fresh_sym("twice");
    Listener *x = make();
    Listener *client = make();
    ASSERT_EQ(object_register(nobox, name, x), x);
    ASSERT_EQ(object_register(nobox, name, x), x);
    EXPECT_EQ(refcount_of(nobox, name), 2);
    // The record shows its refcount as an attribute that users cannot reach.
    reg_object *record = object_findregistered_regob(nobox, name);
    EXPECT_EQ(object_attr_getlong(record, sym("refcount")), 2);
    EXPECT_EQ(object_attr_usercanget(record, sym("refcount")), 0);
    EXPECT_EQ(object_attr_usercanset(record, sym("refcount")), 0);
    // Attaching by name returns the server. The client is there to show at which unregister the
    // listeners are told.
    ASSERT_EQ(object_attach(nobox, name, client), x);

    // QERR_GENERIC does not mean that the call failed here: it took one reference, 2 to 1, and the
    // name is still held. QERR_NONE comes with the call that ends the registration.
    EXPECT_EQ(object_unregister(x), QERR_GENERIC);
    EXPECT_EQ(object_findregistered(nobox, name), x);
    EXPECT_EQ(refcount_of(nobox, name), 1);
    // The client hears nothing while a reference remains; "free" is sent when the count reaches
    // zero.
    EXPECT_TRUE(journal.empty());

    EXPECT_EQ(object_unregister(x), QERR_NONE);
    EXPECT_EQ(object_findregistered(nobox, name), nullptr);
    ASSERT_EQ(messages(journal), std::vector<std::string>{"free"});
    EXPECT_EQ(journal[0].receiver, client);
    EXPECT_EQ(journal[0].sender, x);
    EXPECT_EQ(journal[0].name, name);
    EXPECT_EQ(record_of(client)->servercount, 0) << "the client lost its server";
    // The object outlives its registration: unregistering clears the flag, and x is freed
    // separately below.
    EXPECT_FALSE(record_of(x)->flags & OBEX_FLAG_REGISTERED);

    object_free(client);
    object_free(x);
    EXPECT_EQ(freed, 2);
}

TEST_F(Registration, ANewcomerForATakenNameIsFreedAndTheHolderAnswers) {
    symbol *name = fresh_sym("taken");
    Listener *holder = make();
    ASSERT_EQ(object_register(nobox, name, holder), holder);

    Listener *same = make();
    // The registry frees the newcomer and adds a reference to the holder, 1 to 2. The caller has
    // to go on with the returned pointer, since same no longer points to a live object.
    EXPECT_EQ(object_register(nobox, name, same), holder);
    EXPECT_EQ(freed, 1) << "the newcomer of the same class is freed";
    EXPECT_EQ(refcount_of(nobox, name), 2);

    Listener *stranger = make(other_kind);
    // A class mismatch returns null and adds no reference, so the count stays at 2, but the
    // newcomer is freed all the same.
    EXPECT_EQ(object_register(nobox, name, stranger), nullptr);
    EXPECT_EQ(freed, 2) << "the newcomer of another class is freed";
    EXPECT_EQ(refcount_of(nobox, name), 2);
    EXPECT_EQ(object_findregistered(nobox, name), holder);

    // Two unregisters are needed: one for the holder's own registration and one for the reference
    // the newcomer of the same class left behind.
    EXPECT_EQ(object_unregister(holder), QERR_GENERIC);
    EXPECT_EQ(object_unregister(holder), QERR_NONE);
    object_free(holder);
}

TEST_F(Registration, AnObjectStaysInItsFirstNamespace) {
    PostCapture capture;
    symbol *name = fresh_sym("ns"), *elsewhere = fresh_sym("space");
    Listener *x = make();
    ASSERT_EQ(object_register(nobox, name, x), x);
    // Being refused for the namespace does not free the object, unlike losing a taken name: x
    // keeps its first registration and is used below.
    EXPECT_EQ(object_register(elsewhere, name, x), nullptr);
    EXPECT_TRUE(capture.contains("object_register: object already registered in " +
                                     std::string(elsewhere->name) + ", cannot reregister in nobox",
                                 POST_KIND_ERROR));
    EXPECT_EQ(object_findregistered(nobox, name), x);
    EXPECT_EQ(object_findregistered(elsewhere, name), nullptr);
    object_free(x);
    EXPECT_EQ(object_findregistered(nobox, name), nullptr) << "freeing ends the registration";
}

TEST_F(Registration, UnusualNamesAndNamespaces) {
    PostCapture capture;
    Listener *x = make();
    // A null name is generated, a null namespace is "nobox".
    ASSERT_EQ(object_register(nullptr, nullptr, x), x);
    symbol *ns = nullptr, *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&ns, &name, x), QERR_NONE);
    EXPECT_EQ(ns, nobox);
    // Ten characters are a "u" and nine digits, the shape that symbol_is_unique tests for.
    EXPECT_EQ(std::string(name->name).size(), 10u);
    EXPECT_EQ(symbol_is_unique(name), 1);
    EXPECT_EQ(object_findregistered(nobox, name), x);

    // Registering again under another name of the same namespace moves it.
    symbol *moved = fresh_sym("moved");
    // The move leaves one name, not two: the generated one no longer finds x.
    EXPECT_EQ(object_register(nobox, moved, x), x);
    EXPECT_EQ(object_findregistered(nobox, name), nullptr);
    EXPECT_EQ(object_findregistered(nobox, moved), x);

    // The empty name unregisters.
    EXPECT_EQ(object_register(nobox, sym(""), x), x);
    // The call returned x although it ended the registration, so a non-null result does not prove
    // that the object is registered.
    EXPECT_EQ(object_findregistered(nobox, moved), nullptr);
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, x), QERR_GENERIC);

    // One-symbol names cannot be registered.
    EXPECT_EQ(object_register(nobox, sym("obj:nobox:foo"), x), x);
    EXPECT_TRUE(capture.contains("object_register: trying to register object using single symbol "
                                 "registered object syntax obj:nobox:foo",
                                 POST_KIND_ERROR));
    // Here too x came back from the call, and the posted error and this lookup are what show that
    // nothing was registered.
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, x), QERR_GENERIC);

    EXPECT_EQ(object_register(nobox, fresh_sym("null"), nullptr), nullptr);
    object_free(x);
}

TEST_F(Registration, UniqueRegistrationCountsFromTheBaseName) {
    // A namespace of its own keeps names from other tests out, so the counting starts at a free
    // "foo" and the list of names below is exact.
    symbol *ns = fresh_sym("unique_ns");
    Listener *a = make(), *b = make(), *c = make(), *d = make();
    EXPECT_EQ(object_register_unique(ns, sym("foo"), a), sym("foo"));
    // The plain name is taken, so the first free number is added: "foo" and "foo[1]" are in use
    // when c arrives, and it gets "foo[2]".
    EXPECT_EQ(object_register_unique(ns, sym("foo"), b), sym("foo[1]"));
    EXPECT_EQ(object_register_unique(ns, sym("foo"), c), sym("foo[2]"));
    EXPECT_EQ(object_findregistered(ns, sym("foo[2]")), c);
    // foo[1] is taken: counting starts again from foo.
    EXPECT_EQ(object_register_unique(ns, sym("foo[1]"), d), sym("foo[3]"));
    EXPECT_EQ(object_register_unique(ns, nullptr, d), nullptr);
    // A null namespace is refused here, whereas object_register takes it as "nobox". Neither
    // refusal disturbs d, which is still listed as "foo[3]" below.
    EXPECT_EQ(object_register_unique(nullptr, sym("foo"), d), nullptr);

    qlong count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(object_register_getnames(ns, &count, &names), QERR_NONE);
    // Collected into a set, so that the test does not depend on the order in which the registry
    // lists its names.
    std::set<std::string> got;
    for (qlong i = 0; i < count; i++)
        got.insert(names[i]->name);
    // The array belongs to the caller and is released here; the symbols in it are not freed.
    sysmem_freeptr(names);
    EXPECT_EQ(got, (std::set<std::string>{"foo", "foo[1]", "foo[2]", "foo[3]"}));
    EXPECT_EQ(object_register_getnames(nullptr, &count, &names), QERR_GENERIC);
    for (Listener *x : {a, b, c, d})
        object_free(x);
}

// A unique name is a lower-case "u" and exactly nine digits. The failing cases are one digit
// short, one too many, another first letter, a letter among the digits, a capital "U" and the
// empty name.
TEST(UniqueNames, TheShapeOfAUniqueName) {
    struct Case {
        const char *text;
        qlong unique;
    } cases[] = {{"u042000017", 1}, {"u000000000", 1}, {"u04200001", 0},  {"u0420000170", 0},
                 {"x042000017", 0}, {"u04200001a", 0}, {"U042000017", 0}, {"", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(symbol_is_unique(sym(c.text)), c.unique) << c.text;
    EXPECT_EQ(symbol_is_unique(nullptr), 0);
    symbol *a = symbol_unique(), *b = symbol_unique();
    EXPECT_NE(a, b);
    EXPECT_EQ(symbol_is_unique(a), 1);
}

// Generated names come back only when more than 10,000 freed ones wait,
// and then the oldest first.
TEST_F(Registration, FreedUniqueNamesAreReusedOnlyPast10000) {
    // The pool is shared by the whole process, so tests that ran before may have left names in it;
    // the steps below work from any start up to 10,000.
    const size_t start = qor::unique_pool_size();
    ASSERT_LE(start, 10000u);
    Listener *x = make();
    std::vector<symbol *> freed_names;
    std::set<symbol *> seen;
    // Registers x under a generated name, notes the name and unregisters, which puts it in the
    // pool. The insert into seen fails if a name comes round a second time.
    auto free_one = [&] {
        ASSERT_EQ(object_register(nobox, nullptr, x), x);
        symbol *name = nullptr;
        ASSERT_EQ(object_findregisteredbyptr(nullptr, &name, x), QERR_NONE);
        ASSERT_TRUE(seen.insert(name).second) << "a name was reused too early";
        freed_names.push_back(name);
        ASSERT_EQ(object_unregister(x), QERR_NONE);
    };
    while (qor::unique_pool_size() < 10000)
        free_one();
    // With exactly 10,000 names waiting, a new name is still made: the pool has to hold more than
    // that before it gives one back.
    symbol *fresh = symbol_unique();
    EXPECT_EQ(seen.count(fresh), 0u) << "10,000 waiting names are not enough for reuse";
    // This call also takes a new name, as the pool is not yet past the limit, and giving it back
    // makes 10,001.
    free_one();
    ASSERT_EQ(qor::unique_pool_size(), 10001u);
    symbol *reused = symbol_unique();
    EXPECT_EQ(qor::unique_pool_size(), 10000u);
    // The oldest name in the pool is the first one freed here only if the pool was empty at the
    // start. Otherwise a name from an earlier test comes out first.
    if (start == 0) {
        EXPECT_EQ(reused, freed_names.front());
    }
    EXPECT_EQ(symbol_is_unique(reused), 1);
    object_free(x);
}

TEST_F(Registration, OneSymbolNames) {
    PostCapture capture;
    symbol *name = fresh_sym("single");
    // The form is "obj:", the namespace, ":" and the name, all in one symbol.
    std::string single = "obj:nobox:" + std::string(name->name);
    Listener *x = make();
    ASSERT_EQ(object_register(nobox, name, x), x);

    // Symbols with the same text are the same pointer, so comparing pointers compares the names.
    EXPECT_EQ(reg_object_singlesym(nobox, name), sym(single.c_str()));
    EXPECT_EQ(reg_object_singlesym(nobox, fresh_sym("absent")), nullptr);
    EXPECT_EQ(object_findregistered(nobox, sym(single.c_str())), x);

    symbol *elsewhere = fresh_sym("elsewhere");
    // The namespace inside the symbol does not override the one passed: if they differ, the lookup
    // finds nothing and posts an error.
    EXPECT_EQ(object_findregistered(elsewhere, sym(single.c_str())), nullptr);
    EXPECT_TRUE(
        capture.contains("object_findregistered: looking for single sym registered object " +
                             single + " in namespace:" + elsewhere->name + ", but found in nobox",
                         POST_KIND_ERROR));

    // Both outputs start with other symbols, so the checks below show that the call really wrote
    // them.
    symbol *ns = sym("x"), *plain = sym("y");
    ASSERT_EQ(reg_object_singlesym_split(sym(single.c_str()), &ns, &plain), QERR_NONE);
    EXPECT_EQ(ns, nobox);
    EXPECT_EQ(plain, name);
    // The cases are a symbol without a name part, one without "obj:" in front, a well-formed one
    // that nobody registered, and one whose parts are empty. A failed split sets both outputs to
    // null, whereas object_findregisteredbyptr leaves them as they were.
    for (const char *bad : {"obj:nobox", "nobox:foo", "obj:nobox:nothing_there", "obj::"}) {
        ns = plain = sym("x");
        EXPECT_EQ(reg_object_singlesym_split(sym(bad), &ns, &plain), QERR_GENERIC) << bad;
        EXPECT_EQ(ns, nullptr) << bad;
        EXPECT_EQ(plain, nullptr) << bad;
    }
    EXPECT_EQ(reg_object_singlesym_split(nullptr, &ns, &plain), QERR_GENERIC);
    // A name too long for a one-symbol name has none.
    symbol *longname = sym(std::string(3000, 'n').c_str());
    Listener *y = make();
    // The length limits just the one-symbol form; the object itself registers under the long name
    // as usual.
    ASSERT_EQ(object_register(nobox, longname, y), y);
    EXPECT_EQ(reg_object_singlesym(nobox, longname), nullptr);
    object_free(y);
    object_free(x);
}

TEST_F(Registration, LookupsOfWhatIsNotThere) {
    // Preset so that a failed lookup can be seen to leave the outputs alone.
    symbol *ns = sym("kept"), *name = sym("kept");
    Listener *x = make();
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, x), QERR_GENERIC);
    EXPECT_EQ(ns, sym("kept")) << "outputs untouched";
    EXPECT_EQ(object_findregisteredbyptr(&ns, nullptr, x), QERR_GENERIC);
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, nullptr), QERR_GENERIC);
    EXPECT_EQ(object_findregistered(nobox, nullptr), nullptr);
    EXPECT_EQ(object_findregistered(nobox, sym("")), nullptr);
    EXPECT_EQ(object_findregistered(nullptr, fresh_sym("any")), nullptr);
    EXPECT_EQ(reg_object_namespace_fromsym(sym("")), nullptr);
    EXPECT_EQ(reg_object_namespace_lookup(fresh_sym("never")), nullptr);
    // Nothing is left to end, so this counts as success, and so does a null object. QERR_GENERIC
    // is kept for a registration that still has references.
    EXPECT_EQ(object_unregister(x), QERR_NONE) << "unregistering the unregistered";
    EXPECT_EQ(object_unregister(nullptr), QERR_NONE);
    object_free(x);
}

TEST_F(Registration, FreeingARegisteredObjectEndsItsRegistrationOnce) {
    symbol *name = fresh_sym("freed");
    Listener *x = make();
    Listener *client = make();
    ASSERT_EQ(object_register(nobox, name, x), x);
    ASSERT_EQ(object_register(nobox, name, x), x);
    ASSERT_EQ(object_attach(nobox, name, client), x);

    freeobject(x); // registered twice: the first free only gives one back
    // The first call took the count from 2 to 1 and left the object alive, which is why x may be
    // passed to freeobject again.
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(object_findregistered(nobox, name), x);
    freeobject(x);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(object_findregistered(nobox, name), nullptr);
    // The client hears the end of the registration once, as the last word.
    auto heard = messages(journal);
    // One "free" although freeobject ran twice: the call that only gave a reference back sent
    // nothing.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "free"), 1);
    EXPECT_EQ(heard.back(), "free");
    EXPECT_EQ(record_of(client)->servercount, 0);
    // Only the client is left to free; x went with the second freeobject.
    object_free(client);
}

TEST_F(Registration, DebuggingPostsWhatTheRegistryDoes) {
    symbol *name = fresh_sym("debugged");
    Listener *x = make(), *client = make(), *stranger = make();
    PostCapture capture;
    // Debug posting is on just for the registry calls below and off again before the objects are
    // freed, so the frees add no lines to the counts.
    g_qor_debug = 1;
    ASSERT_EQ(object_register(nobox, name, x), x);
    ASSERT_EQ(object_register(nobox, name, x), x);
    object_attach(nobox, name, client);
    // Attaching a second time and detaching a listener that was never attached are done on
    // purpose: each has a debug line that is checked below.
    object_attach(nobox, name, client);
    object_detach(nobox, name, stranger);
    object_unregister(x);
    object_unregister(x);
    g_qor_debug = 0;
    const std::string n = name->name;
    size_t registering = 0;
    // Counts lines that start with the text. A search anywhere in the line would also find
    // "registering: " inside "unregistering: " and count too many.
    for (const auto &line : capture.lines())
        registering += line.text.rfind("registering: " + n + " in ", 0) == 0;
    EXPECT_EQ(registering, 2u);
    // Both unregisters post this line, including the first, which only lowers the count.
    EXPECT_EQ(capture.count("unregistering: " + n + " in "), 2u);
    EXPECT_TRUE(capture.contains("is already attached to object"));
    EXPECT_TRUE(capture.contains("wasn't attached to object"));
    EXPECT_TRUE(capture.contains("decrementing: " + n + " in "));
    EXPECT_TRUE(capture.contains(". ref count now 0"));
    object_free(stranger);
    object_free(client);
    object_free(x);
}

#if defined(__SANITIZE_ADDRESS__)
// Going on with the object passed instead of the result is caught: the
// refused newcomer's memory is poisoned.
TEST_F(Registration, UsingARefusedNewcomerIsCaught) {
    symbol *name = fresh_sym("misuse");
    Listener *holder = make();
    ASSERT_EQ(object_register(nobox, name, holder), holder);
    // The block runs in a child process, so the newcomer and the extra reference it gives the
    // holder exist only there. In this process the holder is still registered once.
    EXPECT_DEATH(
        {
            Listener *newcomer = make();
            void *held = object_register(nobox, name, newcomer);
            (void)held;
            newcomer->journal = nullptr; // the misuse
        },
        "use-after-free");
    object_free(holder);
}
#endif

} // namespace

namespace {

// A client of many servers leaves them in any order: each detach takes
// exactly that server, a second detach of it is refused by the table, and
// the servers left are still detached when the client goes.
TEST_F(Registration, AClientOfManyServersLeavesEachOnceInAnyOrder) {
    Listener *client = make();
    std::vector<Listener *> servers;
    for (int i = 0; i < 12; i++) {
        servers.push_back(make());
        // The servers were just made and have no names yet, so the attach is given a namespace to
        // work with.
        ASSERT_EQ(object_attach_byptr_register(client, servers.back(), nobox), QERR_NONE);
    }
    ASSERT_EQ(record_of(client)->servercount, 12);
    // The newest, the oldest, then one from the middle.
    for (size_t at : {size_t(11), size_t(0), size_t(5)}) {
        const int64_t before = record_of(client)->servercount;
        // Both detaches return QERR_NONE, so the result cannot tell them apart; the server count
        // shows that the second one took nothing.
        EXPECT_EQ(object_detach_byptr(client, servers[at]), QERR_NONE);
        EXPECT_EQ(record_of(client)->servercount, before - 1);
        EXPECT_EQ(object_detach_byptr(client, servers[at]), QERR_NONE);
        EXPECT_EQ(record_of(client)->servercount, before - 1) << "taken once only";
    }
    // Attaching again to one it left, and to one it still has.
    ASSERT_EQ(object_attach_byptr(client, servers[5]), QERR_NONE);
    ASSERT_EQ(object_attach_byptr(client, servers[3]), QERR_NONE);
    EXPECT_EQ(record_of(client)->servercount, 10);
    // Emptied so that only the pings are counted. All 12 servers send one, but numbers 11 and 0
    // have lost their client, which leaves 10.
    journal.clear();
    for (Listener *s : servers)
        object_notify(s, sym("ping"), nullptr);
    EXPECT_EQ(messages(journal).size(), 10u) << "each server it listens to, once";
    // Freed while still attached to ten servers, so the free itself has to take the client out of
    // their tables.
    object_free(client);
    for (Listener *s : servers) {
        // Stays null if the server has no registration any more. Otherwise its client table must
        // be missing or empty, since an entry left there would point to the freed client.
        reg_object *r = nullptr;
        symbol *ns = nullptr, *name = nullptr;
        if (object_findregisteredbyptr(&ns, &name, s) == QERR_NONE)
            r = object_findregistered_regob(ns, name);
        EXPECT_TRUE(!r || !r->r_clients || hashtab_getsize(r->r_clients) == 0);
        object_free(s);
    }
}

} // namespace
