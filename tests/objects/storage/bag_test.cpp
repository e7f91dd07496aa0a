/*
** tests/objects/storage/bag_test.cpp
** "bag": a new bag removes until told to add, duplicates only when asked,
** newest first out, the oldest cut, "send" to a named object; and a bag
** whose items, as they go out, come back to remove themselves.
*/
#include "storage_fixture.h"
#include "support/post_capture.h"

#include "qor/post.h"

namespace {

using namespace qor::test;
using namespace qor::test::storage;

using BagObject = StorageCases;

TEST_F(BagObject, AddsRemovesAndSendsNewestFirst) {
    check({
        // A new bag is in remove state: nothing is stored until a non-zero
        // number has reached the right inlet.
        {"bag", {{"5"}, {"bang"}, {"length"}}, {"0: int 0"}},
        {"bag", {{"1", 1}, {"5"}, {"bang"}}, {"0: int 5"}},
        {"bag", {{"list 5 1"}, {"list 6 1"}, {"bang"}, {"list 5 0"}, {"bang"}},
         {"0: int 6", "0: int 5", "0: int 6"}},
        {"bag", {{"list 5 1"}, {"list 5 1"}, {"length"}}, {"0: int 1"}},
        {"bag dup", {{"list 5 1"}, {"list 5 1"}, {"list 7 1"}, {"length"}, {"list 5 0"}, {"bang"}},
         {"0: int 3", "0: int 7", "0: int 5"}},
        {"bag", {{"list 1 1"}, {"list 2 1"}, {"list 3 1"}, {"cut"}, {"bang"}},
         {"0: int 1", "0: int 3", "0: int 2"}},
        {"bag", {{"cut"}, {"bang"}, {"length"}}, {"0: int 0"}},
        {"bag", {{"list 1 1"}, {"list 2 1"}, {"clear"}, {"length"}, {"bang"}}, {"0: int 0"}},
        {"bag", {{"list 9 1"}, {"list 9 0"}, {"list 9 0"}, {"length"}}, {"0: int 0"}},
        {"bag", {{"1", 1}, {"2.7"}, {"nan"}, {"-1e300"}, {"bang"}},
         {"0: int -9223372036854775808", "0: int 0", "0: int 2"}},
    });
}

TEST_F(BagObject, SendCallsTheNamedObjectPerItemOrWithTheCount) {
    object *x = make("bag");
    ASSERT_NE(x, nullptr);
    send(x, "1", 1);
    for (const char *n : {"4", "5", "6"})
        send(x, n);
    auto *target = static_cast<StorageRecorder *>(object_alloc(storage_recorder_class()));
    target->outlet = 9;
    target->log = &heard;
    symbol *name = gensym("storage_bag_send_target");
    name->thing = &target->ob;
    send(x, "send storage_bag_send_target");
    send(x, "send storage_bag_send_target length");
    send(x, "send storage_bag_nobody");
    EXPECT_EQ(take(), (Log{"9: int 6", "9: int 5", "9: int 4", "9: int 3"}));
    {
        PostCapture posts;
        send(x, "send 4");
        EXPECT_EQ(posts.count("missing or incorrect arguments to send", POST_KIND_ERROR), 1u);
    }
    name->thing = nullptr;
    object_free(target);
}

// Its outlet joined to its own left inlet in remove state: every item
// sent comes back and removes itself while the others are still going out.
TEST_F(BagObject, ItemsThatRemoveThemselvesAsTheyGoOutAreAllSent) {
    object *x = make("bag");
    ASSERT_NE(x, nullptr);
    send(x, "1", 1);
    for (const char *n : {"1", "2", "3"})
        send(x, n);
    send(x, "0", 1);
    listen(x);
    ASSERT_EQ(outlet_add(outlet_nth(x, 0), x), 0);
    send(x, "bang");
    EXPECT_EQ(take(), (Log{"0: int 3", "0: int 2", "0: int 1"}));
    outlet_rm(outlet_nth(x, 0), x);
    send(x, "length");
    EXPECT_EQ(take(), Log{"0: int 0"});
}

} // namespace
