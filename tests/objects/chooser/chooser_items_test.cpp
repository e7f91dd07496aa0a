/*
** tests/objects/chooser/chooser_items_test.cpp
** The chooser's item list headless: "items" set and read back, the
** editing messages as a table of cases, the views' rows after an edit,
** two choosers sorting at once in opposite directions on two threads, and
** the class made only from a box dictionary.
*/
#include "tests/objects/chooser/chooser_fixture.h"

#include "qor/message.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using namespace qor::test::chooser;
using Items = std::vector<std::string>;

// Drives a chooser through its attribute, its messages and its C++ calls, and compares the
// resulting item list with expected rows. Edits change the list at once, while the data view
// learns of them only when the main queue runs, so the view test calls run_deferred before it
// reads rows. The table tests reuse one chooser for all their cases, each starting by setting the
// whole list. The last test sorts two choosers on two threads and reads them after both have
// joined.
class ChooserItems : public ChooserFixture {};

TEST_F(ChooserItems, MadeOnlyFromABoxDictionaryWithSixOutlets) {
    // Creation by class name without a box dictionary must give null; the fixture's chooser()
    // succeeds because it goes through newobject_fromdictionary.
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("chooser"), 0, nullptr), nullptr);
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(outlet_count(&x->b.b_ob), 6);
    char text[512] = "";
    // The 2 asks about an outlet and the 1 further down about an inlet; the number after it is the
    // index, counted from 0.
    object_method(x, gensym("assist"), nullptr, qlong(2), qlong(4), text);
    EXPECT_STREQ(text, "Preview Control");
    object_method(x, gensym("assist"), nullptr, qlong(2), qlong(0), text);
    EXPECT_STREQ(text, "Index (Message or Single-Click)");
    object_attr_setlong(x, gensym("multiselect"), 1);
    object_method(x, gensym("assist"), nullptr, qlong(2), qlong(1), text);
    EXPECT_STREQ(text, "selecteditems Message (Message or Single-Click)");
    object_method(x, gensym("assist"), nullptr, qlong(1), qlong(0), text);
    EXPECT_STREQ(text, "Messages");
    object *typed = qor::test::make_object_box(p, "chooser");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(typed)), gensym("chooser")) << "typed into an object box";
}

TEST_F(ChooserItems, ItemsSplitAtCommasAndReadBackWithThem) {
    struct Case {
        const char *set;
        Items items;
        // Differs from set only for a trailing comma: "a ," makes one item and reads back as "a",
        // while a leading or doubled comma does make an empty item.
        const char *read;
    } cases[] = {
        {"a b , c", {"a b", "c"}, "a b , c"},
        {", a", {"", "a"}, ", a"},
        {"a , , b", {"a", "", "b"}, "a , , b"},
        {"a ,", {"a"}, "a"},
        {"<empty>", {}, "<empty>"},
        {"1 2.5 , x", {"1 2.5", "x"}, "1 2.5 , x"},
    };
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    for (const Case &c : cases) {
        set_items(x, c.set);
        EXPECT_EQ(items(x), c.items) << c.set;
        EXPECT_EQ(attr_text(x, "items"), c.read) << c.set;
    }
    object_method(x, gensym("clear"));
    EXPECT_EQ(attr_text(x, "items"), "<empty>");
}

TEST_F(ChooserItems, EditingMessages) {
    struct Case {
        const char *start;
        // Sent in order to the same list. An insert index past the end appends, and an insert
        // without text changes nothing. Delete indices all refer to the list before the message:
        // "delete 0 1" on a, b, c leaves c, where deleting one after the other would leave b.
        // Repeated and out-of-range indices do no harm, so "delete 2 2 7 -1" removes just c.
        std::vector<const char *> messages;
        // Sorting ignores case, giving a, B, c where byte order would put B first. Of the
        // directions tried, 1 ascends, and 0 and -4 descend.
        Items items;
    } cases[] = {
        {"<empty>", {"insert 0 x"}, {"x"}},
        {"a , b", {"insert 5 y z"}, {"a", "b", "y z"}},
        {"a , b", {"insert 1 m"}, {"a", "m", "b"}},
        {"a , b", {"insert 1"}, {"a", "b"}},
        {"a , b , c", {"delete 0 1"}, {"c"}},
        {"a , b , c", {"delete 2 2 7 -1"}, {"a", "b"}},
        {"c , a , B", {"sort 1"}, {"a", "B", "c"}},
        {"c , a , B", {"sort 0"}, {"c", "B", "a"}},
        {"c , a , B", {"sort -4"}, {"c", "B", "a"}},
        {"a", {"append b c", "append 3"}, {"a", "b c", "3"}},
        {"a , b", {"clear", "append z"}, {"z"}},
    };
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    for (const Case &c : cases) {
        set_items(x, c.start);
        for (const char *m : c.messages)
            send(&x->b.b_ob, m);
        EXPECT_EQ(items(x), c.items) << c.start << " then " << c.messages.front();
    }
    // The last case left the single item z, hence a count of 1 from the dump outlet.
    send(&x->b.b_ob, "count");
    EXPECT_EQ(take().back(), "6: count 1");
}

TEST_F(ChooserItems, AnEditReachesTheViewsOnceAsRowsOneToN) {
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    qor::test::RecordingComponent *c = components.show(x->dv);
    ASSERT_NE(c, nullptr);
    // Flushes what showing the view queued, so the updates seen below come from the edit.
    run_deferred();
    set_items(x, "a , b , c");
    EXPECT_EQ(jdataview_getnumrows(x->dv), 0) << "the update waits for the main queue";
    run_deferred();
    ASSERT_EQ(jdataview_getnumrows(x->dv), 3);
    t_rowref *rows = jdataview_getallrows(x->dv);
    ASSERT_NE(rows, nullptr);
    // Row references start at 1, so item 0 is row 1 and no row has a null reference.
    for (intptr_t i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i], reinterpret_cast<t_rowref>(i + 1));
    // The row array belongs to the caller.
    sysmem_freeptr(rows);
    // Room for three characters and the terminator, so that the longer item below has to be cut.
    char text[4] = "";
    jdataview_getcelltext(x->dv, gensym("list"), reinterpret_cast<t_rowref>(intptr_t(2)), text,
                          sizeof text);
    EXPECT_STREQ(text, "b");
    set_items(x, "longer than three");
    run_deferred();
    jdataview_getcelltext(x->dv, gensym("list"), reinterpret_cast<t_rowref>(intptr_t(1)), text,
                          sizeof text);
    EXPECT_STREQ(text, "lon") << "cut to the buffer, terminated";
    // Row 9 does not exist. The buffer still holds "lon", so an empty result shows that the call
    // cleared it.
    jdataview_getcelltext(x->dv, gensym("list"), reinterpret_cast<t_rowref>(intptr_t(9)), text,
                          sizeof text);
    EXPECT_STREQ(text, "");
}

// Each sort keeps its own direction however the two interleave.
TEST_F(ChooserItems, TwoChoosersSortingAtOnceKeepTheirOwnDirections) {
    Chooser *up = chooser();
    Chooser *down = chooser();
    ASSERT_TRUE(up && down);
    Items start;
    for (int i = 0; i < 300; ++i) {
        char word[16];
        // 7919 and 300 share no factor, so the 300 words are all different and come out of order:
        // w000, w119, w238, w057. The zero padding makes text order match number order.
        std::snprintf(word, sizeof word, "w%03d", (i * 7919) % 300);
        start.push_back(word);
    }
    for (Chooser *x : {up, down})
        for (const std::string &w : start)
            qor::chooser::append_item(x, w.c_str());
    // Each thread works on its own chooser, and the 40 rounds give the sorts a chance to overlap.
    auto sorting = [](Chooser *x, qlong direction) {
        for (int i = 0; i < 40; ++i)
            object_method(x, gensym("sort"), reinterpret_cast<void *>(direction));
    };
    std::thread a(sorting, up, qlong(1));
    std::thread b(sorting, down, qlong(0));
    // Both threads must be done before the main thread reads the lists.
    a.join();
    b.join();
    // Byte order serves as the expected order here because the words differ only in their digits.
    Items ascending = start;
    std::sort(ascending.begin(), ascending.end());
    Items descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(items(up), ascending);
    EXPECT_EQ(items(down), descending);
    // Runs whatever the sorts queued while both choosers still exist.
    run_deferred();
}

} // namespace
