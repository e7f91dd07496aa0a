// Global symbols: references before and after binding, rebinding,
// unbinding with references left, classes kept apart under one name, the
// refusals, and keys that the joining underscore could confuse.
#include "tests/core/registry_fixtures.h"
#include "support/post_capture.h"

#include "qor/globalsymbol.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qor::test;

// Gives each test an empty journal, two listener classes and a fresh name to bind. The tests pair
// their own binds and references with unbinds and dereferences; the fixture only frees the
// listeners.
class GlobalSymbol : public testing::Test {
protected:
    std::vector<Heard> journal;
    qorclass *kind = listener_class("gs_kind");
    qorclass *other = listener_class("gs_other");
    std::string name = fresh_name("gs");
    std::vector<void *> made;

    // The class matters as well as the name, since a bound object is looked up under its own
    // class; without an argument it is kind.
    Listener *make(qorclass *c = nullptr) {
        Listener *x = listener_new(c ? c : kind, &journal);
        made.push_back(x);
        return x;
    }
    // Classes are registered under a name from fresh_name, so tests must ask for it and cannot use
    // the stem.
    const char *classname(qorclass *c) { return class_nameget(c)->name; }
    // Returns copies in delivery order, so an earlier result stays valid when the journal grows or
    // is cleared.
    std::vector<Heard> heard(const char *message) {
        std::vector<Heard> out;
        for (const Heard &h : journal)
            if (h.message == gensym(message))
                out.push_back(h);
        return out;
    }
    // Runs before the members are destroyed, so the journal the listeners point to still exists
    // while they are freed, newest first.
    void TearDown() override {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            object_free(*it);
    }
};

TEST_F(GlobalSymbol, ReferenceBeforeBindIsToldOfTheBinding) {
    Listener *user = make(), *owner = make();
    // Null means nothing is bound yet, but the reference still counts: it is what makes the user
    // hear the binding below.
    EXPECT_EQ(globalsymbol_reference(&user->ob, name.c_str(), classname(kind)), nullptr);
    ASSERT_EQ(globalsymbol_bind(&owner->ob, name.c_str()), 0);
    auto bound = heard("globalsymbol_binding");
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].receiver, user);
    EXPECT_EQ(bound[0].data, owner);
    EXPECT_EQ(globalsymbol_reference(&user->ob, name.c_str(), classname(kind)), owner);

    // The first owner is still bound at this point, so this bind has to replace it.
    Listener *second = make();
    ASSERT_EQ(globalsymbol_bind(&second->ob, name.c_str()), 0);
    bound = heard("globalsymbol_binding");
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[1].data, second) << "rebinding replaces and tells again";
    EXPECT_EQ(globalsymbol_reference(&user->ob, name.c_str(), classname(kind)), second);

    globalsymbol_unbind(&second->ob, name.c_str());
    // The same user took three references, one for each lookup above, and each needs its own
    // dereference.
    for (int i = 0; i < 3; i++)
        globalsymbol_dereference(&user->ob, name.c_str(), classname(kind));
}

TEST_F(GlobalSymbol, UnbindingKeepsTheNameUntilTheLastDereference) {
    Listener *user = make(), *owner = make(), *later = make();
    ASSERT_EQ(globalsymbol_bind(&owner->ob, name.c_str()), 0);
    EXPECT_EQ(globalsymbol_reference(&user->ob, name.c_str(), classname(kind)), owner);
    globalsymbol_unbind(&owner->ob, name.c_str());
    auto unbound = heard("globalsymbol_unbinding");
    ASSERT_EQ(unbound.size(), 1u);
    EXPECT_EQ(unbound[0].data, owner);

    // Still there, unbound: a new binding reaches the same user.
    ASSERT_EQ(globalsymbol_bind(&later->ob, name.c_str()), 0);
    // One, not two: the owner was bound before the user took its reference, so only the later
    // binding was heard.
    EXPECT_EQ(heard("globalsymbol_binding").size(), 1u);
    globalsymbol_unbind(&later->ob, name.c_str());
    // With the later owner already unbound, this drops the last hold on the name.
    globalsymbol_dereference(&user->ob, name.c_str(), classname(kind));

    // Gone: a new user starts from nothing and hears the next binding only.
    journal.clear();
    Listener *fresh = make();
    EXPECT_EQ(globalsymbol_reference(&fresh->ob, name.c_str(), classname(kind)), nullptr);
    EXPECT_TRUE(heard("globalsymbol_unbinding").empty());
    globalsymbol_dereference(&fresh->ob, name.c_str(), classname(kind));
}

// Name and class together pick the entry, so the second bind does not replace the first, and
// unbinding a leaves b in place.
TEST_F(GlobalSymbol, TwoClassesUnderOneNameAreIndependent) {
    Listener *a = make(kind), *b = make(other), *user = make();
    ASSERT_EQ(globalsymbol_bind(&a->ob, name.c_str()), 0);
    ASSERT_EQ(globalsymbol_bind(&b->ob, name.c_str()), 0);
    EXPECT_EQ(globalsymbol_reference(&user->ob, name.c_str(), classname(kind)), a);
    EXPECT_EQ(globalsymbol_reference(&user->ob, name.c_str(), classname(other)), b);
    globalsymbol_unbind(&a->ob, name.c_str());
    EXPECT_EQ(globalsymbol_reference(&user->ob, name.c_str(), classname(other)), b);
    // One dereference for each reference taken: one under kind and two under other.
    for (qorclass *c : {kind, other, other})
        globalsymbol_dereference(&user->ob, name.c_str(), classname(c));
    globalsymbol_unbind(&b->ob, name.c_str());
}

// Bind reports the refusal with -1 and reference with null. The other three calls return nothing
// the test could check, so it only asks that nobody was notified.
TEST_F(GlobalSymbol, EmptyNameIsRefusedEverywhere) {
    Listener *x = make();
    EXPECT_EQ(globalsymbol_bind(&x->ob, ""), -1);
    EXPECT_EQ(globalsymbol_bind(&x->ob, nullptr), -1);
    EXPECT_EQ(globalsymbol_reference(&x->ob, "", classname(kind)), nullptr);
    globalsymbol_unbind(&x->ob, "");
    globalsymbol_dereference(&x->ob, "", classname(kind));
    globalsymbol_notify(&x->ob, "", gensym("anything"), nullptr);
    EXPECT_TRUE(journal.empty());
}

TEST_F(GlobalSymbol, NamesWithTheJoiningUnderscoreDoNotCollide) {
    // a_b with class c against a with class b_c: one key text if the two
    // halves were simply joined.
    qorclass *c = listener_class("c");
    // Built from the first class's registered name so that the texts really match: a_b joined to c
    // and a joined to b_c both read a_b_c. This class has no notify method, as only the binding is
    // tested.
    qorclass *b_c = class_new((std::string("b_") + class_nameget(c)->name).c_str(), nullptr,
                              nullptr, sizeof(Listener), nullptr, 0);
    class_register(gensym("nobox"), b_c);
    std::string a = fresh_name("a");
    Listener *x = make(c), *y = make(b_c);
    PostCapture cap;
    ASSERT_EQ(globalsymbol_bind(&x->ob, (a + "_b").c_str()), 0);
    EXPECT_EQ(globalsymbol_bind(&y->ob, a.c_str()), 0);
    // The capture was opened before both binds, so a clash reported by either one would show here.
    EXPECT_FALSE(cap.contains("already bound"));
    globalsymbol_unbind(&x->ob, (a + "_b").c_str());
    globalsymbol_unbind(&y->ob, a.c_str());
}

// The owner binds but takes no reference, so exactly two listeners hear the message.
TEST_F(GlobalSymbol, NotifyReachesEveryReferencingClient) {
    Listener *owner = make(), *u1 = make(), *u2 = make();
    ASSERT_EQ(globalsymbol_bind(&owner->ob, name.c_str()), 0);
    globalsymbol_reference(&u1->ob, name.c_str(), classname(kind));
    globalsymbol_reference(&u2->ob, name.c_str(), classname(kind));
    // Only the address matters: it must reach the receivers unchanged.
    int data = 0;
    globalsymbol_notify(&owner->ob, name.c_str(), gensym("changed"), &data);
    auto got = heard("changed");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].data, &data);
    globalsymbol_dereference(&u1->ob, name.c_str(), classname(kind));
    globalsymbol_dereference(&u2->ob, name.c_str(), classname(kind));
    globalsymbol_unbind(&owner->ob, name.c_str());
}

// Notifications race with the last unbind on another thread; the entry
// must never be read after it was freed (the sanitizer watches).
TEST_F(GlobalSymbol, NotifyWhileAnotherThreadUnbinds) {
    // The owner never references the name, so it hears nothing, and the two threads do not both
    // append to the journal, which has no lock.
    Listener *owner = make();
    std::thread binder([&] {
        for (int i = 0; i < 500; i++) {
            // With no references held, each unbind removes the entry, so the loop keeps creating
            // and dropping it while the other thread looks it up.
            globalsymbol_bind(&owner->ob, name.c_str());
            globalsymbol_unbind(&owner->ob, name.c_str());
        }
    });
    // There is no result to check, since the name may be bound or not at any moment.
    for (int i = 0; i < 500; i++)
        globalsymbol_notify(&owner->ob, name.c_str(), gensym("ping"), nullptr);
    // The thread uses the owner and the name, so it must end before TearDown frees the listener;
    // destroying a thread that was not joined would also end the program.
    binder.join();
}

} // namespace
