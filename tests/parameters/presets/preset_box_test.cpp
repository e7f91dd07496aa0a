/*
** tests/parameters/presets/preset_box_test.cpp
** The preset box's class: its outlets and assistance, its attributes, the
** grid it lays its slots out on and the slot a point falls in.
*/
#include "preset_fixture.h"

namespace qor::test::presets {
namespace {

using PresetBoxClass = PresetFixture;

TEST_F(PresetBoxClass, OutletsAssistanceAndAttributes) {
    PresetBox *x = preset_in(p);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(outlet_count(x), 4);
    const char *texts[] = {"Connect to Objects to Include in a Preset", "Preset Number When Recalled",
                           "Connect to Objects to Exclude From a Preset", "Preset Number When Stored"};
    char s[512];
    for (qlong i = 0; i < 4; i++) {
        object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(2), reinterpret_cast<void *>(i), s);
        EXPECT_STREQ(s, texts[i]);
    }
    object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(1), reinterpret_cast<void *>(0), s);
    EXPECT_STREQ(s, "Store or Recall Presets");
    struct Case {
        qlong given, kept;
    };
    for (Case c : {Case{8, 8}, Case{2, 2}, Case{1, 2}, Case{-5, 2}, Case{30, 30}}) {
        object_attr_setlong(x, gensym("bubblesize"), c.given);
        EXPECT_EQ(object_attr_getlong(x, gensym("bubblesize")), c.kept) << c.given;
    }
    for (const char *old : {"margin", "spacing", "bordercolor", "showtrack"})
        EXPECT_EQ(object_attr_setlong(x, gensym(old), 9), QERR_NONE) << old;
    EXPECT_EQ(x->margin, 4);
    EXPECT_EQ(x->spacing, 4);
}

// C = max(1, (W - 4) / P), the same for rows; a point maps to the nearest
// column and row, gaps belonging to the slot left and above.
TEST_F(PresetBoxClass, TheGridAndTheSlotUnderAPoint) {
    PresetBox *x = preset_in(p);
    struct Case {
        qlong size;
        double w, h, px, py;
        qlong columns, rows, slot;
    };
    const Case cases[] = {
        {8, 100, 40, 4, 4, 8, 3, 1},      // the first square's corner
        {8, 100, 40, 17, 5, 8, 3, 2},     // second column
        {8, 100, 40, 15.5, 5, 8, 3, 1},   // the gap after the first square
        {8, 100, 40, 2, 2, 8, 3, 1},      // the margin
        {8, 100, 40, 99, 39, 8, 3, 24},   // beyond the grid: the last slot
        {8, 100, 40, 17, 16, 8, 3, 10},   // second row
        {8, 10, 10, 50, 50, 1, 1, 1},     // narrower than one pitch
        {2, 40, 10, 11, 5, 6, 1, 2},      // pitch 6
        {4, 600, 600, 599, 599, 74, 74, 5476},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " " << c.w << "x" << c.h << " at " << c.px << "," << c.py);
        x->bubblesize = c.size;
        qlong columns = 0, rows = 0;
        preset_grid(x, c.w, c.h, &columns, &rows);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
        const qrect rect{0, 0, c.w, c.h};
        EXPECT_EQ(jpreset_pt2index(x, &rect, c.px, c.py), c.slot);
    }
}

} // namespace
} // namespace qor::test::presets
