// Event contexts: the per-thread stack, the pool and its overflow to the
// heap, purging a freed object, the reporter's names and output, the
// global event notifier, and user gestures with their subscribers.
#include "runtime/events/eventcontext_internal.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include "core/classes/class_record.h"
#include "patcher/patcher_entries.h"
#include "patcher/patcher_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::test::PostCapture;

// Ends whatever a failed test left open, so the next one starts clean.
class EventContextTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so each test below may take it
    // that its thread starts with an empty stack.
    void SetUp() override {
        qor::test::boot();
        ASSERT_EQ(eventcontext_get(), nullptr);
    }
    // Each end pops one record, so the loop stops once the stack is empty. The stack belongs to
    // the thread, so this reaches only what the test's own thread left open; worker threads must
    // end their own contexts.
    void TearDown() override {
        while (eventcontext_get())
            eventcontext_end();
    }
};

TEST_F(EventContextTest, BeginStacksEndPopsAndEndWithoutContextDoesNothing) {
    eventcontext_end(); // nothing open: nothing happens
    int owner = 0, data = 0;
    // The third argument lands in data and the fourth in object. Two different addresses are
    // passed, so a mix-up of the two would show below.
    eventcontext *outer = eventcontext_begin(EVENTCONTEXT_QUEUE, 0, nullptr, &owner);
    eventcontext *inner =
        eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_MOUSE, &data, nullptr);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(eventcontext_get(), inner);
    EXPECT_EQ(inner->previous, outer);
    EXPECT_EQ(outer->previous, nullptr);
    EXPECT_EQ(inner->kind, EVENTCONTEXT_UI);
    EXPECT_EQ(inner->variant, EVENTCONTEXT_VARIANT_MOUSE);
    EXPECT_EQ(inner->data, &data);
    EXPECT_EQ(outer->object, &owner);
    // Consecutive serials can be expected only because no other thread opens a context between the
    // two begins. The tests with several threads ask only that serials differ.
    EXPECT_EQ(inner->serial, outer->serial + 1);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), outer);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
}

TEST_F(EventContextTest, SetSwapsTheCurrentContextAndHandsBackTheOldOne) {
    eventcontext *menu =
        eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_COMMAND, nullptr, nullptr);
    // What a command does to load documents without the menu event.
    eventcontext *saved = eventcontext_set(nullptr);
    EXPECT_EQ(saved, menu);
    EXPECT_EQ(eventcontext_get(), nullptr);
    // A record from new is not linked into the stack, so no end will reach it. The caller has to
    // give it back with eventcontext_free, as is done further down.
    eventcontext *loose = eventcontext_new(EVENTCONTEXT_LOADING, 0, nullptr, nullptr);
    EXPECT_EQ(eventcontext_get(), nullptr) << "new does not make a record current";
    // Putting the saved context back returns null, because null was current in the meantime. The
    // stack is then as it was, and the final end pops the menu context.
    EXPECT_EQ(eventcontext_set(saved), nullptr);
    EXPECT_EQ(eventcontext_get(), menu);
    eventcontext_free(loose);
    eventcontext_end();
}

TEST_F(EventContextTest, ThreeHundredNestedContextsUseThePoolThenTheHeapAndAllReturn) {
    // The exact counts below need a full pool. A record leaked by an earlier test would move the
    // point where the heap takes over, so this stops the test rather than letting every later
    // check fail.
    ASSERT_EQ(qor::eventcontext_poolfree(), EVENTCONTEXT_POOL_SIZE);
    std::vector<eventcontext *> opened;
    for (int i = 0; i < 300; i++)
        opened.push_back(eventcontext_begin(EVENTCONTEXT_SCHEDULER, 0, nullptr, nullptr));
    // Counts the records that lie in the pool. Of the 300 opened, 256 do, and the other 44 come
    // from the heap.
    int pooled = 0;
    for (eventcontext *c : opened)
        pooled += qor::eventcontext_inpool(c);
    EXPECT_EQ(pooled, 256);
    EXPECT_EQ(qor::eventcontext_poolfree(), 0);
    // The pool fills first: the heap records are the innermost ones.
    for (int i = 0; i < 300; i++)
        EXPECT_EQ(qor::eventcontext_inpool(opened[i]), i < 256) << i;
    // Ends run from the innermost outward: indexes 299 to 256 are heap records and go first, then
    // 255 to 0 go back to the pool. The current context is checked before each end, so a broken
    // previous link is caught at the index where it happens.
    for (int i = 299; i >= 0; i--) {
        ASSERT_EQ(eventcontext_get(), opened[i]);
        eventcontext_end();
    }
    EXPECT_EQ(eventcontext_get(), nullptr);
    // The count must come back to the pool size exactly: less would mean a lost record, more would
    // mean that a heap record was put into the pool.
    EXPECT_EQ(qor::eventcontext_poolfree(), EVENTCONTEXT_POOL_SIZE);
}

TEST_F(EventContextTest, FreeingAPoolRecordTwiceIsReportedNotCorrupting) {
    eventcontext *c = eventcontext_new(EVENTCONTEXT_UNKNOWN, 0, nullptr, nullptr);
    ASSERT_TRUE(qor::eventcontext_inpool(c));
    eventcontext_free(c);
    // Capture starts after the first, proper free, so the message looked for can only come from
    // the second one.
    PostCapture cap;
    eventcontext_free(c);
    EXPECT_TRUE(cap.contains("is not in use", POST_KIND_BUG));
    // The refused second free must not count the record again, which would leave one more free
    // record than the pool holds. Freeing null afterwards is accepted as well.
    EXPECT_EQ(qor::eventcontext_poolfree(), EVENTCONTEXT_POOL_SIZE);
    eventcontext_free(nullptr);
}

TEST_F(EventContextTest, PurgeClearsTheFreedObjectOnThisThreadOnly) {
    int freed = 0, other = 0;
    // The stage orders the two threads: 1 means the worker has opened its context, 2 means it may
    // end it. Storing the atomic after writing elsewhere also makes that plain pointer visible to
    // this thread once it reads 1.
    std::atomic<int> stage{0};
    eventcontext *elsewhere = nullptr;
    std::thread worker([&] {
        elsewhere = eventcontext_begin(EVENTCONTEXT_BACKGROUND, 0, nullptr, &freed);
        stage = 1;
        // The worker keeps its context open until this thread has looked at it. If it ended
        // earlier, elsewhere would point at a record already returned to the pool and perhaps
        // claimed again.
        while (stage.load() != 2)
            std::this_thread::yield();
        eventcontext_end();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    // The matching object sits at the bottom and at the top with a different one between, so the
    // purge has to walk the whole stack and may not stop at the first match or at the first
    // mismatch.
    eventcontext *a = eventcontext_begin(EVENTCONTEXT_QUEUE, 0, nullptr, &freed);
    eventcontext *b = eventcontext_begin(EVENTCONTEXT_SCHEDULER, 0, nullptr, &other);
    eventcontext *c = eventcontext_begin(EVENTCONTEXT_SCHEDULER, 0, nullptr, &freed);
    eventcontext_purge(&freed);
    EXPECT_EQ(a->object, nullptr);
    EXPECT_EQ(b->object, &other);
    EXPECT_EQ(c->object, nullptr);
    EXPECT_EQ(elsewhere->object, &freed);
    // Purging null must be accepted too. The three contexts of this thread stay open here and are
    // ended by TearDown.
    eventcontext_purge(nullptr);
    stage = 2;
    worker.join();
}

TEST_F(EventContextTest, FreeingAnObjectPurgesItFromTheOpenContexts) {
    // The static makes the class once per process, so running the test again does not register the
    // same name a second time.
    static qorclass *c = [] {
        qorclass *k =
            class_new("eventcontext_test_owner", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    void *x = object_alloc(c);
    eventcontext *open = eventcontext_begin(EVENTCONTEXT_QUEUE, 0, nullptr, x);
    // No purge is called by hand: object_free has to do it. Otherwise the open context would go on
    // pointing at freed memory.
    object_free(x);
    EXPECT_EQ(open->object, nullptr);
    eventcontext_end();
}

// Threads claiming and returning pool records at once never share one.
TEST_F(EventContextTest, ThreadsNeverShareARecord) {
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&clashes, t] {
            // The address of this local differs between threads and the variant changes on every
            // round. If two threads held the same record, one of them would read back the other's
            // data or variant.
            int mine = t;
            // Each thread has one context open at a time, so at most eight pool records are in use
            // and the heap is not needed. The 160000 begins and ends in total aim at the claiming
            // and returning of pool records.
            for (int i = 0; i < 20000; i++) {
                eventcontext *c = eventcontext_begin(EVENTCONTEXT_MIDI, i, &mine, nullptr);
                if (c->data != &mine || c->variant != i)
                    clashes++;
                eventcontext_end();
            }
        });
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(clashes.load(), 0);
    // After the joins every claim has been matched by an end, so a count below the pool size would
    // mean a record was lost between threads.
    EXPECT_EQ(qor::eventcontext_poolfree(), EVENTCONTEXT_POOL_SIZE);
}

// Held records stack with pool records, take no pool record, and are
// never freed by an end that reaches them.
TEST_F(EventContextTest, HeldRecordsStackWithPoolRecordsAndAreNeverFreed) {
    // The count is compared with its value at the start, so the test checks the change and not an
    // absolute number.
    const int free_before = qor::eventcontext_poolfree();
    int owner = 0, data = 0;
    eventcontext *outer = eventcontext_begin(EVENTCONTEXT_QUEUE, 0, nullptr, nullptr);
    // The memory of held records belongs to the caller, here the test's own stack frame. The
    // runtime only links them in, so each must be off the stack before this array goes out of
    // scope.
    eventcontext held[2] = {};
    qor::eventcontext_push_held(&held[0], EVENTCONTEXT_PARAMETER, 0x10000903, &data, &owner);
    EXPECT_EQ(eventcontext_get(), &held[0]);
    EXPECT_EQ(held[0].previous, outer);
    EXPECT_EQ(held[0].kind, EVENTCONTEXT_PARAMETER);
    EXPECT_EQ(held[0].variant, 0x10000903);
    EXPECT_EQ(held[0].data, &data);
    EXPECT_EQ(held[0].object, &owner);
    EXPECT_EQ(qor::eventcontext_poolfree(), free_before - 1) << "only the outer one is pooled";
    qor::eventcontext_push_held(&held[1], EVENTCONTEXT_PARAMETER, 0x900, &data, nullptr);
    // Held serials need only differ from the others; unlike for two pool records opened in a row,
    // no step of one is asked for.
    EXPECT_NE(held[1].serial, held[0].serial);
    EXPECT_NE(held[1].serial, outer->serial);
    // A purge must clear held records as well as pooled ones. Here the match lies below the
    // current context, held[1].
    eventcontext_purge(&owner);
    EXPECT_EQ(held[0].object, nullptr);

    // An end that reaches a held record pops it and leaves its memory be.
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), &held[0]);
    qor::eventcontext_pop_held(&held[1]); // already gone: nothing happens
    EXPECT_EQ(eventcontext_get(), &held[0]);
    qor::eventcontext_pop_held(&held[0]);
    EXPECT_EQ(eventcontext_get(), outer);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
    EXPECT_EQ(qor::eventcontext_poolfree(), free_before);
}

// A held record never stays on the stack after its opener lets it go:
// contexts work inside left open above it end with it.
TEST_F(EventContextTest, PoppingAHeldRecordEndsWhatWasLeftOpenAboveIt) {
    const int free_before = qor::eventcontext_poolfree();
    // This record lives in the function's frame. If it stayed linked after the function returned,
    // the thread's stack would lead into dead memory.
    eventcontext held = {};
    qor::eventcontext_push_held(&held, EVENTCONTEXT_PARAMETER, 0x900, nullptr, nullptr);
    // The returned pointers are dropped on purpose: these three stand for contexts that nobody
    // ends, and they take three pool records.
    for (int i = 0; i < 3; i++)
        eventcontext_begin(EVENTCONTEXT_SCHEDULER, 0, nullptr, nullptr);
    EXPECT_EQ(qor::eventcontext_poolfree(), free_before - 3);
    // One pop has to end the three contexts above the held record and then the record itself. Both
    // the empty stack and the restored pool count are checked, since unlinking the three without
    // freeing them would pass the first check only.
    qor::eventcontext_pop_held(&held);
    EXPECT_EQ(eventcontext_get(), nullptr);
    EXPECT_EQ(qor::eventcontext_poolfree(), free_before);
}

// Serials stay one of a kind across threads that open held records at once.
TEST_F(EventContextTest, HeldSerialsAreOneOfAKindAcrossThreads) {
    constexpr int kThreads = 4, kEach = 1000;
    // The outer vector gets its full size before the threads start and each thread appends only to
    // its own element, so no lock is needed.
    std::vector<std::vector<qlong>> serials(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&serials, t] {
            for (int i = 0; i < kEach; i++) {
                eventcontext held = {};
                qor::eventcontext_push_held(&held, EVENTCONTEXT_PARAMETER, 0x900, nullptr, nullptr);
                serials[t].push_back(held.serial);
                // Opening a pooled context inside the held one mixes both sources of serials,
                // giving 4 x 1000 x 2 = 8000 values that must all differ. The serial is read
                // before the end, while the record still belongs to this thread.
                eventcontext *pooled = eventcontext_begin(EVENTCONTEXT_MIDI, 0, nullptr, nullptr);
                serials[t].push_back(pooled->serial);
                eventcontext_end();
                qor::eventcontext_pop_held(&held);
            }
        });
    for (std::thread &th : threads)
        th.join();
    std::vector<qlong> all;
    for (const auto &s : serials)
        all.insert(all.end(), s.begin(), s.end());
    // Sorting brings equal serials side by side, so adjacent_find returning the end proves that
    // there is no duplicate among all threads.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a serial came twice";
}

TEST(EventContextNames, KindsAndVariantsAsTheReporterNamesThem) {
    qor::test::boot();
    // Kinds 0 to 8 have names of their own. The higher ones tried here and the negative one fall
    // back to class_other, so any number gets a usable name and not null.
    const std::pair<qlong, const char *> kinds[] = {
        {0, "class_unknown"},   {1, "class_startup"},  {2, "class_ui"},     {3, "class_queue"},
        {4, "class_scheduler"}, {5, "class_sysqueue"}, {6, "class_audio"},  {7, "class_midi"},
        {8, "class_loading"},   {9, "class_other"},    {12, "class_other"}, {16, "class_other"},
        {-1, "class_other"}};
    for (auto [kind, name] : kinds)
        EXPECT_STREQ(qor::eventcontext_kindname(kind)->name, name) << kind;
    // Variants are matched as whole values, not by their upper digits: 0x100 is variant_command,
    // yet 0x101 is variant_other. The same holds just past a named run, as with 0x304 after 0x303.
    const std::pair<qlong, const char *> variants[] = {
        {0, "variant_none"},          {0x100, "variant_command"},
        {0x101, "variant_other"},     {0x200, "variant_mouse"},
        {0x300, "variant_keyboard"},  {0x301, "variant_entertext"},
        {0x302, "variant_paint"},     {0x303, "variant_window"},
        {0x304, "variant_other"},     {0x400, "variant_construction"},
        {0x401, "variant_loadbang"},  {0x402, "variant_qortilde"},
        {0x403, "variant_qdev"},      {0x1000, "variant_other"},
        {0x10000900, "variant_other"}};
    for (auto [variant, name] : variants)
        EXPECT_STREQ(qor::eventcontext_variantname(variant)->name, name) << std::hex << variant;
}

// ---- the reporter ----------------------------------------------------------

struct Listener {
    // The object header comes first, so a pointer to the whole record is also a pointer to the
    // object the runtime works with.
    object ob;
    // A pointer and not a string, because object_alloc only gets a size and runs no C++
    // constructor. The string itself belongs to the fixture.
    std::string *heard;
};

// Turns a message into one line: the selector, then each argument after a space, longs as digits
// and anything else read as a symbol. It therefore expects only those two atom types. The line
// replaces the previous one, so only the last message is kept.
void listener_anything(Listener *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; i++) {
        line += ' ';
        if (atom_gettype(argv + i) == ATOM_LONG)
            line += std::to_string(atom_getlong(argv + i));
        else
            line += atom_getsym(argv + i)->name;
    }
    *x->heard = line;
}

class EventReporterTest : public EventContextTest {
protected:
    void SetUp() override {
        EventContextTest::SetUp();
        eventreporter_init();
        // Made once and shared by the tests of this fixture, so the class name is registered a
        // single time.
        static qorclass *lc = [] {
            qorclass *k = class_new("eventreporter_test_listener", nullptr, nullptr,
                                    sizeof(Listener), nullptr, 0);
            class_addmethod(k, qor::as_method(listener_anything), "anything", ATOM_GIMME, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        reporter = static_cast<object *>(
            object_new_typed(gensym("box"), gensym("eventreporter"), 0, nullptr));
        ASSERT_NE(reporter, nullptr);
        listener = static_cast<Listener *>(object_alloc(lc));
        listener->heard = &heard;
        ASSERT_EQ(outlet_add(outlet_nth(reporter, 0), listener), 0);
    }
    // The reporter goes first, while the listener its outlet leads to still exists. Contexts may
    // still be open with the listener as their object; freeing it purges them, and only then does
    // the base class end them.
    void TearDown() override {
        object_free(reporter);
        object_free(listener);
        EventContextTest::TearDown();
    }
    // Clearing first means that a bang which sends nothing yields an empty string and not the line
    // of an earlier report. The text can be returned at once because the listener is called before
    // typedmess returns.
    std::string report() {
        heard.clear();
        typedmess(reporter, gensym("bang"), 0, nullptr);
        return heard;
    }
    object *reporter = nullptr;
    Listener *listener = nullptr;
    std::string heard;
};

TEST_F(EventReporterTest, WithoutContextPostsAndReportsNothingKnown) {
    PostCapture cap;
    EXPECT_EQ(report(), "event <none> <none> 0 <none> <none> <none>");
    EXPECT_TRUE(cap.contains("no event context"));
}

TEST_F(EventReporterTest, ReportsKindVariantDataAndTheObjectsClass) {
    // The data pointer is only a number here and points nowhere: the reporter must print it as
    // 4660 and not follow it. The help kind and the snapshot variant both come out under the names
    // for others.
    eventcontext_begin(EVENTCONTEXT_HELP, EVENTCONTEXT_VARIANT_SNAPSHOT,
                       reinterpret_cast<void *>(4660), listener);
    EXPECT_EQ(report(), "event class_other variant_other 4660 eventreporter_test_listener "
                        "<none> <none>");
    // The second context is opened on top of the first, and the report must describe the innermost
    // one.
    eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_KEYBOARD, nullptr, nullptr);
    EXPECT_EQ(report(), "event class_ui variant_keyboard 0 <none> <none> <none>");
}

TEST_F(EventReporterTest, AnUntitledPatcherIsNamedSo) {
    jpatcher_api_init();
    object *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
    ASSERT_NE(p, nullptr);
    // With a patcher as the object, the fourth field shows its class, jpatcher, and the fifth a
    // name, patcher_untitled, as the patcher was given no title.
    eventcontext_begin(EVENTCONTEXT_LOADING, EVENTCONTEXT_VARIANT_CONSTRUCTION, nullptr, p);
    PostCapture cap;
    EXPECT_EQ(report(), "event class_loading variant_construction 0 jpatcher patcher_untitled "
                        "<none>");
    EXPECT_TRUE(cap.lines().empty()) << "a document without name or project is no error";
    eventcontext_end();
    object_free(p);
}

TEST_F(EventReporterTest, AFreedObjectIsNoLongerReported) {
    Listener *gone = static_cast<Listener *>(object_alloc(object_class(listener)));
    eventcontext_begin(EVENTCONTEXT_QUEUE, 0, nullptr, gone);
    object_free(gone);
    // The kind is still class_queue: freeing the object clears that one field and leaves the
    // context itself open.
    EXPECT_EQ(report(), "event class_queue variant_none 0 <none> <none> <none>");
}

// ---- the global event notifier -----------------------------------------------

struct Client {
    object ob;
    symbol *message;
    void *data;
};

// Only keeps the pointers it is given and copies nothing, so data can be compared only while the
// sender's memory is alive.
void client_notify(Client *x, symbol *, symbol *message, void *, void *data) {
    x->message = message;
    x->data = data;
}

TEST(GlobalEventNotifier, OneInstanceBoundToItsSymbolThatClientsCanHear) {
    qor::test::boot();
    ASSERT_EQ(global_eventnotifier_init(), 1);
    object *n = gensym("##eventnotifier##")->thing;
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(object_classname(n)->name, "##global_eventnotifier##");
    // A second init reports success as well, and the symbol must still hold the first instance; a
    // new one would cut off clients already attached.
    EXPECT_EQ(global_eventnotifier_init(), 1);
    EXPECT_EQ(gensym("##eventnotifier##")->thing, n);

    qorclass *cc =
        class_new("eventnotifier_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
    class_addmethod(cc, qor::as_method(client_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), cc);
    auto *client = static_cast<Client *>(object_alloc(cc));
    // The field is cleared so that the later check can pass only if the notification really
    // arrived.
    client->message = nullptr;
    ASSERT_EQ(object_attach_byptr_register(client, n, gensym("nobox")), 0);
    int keys[4] = {'a', 0, 0, 0};
    // The array is local and the result is checked right after, so the client has to be called
    // before object_notify returns, with the very same data pointer.
    object_notify(n, gensym("key"), keys);
    EXPECT_EQ(client->message, gensym("key"));
    EXPECT_EQ(client->data, keys);
    // Detached before it is freed, because the notifier lives on and must not keep a link to a
    // client that is gone.
    object_detach_byptr(client, n);
    object_free(client);
}

// ---- user gestures --------------------------------------------------------------

std::vector<std::string> &calls() {
    static std::vector<std::string> log;
    return log;
}
void record(void *data) { calls().push_back(static_cast<const char *>(data)); }
// The prefix tells the two functions apart when both are given the same data.
void record_other(void *data) {
    calls().push_back(std::string("other:") + static_cast<const char *>(data));
}

class UserGestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        calls().clear();
    }
    // Ending a leftover gesture runs its subscribers, which may write to the log or open another
    // gesture. Hence the loop here, and the clearing of the log in SetUp.
    void TearDown() override {
        while (usergesture_get())
            usergesture_end();
    }
};

TEST_F(UserGestureTest, SubscribersRunOnceInOrderWhenTheGestureEnds) {
    static char a[] = "a", b[] = "b";
    EXPECT_EQ(usergesture_add_live_undo_subscriber(record, a), 0) << "no gesture open";
    usergesture *g = usergesture_begin(7);
    ASSERT_EQ(usergesture_get(), g);
    EXPECT_TRUE(usergesture_isopen(7));
    EXPECT_FALSE(usergesture_isopen(8));
    // A subscriber is the function and its data together. The third pair repeats the first and is
    // refused with 0, while the fourth has known data but another function and is taken with 1.
    const usergesture_subscriber pairs[] = {
        {record, a}, {record, b}, {record, a}, {record_other, a}};
    const qlong expected[] = {1, 1, 0, 1};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(usergesture_add_subscriber_unique(g, &pairs[i]), expected[i]) << i;
    // This call adds to the same list of the open gesture, so it finds the pair that was added
    // through the other function.
    EXPECT_EQ(usergesture_add_live_undo_subscriber(record, b), 0) << "already there";
    EXPECT_TRUE(calls().empty());
    usergesture_end();
    EXPECT_EQ(calls(), (std::vector<std::string>{"a", "b", "other:a"}));
    EXPECT_EQ(usergesture_get(), nullptr);
    EXPECT_FALSE(usergesture_isopen(7));
    usergesture_end(); // none open: nothing
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(UserGestureTest, BeginReplacesAnOpenGestureWithoutEndingIt) {
    static char first[] = "first", second[] = "second";
    usergesture *g1 = usergesture_begin(1);
    usergesture_add_live_undo_subscriber(record, first);
    // The first gesture is neither run nor freed here, and its subscriber stays with it. Only the
    // pointer kept in g1 still leads to it.
    usergesture *g2 = usergesture_begin(2);
    usergesture_add_live_undo_subscriber(record, second);
    EXPECT_EQ(usergesture_get(), g2);
    usergesture_end();
    EXPECT_EQ(calls(), (std::vector<std::string>{"second"}));
    // Whoever kept the first can still end it.
    usergesture_set(g1);
    usergesture_end();
    EXPECT_EQ(calls(), (std::vector<std::string>{"second", "first"}));
}

// A subscriber that ends the gesture again, or opens the next one, must
// not free the gesture twice nor lose the new one.
void end_again(void *) { usergesture_end(); }
void open_next(void *) { usergesture_begin(99); }

TEST_F(UserGestureTest, SubscribersMayEndAgainOrOpenTheNextGesture) {
    usergesture *g = usergesture_begin(3);
    const usergesture_subscriber again = {end_again, nullptr}, next = {open_next, nullptr};
    // The order matters: the first subscriber ends the gesture while the outer end is still
    // running its list, and the second must still get its turn afterwards.
    usergesture_add_subscriber_unique(g, &again);
    usergesture_add_subscriber_unique(g, &next);
    usergesture_end();
    ASSERT_NE(usergesture_get(), nullptr);
    // The outer end must leave the gesture opened by its own subscriber in place, and not clear
    // the current one after the list is done.
    EXPECT_TRUE(usergesture_isopen(99));
    usergesture_end();
    EXPECT_EQ(usergesture_get(), nullptr);
}

TEST_F(UserGestureTest, EachThreadHasItsOwnGestureAndBadArgumentsArePosted) {
    usergesture_begin(5);
    // Starts as a pointer that is not null and is never followed, so the null found below proves
    // that the other thread wrote it.
    usergesture *seen = reinterpret_cast<usergesture *>(1);
    std::thread([&] { seen = usergesture_get(); }).join();
    EXPECT_EQ(seen, nullptr);
    PostCapture cap;
    const usergesture_subscriber pair = {record, nullptr};
    // The current thread does have a gesture open, yet a null gesture is not replaced by it: the
    // call is refused. Both refusals post an error that names the function, which gives the count
    // of two.
    EXPECT_EQ(usergesture_add_subscriber_unique(nullptr, &pair), 0);
    EXPECT_EQ(usergesture_add_subscriber_unique(usergesture_get(), nullptr), 0);
    EXPECT_EQ(cap.count("usergesture_add_subscriber_unique", POST_KIND_ERROR), 2u);
    usergesture_end();
}

} // namespace
