/*
** tests/objects/storage/float_test.cpp
** "float" and "f", made through the "#N" receiver: what each message
** stores and sends, ints at either inlet, and "send" with the value's
** single-precision int.
*/
#include "storage_fixture.h"
#include "support/post_capture.h"

#include "qor/post.h"

namespace {

using namespace qor::test;
using namespace qor::test::storage;

using FloatObject = StorageCases;

TEST_F(FloatObject, StoresAndSendsAsEachMessageSays) {
    check({
        {"float", {{"bang"}}, {"0: float 0"}},
        {"f 0.5", {{"bang"}}, {"0: float 0.5"}},
        {"float 0.5", {{"bang"}}, {"0: float 0.5"}},
        {"f 3", {{"bang"}}, {"0: float 3"}},
        {"f", {{"2.25"}, {"-3"}}, {"0: float 2.25", "0: float -3"}},
        {"f", {{"1.5", 1}, {"bang"}, {"4", 1}, {"bang"}}, {"0: float 1.5", "0: float 4"}},
        {"f", {{"set 1.25"}, {"bang"}, {"set 2"}, {"bang"}}, {"0: float 1.25", "0: float 2"}},
        {"f", {{"nan"}, {"-inf"}}, {"0: float nan", "0: float -inf"}},
        {"f", {{"9007199254740993"}}, {"0: float 9007199254740992"}},
    });
}

TEST_F(FloatObject, SendGivesTheObjectBoundToTheNameATypedFloat) {
    object *x = make("f 1.5");
    ASSERT_NE(x, nullptr);
    auto *target = static_cast<StorageRecorder *>(object_alloc(storage_recorder_class()));
    target->outlet = 9;
    target->log = &heard;
    symbol *name = gensym("storage_float_send_target");
    name->thing = &target->ob;

    send(x, "send storage_float_send_target");
    send(x, "send storage_float_send_target 2.75");
    // An int passes through single precision on its way in.
    send(x, "send storage_float_send_target 16777217");
    EXPECT_EQ(take(), (Log{"9: float 1.5", "9: float 2.75", "9: float 16777216"}));

    PostCapture posts;
    send(x, "send 3");
    EXPECT_EQ(posts.count("missing or incorrect arguments to send", POST_KIND_ERROR), 1u);

    name->thing = nullptr;
    object_free(target);
}

} // namespace
