// The data view test boxes through their models: "jdatatest"'s sections,
// texts, values, colours and sorting; "fcb"'s grid, edits, growth, the
// "list" message and its refusal without a dictionary.
#include "dataview/table/testboxes/jdatatest.h"
#include "dataview/table/jdataview_internal.h"

#include "patcher/patchers/generated_patcher.h"
#include "patcher/patchers/patcher_object.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/boot.h"
#include "support/object_box.h"
#include "support/post_capture.h"
#include "tests/dataview/table/testboxes/section_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

symbol *sym(const char *text) { return gensym(text); }
t_rowref row(intptr_t n) { return reinterpret_cast<t_rowref>(n); }

// The buffer starts empty, so a cell for which nothing is written reads as "". The check past the
// grid of "fcb" relies on this.
std::string text(t_jdataview *dv, const char *column, intptr_t r) {
    char buf[256] = "";
    jdataview_getcelltext(dv, sym(column), row(r), buf, sizeof buf);
    return buf;
}

using qor::test::rows_of;

// Boxes are made in one patcher, created when a test first asks for a box, and are reached through
// their data view.
class TestBoxes : public testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        jdatatest_initclass();
    }
    void TearDown() override {
        if (patcher)
            object_free(patcher); // with its boxes
    }
    // Returns null when the patcher could not be made. The box belongs to the patcher, so tests
    // must not free it.
    object *make(const char *cls) {
        if (!patcher) {
            jpatcher_initclass();
            patcher = qor::generated_patcher_new(dictionary_new());
        }
        return patcher ? qor::test::make_class_box(patcher, cls) : nullptr;
    }
    // The data view is read from the box's "dv" attribute, so the tests need not know the box's
    // struct.
    t_jdataview *dv_of(object *box) { return reinterpret_cast<t_jdataview *>(object_attr_getobj(box, sym("dv"))); }
    object *patcher = nullptr;
};

TEST_F(TestBoxes, JdatatestShowsItsSectionsTextsAndValues) {
    object *box = make("jdatatest");
    ASSERT_NE(box, nullptr);
    t_jdataview *dv = dv_of(box);
    ASSERT_NE(dv, nullptr);
    // The default section counts as number 0, which puts the two filled ones at 1 and 2.
    ASSERT_EQ(jdataview_numsections(dv), 3);
    EXPECT_EQ(rows_of(dv, 0), std::vector<intptr_t>{}) << "the empty default section";
    EXPECT_STREQ(jdataview_section_getname(dv, jdataview_getnthsection(dv, 1))->name, "section one");
    EXPECT_EQ(rows_of(dv, 1), (std::vector<intptr_t>{1, 2}));
    EXPECT_EQ(rows_of(dv, 2), (std::vector<intptr_t>{3, 4}));
    EXPECT_EQ(jdataview_getnumcolumns(dv), 5);

    // The dashed texts give 1 for "one", 3 for "three" and 0 for "four", then the row. Row 9 is in
    // no section and reads as 0.
    struct Cell {
        const char *column;
        intptr_t row;
        const char *text;
    } texts[] = {{"two", 3, "6"}, {"one", 2, "1--2"}, {"three", 4, "3--4"}, {"four", 1, "0--1"}, {"one", 9, "1--0"}};
    for (const Cell &c : texts)
        EXPECT_EQ(text(dv, c.column, c.row), c.text) << c.column << " row " << c.row;

    // Column "four" is a check box whose state is kept by row.
    t_jcolumn *four = jdataview_getnamedcolumn(dv, sym("four"));
    EXPECT_EQ(jcolumn_getlabel(four), sym("checked?"));
    atom a;
    atom_setlong(&a, 1);
    jdataview_setcellvalue(dv, sym("four"), row(2), 1, &a);
    // The count is passed by address, so it is set to the room available before each call, here a
    // single atom.
    qlong argc = 1;
    atom out;
    jdataview_getcellvalue(dv, sym("four"), row(2), &argc, &out);
    EXPECT_EQ(atom_getlong(&out), 1);
    atom_setlong(&a, 0);
    jdataview_setcellvalue(dv, sym("four"), row(2), 1, &a);

    // Column "five": a cell kind per row, values kept for rows 1 and 3.
    qlong options = -1;
    symbol *label = nullptr;
    // Rows 1 to 4 answer a kind equal to their number; row 5 goes one past them and gets 0.
    for (intptr_t r = 1; r <= 5; r++)
        EXPECT_EQ(jdataview_getcellcomponent(dv, sym("five"), row(r), &options, &label), r <= 4 ? r : 0);
    // Capturing begins before the two values are set, since the messages are posted while they are
    // being set.
    qor::test::PostCapture posts;
    atom_setfloat(&a, 0.25);
    jdataview_setcellvalue(dv, sym("five"), row(3), 1, &a);
    jdataview_setcellvalue(dv, sym("five"), row(4), 1, &a);
    EXPECT_TRUE(posts.contains("row three value5"));
    EXPECT_TRUE(posts.contains("some other value row 4"));
    argc = 1;
    jdataview_getcellvalue(dv, sym("five"), row(3), &argc, &out);
    // 0.25 has an exact binary form, so the comparison holds even if the value passes through a
    // single-precision float.
    EXPECT_DOUBLE_EQ(atom_getfloat(&out), 0.25);

    // Colours by column, the second of each pair on odd rows.
    jrgba c{};
    // The fourth argument is the row's parity as the caller gives it: 1 for row 1 here, 0 for row
    // 2 below.
    jdataview_getcellcolor(dv, sym("two"), row(1), 1, &c);
    EXPECT_NEAR(c.red, 0.7588, 1e-9);
    jdataview_getcellcolor(dv, sym("five"), row(2), 0, &c);
    EXPECT_NEAR(c.green, 0.8275, 1e-9);
    // Row 2's editability alternates on every request.
    const qlong first = jdataview_getcelleditable(dv, sym("one"), row(2));
    // Two answers are compared with each other, as the first one depends on how many requests came
    // before.
    EXPECT_NE(jdataview_getcelleditable(dv, sym("one"), row(2)), first);
    EXPECT_EQ(jdataview_getcelleditable(dv, sym("one"), row(1)), 1);
}

TEST_F(TestBoxes, JdatatestSortsEachSectionAndEditsItsColumns) {
    object *box = make("jdatatest");
    ASSERT_NE(box, nullptr);
    t_jdataview *dv = dv_of(box);
    // Direction 0 comes first because the rows already stand as 1, 2: reversing them makes the
    // effect of the later sort with direction 1 visible.
    jdataview_sort(dv, sym("two"), 0);
    EXPECT_EQ(rows_of(dv, 1), (std::vector<intptr_t>{2, 1}));
    EXPECT_EQ(rows_of(dv, 2), (std::vector<intptr_t>{4, 3})) << "each section on its own";
    jdataview_sort(dv, sym("two"), 1);
    EXPECT_EQ(rows_of(dv, 1), (std::vector<intptr_t>{1, 2}));

    // The row goes to the default section, which was empty until now.
    object_method(box, sym("addrow"));
    EXPECT_EQ(rows_of(dv, 0), (std::vector<intptr_t>{4})) << "the counter moves on from 3";
    atom args[3];
    // The arguments are the column's name, its label and its width.
    atom_setsym(args, sym("extra"));
    atom_setsym(args + 1, sym("Extra"));
    atom_setlong(args + 2, 120);
    object_method_typed(box, sym("addcolumn"), 3, args, nullptr);
    t_jcolumn *extra = jdataview_getnamedcolumn(dv, sym("extra"));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(jcolumn_getwidth(extra), 120);
    EXPECT_EQ(jcolumn_getvisible(extra), 1);
    // Without arguments the box picks the name itself. Five columns of its own and "extra" make
    // six, so the next is "col 7".
    object_method_typed(box, sym("addcolumn"), 0, nullptr, nullptr);
    EXPECT_NE(jdataview_getnamedcolumn(dv, sym("col 7")), nullptr);
    atom s;
    // The label becomes "oof!" whatever symbol is sent; the "x" does not appear in it.
    atom_setsym(&s, sym("x"));
    object_method_typed(box, sym("colname"), 1, &s, nullptr);
    EXPECT_EQ(jcolumn_getlabel(jdataview_getnamedcolumn(dv, sym("three"))), sym("oof!"));
    atom_setsym(args, sym("extra"));
    object_method_typed(box, sym("deletecolumn"), 1, args, nullptr);
    EXPECT_EQ(jdataview_getnamedcolumn(dv, sym("extra")), nullptr);
    object_method_typed(box, sym("deletecolumn"), 1, args, nullptr); // a name no longer there
}

TEST_F(TestBoxes, FcbIsATenByTenGridOfEditableNumbers) {
    // Created directly, without arguments and outside a patcher, so there is no dictionary to pass
    // on.
    EXPECT_EQ(object_new_typed(sym("box"), sym("fcb"), 0, nullptr), nullptr) << "no box without a dictionary";
    object *box = make("fcb");
    ASSERT_NE(box, nullptr);
    t_jdataview *dv = dv_of(box);
    ASSERT_NE(dv, nullptr);
    EXPECT_EQ(jdataview_getnumcolumns(dv), 10);
    EXPECT_EQ(jdataview_getnumrows(dv), 10);
    // Columns are named from 0 and rows numbered from 1. The three values fit 20 plus the product
    // of both zero-based indexes: 20 + 2 * 2 = 24, 20 + 0 * 0 = 20 and 20 + 9 * 9 = 101.
    EXPECT_EQ(text(dv, "c 2", 3), "24.00");
    EXPECT_EQ(text(dv, "c 0", 1), "20.00");
    EXPECT_EQ(text(dv, "c 9", 10), "101.00");
    EXPECT_EQ(text(dv, "c 9", 11), "") << "past the grid nothing is written";

    atom a;
    // Shown with two decimals, so 3.14159 reads "3.14".
    atom_setfloat(&a, 3.14159);
    jdataview_setcellvalue(dv, sym("c 4"), row(5), 1, &a);
    EXPECT_EQ(text(dv, "c 4", 5), "3.14");
    atom_setsym(&a, sym("text"));
    jdataview_setcellvalue(dv, sym("c 4"), row(5), 1, &a);
    EXPECT_EQ(text(dv, "c 4", 5), "3.14") << "only numbers are stored";

    object_method(box, sym("addrow"));
    object_method(box, sym("addcolumn"));
    EXPECT_EQ(jdataview_getnumrows(dv), 11);
    EXPECT_EQ(jdataview_getnumcolumns(dv), 11);
    // A cell added by growth starts at 0 and does not follow the first filling, which would give
    // 20 + 10 * 10 = 120.
    EXPECT_EQ(text(dv, "c 10", 11), "0.00");
    EXPECT_EQ(text(dv, "c 2", 3), "24.00") << "the grid kept its cells as it grew";

    // "list row column value" sets; "setcell" too; outside the grid an error.
    atom l[3];
    // The list counts both row and column from 0, so 0 and 1 mean the first row, row(1), and
    // column "c 1".
    atom_setlong(l, 0);
    atom_setlong(l + 1, 1);
    atom_setfloat(l + 2, 7.5);
    object_method_typed(box, sym("list"), 3, l, nullptr);
    EXPECT_EQ(text(dv, "c 1", 1), "7.50");
    qor::test::PostCapture posts;
    // Only the row changes; the column is still 1 from before, as the expected message shows.
    atom_setlong(l, 40);
    object_method_typed(box, sym("list"), 3, l, nullptr);
    EXPECT_TRUE(posts.contains("no cell at row 40, column 1"));

    // Selection: the selected cell turns grey 0.67, the only one.
    jdataview_selected(dv, sym("c 3"), row(2));
    jrgba c{};
    jdataview_getcellcolor(dv, sym("c 3"), row(2), 0, &c);
    EXPECT_NEAR(c.green, 0.67, 1e-9);
    // Selecting another cell moves the selection, so "c 3" must fall back to its ordinary colour.
    jdataview_selected(dv, sym("c 4"), row(2));
    jdataview_getcellcolor(dv, sym("c 3"), row(2), 0, &c);
    EXPECT_NEAR(c.red, 0.7, 1e-9) << "odd column, even row: red 0.1 below grey 0.8";
    jdataview_getcellcolor(dv, sym("c 2"), row(1), 1, &c);
    EXPECT_EQ(c.red, 1.0) << "white on odd rows";
}

} // namespace
