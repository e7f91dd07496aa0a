// freeobject: the one free path. Subscribers hear "willfree" before the
// destructors, which run class first and then up the superclasses; a
// retained object stays; outlets and inlets go with their owner; bad
// pointers are reported; box objects hold their scheduler's region.
#include "core/classes/class_record.h"
#include "core/messaging/inout_internal.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "qor/registry.h"
#include "support/post_capture.h"
#include "tests/core/wiring_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;
using Log = std::vector<std::string>;

// Destructors and the notify method append here in the order they run, so one comparison checks
// both what happened and in which order. SetUp empties it.
Log g_events;

struct Watched {
    object ob;
    qlong freeing_seen;
};

// The value -1 stands for "no destructor has run yet"; watched_free overwrites it with the freeing
// counter as seen from inside the free.
qlong g_freeing_seen = -1;

void watched_free(Watched *) {
    g_freeing_seen = within_freeobject();
    g_events.push_back("class destructor");
}
void base_free(Watched *) { g_events.push_back("superclass destructor"); }

void *client_notify(Receiver *, symbol *, symbol *msg, void *, void *) {
    g_events.push_back(std::string("notify ") + msg->name);
    return nullptr;
}

// Builds a two-level hierarchy once. The superclass is linked by hand into the class record, and
// each level has its own destructor, so the log shows the order in which the free path climbs.
qorclass *watched_class(qorclass **base_out = nullptr) {
    static qorclass *base =
        class_new("free_base", nullptr, wM(base_free), sizeof(Watched), nullptr, 0);
    static qorclass *c = [] {
        qorclass *k =
            class_new("free_watched", nullptr, wM(watched_free), sizeof(Watched), nullptr, 0);
        k->c_superclass = base;
        return k;
    }();
    if (base_out)
        *base_out = base;
    return c;
}

class FreeobjectTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
};

TEST_F(FreeobjectTest, SubscribersHearWillfreeBeforeTheDestructorsRun) {
    qorclass *c = receiver_class({});
    class_addmethod(c, wM(client_notify), "notify", ATOM_CANT, 0);
    Receiver *client = make_receiver(c, "C");
    auto *x = static_cast<Watched *>(object_alloc(watched_class()));
    // Registration is what lets a client attach. It hands back the same pointer when the name was
    // free.
    ASSERT_EQ(object_register(gensym("nobox"), gensym("free_watched_one"), x), x);
    ASSERT_EQ(object_attach_byptr(client, x), QERR_NONE);
    freeobject(x);
    // Further notifications may lie between willfree and the destructors, so only the first and
    // the last two entries are fixed.
    ASSERT_GE(g_events.size(), 3u);
    EXPECT_EQ(g_events.front(), "notify willfree");
    EXPECT_EQ(g_events[g_events.size() - 2], "class destructor");
    EXPECT_EQ(g_events.back(), "superclass destructor");
    EXPECT_EQ(object_findregistered(gensym("nobox"), gensym("free_watched_one")), nullptr);
    object_free(client);
}

TEST_F(FreeobjectTest, ARetainedObjectStaysUntilItsLastRelease) {
    auto *x = static_cast<Watched *>(object_alloc(watched_class()));
    ASSERT_EQ(object_retain(x), QERR_NONE);
    // After the retain this call only gives up one hold: no destructor runs and the object stays
    // valid. The release that follows drops the last hold and does the real freeing.
    freeobject(x);
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(object_isnogood(x));
    object_release(x);
    EXPECT_EQ(g_events, (Log{"class destructor", "superclass destructor"}));
    // The freeing counter is up while the destructors run, and only then.
    EXPECT_EQ(g_freeing_seen, 1);
    EXPECT_EQ(within_freeobject(), 0);
}

TEST_F(FreeobjectTest, BadPointersAreReportedAndLeftAlone) {
    PostCapture cap;
    // A zeroed instance on the stack has no valid object header, so it must be reported and not
    // freed. The null pointer is reported in the same way, giving two errors.
    Watched fake = {};
    freeobject(&fake);
    freeobject(nullptr);
    EXPECT_EQ(cap.count("freeobject: ", POST_KIND_ERROR), 2u);
    EXPECT_TRUE(cap.contains(": bad object", POST_KIND_ERROR));
    EXPECT_TRUE(g_events.empty());
}

TEST_F(FreeobjectTest, OutletsAndInletsGoWithTheirOwner) {
    Receiver *x = make_receiver(full_receiver_class(), "X");
    Receiver *dst = make_receiver(full_receiver_class(), "D");
    object_obex_storelong(x, gensym("free_key"), 1);
    x->out = intout(x);
    // The results are dropped on purpose: the owner's lists are then the only way to reach this
    // outlet and the inlet below, and freeing the owner must find them there.
    outlet_new(x, nullptr);
    inlet_new(x, nullptr);
    proxy *p = proxy_new(x, 1, nullptr);
    ASSERT_EQ(outlet_add(x->out, dst), 0);
    ASSERT_EQ(outlet_add(x->out, proxy_getinletptr(p)), 0);
    // The proxy goes first, while x's outlet is still connected to its inlet. X is then freed
    // while still connected to dst, so both frees have to undo live connections.
    freeobject(p);
    // Everything the owner holds is released with it: the sanitizer's
    // leak check sees anything left over.
    freeobject(x);
    freeobject(dst);
}

TEST_F(FreeobjectTest, BoxObjectsHoldTheirSchedulersRegion) {
    qorclass *boxed = receiver_class({});
    // The flag is set on the class before the instance is made. It is what makes
    // freeobject_lock_enter return a region.
    boxed->c_flags |= CLASS_FLAG_BOX;
    Receiver *x = make_receiver(boxed, "B");
    critical region = freeobject_lock_enter(x);
    EXPECT_NE(region, nullptr);
    // EXPECT_NE does not stop the test, so the check keeps a null region out of critical_exit. A
    // region that was returned has been entered and must be left by the caller.
    if (region)
        critical_exit(region);
    Receiver *plain = make_receiver(full_receiver_class(), "P");
    EXPECT_EQ(freeobject_lock_enter(plain), nullptr);
    freeobject(x);
    freeobject(plain);
}

} // namespace
