/*
** tests/parameters/presets/preset_collect_test.cpp
** The calls objects answer "preset" with: one message each into the
** store being collected on the calling thread, nothing outside a store
** or on another thread.
*/
#include "parameters/presets/preset_collect.h"
#include "support/class_helpers.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/preset.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

// The buffer as text: "<x>" for the object given, ";" ending messages.
std::string text_of(binbuf *b, object *x) {
    std::string text;
    qlong type = 0, value = 0;
    atom a;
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
        text += (text.empty() ? "" : " ") + std::string(word);
    }
    return text;
}

qorclass *kept_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("preset_kept", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class PresetCollect : public ::testing::Test {
protected:
    void SetUp() override {
        x = static_cast<object *>(object_alloc(kept_class()));
        ASSERT_NE(x, nullptr);
        b = binbuf_new();
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override {
        qor::preset_set_collecting(nullptr);
        freeobject(reinterpret_cast<object *>(b));
        object_free(x);
    }
    object *x = nullptr;
    binbuf *b = nullptr;
};

TEST_F(PresetCollect, EachCallAddsOneMessageWhileAStoreCollects) {
    EXPECT_EQ(qor::preset_collecting(), nullptr);
    EXPECT_EQ(qor::preset_set_collecting(b), nullptr);
    EXPECT_EQ(qor::preset_collecting(), b);
    preset_store("ossllf", x, gensym("preset_kept"), gensym("range"), 3, -4, 0.1);
    preset_set(x, 12);
    preset_int(x, -7);
    // A long passes as its low 32 bits, a float at single precision.
    preset_int(x, qlong(1) << 32 | 5);
    preset_store("oqsz", x, gensym("odd")); // letters it does not know are skipped
    atom args[2];
    atom_setsym(args, gensym("a"));
    atom_setfloat(args + 1, 0.25);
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
    std::thread([this] {
        EXPECT_EQ(qor::preset_collecting(), nullptr);
        preset_int(x, 2);
        preset_store("osl", x, gensym("preset_kept"), 2);
    }).join();
    preset_set(nullptr, 3); // no object: nothing
    EXPECT_EQ(binbuf_countatoms(b), 0);
    EXPECT_EQ(qor::preset_set_collecting(nullptr), b);
}

} // namespace
