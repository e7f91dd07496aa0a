// Delivery to the clients of a registration: the table's order, clients
// attached and detached (and freed) by a client on the way, notifications
// within notifications, and notifiers beside threads that attach and
// detach or hold the global region.
#include "tests/core/registry_fixtures.h"

#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/systhread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qor::test;

// A client that counts what it hears, notes itself in a shared order when
// given one, and may act once per notification.
struct Actor {
    object ob;
    std::vector<void *> *order;
    void (*act)(Actor *, symbol *message);
    void *context;
    qlong heard; // read and written atomically
};

void actor_notify(Actor *x, symbol *, symbol *message, void *, void *) {
    std::atomic_ref<qlong>(x->heard).fetch_add(1);
    if (x->order)
        x->order->push_back(x);
    if (x->act)
        x->act(x, message);
}

qlong heard(Actor *x) { return std::atomic_ref<qlong>(x->heard).load(); }

// The clients' actions reach the fixture through a static pointer, so
// what they use is public.
class NotifyClients : public testing::Test {
public:
    qorclass *kind = nullptr;
    symbol *nobox = sym("nobox");
    symbol *name = fresh_sym("server");
    Listener *server = nullptr;
    std::vector<void *> order;
    std::vector<Actor *> clients;

    void SetUp() override {
        kind = class_new(fresh_name("actor").c_str(), nullptr, nullptr, sizeof(Actor), nullptr, 0);
        class_addmethod(kind, M(actor_notify), "notify", ATOM_CANT, 0);
        class_register(nobox, kind);
        server = listener_new(listener_class("server"), nullptr);
        ASSERT_EQ(object_register(nobox, name, server), server);
    }
    void TearDown() override {
        for (Actor *c : clients)
            object_free(c);
        object_free(server);
    }
    Actor *attach_new() {
        auto *c = static_cast<Actor *>(object_alloc(kind));
        c->order = &order;
        clients.push_back(c);
        EXPECT_EQ(object_attach(nobox, name, c), server);
        return c;
    }
    // The clients as the registration's table holds them, in its order.
    std::vector<void *> table_order() {
        std::vector<void *> keys;
        reg_object *r = object_findregistered_regob(nobox, name);
        hashtab_funall(
            r->r_clients,
            [](void *entry, void *out) -> qlong {
                static_cast<std::vector<void *> *>(out)->push_back(
                    static_cast<hashtab_entry *>(entry)->e_key);
                return 0;
            },
            &keys);
        return keys;
    }
    std::vector<void *> notify(const char *message = "changed") {
        order.clear();
        object_notify(server, sym(message), nullptr);
        return order;
    }
    void forget(Actor *c) { clients.erase(std::find(clients.begin(), clients.end(), c)); }
};

TEST_F(NotifyClients, EveryClientOnceInTheTablesOrderAcrossChanges) {
    for (int i = 0; i < 60; i++)
        attach_new();
    EXPECT_EQ(notify(), table_order());
    EXPECT_EQ(notify(), table_order()) << "the second notification reads the same list";

    for (int i = 0; i < 60; i += 6)
        object_detach(nobox, name, clients[size_t(i)]);
    for (int i = 0; i < 5; i++)
        attach_new();
    const std::vector<void *> now = table_order();
    EXPECT_EQ(now.size(), 55u);
    EXPECT_EQ(notify(), now);

    // A freed client leaves the table and is never told again.
    Actor *gone = clients.back();
    forget(gone);
    object_free(gone);
    EXPECT_EQ(notify(), table_order());
    EXPECT_EQ(std::count(order.begin(), order.end(), gone), 0);
}

// The list a notification reads follows every single attach and detach
// as the table orders its clients, skipping a client that has no notify
// method, without being made again from the table.
TEST_F(NotifyClients, EachAttachAndDetachKeepsTheTablesOrder) {
    qorclass *mute = class_new(fresh_name("mute").c_str(), nullptr, nullptr, sizeof(Actor),
                               nullptr, 0);
    class_register(nobox, mute);
    auto *silent = static_cast<Actor *>(object_alloc(mute));
    ASSERT_EQ(object_attach(nobox, name, silent), server);
    for (int i = 0; i < 30; i++)
        attach_new();
    const auto told = [this, silent] {
        std::vector<void *> expected = table_order();
        expected.erase(std::remove(expected.begin(), expected.end(), silent), expected.end());
        return expected;
    };
    ASSERT_EQ(notify(), told());
    std::vector<Actor *> detached;
    for (int step = 0; step < 40; step++) {
        SCOPED_TRACE(step);
        if (step % 3 == 2 && !detached.empty()) {
            ASSERT_EQ(object_attach(nobox, name, detached.back()), server);
            detached.pop_back();
        } else if (step % 3 == 1) {
            Actor *c = clients[size_t(step * 7) % clients.size()];
            if (std::find(detached.begin(), detached.end(), c) == detached.end()) {
                object_detach(nobox, name, c);
                detached.push_back(c);
            }
        } else {
            attach_new();
        }
        EXPECT_EQ(notify(), told());
    }
    object_detach(nobox, name, silent);
    EXPECT_EQ(notify(), told());
    object_free(silent);
}

// The first client told detaches (or frees) every other client: none of
// them is told after that, in this notification or the next.
TEST_F(NotifyClients, ClientsDetachedOnTheWayAreNotToldAfterwards) {
    for (bool freeing : {false, true}) {
        SCOPED_TRACE(freeing ? "freed" : "detached");
        for (Actor *c : clients)
            object_free(c);
        clients.clear();
        for (int i = 0; i < 40; i++)
            attach_new()->context = &freeing;
        // The first told takes every other client out.
        static NotifyClients *fixture;
        fixture = this;
        for (Actor *c : clients)
            c->act = [](Actor *self, symbol *message) {
                if (message != sym("changed") || fixture->order.size() != 1)
                    return;
                const bool frees = *static_cast<bool *>(self->context);
                for (Actor *other : std::vector<Actor *>(fixture->clients)) {
                    if (other == self)
                        continue;
                    if (frees) {
                        fixture->forget(other);
                        object_free(other);
                    } else {
                        object_detach(fixture->nobox, fixture->name, other);
                    }
                }
            };
        const std::vector<void *> told = notify();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(notify("again"), told);

        if (!freeing) {
            // The detached can come back, and then hear again.
            for (Actor *c : clients) {
                c->act = nullptr;
                if (c != told[0])
                    object_attach(nobox, name, c);
            }
            EXPECT_EQ(notify(), table_order());
            EXPECT_EQ(order.size(), 40u);
        }
    }
}

// A client attached on the way hears every later notification once.
TEST_F(NotifyClients, ClientsAttachedOnTheWayHearWhatFollows) {
    for (int i = 0; i < 10; i++)
        attach_new();
    static NotifyClients *fixture;
    static Actor *newcomer;
    fixture = this;
    newcomer = nullptr;
    clients[3]->act = [](Actor *, symbol *) {
        if (!newcomer)
            newcomer = fixture->attach_new();
    };
    notify();
    ASSERT_NE(newcomer, nullptr);
    const qlong before = heard(newcomer);
    EXPECT_EQ(notify(), table_order());
    EXPECT_EQ(heard(newcomer), before + 1);
    EXPECT_EQ(table_order().size(), 11u);
}

// A client's notification sends another to the same clients after
// detaching one of them: neither the inner nor the rest of the outer
// notification reaches it, and the outer goes on in order.
TEST_F(NotifyClients, NotificationsWithinNotificationsSeeTheChanges) {
    for (int i = 0; i < 12; i++)
        attach_new();
    static NotifyClients *fixture;
    static Actor *victim;
    fixture = this;
    const std::vector<void *> before = table_order();
    auto *first = static_cast<Actor *>(before[0]);
    victim = static_cast<Actor *>(before[7]);
    first->act = [](Actor *, symbol *message) {
        if (message != sym("outer"))
            return;
        object_detach(fixture->nobox, fixture->name, victim);
        object_notify(fixture->server, sym("inner"), nullptr);
    };
    notify("outer");
    std::vector<void *> rest = before;
    rest.erase(rest.begin() + 7);
    // first (outer), then the inner notification to everyone left, then
    // the outer one goes on from the second client.
    std::vector<void *> expected{first};
    expected.insert(expected.end(), rest.begin(), rest.end());
    expected.insert(expected.end(), rest.begin() + 1, rest.end());
    EXPECT_EQ(order, expected);
    EXPECT_EQ(heard(victim), 0);
}

// Notifiers on several threads while others attach and detach clients of
// the same registration: every client that stays attached hears every
// notification exactly once.
TEST(NotifyThreads, NotifiersBesideAttachAndDetach) {
    constexpr int kNotifiers = 3, kChurners = 2, kSteady = 8, kTransient = 6, kRounds = 400;
    symbol *nobox = sym("nobox"), *name = fresh_sym("busy");
    qorclass *kind =
        class_new(fresh_name("counter").c_str(), nullptr, nullptr, sizeof(Actor), nullptr, 0);
    class_addmethod(kind, M(actor_notify), "notify", ATOM_CANT, 0);
    class_register(nobox, kind);
    Listener *server = listener_new(listener_class("busy_server"), nullptr);
    ASSERT_EQ(object_register(nobox, name, server), server);
    std::vector<Actor *> steady, transient;
    for (int i = 0; i < kSteady + kChurners * kTransient; i++) {
        auto *c = static_cast<Actor *>(object_alloc(kind));
        (i < kSteady ? steady : transient).push_back(c);
    }
    for (Actor *c : steady)
        ASSERT_EQ(object_attach(nobox, name, c), server);

    std::atomic<int> notifying{kNotifiers};
    std::vector<std::thread> threads;
    for (int t = 0; t < kChurners; t++)
        threads.emplace_back([&, t] {
            const auto mine = transient.begin() + t * kTransient;
            while (notifying.load() > 0)
                for (auto c = mine; c != mine + kTransient; ++c) {
                    object_attach(nobox, name, *c);
                    object_detach(nobox, name, *c);
                }
        });
    for (int t = 0; t < kNotifiers; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; i++)
                object_notify(server, sym("tick"), nullptr);
            notifying--;
        });
    for (auto &th : threads)
        th.join();

    for (Actor *c : steady)
        EXPECT_EQ(heard(c), kNotifiers * kRounds);
    for (Actor *c : transient)
        EXPECT_LE(heard(c), kNotifiers * kRounds);
    for (Actor *c : transient)
        object_free(c);
    object_notify(server, sym("tick"), nullptr);
    for (Actor *c : steady)
        EXPECT_EQ(heard(c), kNotifiers * kRounds + 1) << "the transients are gone";
    for (Actor *c : steady)
        object_free(c);
    object_free(server);
}

// A notifier holding a lock of its own that another thread takes inside
// the global region, as a value pushed under a parameter's region beside a
// scheduler's pass that sets values: every step of delivery (the list made
// for a new registration, clients checked after a change under way, old
// lists let go) stays out of the global region, or the two threads wait
// for each other.
TEST(NotifyThreads, ANotifierUnderALockTheGlobalRegionsHolderTakes) {
    constexpr int kRounds = 300;
    symbol *nobox = sym("nobox"), *busy = fresh_sym("churned");
    qorclass *kind =
        class_new(fresh_name("holder").c_str(), nullptr, nullptr, sizeof(Actor), nullptr, 0);
    class_addmethod(kind, M(actor_notify), "notify", ATOM_CANT, 0);
    class_register(nobox, kind);
    auto *fresh_client = static_cast<Actor *>(object_alloc(kind));
    auto *steady = static_cast<Actor *>(object_alloc(kind));
    auto *transient = static_cast<Actor *>(object_alloc(kind));
    Listener *churned = listener_new(listener_class("churned_server"), nullptr);
    ASSERT_EQ(object_register(nobox, busy, churned), churned);
    ASSERT_EQ(object_attach(nobox, busy, steady), churned);
    critical own = nullptr;
    critical_new(&own);
    std::atomic<bool> done{false};
    std::thread pass([&] {
        while (!done.load()) {
            critical_enter(nullptr);
            critical_enter(own);
            critical_exit(own);
            critical_exit(nullptr);
            std::this_thread::yield();
        }
    });
    std::thread churner([&] {
        while (!done.load()) {
            object_attach(nobox, busy, transient);
            object_detach(nobox, busy, transient);
        }
    });
    qlong told = 0; // what the fresh registrations' client heard of "changed"
    for (int i = 0; i < kRounds; i++) {
        Listener *server = listener_new(listener_class("held_server"), nullptr);
        symbol *name = fresh_sym("held");
        ASSERT_EQ(object_register(nobox, name, server), server);
        ASSERT_EQ(object_attach(nobox, name, fresh_client), server);
        const qlong before = heard(fresh_client);
        critical_enter(own);
        object_notify(server, sym("changed"), nullptr);
        object_notify(churned, sym("changed"), nullptr);
        critical_exit(own);
        told += heard(fresh_client) - before;
        object_free(server);
    }
    done = true;
    pass.join();
    churner.join();
    critical_free(own);
    EXPECT_EQ(told, kRounds);
    EXPECT_EQ(heard(steady), kRounds);
    for (Actor *c : {fresh_client, steady, transient})
        object_free(c);
    object_free(churned);
}

} // namespace
