/*
 * Checks a two-way map that keeps one hash table per direction, so the same key can mean different
 * things on each side. The probe objects raise a shared counter in their free method, which shows
 * whether a map call freed what it refers to. A test that reads the counter has to reset it first.
 */
#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/quickmap.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

namespace {

int g_freed;

struct Probe {
    object ob;
};

void probe_free(Probe *) { g_freed++; }

Probe *probe() {
    // Created on the first call and kept, so all probes share one class.
    static qorclass *c =
        class_new("qmprobe", nullptr, qor::as_method(probe_free), sizeof(Probe), nullptr, 0);
    return static_cast<Probe *>(object_alloc(c));
}

TEST(Quickmap, LooksUpBothWaysAndDropsBothSides) {
    quickmap *m = quickmap_new();
    ASSERT_NE(m, nullptr);
    symbol *a = gensym("a"), *b = gensym("b"), *c = gensym("c");
    quickmap_add(m, a, b);
    quickmap_add(m, c, a);
    void *out = nullptr;
    EXPECT_EQ(quickmap_lookup_key1(m, a, &out), 0);
    EXPECT_EQ(out, b);
    EXPECT_EQ(quickmap_lookup_key2(m, b, &out), 0);
    EXPECT_EQ(out, a);
    EXPECT_EQ(quickmap_lookup_key2(m, a, &out), 0); // each side has its own table
    EXPECT_EQ(out, c);
    // out still holds c from the lookup before, so the null below shows that a miss overwrites it.
    EXPECT_EQ(quickmap_lookup_key1(m, b, &out), -1);
    EXPECT_EQ(out, nullptr);

    quickmap_drop(m, a, b);
    EXPECT_EQ(quickmap_lookup_key1(m, a, &out), -1);
    EXPECT_EQ(quickmap_lookup_key2(m, b, &out), -1);
    // The pair c, a survives, although a was also half of the dropped pair.
    EXPECT_EQ(quickmap_lookup_key1(m, c, &out), 0);
    EXPECT_EQ(quickmap_lookup_key1(nullptr, c, &out), -1);
    freeobject(m);
}

TEST(Quickmap, HoldsObjectsByReferenceOnly) {
    g_freed = 0;
    quickmap *m = quickmap_new();
    Probe *x = probe(), *y = probe(), *z = probe();
    EXPECT_EQ(hashtab_getflags(m->m_forward), HASHTAB_DATA);
    EXPECT_EQ(hashtab_getflags(m->m_backward), HASHTAB_DATA);
    quickmap_add(m, x, y);
    quickmap_add(m, x, z); // replaces y on the forward side; nothing is freed
    quickmap_drop(m, x, z);
    quickmap_add(m, y, z);
    quickmap_readonly(m, 1);
    quickmap_add(m, z, x);
    freeobject(m);
    EXPECT_EQ(g_freed, 0);
    // The map has left the probes to their creator. Counting up to 3 also proves that the zero
    // above came from a working counter.
    for (Probe *p : {x, y, z})
        freeobject(p);
    EXPECT_EQ(g_freed, 3);
}

TEST(Quickmap, IsAClassOfItsOwn) {
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("quickmap")), nullptr);
    auto *m = static_cast<quickmap *>(object_new(gensym("nobox"), gensym("quickmap")));
    ASSERT_NE(m, nullptr);
    symbol *a = gensym("a"), *b = gensym("b");
    object_method(m, gensym("add"), a, b);
    void *out = nullptr;
    object_method(m, gensym("lookup_key2"), b, &out);
    EXPECT_EQ(out, a);
    object_method(m, gensym("drop"), a, b);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(m, gensym("lookup_key1"), a, &out)), -1);
    object_free(m);
}

} // namespace
