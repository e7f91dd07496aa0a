// The data view's least form as its clients rely on it: columns in the
// order asked, rows kept once and in order, enable flags of rows and
// cells, the selection (single or several) told to the client, selected
// rows handed out in table order, and edits reaching the client only
// through an enabled cell's value message.
#include "dataview/jdataview.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/boot.h"
#include "support/class_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using qor::test::M;

// The object header comes first, so what object_alloc returns can be used as a Client. It has no
// fields of its own: what its methods hear goes into told.
struct Client {
    object ob;
};
// Lives outside the fixture because the client's methods are plain functions. It outlasts a test,
// so SetUp empties it.
std::vector<std::string> told;

// A row reference is a number carried in a pointer and is not followed, so row(3) reads "3".
std::string row_text(void *rr) { return std::to_string(reinterpret_cast<intptr_t>(rr)); }
void client_selected(Client *, symbol *, void *rr) { told.push_back("selected " + row_text(rr)); }
void client_unselected(Client *, symbol *, void *rr) { told.push_back("unselected " + row_text(rr)); }
// Records the first atom as a whole number, or -1 when no atoms came: the value 1 for row 1 gives
// "set 1 1".
void client_setvalue(Client *, void *rr, qlong argc, atom *argv) {
    told.push_back("set " + row_text(rr) + " " + std::to_string(argc ? atom_getlong(argv) : -1));
}
void client_getcelltext(Client *, symbol *col, void *rr, char *text, qlong size) {
    std::snprintf(text, size_t(size), "%s:%s", col->name, row_text(rr).c_str());
}

// Zero would make a null reference, which addrow ignores, so test rows are numbered from 1.
t_rowref row(intptr_t n) { return reinterpret_cast<t_rowref>(n); }

class DataView : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        // The static keeps the class for the whole run: SetUp comes before each test, but the
        // class is made and registered once.
        static qorclass *c = [] {
            qorclass *k = class_new(qor::test::unique_name("dv", "client").c_str(), nullptr, nullptr,
                                    sizeof(Client), nullptr, 0);
            class_addmethod(k, M(client_selected), "selected", ATOM_CANT, 0);
            class_addmethod(k, M(client_unselected), "unselected", ATOM_CANT, 0);
            // This name is free to choose: the edit test passes the same one to
            // jcolumn_setvaluemsg, and the two must match.
            class_addmethod(k, M(client_setvalue), "flag_setvalue", ATOM_CANT, 0);
            class_addmethod(k, M(client_getcelltext), "getcelltext", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        client = static_cast<object *>(object_alloc(c));
        dv = jdataview_new();
        ASSERT_TRUE(client && dv);
        jdataview_setclient(dv, client);
        told.clear();
    }
    void TearDown() override {
        // The view goes first, so the client it was given still exists while the view is being
        // freed.
        object_free(dv);
        object_free(client);
    }
    // The view hands out a new array ended by a null row, which the caller must free. A null
    // answer, meaning no selection, becomes an empty list.
    std::vector<intptr_t> selected() const {
        std::vector<intptr_t> out;
        if (t_rowref *rows = jdataview_getselectedrows(dv)) {
            for (t_rowref *r = rows; *r; ++r)
                out.push_back(reinterpret_cast<intptr_t>(*r));
            sysmem_freeptr(rows);
        }
        return out;
    }
    object *client = nullptr;
    t_jdataview *dv = nullptr;
};

TEST_F(DataView, ColumnsAndRowsKeepTheirOrder) {
    ASSERT_NE(jdataview_addcolumn(dv, gensym("a"), nullptr, 1), nullptr);
    ASSERT_NE(jdataview_addcolumn(dv, gensym("c"), nullptr, 1), nullptr);
    // "c" is already there when "b" is added, and the third argument names it as the column to go
    // in front of.
    ASSERT_NE(jdataview_addcolumn(dv, gensym("b"), gensym("c"), 1), nullptr);
    EXPECT_EQ(jdataview_addcolumn(dv, gensym("a"), nullptr, 1), nullptr); // names are unique
    std::string names;
    for (const char *n : {"a", "b", "c"})
        names += jcolumn_getname(jdataview_getnamedcolumn(dv, gensym(n)))->name;
    EXPECT_EQ(names, "abc");
    EXPECT_EQ(jdataview_getnumcolumns(dv), 3);

    // The second 1 and the null below are dropped, so 3, 1, 2 remain at positions 0 to 2 and
    // position 3 answers null.
    for (intptr_t r : {3, 1, 2, 1})
        jdataview_addrow(dv, row(r));
    jdataview_addrow(dv, nullptr);
    ASSERT_EQ(jdataview_getnumrows(dv), 3);
    EXPECT_EQ(jdataview_getrowat(dv, 0), row(3));
    EXPECT_EQ(jdataview_getrowat(dv, 2), row(2));
    EXPECT_EQ(jdataview_getrowat(dv, 3), nullptr);
    // With 1 gone from 3, 1, 2, row 2 moves from position 2 to position 1.
    jdataview_deleterow(dv, row(1));
    EXPECT_EQ(jdataview_getnumrows(dv), 2);
    EXPECT_EQ(jdataview_getrowat(dv, 1), row(2));

    char text[8];
    jdataview_getcelltext(dv, gensym("a"), row(3), text, sizeof text);
    EXPECT_STREQ(text, "a:3");
    // The buffer still holds "a:3" from the call above, so an empty result shows that the view
    // clears it for an unknown row.
    jdataview_getcelltext(dv, gensym("a"), row(9), text, sizeof text); // no such row
    EXPECT_STREQ(text, "");
}

TEST_F(DataView, SelectionIsToldToTheClientAndHandedOutInTableOrder) {
    for (intptr_t r : {1, 2, 3})
        jdataview_addrow(dv, row(r));
    const struct {
        bool multiple;
        std::vector<intptr_t> picks;
        std::vector<intptr_t> kept;
        std::vector<std::string> heard;
    } cases[] = {
        {false, {3, 1}, {1}, {"selected 3", "unselected 3", "selected 1"}},
        {true, {3, 1}, {1, 3}, {"selected 3", "selected 1"}},
        {true, {2, 2}, {2}, {"selected 2"}},
    };
    for (const auto &c : cases) {
        // A null row clears what the last case left selected. Without it row 1 would still be
        // selected when the second case picks it, and "selected 1" would not be heard. The list is
        // emptied afterwards, so that the clearing itself is not counted.
        jdataview_selectrow(dv, nullptr, 0);
        told.clear();
        jdataview_setcanselectmultiple(dv, c.multiple);
        for (intptr_t r : c.picks)
            jdataview_selectrow(dv, row(r), 1);
        EXPECT_EQ(selected(), c.kept) << c.multiple;
        EXPECT_EQ(told, c.heard) << c.multiple;
        EXPECT_EQ(jdataview_selectedrowcount(dv), qlong(c.kept.size()));
    }
    // A row that goes leaves the selection; none left answers null.
    jdataview_deleterow(dv, row(2));
    // The last case left row 2 alone selected, so deleting it empties the selection.
    EXPECT_EQ(jdataview_getselectedrows(dv), nullptr);
    jdataview_selectrow(dv, row(7), 0); // not a row of the table
    EXPECT_EQ(jdataview_selectedrowcount(dv), 0);
}

TEST_F(DataView, EditsReachTheClientOnlyThroughEnabledCells) {
    t_jcolumn *col = jdataview_addcolumn(dv, gensym("flag"), nullptr, 1);
    // The two nulls are the messages for the beginning and end of an edit, which this column does
    // without.
    jcolumn_setvaluemsg(col, gensym("flag_setvalue"), nullptr, nullptr);
    jdataview_addcolumn(dv, gensym("plain"), nullptr, 1); // no value message
    for (intptr_t r : {1, 2, 3})
        jdataview_addrow(dv, row(r));
    jdataview_enablerow(dv, row(2), 0);
    jdataview_enablecell(dv, gensym("flag"), row(3), 0);
    atom one;
    atom_setlong(&one, 1);
    // Row 2 is off as a whole, row 3 has this one cell off and row 4 was never added, so row 1
    // alone gets through.
    for (intptr_t r : {1, 2, 3, 4})
        jdataview_setcellvalue(dv, gensym("flag"), row(r), 1, &one);
    jdataview_setcellvalue(dv, gensym("plain"), row(1), 1, &one);
    EXPECT_EQ(told, (std::vector<std::string>{"set 1 1"}));
    EXPECT_FALSE(jdataview_getcellenabled(dv, gensym("plain"), row(2))); // its row is off
    EXPECT_TRUE(jdataview_getcellenabled(dv, gensym("plain"), row(3)));

    jdataview_enablerow(dv, row(2), 1);
    jdataview_enablecell(dv, gensym("flag"), row(3), 1);
    // The list was not emptied since the first edits, so the newest entry is the one to look at.
    jdataview_setcellvalue(dv, gensym("flag"), row(3), 1, &one);
    EXPECT_EQ(told.back(), "set 3 1");
}

} // namespace
