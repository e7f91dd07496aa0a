// Attachment and notification: delivery order (self, clients, box),
// attach and detach bookkeeping on both sides, subscriptions with class
// filters, containers' notifications, and registration from many threads.
#include "core/containers/container_notify.h"
#include "core/objects/obex_services.h"
#include "tests/core/registry_fixtures.h"
#include "support/post_capture.h"

#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qor::test;

// Sends notices through registered objects and reads back from one journal who heard them, in what
// order and with which name, sender and data. Listeners made by the fixture write to that journal,
// so a test clears it before a step whose entries it wants to see alone. The tests attach, detach,
// subscribe or set a box, notify, and then compare the journal with the flags and counts kept in
// the objects' records. The threaded test keeps a separate journal in each thread instead.
class Notify : public testing::Test {
protected:
    std::vector<Heard> journal;
    qorclass *kind = listener_class("notify_kind");
    symbol *nobox = sym("nobox");
    std::vector<void *> made;

    // What this returns belongs to made and is freed in TearDown, so a test must not free it too.
    // Tests that free a listener themselves call listener_new directly.
    Listener *make(qorclass *c = nullptr) {
        Listener *x = listener_new(c ? c : kind, &journal);
        made.push_back(x);
        return x;
    }
    // Freed newest first: clients before the objects they listen to.
    void TearDown() override {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            object_free(*it);
    }
    Listener *registered(symbol *name, qorclass *c = nullptr) {
        Listener *x = make(c);
        EXPECT_EQ(object_register(nobox, name, x), x);
        return x;
    }
};

TEST_F(Notify, SelfThenClientsThenTheBox) {
    qorclass *boxed = listener_class("notify_boxed", true, CLASS_FLAG_BOX);
    symbol *boxname = fresh_sym("box"), *name = fresh_sym("inbox");
    Listener *box = registered(boxname);
    Listener *x = registered(name, boxed);
    Listener *client = make(), *boxclient = make();
    // The box is set by hand here. It is registered under its own name, which lets it pass the
    // notice on to clients of its own.
    record_of(x)->box = &box->ob;
    ASSERT_EQ(object_attach(nobox, name, x), x) << "attaching to itself";
    EXPECT_TRUE(record_of(x)->flags & OBEX_FLAG_SELFNOTIFY);
    ASSERT_EQ(object_attach(nobox, name, client), x);
    ASSERT_EQ(object_attach(nobox, boxname, boxclient), box);

    int data = 0;
    EXPECT_EQ(object_notify(x, sym("changed"), &data), QERR_NONE);
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0].receiver, x);
    EXPECT_EQ(journal[1].receiver, client);
    EXPECT_EQ(journal[2].receiver, boxclient);
    // The first two entries come from x's own registration. The third is checked apart because the
    // box replaces both name and sender.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(journal[i].name, name);
        EXPECT_EQ(journal[i].sender, x);
    }
    EXPECT_EQ(journal[2].name, boxname);
    EXPECT_EQ(journal[2].sender, box) << "the box tells its own clients";
    for (const Heard &h : journal) {
        EXPECT_EQ(h.message, sym("changed"));
        EXPECT_EQ(h.data, &data);
    }

    // Detaching from itself stops self-notification.
    journal.clear();
    EXPECT_EQ(object_detach(nobox, name, x), QERR_NONE);
    object_notify(x, sym("again"), nullptr);
    ASSERT_FALSE(journal.empty());
    // Self comes first in the order, so x would stand here if it still heard itself.
    EXPECT_EQ(journal[0].receiver, client);
    record_of(x)->box = nullptr;
}

// Whether a notice would reach anyone but the one who caused it: asked
// once by a caller with two notices to send, after the first notice. It
// answers as that notice did.
TEST_F(Notify, WhetherANoticeReachesAnyoneButTheOneWhoCausedIt) {
    qorclass *boxed = listener_class("notify_reach_boxed", true, CLASS_FLAG_BOX);
    symbol *name = fresh_sym("reach");
    Listener *x = registered(name, boxed);
    symbol *boxname = fresh_sym("reachbox");
    Listener *cause = make(), *other = make(), *box = registered(boxname);
    // Sends the notice first and then asks, holding both answers to the same expectation. The
    // journal is cleared on entry, so entries from an earlier step can't make a silent notice look
    // heard.
    auto reaches = [&](const char *label, bool expected) {
        journal.clear();
        object_notify_skipping(x, sym("m"), nullptr, cause);
        EXPECT_EQ(!journal.empty(), expected) << label << ": what the notice did";
        EXPECT_EQ(object_notify_reaches_others(x, cause), expected) << label;
    };
    EXPECT_FALSE(object_notify_reaches_others(make(), cause)) << "no extension";
    EXPECT_FALSE(object_notify_reaches_others(nullptr, cause));
    reaches("nobody attached", false);
    ASSERT_EQ(object_attach(nobox, name, cause), x);
    reaches("the one who caused it alone", false);
    // With nobody to pass over, cause counts as a listener like the others, though the answer just
    // before was false.
    EXPECT_TRUE(object_notify_reaches_others(x, nullptr)) << "passing over nobody";
    ASSERT_EQ(object_attach(nobox, name, other), x);
    reaches("another client", true);
    ASSERT_EQ(object_detach(nobox, name, other), QERR_NONE);
    reaches("the other gone", false);
    ASSERT_EQ(object_attach(nobox, name, x), x);
    reaches("x hears itself", true);
    ASSERT_EQ(object_detach(nobox, name, x), QERR_NONE);
    reaches("no more", false);
    record_of(x)->box = &box->ob;
    ASSERT_EQ(object_attach(nobox, boxname, other), box);
    reaches("its box", true);
    // Now nobody is left to count: cause is both the box and x's only client, and other listens to
    // the former box alone.
    record_of(x)->box = &cause->ob;
    reaches("its box the one who caused it", false);
    // The box and cause were made after x and are freed before it, so a box left set would point
    // at freed memory while x still exists.
    record_of(x)->box = nullptr;
}

TEST_F(Notify, UserInterfaceBoxesAndPlainObjectsDoNotPassToABox) {
    qorclass *ui = listener_class("notify_ui", true, CLASS_FLAG_BOX | CLASS_FLAG_UI);
    symbol *boxname = fresh_sym("box");
    Listener *box = registered(boxname);
    Listener *boxclient = make();
    ASSERT_EQ(object_attach(nobox, boxname, boxclient), box);
    // The first class adds CLASS_FLAG_UI to the box flag, the second is made without asking for
    // the box flag. Neither x has clients, so an entry in the journal could only come by way of
    // the box.
    for (qorclass *c : {ui, kind}) {
        Listener *x = registered(fresh_sym("held"), c);
        record_of(x)->box = &box->ob;
        object_notify(x, sym("changed"), nullptr);
        record_of(x)->box = nullptr;
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(Notify, WhoIsToldNothing) {
    Listener *plain = make();
    // Having nobody to tell is no error, whereas a null pointer or a zeroed struct that did not
    // come from object_alloc gives QERR_GENERIC.
    EXPECT_EQ(object_notify(plain, sym("m"), nullptr), QERR_NONE) << "no extension";
    EXPECT_EQ(object_notify(nullptr, sym("m"), nullptr), QERR_GENERIC);
    object bogus{};
    EXPECT_EQ(object_notify(&bogus, sym("m"), nullptr), QERR_GENERIC);
    EXPECT_EQ(object_notify_specific(&bogus, sym("m"), nullptr, plain), QERR_GENERIC);

    // A client without a notify method is skipped; the others still hear.
    symbol *name = fresh_sym("deaf");
    Listener *x = registered(name);
    Listener *deaf = make(listener_class("notify_deaf", false));
    Listener *hearing = make();
    object_attach(nobox, name, deaf);
    object_attach(nobox, name, hearing);
    object_notify(x, sym("m"), nullptr);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].receiver, hearing);
    EXPECT_TRUE(journal.size() == 1);
}

TEST_F(Notify, AttachAndDetachKeepBothSidesInStep) {
    symbol *a = fresh_sym("a"), *b = fresh_sym("b"), *c = fresh_sym("c");
    Listener *xa = registered(a), *xc = registered(c);
    registered(b);
    Listener *client = make(), *stranger = make();

    EXPECT_EQ(object_attach(nobox, a, client), xa);
    EXPECT_EQ(object_attach(nobox, a, client), xa) << "a second attach changes nothing";
    object_attach(nobox, b, client);
    object_attach(nobox, c, client);
    // Four attaches give a count of 3, because the repeated one to a returned the server without
    // being counted.
    EXPECT_EQ(record_of(client)->servercount, 3);
    EXPECT_TRUE(record_of(xa)->flags & OBEX_FLAG_HASCLIENTS);
    object_notify(xa, sym("once"), nullptr);
    EXPECT_EQ(journal.size(), 1u);

    // Never attached: nothing changes.
    EXPECT_EQ(object_detach(nobox, a, stranger), QERR_NONE);
    EXPECT_EQ(record_of(client)->servercount, 3);
    EXPECT_TRUE(record_of(xa)->flags & OBEX_FLAG_HASCLIENTS);

    EXPECT_EQ(object_detach(nobox, b, client), QERR_NONE);
    EXPECT_EQ(record_of(client)->servercount, 2);
    // Detaching by pointer needs neither namespace nor name, and lowers the count just as
    // detaching by name does.
    EXPECT_EQ(object_detach_byptr(client, xc), QERR_NONE);
    EXPECT_EQ(record_of(client)->servercount, 1);
    // At a count of 1 the servers field holds the server itself, so code must read servercount
    // before it treats the field as a list.
    EXPECT_EQ(record_of(client)->servers, xa) << "one server is kept without a list";
    EXPECT_EQ(object_detach(nobox, a, client), QERR_NONE);
    EXPECT_EQ(record_of(client)->servercount, 0);
    // The flag stayed set when a stranger was detached and falls only now, with the last client.
    EXPECT_FALSE(record_of(xa)->flags & OBEX_FLAG_HASCLIENTS);

    journal.clear();
    object_notify(xa, sym("nobody"), nullptr);
    EXPECT_TRUE(journal.empty());

    EXPECT_EQ(object_attach(nobox, fresh_sym("none"), client), nullptr);
    EXPECT_EQ(object_attach(nobox, a, nullptr), nullptr);
    // An unknown name is an error, unlike the stranger above, whose detach from an existing
    // registration gave QERR_NONE.
    EXPECT_EQ(object_detach(nobox, fresh_sym("none"), client), QERR_GENERIC);
    EXPECT_EQ(object_detach(nobox, a, nullptr), QERR_GENERIC);
}

TEST_F(Notify, AFreedClientLeavesEveryServer) {
    symbol *a = fresh_sym("a"), *b = fresh_sym("b");
    Listener *xa = registered(a), *xb = registered(b);
    // Made without make() because the test frees it; in made it would be freed a second time.
    Listener *client = listener_new(kind, &journal);
    object_attach(nobox, a, client);
    object_attach(nobox, b, client);
    object_free(client);
    object_notify(xa, sym("after"), nullptr);
    object_notify(xb, sym("after"), nullptr);
    EXPECT_TRUE(journal.empty());
    // A cleared flag shows that the client was taken out of the server's bookkeeping, and not
    // merely skipped on delivery.
    EXPECT_FALSE(record_of(xa)->flags & OBEX_FLAG_HASCLIENTS);
}

TEST_F(Notify, AttachingByPointer) {
    PostCapture capture;
    Listener *x = make(), *client = make();
    // Attaching by pointer needs x to be registered already. The failure is also posted as an
    // error naming both classes, which are the same here.
    EXPECT_EQ(object_attach_byptr(client, x), QERR_GENERIC);
    std::string classname = object_classname(x)->name;
    EXPECT_TRUE(capture.contains("object_attach_byptr: " + classname +
                                     " is not registered. trying to attach " + classname,
                                 POST_KIND_ERROR));
    EXPECT_EQ(object_detach_byptr(client, x), QERR_GENERIC);

    // This variant registers x in the given namespace when needed, under a unique symbol, and
    // clients then see that symbol as the name.
    EXPECT_EQ(object_attach_byptr_register(client, x, nobox), QERR_NONE);
    symbol *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(nullptr, &name, x), QERR_NONE);
    EXPECT_EQ(symbol_is_unique(name), 1);
    object_notify(x, sym("hello"), nullptr);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].name, name);
    EXPECT_EQ(object_detach_byptr(client, x), QERR_NONE);
}

TEST_F(Notify, SubscribersWaitForTheirClass) {
    qorclass *wanted = listener_class("notify_wanted");
    symbol *name = fresh_sym("awaited");
    Listener *filtered = make(), *any = make(), *client = make();
    // The extra object of the wanted class is made only to get its class name symbol. Nothing is
    // registered under the name yet, so subscribing returns nullptr.
    EXPECT_EQ(object_subscribe(nobox, name, object_classname(&make(wanted)->ob), filtered),
              nullptr);
    EXPECT_EQ(object_subscribe(nobox, name, nullptr, any), nullptr);
    EXPECT_EQ(object_subscribe(nobox, name, nullptr, any), nullptr) << "subscribed already";

    // An object of another class: only the unfiltered subscriber attaches.
    Listener *other = registered(name);
    // One entry also shows that subscribing any twice did not attach or tell it twice.
    ASSERT_EQ(messages(journal), std::vector<std::string>{"subscribe_attach"});
    EXPECT_EQ(journal[0].receiver, any);
    EXPECT_EQ(journal[0].sender, other);
    EXPECT_EQ(journal[0].data, other);
    // Frees the name for the next object. The subscriptions outlast it, as both subscribers attach
    // to x below.
    EXPECT_EQ(object_unregister(other), QERR_NONE);

    // An object of the wanted class: both attach, and every client hears.
    journal.clear();
    Listener *x = registered(name, wanted);
    // A plain attach sends no subscribe_attach, so the count below is 2 and not 3.
    object_attach(nobox, name, client);
    std::vector<void *> told;
    for (const Heard &h : journal) {
        EXPECT_EQ(h.message, sym("subscribe_attach"));
        told.push_back(h.receiver);
    }
    EXPECT_EQ(told.size(), 2u);
    // Looked up by receiver, since the test does not fix the order in which subscribers are told.
    EXPECT_NE(std::find(told.begin(), told.end(), filtered), told.end());
    EXPECT_NE(std::find(told.begin(), told.end(), any), told.end());

    ASSERT_EQ(object_unsubscribe(nobox, name, nullptr, any), QERR_NONE);
    EXPECT_EQ(object_unsubscribe(nobox, name, nullptr, any), QERR_GENERIC);
    journal.clear();
    object_notify(x, sym("m"), nullptr);
    // Three were attached: filtered, any and client. Unsubscribing any detached it as well, which
    // leaves 2.
    EXPECT_EQ(journal.size(), 2u) << "the unsubscribed client is detached";
    EXPECT_NE(object_regob_subscription_entry_lookup(nobox, name), nullptr);
    // The null class differs from the one filtered subscribed with, and the call still finds the
    // subscription.
    ASSERT_EQ(object_unsubscribe(nobox, name, nullptr, filtered), QERR_NONE);
    EXPECT_EQ(object_regob_subscription_entry_lookup(nobox, name), nullptr)
        << "the entry goes with its last subscriber";
    EXPECT_EQ(object_unsubscribe(nobox, name, nullptr, nullptr), QERR_GENERIC);
}

TEST_F(Notify, SubscribingToWhatIsRegisteredAttachesAtOnce) {
    symbol *name = fresh_sym("present");
    Listener *x = registered(name);
    Listener *client = make(), *subscriber = make();
    object_attach(nobox, name, client);
    // The filter applies only to later registrations.
    EXPECT_EQ(object_subscribe(nobox, name, sym("no_such_class"), subscriber), x);
    // The subscriber attached although x is not of the class it named.
    ASSERT_EQ(messages(journal), std::vector<std::string>{"subscribe_attach"});
    EXPECT_EQ(journal[0].receiver, subscriber) << "only the subscriber is told";
    EXPECT_EQ(object_subscribe(nobox, name, nullptr, nullptr), nullptr);
    // Ends the subscription before TearDown frees the subscriber.
    object_unsubscribe(nobox, name, nullptr, subscriber);
}

TEST_F(Notify, ContainersTellTheirClients) {
    hashtab *table = hashtab_new(0);
    symbol *name = fresh_sym("table");
    ASSERT_EQ(object_register(nobox, name, table), table);
    Listener *client = make();
    object_attach(nobox, name, client);
    hashtab_storelong(table, sym("k"), 1);
    ASSERT_FALSE(journal.empty());
    // The data is the key that was stored. Only the first entry is checked, so further notices
    // from the store would not fail the test.
    EXPECT_EQ(journal[0].message, sym("hashtab_entry_new"));
    EXPECT_EQ(journal[0].sender, table);
    EXPECT_EQ(journal[0].data, sym("k"));
    // The table is not in made and is freed here, ahead of its client, so the client is detached
    // first.
    object_detach(nobox, name, client);
    object_free(table);
}

// Registrations, attachments and notifications from several threads at
// once: every client hears exactly what was sent to what it attached to.
TEST_F(Notify, ManyThreadsRegisterAttachAndNotify) {
    constexpr int kThreads = 4, kRounds = 200;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            // Each thread has its own journal because the vector has no lock. The names differ
            // too: thread 2 in round 17 uses "mt_2_17".
            std::vector<Heard> mine;
            for (int i = 0; i < kRounds; i++) {
                symbol *name = sym(("mt_" + std::to_string(t) + "_" + std::to_string(i)).c_str());
                Listener *x = listener_new(kind, nullptr);
                Listener *client = listener_new(kind, &mine);
                if (object_register(nobox, name, x) != x || object_attach(nobox, name, client) != x)
                    mismatches++;
                object_notify(x, sym("ping"), nullptr);
                // Freed while the client is still attached, so that the client hears "free".
                // Swapping the two frees would lose that notice.
                object_free(x);
                object_free(client);
            }
            // Each thread expects 200 of either message. A lost notice lowers the count and a
            // doubled one raises it, so both show up as a mismatch.
            for (const char *message : {"ping", "free"})
                if (std::count_if(mine.begin(), mine.end(), [&](const Heard &h) {
                        return h.message == sym(message);
                    }) != kRounds)
                    mismatches++;
        });
    }
    // The threads use locals of this test by reference, so they must be joined before the result
    // is read and the test returns.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
