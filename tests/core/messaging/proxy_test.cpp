// Proxies: the inlet number seen per thread and in the owner's field, its
// hiding while the owner sends, nesting, methods fixed at creation, the
// anything map, the connect check and where proxy inlets go in the chain.
#include "core/messaging/inout_internal.h"
#include "qor/legacy.h"
#include "support/post_capture.h"
#include "tests/core/wiring_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using namespace qor::test;
using Log = std::vector<std::string>;

// An owner whose int method records the inlet number (both ways) and,
// for value 1, sends 2 out of its outlet, which leads back into itself.
struct Owner {
    object ob;
    outlet *out;
    qlong field;
    std::vector<std::pair<qlong, qlong>> *seen; // (proxy_getinlet, field)
};

void owner_int(Owner *x, qlong v) {
    x->seen->push_back({proxy_getinlet(&x->ob), x->field});
    if (v == 1)
        outlet_int(x->out, 2);
    x->seen->push_back({proxy_getinlet(&x->ob), x->field});
}

qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("wiring_proxy_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, wM(owner_int), "int", ATOM_LONG, 0);
        return k;
    }();
    return c;
}

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override { wiring_log().clear(); }
    void TearDown() override {
        // Senders go first: a connection straight to an object (not to one
        // of its inlets) must not outlive the object.
        for (void *x : made)
            object_free(x);
    }
    template <typename T> T *keep(T *x) {
        made.push_back(x);
        return x;
    }
    std::vector<void *> made;
};

TEST_F(ProxyTest, TheNumberIsSeenDuringTheCallAndRestoredAfterNesting) {
    std::vector<std::pair<qlong, qlong>> seen;
    auto *x = keep(static_cast<Owner *>(object_alloc(owner_class())));
    x->seen = &seen;
    x->field = -5;
    x->out = intout(x);
    proxy *p = proxy_new(x, 3, &x->field);
    ASSERT_EQ(outlet_add(x->out, x), 0);

    object_method(p, gensym("int"), reinterpret_cast<void *>(1));
    // Outer call through inlet 3; the message sent back arrives at the
    // leftmost inlet and sees 0; afterwards 3 again. The field shows the
    // proxy's number throughout the proxy call.
    std::vector<std::pair<qlong, qlong>> expect = {{3, 3}, {0, 3}, {0, 3}, {3, 3}};
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(x->field, -5);
    EXPECT_EQ(proxy_getinlet(&x->ob), 0);

    seen.clear();
    owner_int(x, 5); // straight in, no proxy
    EXPECT_EQ(seen.front().first, 0);
    outlet_rm(x->out, x);
    proxy_delete(p);
}

TEST_F(ProxyTest, NestedProxyCallsKeepTheirOwnNumbers) {
    std::vector<std::pair<qlong, qlong>> seen;
    auto *x = keep(static_cast<Owner *>(object_alloc(owner_class())));
    x->seen = &seen;
    x->out = intout(x);
    proxy *inner = keep(proxy_new(x, 2, &x->field));
    proxy *outer = keep(proxy_new(x, 1, &x->field));
    ASSERT_EQ(outlet_add(x->out, proxy_getinletptr(inner)), 0);
    object_method(outer, gensym("int"), reinterpret_cast<void *>(1));
    std::vector<std::pair<qlong, qlong>> expect = {{1, 1}, {2, 2}, {2, 2}, {1, 1}};
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(x->field, 0);
    outlet_rm(x->out, proxy_getinletptr(inner));
}

TEST_F(ProxyTest, NumbersArePerThread) {
    std::vector<std::pair<qlong, qlong>> seen;
    auto *x = keep(static_cast<Owner *>(object_alloc(owner_class())));
    x->seen = &seen;
    x->out = intout(x);
    proxy *p = keep(proxy_new(x, 4, nullptr));
    object_method(p, gensym("int"), reinterpret_cast<void *>(7));
    qlong elsewhere = -1;
    std::thread([&] { elsewhere = proxy_getinlet(&x->ob); }).join();
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(seen.front().first, 4);
}

TEST_F(ProxyTest, MethodsAreFixedWhenTheProxyIsMade) {
    qorclass *c = receiver_class({"bang"});
    Receiver *x = keep(make_receiver(c, "X"));
    proxy *p = keep(proxy_new(x, 1, nullptr));
    class_addmethod(c, wM(r_int), "int", ATOM_LONG, 0);
    PostCapture cap;
    object_method(p, gensym("int"), reinterpret_cast<void *>(9));
    EXPECT_TRUE(cap.contains("doesn't understand \"int\"", POST_KIND_ERROR));
    EXPECT_TRUE(wiring_log().empty());
    object_method(p, gensym("bang"));
    EXPECT_EQ(wiring_log(), (Log{"X:bang"}));
    EXPECT_EQ(x->seen, 1);
}

TEST_F(ProxyTest, AnythingMapPutsTheSelectorFirst) {
    Receiver *x = keep(make_receiver(full_receiver_class(), "X"));
    proxy *p = keep(proxy_new(x, 2, nullptr));
    atom args[2];
    atom_setlong(&args[0], 1);
    atom_setlong(&args[1], 2);
    typedmess(reinterpret_cast<object *>(p), gensym("x"), 2, args);
    object_method(p, gensym("anythingmap"), gensym("m"));
    // The owner's "anything" is reached with the map selector; the received
    // selector comes first among the arguments.
    qorclass *c = receiver_class({});
    Receiver *y = keep(make_receiver(c, "Y"));
    static std::vector<std::string> got;
    got.clear();
    object_addmethod(y, wM(+[](Receiver *, symbol *s, void *n, atom *a) {
                         got.push_back(std::string(s->name) +
                                       atoms_text(reinterpret_cast<qlong>(n), a));
                     }),
                     "m", ATOM_CANT, 0);
    proxy *q = keep(proxy_new(y, 1, nullptr));
    object_method(q, gensym("anythingmap"), gensym("m"));
    typedmess(reinterpret_cast<object *>(q), gensym("x"), 2, args);
    EXPECT_EQ(wiring_log(), (Log{"X:x 1 2"}));
    EXPECT_EQ(got, (Log{"x 1 2"}));
}

TEST_F(ProxyTest, CheckinAcceptsWhatTheOwnerCanTake) {
    struct Case {
        std::initializer_list<const char *> methods;
        const char *type;
        qlong answer;
    } cases[] = {
        {{"foo"}, "foo", 0},    {{"anything"}, "bar", 0}, {{}, "bar", 1},
        {{"int"}, "list", 0},   {{"float"}, "int", 0},    {{}, "int", 1},
        {{"bang"}, "float", 1},
    };
    for (const Case &k : cases) {
        Receiver *x = keep(make_receiver(receiver_class(k.methods), "X"));
        if (std::find(k.methods.begin(), k.methods.end(), std::string("foo")) != k.methods.end())
            class_addmethod(qor::object_classrecord(&x->ob), wM(r_anything), "foo", ATOM_GIMME, 0);
        proxy *p = keep(proxy_new(x, 1, nullptr));
        auto answer = reinterpret_cast<qlong>(object_method(p, gensym("checkin"), gensym(k.type)));
        EXPECT_EQ(answer, k.answer) << k.type;
    }
}

TEST_F(ProxyTest, ProxyInletsTakeTheirPlaceInTheChain) {
    Receiver *x = keep(make_receiver(full_receiver_class(), "X"));
    proxy *two = keep(proxy_new(x, 2, nullptr));
    proxy *one = keep(proxy_new(x, 1, nullptr));
    proxy *three = keep(proxy_append(x, 3, nullptr));
    proxy *between = proxy_insert(x, 9, nullptr, one);
    EXPECT_EQ(inlet_nth(x, 1), proxy_getinletptr(one));
    EXPECT_EQ(inlet_nth(x, 2), proxy_getinletptr(between));
    EXPECT_EQ(inlet_nth(x, 3), proxy_getinletptr(two));
    EXPECT_EQ(inlet_nth(x, 4), proxy_getinletptr(three));
    EXPECT_TRUE(qor::object_classrecord(&x->ob)->c_flags & qor::CLASS_FLAG_PROXY_OWNER);

    // Lists through a proxy's inlet reach the owner's list method.
    atom a;
    atom_setlong(&a, 5);
    Receiver *src = keep(make_receiver(full_receiver_class(), "S"));
    src->out = outlet_new(src, nullptr);
    ASSERT_EQ(outlet_add(src->out, proxy_getinletptr(two)), 0);
    outlet_list(src->out, gensym("list"), 1, &a);
    EXPECT_EQ(wiring_log(), (Log{"X:list 5"}));
    EXPECT_EQ(x->seen, 2);

    inlet *old = proxy_setinletptr(one, nullptr);
    EXPECT_EQ(old->i_destination, &x->ob);
    EXPECT_EQ(proxy_getinletptr(one), nullptr);
    proxy *again = keep(proxy_new_forinlet(x, 1, nullptr, old));
    EXPECT_EQ(old->i_destination, reinterpret_cast<object *>(again));

    proxy_delete(between);
    EXPECT_EQ(inlet_nth(x, 2), proxy_getinletptr(two));
    EXPECT_EQ(inlet_count(x), 4);
}

} // namespace
