/*
** tests/objects/storage/int_test.cpp
** "int" and its alias "i": what each message stores and sends, floats
** truncated, NaN and values past the 64-bit limits from either inlet, and
** "send" to the object bound to a name.
*/
#include "storage_fixture.h"
#include "support/post_capture.h"

#include "qor/post.h"

namespace {

using namespace qor::test;
using namespace qor::test::storage;

using IntObject = StorageCases;

TEST_F(IntObject, StoresAndSendsAsEachMessageSays) {
    check({
        {"int", {{"bang"}}, {"0: int 0"}},
        {"int 7", {{"bang"}}, {"0: int 7"}},
        {"i -7", {{"bang"}}, {"0: int -7"}},
        {"int", {{"5"}, {"bang"}}, {"0: int 5", "0: int 5"}},
        {"int", {{"2.9"}, {"-2.9"}}, {"0: int 2", "0: int -2"}},
        {"int", {{"3", 1}, {"set 4"}}, {}},
        {"int", {{"3", 1}, {"bang"}}, {"0: int 3"}},
        {"int", {{"set 4"}, {"bang"}}, {"0: int 4"}},
        {"int", {{"set 4.9"}, {"bang"}}, {"0: int 4"}},
        {"int", {{"list 8 9"}, {"bang"}}, {"0: int 8", "0: int 8"}},
        {"int", {{"9223372036854775807"}, {"-9223372036854775808"}},
         {"0: int 9223372036854775807", "0: int -9223372036854775808"}},
        // NaN is 0 and floats past the limits stop at them, at either inlet.
        {"int 5", {{"nan"}, {"1e300"}, {"-1e300"}, {"inf"}},
         {"0: int 0", "0: int 9223372036854775807", "0: int -9223372036854775808",
          "0: int 9223372036854775807"}},
        {"int 5", {{"nan", 1}, {"bang"}, {"2.7", 1}, {"bang"}, {"1e300", 1}, {"bang"}},
         {"0: int 0", "0: int 2", "0: int 9223372036854775807"}},
        {"int", {{"set nan"}, {"bang"}, {"set -1e300"}, {"bang"}},
         {"0: int 0", "0: int -9223372036854775808"}},
    });
}

TEST_F(IntObject, SendCallsTheIntMethodOfTheObjectBoundToTheName) {
    object *x = make("int 3");
    ASSERT_NE(x, nullptr);
    auto *target = static_cast<StorageRecorder *>(object_alloc(storage_recorder_class()));
    target->outlet = 9;
    target->log = &heard;
    symbol *name = gensym("storage_int_send_target");
    name->thing = &target->ob;

    send(x, "send storage_int_send_target");
    send(x, "send storage_int_send_target 8");
    send(x, "send storage_int_send_target 2.5"); // only an int replaces the value
    send(x, "send storage_int_nobody 6");        // nothing bound: stored all the same
    EXPECT_EQ(take(), (Log{"9: int 3", "9: int 8", "9: int 8"}));
    listen(x);
    send(x, "bang");
    EXPECT_EQ(take(), (Log{"0: int 6"}));

    name->thing = nullptr;
    object_free(target);
}

TEST_F(IntObject, SendWithoutANameFirstIsRefusedAtTheObject) {
    object *x = make("int 3");
    ASSERT_NE(x, nullptr);
    for (const char *message : {"send", "send 5", "send 2.5 x"}) {
        PostCapture posts;
        send(x, message);
        const auto lines = posts.lines();
        ASSERT_EQ(lines.size(), 1u) << message;
        EXPECT_EQ(lines[0].text, "missing or incorrect arguments to send");
        EXPECT_EQ(lines[0].kind, POST_KIND_ERROR);
        EXPECT_EQ(lines[0].owner, x);
    }
}

} // namespace
