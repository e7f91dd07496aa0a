// The class-information provider: there from start-up, every lookup null,
// invalidation emptying the table and then the cache slots in their order
// (lists let go without their elements), the content index's "update"
// handled later and only on the main queue, its "free" forgetting the
// listener, and nothing done before start-up or after shut-down.
#include "docs/reference/class_info.h"
#include "docs/reference/classinfo_provider.h"
#include "docs/reference/refpage.h"
#include "support/application_scope.h"
#include "support/boot.h"
#include "support/class_helpers.h"

#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/help.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::M;

symbol *S(const char *s) { return gensym(s); }

// Objects that say when they are freed.
std::vector<std::string> g_freed;

// The object header comes first, so a Logged pointer and an object pointer are the same address
// and the casts below hold. The label is kept as a bare pointer, not copied: it must outlive the
// object, which string literals do.
struct Logged {
    object ob;
    const char *label;
};

// Registered as the class's free method, so it runs while the label is still readable. It appends
// a copy, which makes g_freed a record of the order of frees as well as of their number.
void logged_free(Logged *x) { g_freed.emplace_back(x->label); }

// The class is created and registered on the first call only, by the static's initialiser. The
// caller owns the object returned, and whatever frees it adds its label to g_freed.
object *logged(const char *label) {
    static qorclass *c = [] {
        qorclass *k = class_new("cip_logged", nullptr, M(logged_free), sizeof(Logged), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Logged *>(object_alloc(c));
    x->label = label;
    return &x->ob;
}

// Raises the throttle so that a pass is not cut short by it, then puts the old value back. Several
// passes are made so that work queued during one pass can still run in a later one.
void run_main_queue() {
    qlong old = 0;
    sched_setqueuethrottle(1000000, &old);
    for (int i = 0; i < 4; ++i)
        sched_dequeue();
    sched_setqueuethrottle(old, nullptr);
}

class ClassInfoProvider : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::test::boot(); }
    void SetUp() override {
        // The queue is run before the record is cleared: an invalidation left over from an earlier
        // test would otherwise add its frees to this one's.
        run_main_queue();
        g_freed.clear();
    }
    void TearDown() override {
        // Whatever a test did, the program keeps one provider.
        object_refpage_init();
        // Runs what is still queued while the provider exists, so that nothing pending crosses
        // into the next test.
        run_main_queue();
    }

    // Fills every slot: objects named by their slot number, lists holding
    // an object each, which the slots' release leaves alone.
    void fill(classinfo_provider *x) {
        // The index is zero-based and the labels count from one, so index 3 holds the object
        // labelled "4". The class of each slot comes from classinfo_slot_is_list, not from a copy
        // of the layout here.
        for (int i = 0; i < CLASSINFO_SLOT_COUNT; ++i) {
            if (qor::classinfo_slot_is_list(i)) {
                linklist *list = linklist_new();
                object *element = logged("element");
                // The list does not own its element, so the fixture remembers it. A test that
                // calls fill() must call free_elements() once the lists are gone.
                elements.push_back(element);
                linklist_append(list, element);
                x->slots[i] = list;
            } else {
                x->slots[i] = logged(slot_labels[i]);
            }
        }
        // Its own label tells the table's entry from the slots' objects, which shows whether the
        // table was emptied first.
        hashtab_store(x->classinfo, S("cip_someclass"), logged("table entry"));
    }
    // These frees are logged too, as "element". Tests therefore compare g_freed before calling
    // this, or clear it afterwards.
    void free_elements() {
        for (object *e : elements)
            object_free(e);
        elements.clear();
    }

    static constexpr const char *slot_labels[CLASSINFO_SLOT_COUNT] = {"1", "2", "3", "4",
                                                                      "5", "6", "7", "8"};
    std::vector<object *> elements;
};

TEST_F(ClassInfoProvider, OneProviderOfItsOwnClassIsThereFromStartUp) {
    classinfo_provider *x = qor::classinfo_provider_instance();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), S("classinfo_provider"));
    EXPECT_NE(class_findbyname(S("nobox"), S("classinfo_provider")), nullptr);
    EXPECT_NE(x->classinfo, nullptr);
    EXPECT_EQ(hashtab_getsize(x->classinfo), 0);
    for (void *slot : x->slots)
        EXPECT_EQ(slot, nullptr);
}

TEST_F(ClassInfoProvider, EveryLookupAnswersNullForAnyArguments) {
    object *x = logged("probe");
    // The cast gives the braces one element type: a bare nullptr beside two symbol pointers would
    // leave the list's type undeducible. The three names cover an ordinary, an empty and a missing
    // one.
    for (symbol *name : {S("metro"), S(""), static_cast<symbol *>(nullptr)}) {
        EXPECT_EQ(object_refpage_get_class_info_fromclassname(name), nullptr);
        EXPECT_EQ(object_refpage_get_class_info_fromclassname_ex(S("box"), name), nullptr);
        EXPECT_EQ(object_refpage_get_class_info_fromclassname_ex(nullptr, name), nullptr);
        EXPECT_EQ(class_getclassinfo_private(name), nullptr);
        EXPECT_EQ(object_refpage_get_fallback_dictionary_item(x, S("method"), name), nullptr);
        EXPECT_EQ(object_refpage_get_fallback_dictionary_item(nullptr, nullptr, name), nullptr);
    }
    EXPECT_EQ(object_refpage_get_class_info(object_class(x)), nullptr);
    EXPECT_EQ(object_refpage_get_class_info(nullptr), nullptr);
    object_free(x);
}

TEST_F(ClassInfoProvider, InvalidationEmptiesTheTableThenTheSlotsInTheirOrder) {
    classinfo_provider *x = qor::classinfo_provider_instance();
    ASSERT_NE(x, nullptr);
    fill(x);
    object_refpage_invalidate_cache();
    // Objects in slots 1, 4, 7, 8 after the table; lists 2, 3, 5, 6 go
    // without their elements.
    EXPECT_EQ(g_freed, (std::vector<std::string>{"table entry", "1", "4", "7", "8"}));
    EXPECT_EQ(hashtab_getsize(x->classinfo), 0);
    for (void *slot : x->slots)
        EXPECT_EQ(slot, nullptr);
    free_elements();
}

TEST_F(ClassInfoProvider, TheApplicationObjectsMessageInvalidates) {
    classinfo_provider *x = qor::classinfo_provider_instance();
    ASSERT_NE(x, nullptr);
    qor::test::ApplicationScope scope;
    object *app = scope.app();
    ASSERT_NE(app, nullptr);
    fill(x);
    object_method(app, S("invalidaterefcache"));
    // Five are the table entry and the four object slots; a freed list element would raise the
    // number.
    EXPECT_EQ(g_freed.size(), 5u);
    free_elements();
}

TEST_F(ClassInfoProvider, AnUpdateInvalidatesLaterOnTheMainQueueAndOtherNoticesNothing) {
    classinfo_provider *x = qor::classinfo_provider_instance();
    ASSERT_NE(x, nullptr);
    object *sender = logged("index listener");
    fill(x);

    // The same message and sender as a real update, differing only in its last argument, so that
    // argument alone must stop the invalidation.
    object_method(x, S("notify"), S("cip"), S("update"), sender, sender); // data: not an update
    object_method(x, S("notify"), S("cip"), S("attr_modified"), sender, nullptr);
    run_main_queue();
    EXPECT_TRUE(g_freed.empty());

    object_method(x, S("notify"), S("cip"), S("update"), sender, nullptr);
    EXPECT_TRUE(g_freed.empty()) << "never inside the notifying call";
    run_main_queue();
    // One update gives one invalidation: a second pass over refilled or stale slots would show as
    // extra labels.
    EXPECT_EQ(g_freed, (std::vector<std::string>{"table entry", "1", "4", "7", "8"}));
    free_elements();
    g_freed.clear();

    // A listener that goes away is forgotten; another sender is not it.
    x->listener = sender;
    // Of the same class as the listener, so only the object's identity can tell the two apart.
    object *stranger = logged("stranger");
    object_method(x, S("notify"), S("cip"), S("free"), stranger, nullptr);
    EXPECT_EQ(x->listener, sender);
    object_method(x, S("notify"), S("cip"), S("free"), sender, nullptr);
    EXPECT_EQ(x->listener, nullptr);
    object_free(stranger);
    // The sender is freed only after the provider has dropped its pointer to it.
    object_free(sender);
}

TEST_F(ClassInfoProvider, ShutDownFreesItAndAskedForNothingAfterwards) {
    classinfo_provider *x = qor::classinfo_provider_instance();
    ASSERT_NE(x, nullptr);
    fill(x);
    object *sender = logged("index listener");
    // Left pending on purpose: the queue is not run before the provider is freed.
    object_method(x, S("notify"), S("cip"), S("update"), sender, nullptr);

    object_refpage_free();
    EXPECT_EQ(qor::classinfo_provider_instance(), nullptr);
    // Freeing the provider releases its contents in the same order as an invalidation does.
    EXPECT_EQ(g_freed, (std::vector<std::string>{"table entry", "1", "4", "7", "8"}));
    g_freed.clear();
    run_main_queue(); // the pending update went with its provider
    object_refpage_invalidate_cache();
    // A second shut-down finds no provider and must do nothing, just like the invalidation before
    // it.
    object_refpage_free();
    EXPECT_TRUE(g_freed.empty());

    object_refpage_init();
    classinfo_provider *again = qor::classinfo_provider_instance();
    ASSERT_NE(again, nullptr);
    // The new provider starts with an empty table; nothing stored in the old one is carried over.
    EXPECT_EQ(hashtab_getsize(again->classinfo), 0);
    free_elements();
    object_free(sender);
}

} // namespace
