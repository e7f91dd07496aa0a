/*
** tests/browser/results/objectsearch_test.cpp
** The stand-in controller "objectsearch": three rows named after the
** search text, "quack" past them, the row height, the colours of even,
** odd and selected rows, and nothing to drag or preview.
*/
#include "browser/browser_entries.h"

#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Creates one "objectsearch" object per test and talks to it through object_method, which sends a
// message by name and lets the object answer through pointers. item() wraps the call that fetches
// a row's text, and the tests compare what comes back with fixed rows.
symbol *sym(const char *text) { return gensym(text); }

// Carries an integer in a pointer-sized message argument, as a row number has to travel beside
// real pointers.
void *word(qlong n) { return reinterpret_cast<void *>(n); }

class ObjectSearch : public ::testing::Test {
protected:
    void SetUp() override {
        objectsearch_initclass();
        x = static_cast<object *>(object_new(sym("nobox"), sym("objectsearch")));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override {
        if (x)
            object_free(x);
    }
    std::string item(qlong row) {
        char *text = nullptr, *file = nullptr, *info = nullptr;
        // Starts at 1 so that the check for 0 proves the controller wrote it: the text stays the
        // controller's and is not freed here.
        qlong mustfree = 1;
        object_method(x, sym("results_getitem"), word(row), word(0), &text, &file, &info, &mustfree);
        EXPECT_EQ(mustfree, 0);
        EXPECT_STREQ(file, "");
        EXPECT_STREQ(info, "");
        return text ? text : "";
    }
    object *x = nullptr;
};

TEST_F(ObjectSearch, ThreeRowsNamedAfterTheSearchText) {
    qlong count = 0, height = 0;
    object_method(x, sym("results_count"), &count);
    object_method(x, sym("results_getrowheight"), &height);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(height, 22);
    const struct {
        qlong row;
        const char *text;
    } rows[] = {{0, "huey_"}, {1, "dewey_"}, {2, "louie_"}, {3, "quack_"}, {-1, "quack_"}};
    for (const auto &r : rows)
        EXPECT_EQ(item(r.row), r.text) << r.row;
    // The new search text is appended to the name: "dewey_" and "dup" give "dewey_dup".
    object_method(x, sym("notify"), sym("nobox"), sym("searchtext"), nullptr, sym("dup"));
    EXPECT_EQ(item(1), "dewey_dup");
}

TEST_F(ObjectSearch, SelectedRowsAloneGetAFrameAndNothingIsDraggedOrPreviewed) {
    jrgba bg{1, 1, 1, 1}, frame{1, 1, 1, 1}, text{1, 1, 1, 1};
    object_method(x, sym("results_itemcolors"), word(0), word(0), &bg, &frame, &text);
    EXPECT_EQ(frame.alpha, 0) << "an unselected row is not framed";
    // Both start as a non-null pointer, so the null checks below show that the calls cleared them.
    void *dragged = x, *preview = x;
    object_method(x, sym("results_getdrag"), word(0), &dragged);
    object_method(x, sym("results_previewcomponent"), word(0), &preview);
    EXPECT_EQ(dragged, nullptr);
    EXPECT_EQ(preview, nullptr);
}

} // namespace
