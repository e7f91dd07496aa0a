/*
 * Checks a list element that wraps one symbol: how it is made directly or by class name, and how a
 * linked list finds it by comparing symbols.
 */
#include "qor/atom.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/symobject.h"

#include <gtest/gtest.h>

namespace {

TEST(SymObject, HoldsItsSymbolAndMatchesIt) {
    symobject *x = symobject_new(gensym("name"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->s_sym, gensym("name"));
    EXPECT_EQ(x->s_flags, 0);
    EXPECT_EQ(x->s_thing, nullptr);
    EXPECT_EQ(object_classname(x), gensym("symobject"));
    // A null symbol is replaced by the empty one, so s_sym can be read without a null check.
    symobject *unnamed = symobject_new(nullptr);
    EXPECT_EQ(unnamed->s_sym, gensym(""));

    linklist *list = linklist_new();
    // The unnamed element goes in first, so the search has to pass over one that does not match
    // before it reaches x.
    linklist_append(list, unnamed);
    linklist_append(list, x);
    void *found = nullptr;
    EXPECT_EQ(linklist_findfirst(list, &found, symobject_linklist_match, gensym("name")), 1);
    EXPECT_EQ(found, x);
    EXPECT_EQ(symobject_linklist_match(x, gensym("other")), 0);
    object_free(list); // frees both
}

TEST(SymObject, IsMadeByNameWithAnOptionalSymbol) {
    atom arg;
    atom_setsym(&arg, gensym("typed"));
    auto *x =
        static_cast<symobject *>(object_new_typed(gensym("nobox"), gensym("symobject"), 1, &arg));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->s_sym, gensym("typed"));
    object_free(x);
    x = static_cast<symobject *>(
        object_new_typed(gensym("nobox"), gensym("symobject"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->s_sym, gensym(""));
    object_free(x);
}

} // namespace
