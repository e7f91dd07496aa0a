// The recent-items list: newest first within its capacity, moving an item
// to the front, and symbols to and from atoms.
#include "dataview/inspector/fifo.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// gensym gives one symbol per distinct text, so S("1") twice is the same pointer; the unique cases
// rely on that to meet a repeat.
symbol *S(const char *s) { return gensym(s); }

// Usable only while the list holds symbols, since each pointer is cast to one. The array is
// released here, the symbols in it are not.
std::vector<std::string> items(fifo *x) {
    qlong n = 0;
    void **all = nullptr;
    fifo_getall_newestfirst(x, &n, &all);
    std::vector<std::string> out;
    for (qlong i = 0; i < n; i++)
        out.push_back(static_cast<symbol *>(all[i])->name);
    sysmem_freeptr(all);
    return out;
}

using Strings = std::vector<std::string>;

TEST(Fifo, AddsNewestFirstAndPushesTheOldestOut) {
    const struct {
        const char *name;
        qlong capacity;
        bool unique;
        Strings adds;
        Strings want;
        Strings dropped;
    } cases[] = {
        {"over capacity", 3, false, {"1", "2", "3", "4"}, {"4", "3", "2"}, {"1"}},
        {"twice the same", 3, false, {"1", "1"}, {"1", "1"}, {}},
        {"unique newest", 3, true, {"1", "2", "2"}, {"2", "1"}, {}},
        {"unique oldest moves", 3, true, {"1", "2", "3", "1"}, {"1", "3", "2"}, {}},
        {"unique new drops", 2, true, {"1", "2", "3"}, {"3", "2"}, {"1"}},
    };
    // With "unique oldest moves" the full list 3, 2, 1 gets 1 again: it moves to the front, giving
    // 1, 3, 2, and nothing is dropped although the capacity is 3.
    for (const auto &c : cases) {
        fifo *x = fifo_new(c.capacity);
        Strings dropped;
        for (const std::string &a : c.adds) {
            // Both calls return the item they pushed out, or null while there was room, so dropped
            // collects the losses in order.
            void *out = c.unique ? fifo_add_unique(x, S(a.c_str())) : fifo_add(x, S(a.c_str()));
            if (out)
                dropped.push_back(static_cast<symbol *>(out)->name);
        }
        EXPECT_EQ(items(x), c.want) << c.name;
        EXPECT_EQ(dropped, c.dropped) << c.name;
        EXPECT_EQ(fifo_getitemcount(x), qlong(c.want.size())) << c.name;
        object_free(x);
    }
}

TEST(Fifo, DeletingClearingAndContaining) {
    fifo *x = fifo_new(4);
    for (const char *s : {"a", "b", "c"})
        fifo_add(x, S(s));
    EXPECT_TRUE(fifo_contains(x, S("a")));
    // In c, b, a index 1 is b counted from either end; index 9 is past the end and has to change
    // nothing.
    fifo_deleteindex(x, 1);
    fifo_deleteindex(x, 9);
    EXPECT_EQ(items(x), (Strings{"c", "a"}));
    fifo_clear(x);
    EXPECT_EQ(fifo_getitemcount(x), 0);
    EXPECT_FALSE(fifo_contains(x, S("a")));
    // Cleared, the list still works.
    fifo_add(x, S("d"));
    EXPECT_EQ(items(x), Strings{"d"});
    object_free(x);
}

TEST(Fifo, SymbolsRoundTripThroughAtoms) {
    const struct {
        qlong flags;
        Strings loaded;
    } cases[] = {
        {0, {"x", "y", "z"}},
        {2, {"x", "y", "z"}},
        {4, {"z", "y", "x"}},
        {6, {"z", "y", "x"}},
    };
    // Adding z, y, x leaves x newest, so the atoms come out as x, y, z. Flag 4 loads them in
    // reverse; flag 2 asks for uniqueness, which makes no difference for distinct names.
    fifo *saved = fifo_new(10);
    for (const char *s : {"z", "y", "x"})
        fifo_add(saved, S(s));
    qlong n = 0;
    atom *atoms = nullptr;
    fifo_symbols_toatoms_newestfirst(saved, &n, &atoms);
    ASSERT_EQ(n, 3);
    for (const auto &c : cases) {
        fifo *x = fifo_new(10);
        fifo_symbols_fromatoms(x, n, atoms, c.flags);
        EXPECT_EQ(items(x), c.loaded) << c.flags;
        object_free(x);
    }
    // Loading the same atoms again: unique keeps three, plain doubles up.
    fifo *x = fifo_new(10);
    fifo_symbols_fromatoms(x, n, atoms, 2);
    fifo_symbols_fromatoms(x, n, atoms, 2);
    EXPECT_EQ(fifo_getitemcount(x), 3);
    // Three more plain adds to the three kept make 6, still below the capacity of 10, so none
    // falls off.
    fifo_symbols_fromatoms(x, n, atoms, 0);
    EXPECT_EQ(fifo_getitemcount(x), 6);
    object_free(x);
    sysmem_freeptr(atoms);
    object_free(saved);

    // An empty list leaves the caller's outputs alone.
    fifo *empty = fifo_new(3);
    atom mine[1];
    atom *given = mine;
    // 77 and the local array are markers: a call that wrote zero or null for an empty list would
    // show.
    qlong count = 77;
    fifo_symbols_toatoms_newestfirst(empty, &count, &given);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(given, mine);
    object_free(empty);
}

TEST(Fifo, ItemsAreNeverFreed) {
    // Items that are objects outlive the list and its clearing.
    fifo *x = fifo_new(1);
    // Another list serves as the item, as it is an object whose survival can be checked.
    object *kept = &fifo_new(2)->ob;
    ASSERT_NE(kept, nullptr);
    fifo_add(x, kept);
    // With a capacity of 1 the symbol pushes kept out, and the caller gets it back alive.
    EXPECT_EQ(fifo_add(x, S("pushes")), kept);
    fifo_add(x, kept);
    fifo_clear(x);
    object_free(x);
    EXPECT_FALSE(object_isnogood(kept));
    object_free(kept);
}

} // namespace
