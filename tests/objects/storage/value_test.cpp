/*
** tests/objects/storage/value_test.cpp
** "value" and "v": one value shared by every object of a name, replaced by
** new objects with arguments, sent back as the message it was; the names
** and lengths it refuses; and a value written on one thread while another
** reads it, which the reader sees whole, old or new.
*/
#include "storage_fixture.h"
#include "support/post_capture.h"

#include "qor/post.h"

#include <atomic>
#include <set>
#include <thread>

namespace {

using namespace qor::test;
using namespace qor::test::storage;

using ValueObject = StorageCases;

TEST_F(ValueObject, ObjectsOfOneNameShareTheValue) {
    object *a = make("value storage_shared");
    object *b = make("v storage_shared");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    listen(b);
    send(b, "bang"); // nothing stored yet: nothing sent
    send(a, "5");
    EXPECT_EQ(take(), Log{});
    send(b, "bang");
    EXPECT_EQ(take(), Log{"0: int 5"});

    // A new object with arguments resets the value for all.
    object *c = make("value storage_shared 7");
    ASSERT_NE(c, nullptr);
    listen(a);
    send(a, "bang");
    send(b, "bang");
    EXPECT_EQ(take(), (Log{"0: int 7", "0: int 7"}));
    // One without keeps it.
    ASSERT_NE(make("value storage_shared"), nullptr);
    send(b, "bang");
    EXPECT_EQ(take(), Log{"0: int 7"});
}

TEST_F(ValueObject, SendsTheValueAsTheMessageThatStoredIt) {
    check({
        {"value storage_kinds", {{"bar 1 2"}, {"bang"}}, {"0: bar 1 2"}},
        {"value storage_kinds", {{"2.5"}, {"bang"}}, {"0: float 2.5"}},
        {"value storage_kinds", {{"symbol hello"}, {"bang"}}, {"0: symbol hello"}},
        {"value storage_kinds", {{"list 1 2.5 x"}, {"bang"}}, {"0: list 1 2.5 x"}},
        {"value storage_kinds", {{"list a b"}, {"bang"}}, {"0: a b"}},
        {"value storage_kinds", {{"bare"}, {"bang"}}, {"0: bare"}},
        {"value storage_kinds 3 4", {{"bang"}}, {"0: list 3 4"}},
        {"value storage_kinds foo 4", {{"bang"}}, {"0: foo 4"}},
        {"value storage_kinds", {{"-9223372036854775808"}, {"bang"}},
         {"0: int -9223372036854775808"}},
    });
}

TEST_F(ValueObject, ALongValueIsSentWhole) {
    object *x = make("value storage_long");
    ASSERT_NE(x, nullptr);
    listen(x);
    std::string list = "list", expected = "0: list";
    for (int i = 0; i < 1000; i++) {
        list += " " + std::to_string(i);
        expected += " " + std::to_string(i);
    }
    send(x, list.c_str());
    send(x, "bang");
    EXPECT_EQ(take(), Log{expected});
}

// More atoms than the channel holds: said at the object, and the value
// stays what it was.
TEST_F(ValueObject, ATooLongValueIsRefusedAndTheOldOneKept) {
    object *x = make("value storage_too_long 1");
    ASSERT_NE(x, nullptr);
    listen(x);
    std::vector<atom> atoms(40000);
    for (atom &a : atoms)
        atom_setlong(&a, 2);
    PostCapture posts;
    object_method_typed(x, gensym("list"), qlong(atoms.size()), atoms.data(), nullptr);
    const auto lines = posts.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, POST_KIND_ERROR);
    EXPECT_EQ(lines[0].owner, x);
    EXPECT_NE(lines[0].text.find("40000"), std::string::npos) << lines[0].text;
    send(x, "bang");
    EXPECT_EQ(take(), Log{"0: int 1"});
}

TEST_F(ValueObject, WithoutANameFirstNothingIsMade) {
    for (const char *text : {"value", "value 5", "v 2.5 x"}) {
        PostCapture posts;
        object *box = make_object_box(p, text);
        EXPECT_TRUE(!box || !jbox_get_object(box) ||
                    object_classname(jbox_get_object(box)) != gensym("value"))
            << text;
        EXPECT_EQ(posts.count("value: new: missing or bad arguments", POST_KIND_ERROR), 1u)
            << text;
    }
}

TEST_F(ValueObject, ANameBoundToAnotherKindOfObjectIsRefused) {
    auto *holder = static_cast<StorageRecorder *>(object_alloc(storage_recorder_class()));
    symbol *name = gensym("storage_value_taken");
    name->thing = &holder->ob;
    PostCapture posts;
    object *box = make_object_box(p, "value storage_value_taken");
    EXPECT_TRUE(!box || !jbox_get_object(box) ||
                object_classname(jbox_get_object(box)) != gensym("value"));
    EXPECT_EQ(posts.count("storage_value_taken: already exists", POST_KIND_ERROR), 1u);
    EXPECT_EQ(name->thing, &holder->ob);
    name->thing = nullptr;
    object_free(holder);
}

TEST_F(ValueObject, TheLastObjectOfANameLetsTheNameGo) {
    symbol *name = gensym("storage_value_freed");
    object *a = make("value storage_value_freed 1");
    object *b = make("value storage_value_freed");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(name->thing, nullptr);
    free_now(p);
    EXPECT_EQ(name->thing, nullptr);
    // A new object of the name starts empty.
    p = patcher();
    object *c = make("value storage_value_freed");
    ASSERT_NE(c, nullptr);
    listen(c);
    send(c, "bang");
    EXPECT_EQ(take(), Log{});
}

// The scheduler thread and the main thread use objects of one name at
// once: one writes two values of different lengths by turns, the other
// reads. Every reading is one of the two values, whole.
TEST_F(ValueObject, AValueWrittenOnAnotherThreadIsReadWhole) {
    object *writer = make("value storage_threads");
    object *reader = make("value storage_threads");
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(reader, nullptr);
    std::vector<atom> shorter(3), longer(50);
    for (size_t i = 0; i < shorter.size(); i++)
        atom_setlong(&shorter[i], qlong(i));
    for (size_t i = 0; i < longer.size(); i++)
        atom_setfloat(&longer[i], double(i) + 0.5);
    object_method_typed(writer, gensym("list"), qlong(shorter.size()), shorter.data(), nullptr);
    listen(reader);
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int i = 0; i < 3000; i++) {
            auto &v = i % 2 ? longer : shorter;
            object_method_typed(writer, gensym("list"), qlong(v.size()), v.data(), nullptr);
        }
        done = true;
    });
    int reads = 0;
    while (!done || reads < 100) {
        send(reader, "bang");
        ++reads;
    }
    other.join();
    const std::set<std::string> whole = {sent_text(0, gensym("list"), 3, shorter.data()),
                                         sent_text(0, gensym("list"), 50, longer.data())};
    const Log seen = take();
    ASSERT_EQ(seen.size(), size_t(reads));
    for (const std::string &line : seen)
        ASSERT_TRUE(whole.count(line)) << line;
}

} // namespace
