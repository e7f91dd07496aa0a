// HubGathering: every record of a device gathered into the spare table,
// sorted by order then long name, the eligible ones indexed; records
// added between gathers, stale ones pruned, the top-level filter of
// "pupdate", remotes and file references beside them, and the hubs of
// nested patchers giving way to the outermost one.
#include "hub_fixture.h"

#include "support/post_capture.h"

#include "qor/eventcontext.h"

namespace qor::test::hubtest {
namespace {

// Drives a hub by messages and then reads both its answers and its raw fields. A typical test
// makes records, has the hub gather into the spare table and swap it in, and compares two views of
// the current table: the list of records and the array of indexed ones. What a gather wrote shows
// in those views after the swap, so the order gather, swap, look matters. Several tests change
// something between two gathers and check it twice, first as patched into the current table, then
// as the next gather leaves it. The later ones check which patcher keeps its hub at loadbang.
class HubGathering : public HubTest {};

TEST_F(HubGathering, SortsByOrderThenNameAndIndexesOnlyEligibleRecords) {
    // The two expected columns also fix the numbers inside the records: a name's place in list is
    // its gather_position, its place in indexed is its index.
    struct Case {
        const char *what;
        std::vector<Spec> made;
        std::vector<std::string> list, indexed;
    };
    // In the first case c leads with order 1; the three records of order 2 follow by byte value,
    // where the capital Z (0x5A) comes before a (0x61). In the second, both nonzero values of the
    // fourth member keep a record out of the index.
    const std::vector<Case> cases = {
        {"order first, then the long name's bytes",
         {{"b", 2}, {"a", 2}, {"Z", 2}, {"c", 1}},
         {"c", "Z", "a", "b"},
         {"c", "Z", "a", "b"}},
        {"hidden and stored-only records are listed but not indexed",
         {{"shown", 0}, {"hidden", 0, PARAM_TYPE_FLOAT, 1}, {"stored", 0, PARAM_TYPE_INT, 2}},
         {"hidden", "shown", "stored"},
         {"shown"}},
        {"Blob and File records are never indexed",
         {{"blob", 0, PARAM_TYPE_BLOB}, {"file", 0, PARAM_TYPE_FILE}, {"enum", 0, PARAM_TYPE_ENUM}},
         {"blob", "enum", "file"},
         {"enum"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A patcher and hub of its own for each case, so records of one case cannot turn up in the
        // next one's list.
        object *device = patcher();
        std::vector<param_object *> made;
        for (const Spec &s : c.made)
            made.push_back(param(s, device));
        call_on(hub(device), "gather", qlong{0});
        call_on(hub(device), "swap");
        // The two view helpers take no patcher, so p points at the case's device while they run
        // and is put back before the next round.
        object *saved = p;
        p = device;
        EXPECT_EQ(listed(), c.list);
        EXPECT_EQ(indexed(), c.indexed);
        for (param_object *r : made) {
            // A name that is not among the indexed ones must leave its record at -1. In the second
            // case shown gets index 0, while hidden and stored get -1.
            auto at = std::find(c.indexed.begin(), c.indexed.end(), r->longname->name);
            EXPECT_EQ(r->index, at == c.indexed.end() ? -1 : at - c.indexed.begin())
                << r->longname->name;
            // Unlike the index, this position is given to ineligible records too: shown sits at
            // position 1 behind hidden, although its index is 0.
            EXPECT_EQ(r->gather_position,
                      std::find(c.list.begin(), c.list.end(), r->longname->name) - c.list.begin());
        }
        p = saved;
    }
}

// Follows one record from live to stale to gone. Deleting the box marks the record but moves
// nothing, so indices a host already holds stay good; the list, the array and the name table lose
// it together at the gather.
TEST_F(HubGathering, AStaleRecordIsPrunedAndFreedAtTheNextGather) {
    param(Spec{"keep"});
    param_object *gone = param(Spec{"gone"});
    gather_swap();
    ASSERT_EQ(indexed(), (std::vector<std::string>{"gone", "keep"}));
    // Read while the record is live, because a record whose object was deleted owns nothing.
    object *owner = gone->owner;
    // The owner's box goes: its record stays behind, stale, under its name.
    void *box = nullptr;
    object_obex_lookup(owner, S("#B"), &box);
    ASSERT_NE(box, nullptr);
    object_method(p, S("deleteobj"), box);
    ASSERT_NE(param_names_lookup(param_object_patcher_to_hashtab_name(p), S("gone")), nullptr);
    // The record may still be read here. After the gather below it is freed, so the later checks
    // go by name alone.
    EXPECT_EQ(gone->bogus, 2);
    EXPECT_EQ(indexed(), (std::vector<std::string>{"gone", "keep"}))
        << "the stale record holds its slot until the next gather";
    EXPECT_EQ(param_hub_hasbogusparameters(hub()), 1);
    gather_swap();
    EXPECT_EQ(listed(), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(indexed(), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(param_names_lookup(param_object_patcher_to_hashtab_name(p), S("gone")), nullptr);
    EXPECT_EQ(param_hub_hasbogusparameters(hub()), 0);
}

TEST_F(HubGathering, ARecordAddedBetweenGathersGoesBeforeEqualOrdersWithoutAGatherPosition) {
    param(Spec{"a", 1});
    param(Spec{"m", 1});
    param(Spec{"z", 2});
    gather_swap();
    // Order 1 equals that of a and m, so zz goes in ahead of a, the first of them, although its
    // name sorts last.
    param_object *late = param(Spec{"zz", 1});
    EXPECT_EQ(listed(), (std::vector<std::string>{"zz", "a", "m", "z"}))
        << "before the first record of equal order, until the next sort";
    EXPECT_EQ(late->gather_position, -1) << "no place in the touched arrays yet";
    EXPECT_EQ(late->index, -1);
    // The arrays were sized for the three records gathered. A fourth place would lie past their
    // end, which is why the late record has to carry -1 until the next gather makes room.
    EXPECT_EQ(rec()->touched[0]->capacity, 3);
    gather_swap();
    EXPECT_EQ(listed(), (std::vector<std::string>{"a", "m", "zz", "z"}));
    EXPECT_EQ(late->gather_position, 2);
    EXPECT_EQ(late->index, 2);
    EXPECT_EQ(rec()->touched[0]->capacity, 4);
}

// Additions find a name among the listed records without searching the
// list; a record renamed while listed, and records that come and go
// between additions, are still found as a search would find them.
TEST_F(HubGathering, AdditionsFindListedNamesAcrossRenamesAndRemovals) {
    param_object *a = param(Spec{"a", 1});
    param(Spec{"b", 1});
    // Additions of equal order go to the front, so the list runs against the order of creation
    // until a gather sorts it.
    EXPECT_EQ(listed(), (std::vector<std::string>{"b", "a"}));
    // The rename happens in place: the record keeps its position in the list, and just the name
    // under which additions find it changes.
    object_attr_setsym(a, S("parameter_longname"), S("c"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"b", "c"})) << "renamed, listed once";
    param_object *d = param(Spec{"a", 1});
    EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b", "c"})) << "the old name is free";
    void *box = nullptr;
    object_obex_lookup(d->owner, S("#B"), &box);
    ASSERT_NE(box, nullptr);
    object_free(static_cast<object *>(box));
    // The name last belonged to a record whose box has just been freed. The list must end up with
    // one a, not with the dead record beside the new one.
    param(Spec{"a", 1});
    EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b", "c"}));
    gather_swap();
    EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(HubGathering, ATableMadeOnlyByAdditionsIsNotGathered) {
    param(Spec{"a"});
    EXPECT_EQ(listed(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(lcall("has_gathered"), 0);
    // Starts at a number that is neither the expected answer nor a likely count, so an output left
    // alone fails the check.
    qlong count = 7;
    // A table exists here but was never gathered, which gives -1. With no table at all the same
    // message gathers first and answers a real count, as HubQueries shows.
    call("getparamcount", &count);
    EXPECT_EQ(count, -1) << "a table made by additions alone was never counted";
    EXPECT_EQ(lcall("hasparameters"), 1);
    gather_swap();
    EXPECT_EQ(lcall("has_gathered"), 1);
}

TEST_F(HubGathering, ReplacingALiveRecordOfTheSameNameIsReportedAndTakesItsSlot) {
    param_object *first = param(Spec{"gain"});
    gather_swap();
    // Made by hand on the owner of the first record, with name and order written as plain fields.
    // The direct call below then meets a live record of the same name, which ordinary registration
    // would not be expected to do.
    param_object *other = param_object_new(first->owner);
    other->longname = S("gain");
    other->order = first->order;
    PostCapture posts;
    qor::hub::add_parameter(rec(), other);
    EXPECT_TRUE(posts.contains(
        "attempting to replace a non-bogus object in param_hub_add_parameter!"));
    EXPECT_EQ(indexed(), (std::vector<std::string>{"gain"}));
    EXPECT_EQ(rec()->cur->indexed[0], &other->ob);
    EXPECT_EQ(other->index, 0);
    // The same record again only attaches.
    qor::hub::add_parameter(rec(), other);
    EXPECT_EQ(listed().size(), 1u);
    object_free(other);
    // The two views part here. The array keeps its length and shows the empty slot as "-", so
    // later indices would not shift, while the list drops the record at once.
    EXPECT_EQ(indexed(), (std::vector<std::string>{"-"})) << "a freed record leaves its slot";
    EXPECT_EQ(listed().size(), 0u);
}

// A record that takes over a stale one's name in registration takes its
// place: the hub's current list is made again from the name table, and the
// record takes the stale one's slot and index.
TEST_F(HubGathering, ATakeOverPutsTheNewRecordInTheStaleOnesSlot) {
    param(Spec{"a", 1});
    param_object *old = param(Spec{"gain", 2});
    gather_swap();
    ASSERT_EQ(indexed(), (std::vector<std::string>{"a", "gain"}));
    void *box = nullptr;
    object_obex_lookup(old->owner, S("#B"), &box);
    ASSERT_NE(box, nullptr);
    object_method(p, S("deleteobj"), box);
    ASSERT_EQ(old->bogus, 2);
    // Asks for order 0, which would sort before a. The order copied from the stale record wins, so
    // the new one has order 2 and stays behind a, at index 1, without any gather.
    param_object *now = param(Spec{"gain", 0});
    EXPECT_EQ(now->longname, S("gain")) << "the stale record's name is taken over";
    EXPECT_EQ(rec()->cur->indexed[1], &now->ob);
    EXPECT_EQ(now->index, 1);
    EXPECT_EQ(now->order, 2) << "deleted outside a load: its settings are copied";
    EXPECT_EQ(listed(), (std::vector<std::string>{"a", "gain"}));
    EXPECT_EQ(linklist_objptr2index(rec()->cur->list, &now->ob), 1);
    // The hub listens to the list it made: an order change re-sorts it.
    object_attr_setlong(now, S("parameter_order"), 0);
    // Order 0 now comes before a's order 1, and the list shows it without a gather.
    EXPECT_EQ(listed(), (std::vector<std::string>{"gain", "a"}));
}

// Called directly: without a current table nothing changes; a record
// holding no slot leaves the array alone while the list is still made
// from the name table, sorted.
TEST_F(HubGathering, SubstitutingRebuildsTheListAndReplacesOnlyAHeldSlot) {
    param_object *stray = param(Spec{"stray"}, patcher());
    // This patcher has a hub but no records, so there is no current table to work on, and the call
    // must not make one.
    object *h = hub(patcher());
    call_on(h, "substitute_curdata", &stray->ob, &stray->ob);
    EXPECT_EQ(qor::hub_record(h)->cur, nullptr);

    param_object *b = param(Spec{"b", 1});
    param_object *a = param(Spec{"a", 1});
    gather_swap();
    // The list loses its order (as an addition leaves it) until rebuilt.
    linklist_reverse(rec()->cur->list);
    ASSERT_EQ(listed(), (std::vector<std::string>{"b", "a"}));
    // The stray record belongs to another patcher and holds no slot in this array. If the call
    // wrote a slot anyway, a would appear twice or b would lose its index.
    call("substitute_curdata", &stray->ob, &a->ob);
    EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(indexed(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(b->index, 1);
}

TEST_F(HubGathering, PupdateLeavesANewTopLevelRecordUncountedButCountsNestedOnes) {
    param(Spec{"a"});
    gather_swap();
    object *sub = subpatcher(p);
    box(p, sub);
    param(Spec{"top"});
    param(Spec{"inner"}, sub);
    // This notification gathers and swaps by itself. Both new records are without an index, but
    // top sits directly in p and is passed over, while inner sits in the nested patcher and is
    // counted.
    object_notify(p, S("pupdate"), nullptr);
    EXPECT_EQ(indexed(), (std::vector<std::string>{"a", "inner"}))
        << "the new top-level record has no index yet and is left out";
    // An explicit gather with 0 applies no such filter, so top comes in, last by name among equal
    // orders.
    gather_swap(0);
    EXPECT_EQ(indexed(), (std::vector<std::string>{"a", "inner", "top"}));
}

TEST_F(HubGathering, APupdateInAHostDeviceGathersWithoutSwapping) {
    host::make_device(p, "qortilde_plugdevice");
    object *sub = subpatcher(p);
    box(p, sub);
    param(Spec{"a"}, sub);
    ASSERT_NE(rec()->plugdevice, nullptr);
    param_hub_data *before = rec()->cur;
    object_notify(p, S("pupdate"), nullptr);
    EXPECT_EQ(rec()->cur, before) << "the spare table waits for an explicit swap";
    // The gather did run: the spare table already counts the record although the current one is
    // untouched.
    EXPECT_EQ(qor::hub::spare(rec())->count, 1);
    call("swap");
    EXPECT_EQ(indexed(), (std::vector<std::string>{"a"}));
}

TEST_F(HubGathering, RemotesSortByLastIndexWithTheNeverIndexedLast) {
    // The last argument is the remote's last index. Plain numeric order would put -1 first; here 0
    // and 5 come first and -1 goes to the end.
    auto *r1 = host::make_remote(p, p, "r1", -1);
    auto *r2 = host::make_remote(p, p, "r2", 5);
    auto *r3 = host::make_remote(p, p, "r3", 0);
    gather_swap();
    param_hub *x = rec();
    ASSERT_EQ(x->cur->remote_count, 3);
    EXPECT_EQ(x->cur->remotes[0], &r3->ob);
    EXPECT_EQ(x->cur->remotes[1], &r2->ob);
    EXPECT_EQ(x->cur->remotes[2], &r1->ob);
    // The indices told to the remotes are their new places 0, 1 and 2, not the numbers they came
    // with. Each look at heard() starts after the previous one.
    EXPECT_EQ(heard(), (std::vector<std::string>{"r3 index 0", "r2 index 1", "r1 index 2"}));
    call("resendremotes");
    EXPECT_EQ(heard(), (std::vector<std::string>{"r3 relink", "r2 relink", "r1 relink"}));
    host::free_remote(p, r2);
    EXPECT_EQ(x->cur->remotes[1], nullptr) << "a freed remote leaves its slot";
    // The freed remote left a null in the middle of the array, so the loop behind this message has
    // to step over it and still reach r1.
    call("resendremotes");
    EXPECT_EQ(heard(), (std::vector<std::string>{"r3 relink", "r1 relink"}));
    host::free_remote(p, r1);
    host::free_remote(p, r3);
}

TEST_F(HubGathering, RemotesCountedOnDemandAndOwnRemotesKeepTheirPlaceAtPupdate) {
    qlong count = -5;
    call("getremotecount", &count);
    EXPECT_EQ(count, 0) << "gathered first, none there";
    object *sub = subpatcher(p);
    box(p, sub);
    auto *own = host::make_remote(p, p, "own", 9);
    auto *nested = host::make_remote(p, sub, "nested", 1);
    gather_swap();
    EXPECT_EQ(rec()->cur->remotes[0], &nested->ob);
    // Both remotes now claim index 0. The tie leaves their order open, so after the update the
    // count alone is checked.
    own->lastindex = 0;
    nested->lastindex = 0;
    object_notify(p, S("pupdate"), nullptr);
    ASSERT_EQ(rec()->cur->remote_count, 2);
    call("getremotecount", &count);
    EXPECT_EQ(count, 2);
    host::free_remote(p, own);
    host::free_remote(p, nested);
}

TEST_F(HubGathering, FileReferencesAreTheLiveFileRecords) {
    param(Spec{"f2", 0, PARAM_TYPE_FILE});
    param(Spec{"num"});
    param(Spec{"f1", 0, PARAM_TYPE_FILE});
    qlong count = -1;
    call("getfilerefcount", &count);
    EXPECT_EQ(count, 2);
    std::vector<std::string> names;
    // Runs one past both ends of the two valid places 0 and 1. Outside them the answer is an empty
    // text, not null. The numbers count file references, not hub indices, which File records do
    // not have.
    for (qlong i = -1; i <= 2; i++) {
        const char *text = nullptr;
        call("getfilerefname", i, &text);
        names.push_back(text ? text : "(null)");
    }
    // The order of the two names is left open, so the middle of the answers is sorted and the two
    // outer ones stay where they are.
    std::sort(names.begin() + 1, names.begin() + 3);
    EXPECT_EQ(names, (std::vector<std::string>{"", "f1", "f2", ""}));
}

// A patcher is made inside a load when a loading context is open.
struct Loading {
    // Opened here and closed in the destructor, so the context covers exactly the enclosing block,
    // even when that is left early.
    Loading() { eventcontext_begin(EVENTCONTEXT_LOADING, 0, nullptr, nullptr); }
    ~Loading() { eventcontext_end(); }
};

TEST_F(HubGathering, OnlyTheOutermostPatcherKeepsAHubAtItsLoadbang) {
    object *top = nullptr, *sub = nullptr, *device = nullptr;
    {
        Loading loading;
        top = patcher();
        sub = subpatcher(top);
        device = subpatcher(top);
        box(top, sub);
        box(top, device);
        host::make_device(device, "qortilde_plugdevice");
        // The nested patchers got hubs of their own while loading.
        for (object *q : {sub, device}) {
            param_hub *nested = qor::hub_record(param_hub_new(q));
            object_obex_store(q, S("_parameter_hub"), nested);
        }
        // Made in the same loading block as the nested hubs. A hub made outside a load would not
        // react to the loadbang below.
        hub(top);
    }
    void *found = nullptr;
    // Proves that the nested hub was there before, since otherwise finding none afterwards would
    // mean nothing.
    ASSERT_EQ(object_obex_lookup(sub, S("_parameter_hub"), &found), QERR_NONE);
    object_notify(top, S("loadbang_start"), nullptr);
    found = nullptr;
    object_obex_lookup(sub, S("_parameter_hub"), &found);
    EXPECT_EQ(found, nullptr) << "a nested patcher's hub gives way";
    found = nullptr;
    object_obex_lookup(device, S("_parameter_hub"), &found);
    EXPECT_NE(found, nullptr) << "a nested device is its own hub holder";
}

TEST_F(HubGathering, AHubMadeOutsideLoadingIgnoresTheLoadbang) {
    object *sub = subpatcher(p);
    box(p, sub);
    param_hub *nested = nullptr;
    {
        Loading loading;
        nested = qor::hub_record(param_hub_new(sub));
        object_obex_store(sub, S("_parameter_hub"), nested);
    }
    // The field tells where a hub was made: 0 inside a load, 1 outside. It is the 1 of the outer
    // hub that makes the notification below leave the nested one in place.
    EXPECT_EQ(nested->outside_loading, 0);
    EXPECT_EQ(rec()->outside_loading, 1);
    object_notify(p, S("loadbang_start"), nullptr);
    void *found = nullptr;
    object_obex_lookup(sub, S("_parameter_hub"), &found);
    EXPECT_EQ(found, nested) << "the outer hub made outside loading waits for its deferred call";
}

TEST_F(HubGathering, BogusifyLeavesEveryNestedRecordStale) {
    object *sub = subpatcher(p);
    box(p, sub);
    param_object *a = param(Spec{"a"});
    param_object *b = param(Spec{"b"}, sub);
    gather_swap();
    // Called on the outer patcher alone; the record in the nested one must lose its owner as well.
    call("bogusify", p);
    for (param_object *r : {a, b}) {
        EXPECT_NE(r->bogus, 0) << r->longname->name;
        EXPECT_EQ(r->owner, nullptr);
    }
    EXPECT_EQ(lcall("hasparameters"), 0);
}

TEST_F(HubGathering, OwnerSchedulerAndSampleRate) {
    EXPECT_EQ(call("getowner"), p);
    EXPECT_EQ(call("getscheduler"), scheduler_fromobject(p));
    call("setsr", 48000.0);
    EXPECT_DOUBLE_EQ(rec()->sr, 48000.0);
    // The time of one sample in milliseconds, about 0.0208 at this rate.
    EXPECT_DOUBLE_EQ(rec()->msr, 1000.0 / 48000.0);
    call("setsr", 0.0);
    EXPECT_DOUBLE_EQ(rec()->msr, 0.0) << "no rate, no division by it";
}

} // namespace
} // namespace qor::test::hubtest
