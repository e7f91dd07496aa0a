/*
** tests/parameters/presets/preset_collect_test.cpp
** The calls objects answer "preset" with: one message each into the
** store being collected on the calling thread, nothing outside a store
** or on another thread; a store's sink taking them straight gets the
** state messages the buffer would have given, in the same order.
*/
#include "parameters/presets/preset_collect.h"
#include "parameters/presets/preset_record.h"
#include "support/class_helpers.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/preset.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The buffer as text: "<x>" for the object given, ";" ending messages.
std::string text_of(binbuf *b, object *x) {
    std::string text;
    qlong type = 0, value = 0;
    atom a;
    // Type and value serve as the read position, which each call moves on. They start at zero
    // here, so every call of text_of reads the whole buffer.
    while (binbuf_getatom(b, &type, &value, &a) == 0) {
        char word[64];
        if (a.a_type == ATOM_OBJ)
            std::snprintf(word, sizeof word, "%s", a.a_w.w_obj == x ? "<x>" : "<other>");
        else if (a.a_type == ATOM_SEMI)
            std::snprintf(word, sizeof word, ";");
        else if (a.a_type == ATOM_LONG)
            std::snprintf(word, sizeof word, "%lld", static_cast<long long>(a.a_w.w_long));
        else if (a.a_type == ATOM_FLOAT)
            std::snprintf(word, sizeof word, "%.9g", a.a_w.w_float);
        else if (a.a_type == ATOM_SYM)
            std::snprintf(word, sizeof word, "%s", a.a_w.w_sym->name);
        else
            std::snprintf(word, sizeof word, "<type %d>", int(a.a_type));
        // A space goes before each word but the first, so a message ends in " ;" in the expected
        // strings.
        text += (text.empty() ? "" : " ") + std::string(word);
    }
    return text;
}

// The class is built and registered on first use and shared by all tests of the process. It has no
// "preset" method, since the tests make the collecting calls themselves.
qorclass *kept_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("preset_kept", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Each test gets a fresh object and an empty buffer. SetUp does not install the buffer, so a test
// decides for itself when collecting begins.
class PresetCollect : public ::testing::Test {
protected:
    void SetUp() override {
        x = static_cast<object *>(object_alloc(kept_class()));
        ASSERT_NE(x, nullptr);
        b = binbuf_new();
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override {
        // A test may end with b still installed, so the thread must let go of it before it is
        // freed.
        qor::preset_set_collecting(nullptr);
        freeobject(reinterpret_cast<object *>(b));
        object_free(x);
    }
    object *x = nullptr;
    binbuf *b = nullptr;
};

TEST_F(PresetCollect, EachCallAddsOneMessageWhileAStoreCollects) {
    EXPECT_EQ(qor::preset_collecting(), nullptr);
    // The call returns the buffer installed before it, here none.
    EXPECT_EQ(qor::preset_set_collecting(b), nullptr);
    EXPECT_EQ(qor::preset_collecting(), b);
    // Each known letter takes one argument: o the object, s a symbol, l a long, f a float. Nine
    // digits are enough to show the rounding to single precision: 0.1 comes back as 0.100000001.
    preset_store("ossllf", x, gensym("preset_kept"), gensym("range"), 3, -4, 0.1);
    preset_set(x, 12);
    preset_int(x, -7);
    // A long passes as its low 32 bits, a float at single precision.
    preset_int(x, qlong(1) << 32 | 5);
    // A skipped letter takes no argument: q and z use up nothing, so s still gets "odd" and the
    // message is "<x> odd ;".
    preset_store("oqsz", x, gensym("odd")); // letters it does not know are skipped
    atom args[2];
    atom_setsym(args, gensym("a"));
    atom_setfloat(args + 1, 0.25);
    // The caller gives only the selector and its atoms; the object and its class name are put in
    // front, as for preset_set and preset_int.
    qor::preset_append(x, gensym("both"), 2, args);
    EXPECT_EQ(text_of(b, x),
              "<x> preset_kept range 3 -4 0.100000001 ; <x> preset_kept set 12 ; "
              "<x> preset_kept int -7 ; <x> preset_kept int 5 ; <x> odd ; "
              "<x> preset_kept both a 0.25 ;");
}

TEST_F(PresetCollect, NothingIsAddedOutsideAStoreOrFromAnotherThread) {
    preset_store("osl", x, gensym("preset_kept"), 1);
    preset_set(x, 1);
    preset_int(x, 1);
    qor::preset_append(x, gensym("int"), 0, nullptr);
    qor::preset_set_collecting(b);
    // b is installed on the test's thread only. The join makes sure the other thread's calls are
    // over before the atoms are counted.
    std::thread([this] {
        EXPECT_EQ(qor::preset_collecting(), nullptr);
        preset_int(x, 2);
        preset_store("osl", x, gensym("preset_kept"), 2);
    }).join();
    preset_set(nullptr, 3); // no object: nothing
    EXPECT_EQ(binbuf_countatoms(b), 0);
    // Getting b back shows it stayed installed, so the zero count does not come from a missing
    // store.
    EXPECT_EQ(qor::preset_set_collecting(nullptr), b);
}

// Answers as objects give them, some with atoms a buffer changes or
// leaves out, and one handing over messages through the collecting buffer
// itself, as a nested store does when it ends.
TEST_F(PresetCollect, ASinkTakesWhatTheBufferWouldHaveGivenInOrder) {
    auto arg = [](auto set, auto value) {
        atom a;
        set(&a, value);
        return a;
    };
    auto sym = [&](const char *s) { return arg(atom_setsym, gensym(s)); };
    // Builds atoms of types that are not set through a setter here. The atom is zeroed first, so
    // both runs start from the same bits.
    auto typed = [](short type) {
        atom a{};
        a.a_type = type;
        a.a_w.w_long = 99;
        return a;
    };
    // The atoms are captured by value because the answer runs later, once in each gather.
    auto append = [this](std::vector<atom> args) {
        return [this, args] { qor::preset_append(x, gensym("msg"), qlong(args.size()), args.data()); };
    };
    auto hand_over = [this](std::vector<atom> message) {
        return [this, message]() mutable {
            // The buffer is looked up when the answer runs, since each gather installs its own.
            // The message goes into it directly, past any sink.
            binbuf_insert(qor::preset_collecting(), nullptr, qlong(message.size()), message.data());
        };
    };
    // The atoms count from 0 to 4999, so a lost or shifted one would show at its index.
    std::vector<atom> many(5000);
    for (size_t i = 0; i < many.size(); i++)
        atom_setlong(&many[i], qlong(i));
    struct Case {
        const char *what;
        std::vector<std::function<void()>> answers;
    };
    const Case cases[] = {
        {"the calls", {[this] { preset_int(x, qlong(1) << 40 | 3); }, [this] { preset_set(x, -2); },
                       [this] { preset_store("osslfq", x, gensym("preset_kept"), gensym("r"), 7, 0.1); },
                       [] { preset_store(""); }}},
        {"symbols retyped", {append({sym("#1"), sym("#2x"), sym("#12"), sym("#")})}},
        {"separators", {append({arg(atom_setlong, 1), typed(ATOM_SEMI), arg(atom_setlong, 2), typed(ATOM_COMMA)}),
                        append({typed(ATOM_SEMI)})}},
        {"types left out", {append({typed(ATOM_GIMME), arg(atom_setlong, 1), typed(ATOM_NONE)})}},
        {"too long", {append(many)}},
        {"handed over between answers",
         {[this] { preset_int(x, 1); }, hand_over({sym("handed"), arg(atom_setlong, 5)}),
          [this] { preset_int(x, 2); }, hand_over({sym("last")})}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Runs a case's answers once and returns the state messages. Without a sink they all wait
        // in the buffer for the conversion at the end; with one, that conversion adds only what
        // the sink has not read yet, such as the "last" message that no answer follows.
        auto gather = [&](bool through_sink) {
            std::vector<atom> out;
            binbuf *buffer = binbuf_new();
            qor::PresetSink sink{buffer, &out, {}};
            binbuf *outer = qor::preset_set_collecting(buffer);
            qor::PresetSink *outer_sink = qor::preset_set_sink(through_sink ? &sink : nullptr);
            for (const auto &answer : c.answers)
                answer();
            // The sink lives on this lambda's stack and the buffer is freed below, so the thread
            // must drop both first.
            qor::preset_set_sink(outer_sink);
            qor::preset_set_collecting(outer);
            qor::jpreset_convertbinbuf(buffer, sink.read, out);
            freeobject(reinterpret_cast<object *>(buffer));
            return out;
        };
        const std::vector<atom> expected = gather(false), got = gather(true);
        // Two empty results would match and prove nothing; equal sizes keep the index below within
        // both lists.
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].a_type, expected[i].a_type) << i;
            // Comparing the union as a long covers every type: floats match bit for bit, and
            // symbols and objects by pointer, as gensym gives one symbol per name and both runs
            // use the same x.
            EXPECT_EQ(got[i].a_w.w_long, expected[i].a_w.w_long) << i;
        }
    }
}

} // namespace
