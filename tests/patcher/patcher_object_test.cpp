// The patcher as the object system sees it: nesting and the top-level
// patcher, the message bar with its owners, the outlets-disabled byte and
// the walk over a patcher's nesting.
#include "patcher/patcher_entries.h"
#include "patcher/patcher_services.h"
#include "qor/atom.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qor::test::PostCapture;

// Passes six numbers: the loop gives 0, 10, 20 and 30 for the rectangle, then come the flags 1 and
// 0. There is no fixture here, so each caller frees the patcher it gets.
object *new_patcher() {
    jpatcher_api_init();
    atom rect[6];
    for (int i = 0; i < 4; i++)
        atom_setfloat(&rect[i], 10.0 * i);
    atom_setlong(&rect[4], 1);
    atom_setlong(&rect[5], 0);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 6, rect));
}

// Nothing sets dismissed before the first increment, so the count relies on object_alloc handing
// out zeroed memory.
struct Owner {
    object ob;
    int dismissed;
};

qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("patcher_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(
            k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(+[](Owner *x) -> void * {
                x->dismissed++;
                return nullptr;
            })),
            "errordismissed", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

TEST(PatcherObjectTest, TheTopLevelPatcherIsTheOutermost) {
    object *top = new_patcher();
    object *mid = new_patcher();
    object *leaf = new_patcher();
    // The nesting is set directly, with no box holding the inner patchers. Freeing an outer one
    // therefore leaves the inner ones alive, and the test frees each of the three itself.
    qor::patcher_setparent(mid, top);
    qor::patcher_setparent(leaf, mid);
    EXPECT_EQ(jpatcher_get_toppatcher(leaf), top);
    EXPECT_EQ(jpatcher_get_toppatcher(top), top);
    EXPECT_EQ(jpatcher_get_toppatcher(nullptr), nullptr);
    object *parent = nullptr;
    // The message answers none; the parent is asked for by function.
    object_method(leaf, gensym("getparent"), &parent);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(jpatcher_get_parentpatcher(leaf), mid);
    EXPECT_NE(qor::patcher_outletsdisabled(top), nullptr);
    EXPECT_EQ(qor::patcher_outletsdisabled(top)->load(), 0);

    // The callback has no captures, so it needs a static to write to; clearing it keeps a repeated
    // run from seeing old entries.
    static std::vector<object *> visited;
    visited.clear();
    // Both walks share this table. The first, from top, visits top, mid and leaf; the second, from
    // mid, finds its patchers already seen and adds nothing, which leaves three entries.
    hashtab *seen = hashtab_new(0);
    qlong stop = 0;
    auto fn = +[](object *p, void *) -> qlong {
        visited.push_back(p);
        return 0;
    };
    object_method(top, gensym("traverseunique"), reinterpret_cast<void *>(fn), nullptr, seen,
                  &stop);
    object_method(mid, gensym("traverseunique"), reinterpret_cast<void *>(fn), nullptr, seen,
                  &stop);
    EXPECT_EQ(visited, (std::vector<object *>{top, mid, leaf}));
    object_free(seen);
    object_free(top);
    // With top gone, mid has no parent left and becomes the outermost patcher above leaf.
    EXPECT_EQ(jpatcher_get_toppatcher(leaf), mid);
    object_free(leaf);
    object_free(mid);
}

TEST(PatcherObjectTest, TheMessageBarShowsEachTextOnceAndTellsItsOwners) {
    object *p = new_patcher();
    auto *owner = static_cast<Owner *>(object_alloc(owner_class()));
    PostCapture cap;
    // Without a view the text is posted as an error and the bar stays empty.
    jpatcher_error_obtrusive_owner(p, nullptr, "no view yet", &owner->ob, 0, nullptr, nullptr,
                                   nullptr);
    EXPECT_TRUE(cap.contains("no view yet", POST_KIND_ERROR));
    EXPECT_EQ(qor::patcher_messagebar_text(p, 0), nullptr);

    // Another patcher stands in for the view, as this test needs no more than an object to
    // register.
    object *view = new_patcher();
    qor::patcher_setview(p, view);
    EXPECT_EQ(jpatcher_get_firstview(p), view);
    // The same text is sent twice but takes one entry, so "plain" lands at index 1 and index 2 is
    // null. The owner is likewise told once on dismissal, not twice.
    for (int i = 0; i < 2; i++)
        jpatcher_error_obtrusive_owner(p, nullptr, "shown", &owner->ob, 0, nullptr, nullptr,
                                       nullptr);
    jpatcher_error_obtrusive(p, nullptr, "plain", nullptr, nullptr, nullptr);
    EXPECT_STREQ(qor::patcher_messagebar_text(p, 0), "shown");
    EXPECT_STREQ(qor::patcher_messagebar_text(p, 1), "plain");
    EXPECT_EQ(qor::patcher_messagebar_text(p, 2), nullptr);
    qor::patcher_messagebar_dismiss(p);
    EXPECT_EQ(owner->dismissed, 1);
    EXPECT_EQ(qor::patcher_messagebar_text(p, 0), nullptr);
    object_free(owner);
    object_free(view);
    object_free(p);
}

} // namespace
