// The data view model headless: a client answering from a table of rows,
// recording components in place of the list boxes. Notification order for
// new components and setters, sections and the selection, redraw
// batching, columns, sorting, type-to-find, row text and sizing.
#include "tests/dataview/table/recording_component.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"
#include "windows/clue/clue_window.h"
#include "support/boot.h"
#include "support/class_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::test::M;
using qor::test::RecordingComponent;
using qor::test::RecordingComponents;
using Heard = std::vector<std::string>;

symbol *sym(const char *t) { return gensym(t); }
t_rowref r(intptr_t n) { return reinterpret_cast<t_rowref>(n); }

// Rows are 1-based indexes into texts; column "n" answers numbers.
struct Client {
    // The object header has to come first, because the object system handles a pointer to the
    // client as a pointer to this field.
    object ob;
    // Pointers to the fixture's containers. The object is allocated by size through its class, so
    // no C++ constructor would run for containers held directly.
    std::vector<std::string> *texts;
    std::vector<double> *numbers;
    int sortdata;
    std::vector<std::string> *heard;
};
void client_text(Client *x, symbol *col, t_rowref row, char *text, qlong maxlen) {
    // The subtraction ends up unsigned, so a null row wraps to a huge index and fails the bounds
    // check below. A row or column with no data leaves the buffer as it was.
    const auto i = static_cast<size_t>(reinterpret_cast<intptr_t>(row) - 1);
    if (col == sym("t") && i < x->texts->size())
        std::snprintf(text, size_t(maxlen), "%s", (*x->texts)[i].c_str());
    else if (col == sym("n") && i < x->numbers->size())
        std::snprintf(text, size_t(maxlen), "%g", (*x->numbers)[i]);
}
void client_value(Client *x, symbol *, t_rowref row, qlong *argc, atom *argv) {
    const auto i = static_cast<size_t>(reinterpret_cast<intptr_t>(row) - 1);
    // argc comes in as the room available in argv and goes out as the number of atoms written. A
    // row without a number changes neither.
    if (*argc >= 1 && i < x->numbers->size()) {
        atom_setfloat(argv, (*x->numbers)[i]);
        *argc = 1;
    }
}
void client_sortdata(Client *x, symbol *, t_jdv_sortrec *) { x->sortdata++; }
void client_selected(Client *x, symbol *col, t_rowref row) {
    x->heard->push_back(std::string("selected ") + col->name + " " +
                        std::to_string(reinterpret_cast<intptr_t>(row)));
}
void client_row(Client *x, t_rowref row) {
    x->heard->push_back("row " + std::to_string(reinterpret_cast<intptr_t>(row)));
}
void client_cell(Client *x, symbol *col, t_rowref row) {
    x->heard->push_back(std::string("cell ") + col->name + " " +
                        std::to_string(reinterpret_cast<intptr_t>(row)));
}
// Writes as much as the size it is given allows.
void client_description(Client *, symbol *, t_rowref, char *text, qlong size) {
    // Bounded by the size passed in and nothing else, so the text is cut short only if the view
    // passes on the caller's real buffer size.
    std::snprintf(text, size_t(size), "%s", "a description longer than sixteen bytes");
}
void client_clue(Client *, symbol *, t_rowref row, char **title, char **text, char *ismessage,
                 char *usertext) {
    // Static, because the caller reads the strings through the returned pointers after this
    // function has ended. The next call overwrites them.
    static std::string t, x;
    t = "Row " + std::to_string(reinterpret_cast<intptr_t>(row));
    x = "about it";
    *title = t.data();
    *text = x.data();
    *ismessage = 0;
    *usertext = 1;
}
// Larger row references first.
qlong client_reverse(void *a, void *b) {
    // Nonzero keeps a before b, so r(4) stays ahead of r(3). Equal references also answer nonzero.
    return reinterpret_cast<intptr_t>(a) >= reinterpret_cast<intptr_t>(b);
}

class DataView : public testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        // A static local, so the class is built and registered once per process and shared by the
        // tests, while the client object is new for each of them.
        static qorclass *c = [] {
            qorclass *k = class_new(qor::test::unique_name("dv", "client").c_str(), nullptr,
                                    nullptr, sizeof(Client), nullptr, 0);
            // The strings are the names the methods are reached by. Some are sent by the view on
            // its own, such as getcelltext, while reverse, clue, perrow and percell are used
            // because a test passes those names in.
            class_addmethod(k, M(client_text), "getcelltext", ATOM_CANT, 0);
            class_addmethod(k, M(client_value), "getcellvalue", ATOM_CANT, 0);
            class_addmethod(k, M(client_sortdata), "sortdata", ATOM_CANT, 0);
            class_addmethod(k, M(client_reverse), "reverse", ATOM_CANT, 0);
            class_addmethod(k, M(client_selected), "selected", ATOM_CANT, 0);
            class_addmethod(k, M(client_row), "perrow", ATOM_CANT, 0);
            class_addmethod(k, M(client_cell), "percell", ATOM_CANT, 0);
            class_addmethod(k, M(client_description), "getcelldescription", ATOM_CANT, 0);
            class_addmethod(k, M(client_clue), "clue", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        // sortdata is not set here. The tests that count sorts read it as starting from 0 in the
        // memory object_alloc returns.
        client = static_cast<Client *>(object_alloc(c));
        client->texts = &texts;
        client->numbers = &numbers;
        client->heard = &said;
        dv = jdataview_new();
        ASSERT_NE(dv, nullptr);
        jdataview_setclient(dv, &client->ob);
    }
    void TearDown() override {
        // The view goes first, since it still refers to the client.
        object_free(dv);
        object_free(client);
    }
    void rows(std::vector<std::string> t, std::vector<double> n = {}) {
        // The data is in place before the first row is added, so the client can answer as soon as
        // the view asks.
        texts = std::move(t);
        numbers = std::move(n);
        // The longer list decides how many rows there are, so rows({"a", "b"}) adds r(1) and r(2)
        // without any numbers.
        for (size_t i = 1; i <= std::max(texts.size(), numbers.size()); ++i)
            jdataview_addrow(dv, r(intptr_t(i)));
    }
    // Lists a section's row references in their present order, the first section by default. This
    // is how the sorting tests see their result.
    std::vector<intptr_t> order(t_jdataview_section *s = nullptr) {
        if (!s)
            s = jdataview_getnthsection(dv, 0);
        std::vector<intptr_t> out;
        for (qlong i = 0; i < jdataview_section_getnumrows(dv, s); ++i)
            out.push_back(reinterpret_cast<intptr_t>(jdataview_id2row(dv, s, i)));
        return out;
    }
    static void run_main_queue() {
        qlong old = 0;
        // The throttle is raised for this one dequeue so that queued work is not held over to a
        // later pass, and is put back afterwards.
        sched_setqueuethrottle(1000000, &old);
        sched_dequeue();
        sched_setqueuethrottle(old, nullptr);
    }

    RecordingComponents components; // outlives the data view
    std::vector<std::string> texts;
    std::vector<double> numbers;
    std::vector<std::string> said; // what the client heard
    Client *client = nullptr;
    t_jdataview *dv = nullptr;
};

TEST_F(DataView, DefaultsAndANewComponentBroughtUpToDate) {
    // A new view already has one section, open and without a visible header.
    ASSERT_EQ(jdataview_numsections(dv), 1);
    t_jdataview_section *first = jdataview_getnthsection(dv, 0);
    EXPECT_EQ(jdataview_section_getname(dv, first), sym("default"));
    EXPECT_TRUE(jdataview_section_isopen(dv, first));
    EXPECT_FALSE(jdataview_section_headervisible(dv, first));
    EXPECT_EQ(jdataview_getnumrows(dv), 0);
    EXPECT_EQ(jdataview_getfontsize(dv), 14);
    EXPECT_EQ(jdataview_getcolumnheaderheight(dv), 22);
    EXPECT_TRUE(jdataview_getdrawgrid(dv));
    EXPECT_TRUE(jdataview_getkeyfocusable(dv));
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(dv, sym("getheight"))), 18);
    EXPECT_EQ(jdataview_getselectedrows(dv), nullptr);
    // No component is attached yet, so there is no scroll position to read: the call returns -1
    // and must leave the sevens in place.
    double v[4] = {7, 7, 7, 7};
    EXPECT_EQ(jdataview_getvertscrollvalues(dv, v, v + 1, v + 2, v + 3), -1);
    EXPECT_EQ(v[0], 7);

    jdataview_setheight(dv, 20);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(dv, sym("getheight"))), 20);
    jdataview_addcolumn(dv, sym("t"), nullptr);
    // No component exists to do this yet, so the sort is kept and handed to the first one shown,
    // after all its other notifications.
    jdataview_sortcolumn(dv, sym("t"), 0);
    jdataview_setusecharheightfont(dv, 1);
    RecordingComponent *a = RecordingComponents::show(dv);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->take(), (Heard{"usecharheight", "<patchervis>", "rowheightchanged",
                                "fontnamechanged", "fontsizechanged", "canselectchanged", "update",
                                "keyfocuschanged", "borderchanged", "sortcolumn"}));
    RecordingComponent *b = RecordingComponents::show(dv);
    EXPECT_EQ(b->take().back(), "borderchanged"); // the pending sort went once
    // Setters notify every component, in order, each time.
    jdataview_setfontsize(dv, 14);
    jdataview_setcanpaste(dv, 1);
    // The font size was 14 already, and the components are told all the same. Column widths
    // differ: setting an unchanged one is silent.
    EXPECT_EQ(a->take(), (Heard{"fontsizechanged", "canpastechanged"}));
    EXPECT_EQ(b->take(), (Heard{"fontsizechanged", "canpastechanged"}));
    jdataview_setrowinset(dv, 2, 5);
    qlong top = 0, bottom = 0;
    jdataview_getrowinset(dv, &top, &bottom);
    // Checks both values at once: 2 * 10 + 5.
    EXPECT_EQ(top * 10 + bottom, 25);
}

TEST_F(DataView, SectionsRowsAndTheSelection) {
    RecordingComponent *c = RecordingComponents::show(dv);
    t_jdataview_section *first = jdataview_getnthsection(dv, 0);
    // The last two arguments are the open state and the header's visibility, so "two" starts open
    // and "three" below starts closed.
    t_jdataview_section *second = jdataview_newsection(dv, "two", nullptr, nullptr, 1, 1);
    jdataview_newsection(dv, "three", nullptr, nullptr, 0, 1);
    c->take();
    t_rowref in_first[] = {r(1), r(2)}, in_second[] = {r(3), r(4), r(5)};
    jdataview_addrows(dv, 2, in_first);
    jdataview_addrowstosection(dv, second, 3, in_second);
    jdataview_deleterow(dv, r(42)); // absent: still one notification
    // One notification per call and not per row: two rows, three rows and an absent row give three
    // in all.
    EXPECT_EQ(c->take(), (Heard{"numrowschanged", "numrowschanged", "numrowschanged"}));
    EXPECT_EQ(jdataview_getnumrows(dv), 5);
    t_jdataview_section *found = nullptr;
    // The position is counted within the section. r(4) follows r(3) there, so it is 1 and not its
    // place among all rows, 3.
    EXPECT_EQ(jdataview_row2id(dv, r(4), &found), 1);
    EXPECT_EQ(found, second);
    // An absent row answers -1 but still sets the section, to the first one, so a caller has to
    // test the returned position.
    EXPECT_EQ(jdataview_row2id(dv, r(42), &found), -1);
    EXPECT_EQ(found, first);

    char *open = nullptr;
    jdataview_getsectionopenness(dv, &open);
    ASSERT_NE(open, nullptr);
    // One byte per section, 1 for open and 0 for closed, then a zero byte. A closed section is a
    // zero too, so the length must come from the number of sections and not from strlen. The
    // caller frees the buffer.
    EXPECT_EQ(std::string(open, 4), std::string("\1\1\0\0", 4));
    sysmem_freeptr(open);

    // A selection in the second section survives closing the first.
    jdataview_selectrow(dv, r(4), 1);
    // With 1 as the last argument the row replaces the selection, and with 0 it is added, so two
    // rows are selected now.
    jdataview_selectrow(dv, r(5), 0);
    jdataview_section_setopen(dv, first, 0);
    EXPECT_EQ(jdataview_selectedrowcount(dv), 2);
    jdataview_selectrow(dv, r(1), 1); // in a closed section: nothing
    EXPECT_EQ(jdataview_selectedrowcount(dv), 2);
    jdataview_section_setopen(dv, first, 1);

    // The list ends with a null reference and belongs to the caller.
    t_rowref *all = jdataview_getallrows(dv);
    ASSERT_NE(all, nullptr);
    std::vector<intptr_t> listed;
    for (t_rowref *p = all; *p; ++p)
        listed.push_back(reinterpret_cast<intptr_t>(*p));
    sysmem_freeptr(all);
    EXPECT_EQ(listed, (std::vector<intptr_t>{1, 2, 3, 4, 5}));

    // Selected rows go from their own section, not the first.
    jdataview_deleteselectedrows(dv);
    EXPECT_EQ(order(second), (std::vector<intptr_t>{3}));
    EXPECT_EQ(order(first), (std::vector<intptr_t>{1, 2}));
    EXPECT_EQ(jdataview_selectedrowcount(dv), 0);

    c->take();
    // Removes the rows and the added sections but keeps the first section itself, so the pointer
    // taken at the start stays valid.
    jdataview_clear(dv);
    EXPECT_EQ(c->take(), (Heard{"numrowschanged"}));
    EXPECT_EQ(jdataview_numsections(dv), 1);
    EXPECT_EQ(jdataview_getnthsection(dv, 0), first);
    EXPECT_EQ(jdataview_getnumrows(dv), 0);
}

TEST_F(DataView, RedrawsFromOtherThreadsCollapseAndFindTheirRows) {
    RecordingComponent *c = RecordingComponents::show(dv);
    rows({"a", "b"});
    t_jcolumn *t = jdataview_addcolumn(dv, sym("t"), nullptr);
    // Adding rows and a column may leave work queued, so it is run off here to keep it out of the
    // counts below.
    run_main_queue();
    c->take();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([this] {
            for (int k = 0; k < 2500; ++k)
                jdataview_redrawcell(dv, sym("t"), r(1));
        });
    // All the threads finish before the queue runs, so their 10000 requests for one cell and the
    // full redraw after them are pending together. They come out as a single cellschanged.
    for (auto &th : threads)
        th.join();
    jdataview_redrawrow(dv, nullptr);
    run_main_queue();
    EXPECT_EQ(c->take(), (Heard{"cellschanged"}));

    jdataview_redrawrow(dv, r(2));
    jdataview_redrawrow(dv, r(42));
    jdataview_redrawcolumn(dv, sym("t"));
    jdataview_redrawcolumn(dv, sym("nope"));
    run_main_queue();
    // The absent row 42 and the unknown column leave no trace. The other two requests give two
    // notifications each, the specific one and then the cells.
    EXPECT_EQ(c->take(), (Heard{"rowchanged", "cellschanged", "columnchanged", "cellschanged"}));
    ASSERT_EQ(c->cells.size(), 2u);
    // A -1 stands for all: row 1 with column -1 is the whole of r(2), and row -1 with a column id
    // is the whole column.
    EXPECT_EQ(c->cells[0].row, 1);
    EXPECT_EQ(c->cells[0].column, -1);
    EXPECT_EQ(c->cells[1].row, -1);
    EXPECT_EQ(c->cells[1].column, jcolumn_getid(t));

    // A row redraw asked from another thread finds the row where the main
    // thread has put it since.
    std::thread([this] { jdataview_redrawrow(dv, r(2)); }).join();
    // The request was made while r(2) was at position 1, and this insertion moves it to 2. The
    // expected 2 shows that the position is looked up when the queue runs.
    jdataview_insertrow(dv, 0, r(3));
    c->cells.clear();
    run_main_queue();
    ASSERT_EQ(c->cells.size(), 1u);
    EXPECT_EQ(c->cells[0].row, 2);

    c->take();
    jdataview_enablerow(dv, r(1), 0);
    jdataview_enablecell(dv, sym("t"), r(2), 0);
    // Nothing ran the queue here, so enabling reaches the component at once, with the state change
    // ahead of the redraw.
    EXPECT_EQ(c->take(), (Heard{"rowenabled", "rowchanged", "cellenabled", "cellschanged"}));
    EXPECT_FALSE(c->rowEnabled(r(1)));
    EXPECT_FALSE(c->cellEnabled(dv, "t", r(2)));
}

TEST_F(DataView, Columns) {
    RecordingComponent *c = RecordingComponents::show(dv);
    c->take();
    t_jcolumn *a = jdataview_addcolumn(dv, sym("a"), nullptr);
    // The last argument names the column to insert before, so b lands ahead of a. An unknown name,
    // as for z below, puts the column at the end.
    t_jcolumn *b = jdataview_addcolumn(dv, sym("b"), sym("a"));
    t_jcolumn *z = jdataview_addcolumn_hidden(dv, sym("z"), sym("nothing"));
    EXPECT_EQ(c->take(), (Heard{"columnadded", "columnadded", "columnadded_hidden"}));
    EXPECT_EQ(jdataview_getnthcolumn(dv, 0), b);
    EXPECT_EQ(jdataview_getnthcolumn(dv, 2), z);
    EXPECT_EQ(jcolumn_getwidth(a), 50);
    // Packs two checks into one number: a minimum of 50 and a maximum of 100 give 50 * 1000 + 100.
    EXPECT_EQ(jcolumn_getminwidth(a) * 1000 + jcolumn_getmaxwidth(a), 50100);
    EXPECT_TRUE(jcolumn_getsortable(a) && jcolumn_getdraggable(a) && jcolumn_getvisible(a));
    EXPECT_FALSE(jcolumn_gethideable(a));
    EXPECT_EQ(jcolumn_getsortdirection(a), 1);
    EXPECT_EQ(jdataview_colname_getvisible(dv, sym("z")), 1);
    // Ids follow the order of creation and not position: b stands first but was made after a. The
    // id of a deleted column is not given out again either, as the re-added a shows below.
    EXPECT_GT(jcolumn_getid(b), jcolumn_getid(a));

    // The width is 50 already, so this call is silent and only the change to 70 is reported.
    jcolumn_setwidth(a, 50);
    jcolumn_setwidth(a, 70);
    EXPECT_EQ(c->take(), (Heard{"columnwidthchanged"}));

    const qlong old = jcolumn_getid(a);
    jdataview_colname_delete(dv, sym("a"));
    EXPECT_EQ(c->take(), (Heard{"columndeleted"}));
    a = jdataview_addcolumn(dv, sym("a"), nullptr);
    EXPECT_GT(jcolumn_getid(a), old);
    jdataview_colname_delete(dv, sym("nope")); // an error, nothing else
    EXPECT_EQ(jdataview_getnumcolumns(dv), 3);

    dictionary *d = dictionary_new();
    // In a widths dictionary 0 means hidden. The entry for ghost matches no column and has to be
    // passed over.
    dictionary_appendlong(d, sym("a"), 0);
    dictionary_appendlong(d, sym("b"), 120);
    dictionary_appendlong(d, sym("ghost"), 9);
    jdataview_restorecolumnwidths(dv, d);
    object_free(d);
    EXPECT_FALSE(jcolumn_getvisible(a));
    EXPECT_EQ(jcolumn_getwidth(b), 120);
}

TEST_F(DataView, SelectingCellsAndApplyingMessagesToRows) {
    RecordingComponent *c = RecordingComponents::show(dv);
    jdataview_addcolumn(dv, sym("a"), nullptr);
    t_jcolumn *b = jdataview_addcolumn(dv, sym("b"), nullptr);
    rows({"x", "y", "z"});
    c->take();
    jdataview_selectcell(dv, sym("b"), r(2));
    EXPECT_EQ(c->take(), (Heard{"selectcell"}));
    ASSERT_EQ(c->cells.size(), 1u);
    // The component is told a position and a column id, while the client hears the column's name
    // and the row reference, "selected b 2".
    EXPECT_EQ(c->cells[0].row, 1);
    EXPECT_EQ(c->cells[0].column, jcolumn_getid(b));
    EXPECT_EQ(said, (std::vector<std::string>{"selected b 2"}));

    said.clear();
    jdataview_selectrow(dv, r(3), 1);
    jdataview_selectrow(dv, r(1), 0);
    // r(3) was selected before r(1), but the message goes out in row order. With 0 it is sent once
    // per row, and with 1, as below, once per column of each row.
    jdataview_applytoselectedrows(dv, sym("perrow"), 0);
    t_rowref two[] = {r(2), nullptr};
    jdataview_applytorows(dv, sym("percell"), 1, two);
    EXPECT_EQ(said, (std::vector<std::string>{"row 1", "row 3", "cell a 2", "cell b 2"}));

    // Widths as the header shows them, a hidden column as 0.
    jcolumn_setwidth(b, 77);
    jcolumn_setvisible(jdataview_getnamedcolumn(dv, sym("a")), 0);
    // The call creates the dictionary and the caller frees it. Hidden columns are saved as 0, the
    // same value that hides a column when widths are restored.
    dictionary *d = nullptr;
    jdataview_savecolumnwidths(dv, &d);
    ASSERT_NE(d, nullptr);
    // Both start at -1 so that a key missing from the dictionary cannot pass for a width of 0.
    qlong wa = -1, wb = -1;
    dictionary_getlong(d, sym("a"), &wa);
    dictionary_getlong(d, sym("b"), &wb);
    EXPECT_EQ(wa, 0);
    EXPECT_EQ(wb, 77);
    object_free(d);
}

TEST_F(DataView, DescriptionsAndCluesWithinTheirBounds) {
    t_jcolumn *t = jdataview_addcolumn(dv, sym("t"), nullptr);
    char text[16];
    // Filled with x so that no stray zero byte can end the string: a length of 15 means the
    // terminator was written in the last of the 16 bytes.
    std::memset(text, 'x', sizeof text);
    jdataview_getcelldescription(dv, sym("t"), r(1), text, sizeof text);
    EXPECT_EQ(std::strlen(text), 15u);

    jcolumn_setcellcluemsg(t, sym("clue"));
    // No rows were added to the view. The clue is built from the reference alone, which the client
    // turns into "Row 4".
    jdataview_cellenter(dv, sym("t"), r(4), 0, 0);
    EXPECT_STREQ(qor::jclue_current().headline, "Row 4");
    EXPECT_STREQ(qor::jclue_current().text, "about it");
    jdataview_cellexit(dv, sym("t"), r(4), 0, 0);
    EXPECT_STREQ(qor::jclue_current().text, "");
    jdataview_cellenter(dv, sym("unknown"), r(4), 0, 0);
    EXPECT_STREQ(qor::jclue_current().text, "");
}

TEST_F(DataView, DeletingTheSortedColumnClearsTheSortRecord) {
    t_jcolumn *col = jdataview_addcolumn(dv, sym("t"), nullptr);
    jcolumn_setcustomsort(col, sym("reverse"));
    rows({"x", "y"});
    jdataview_sort(dv, sym("t"), 1);
    // The record is the program's: the client saw its address.
    EXPECT_EQ(client->sortdata, 1);
    EXPECT_EQ(qor::jdataview_sortrecord()->column, col);
    // The sort record outlives both the sort and the column it points to, so deleting the column
    // has to clear that pointer or it would dangle.
    jdataview_deletecolumn(dv, col);
    EXPECT_EQ(qor::jdataview_sortrecord()->column, nullptr);
    jdataview_addcolumn(dv, sym("t2"), nullptr);
    // Nothing is expected of the order here. The point is that a new sort runs through after the
    // record was cleared.
    jdataview_sort(dv, sym("t2"), 1);
}

TEST_F(DataView, SortingByTextValueAndTheClient) {
    jdataview_addcolumn(dv, sym("t"), nullptr);
    jcolumn_setnumeric(jdataview_addcolumn(dv, sym("n"), nullptr), 1);
    // Row by row: r(1) is Banana with 2, r(2) apple with 1, r(3) APPLE with 2 and r(4) cherry with
    // 0.
    rows({"Banana", "apple", "APPLE", "cherry"}, {2, 1, 2, 0});
    jdataview_sort(dv, sym("t"), 1);
    // Direction 1 is ascending and case is ignored, so apple and APPLE are equal and keep the
    // order they were added in.
    EXPECT_EQ(order(), (std::vector<intptr_t>{2, 3, 1, 4}));
    jdataview_sort(dv, sym("t"), 0);
    EXPECT_EQ(order(), (std::vector<intptr_t>{4, 1, 2, 3})); // equal texts keep their order
    jdataview_sort(dv, sym("n"), 0);
    // Each sort starts from the order the last one left, here 4, 1, 2, 3. Rows 1 and 3 both have
    // the value 2, and 1 was ahead, so it stays ahead.
    EXPECT_EQ(order(), (std::vector<intptr_t>{1, 3, 2, 4})); // equal values keep their order
    jdataview_sort(dv, sym("n"), 1);
    EXPECT_EQ(order(), (std::vector<intptr_t>{4, 2, 3, 1})); // ascending swaps them

    t_jcolumn *custom = jdataview_addcolumn(dv, sym("c"), nullptr);
    jcolumn_setcustomsort(custom, sym("reverse"));
    jdataview_sort(dv, sym("c"), 1);
    EXPECT_EQ(order(), (std::vector<intptr_t>{4, 3, 2, 1}));
    // Four sorts by text and number came before this one and sent no sortdata, so the count is 1
    // after the custom sort.
    EXPECT_EQ(client->sortdata, 1);
    jcolumn_setoverridesort(custom, 1);
    // A second section makes the next sort send sortdata twice, taking the count from 1 to 3.
    jdataview_newsection(dv, "more", nullptr, nullptr, 1, 0);
    jdataview_sort(dv, sym("c"), 1);
    EXPECT_EQ(client->sortdata, 3); // once per section, no comparison
    t_jcolumn *missing = jdataview_addcolumn(dv, sym("m"), nullptr);
    // The client has no such method, so the rows keep their order, but the column still records
    // the direction asked for.
    jcolumn_setcustomsort(missing, sym("nosuchmethod"));
    jdataview_sort(dv, sym("m"), 0);
    EXPECT_EQ(order(), (std::vector<intptr_t>{4, 3, 2, 1}));
    EXPECT_EQ(jcolumn_getsortdirection(missing), 0);
}

TEST_F(DataView, TypeToFind) {
    RecordingComponent *c = RecordingComponents::show(dv);
    jdataview_setsearchcolumn(dv, jdataview_addcolumn(dv, sym("t"), nullptr));
    rows({"Cherry", "Bandit", "Apple", "Banana"});
    // In sorted order the rows are Apple 3, Banana 4, Bandit 2 and Cherry 1. Text that several
    // rows begin with takes the first of them, so "ba" gives Banana. "bz" fits no row and lands on
    // Banana as well, "d" and "Z" lie past the end and give Cherry, and "0" lies before the start
    // and gives Apple.
    const struct {
        const char *typed;
        intptr_t row;
    } cases[] = {{"ba", 4}, {"bz", 4},    {"d", 1}, {"Z", 1},
                 {"0", 3},  {"bandi", 2}, {"c", 1}, {"b", 4}};
    for (const auto &k : cases) {
        // Empty text drops the cached list and what was typed before, so the cases do not affect
        // one another.
        jdataview_keynavigate(dv, "");
        c->shown.clear();
        c->take();
        jdataview_keynavigate(dv, k.typed);
        ASSERT_EQ(c->shown.size(), 1u) << k.typed;
        EXPECT_EQ(reinterpret_cast<intptr_t>(c->shown[0]), k.row) << k.typed;
        EXPECT_EQ(c->take(), (Heard{"selectcell"})) << k.typed;
    }
    // The cache stays until the empty text.
    texts.push_back("Aardvark");
    // The client reads the fixture's texts through a pointer, so it can answer for the new row at
    // once.
    jdataview_addrow(dv, r(5));
    jdataview_keynavigate(dv, "aa");
    // Aardvark is not in the cached list yet, so "aa" falls on the first entry, Apple. After the
    // empty text the list is built anew and row 5 is found.
    EXPECT_EQ(reinterpret_cast<intptr_t>(c->shown.back()), 3);
    jdataview_keynavigate(dv, "");
    jdataview_keynavigate(dv, "aa");
    EXPECT_EQ(reinterpret_cast<intptr_t>(c->shown.back()), 5);
}

TEST_F(DataView, TextOfRowsAndSizing) {
    jdataview_addcolumn(dv, sym("t"), nullptr);
    jdataview_addcolumn(dv, sym("n"), nullptr);
    // Row 2 has an empty text and no number, so it has nothing to show in either column.
    texts = {"one", ""};
    numbers = {1};
    t_rowref list[] = {r(1), r(2), nullptr};
    char *text = nullptr;
    jdataview_gettextinrows(dv, list, "\t", &text);
    ASSERT_NE(text, nullptr);
    // Cells are joined by the given separator and the row ends with a carriage return. The blank
    // row adds nothing, not even a line end.
    EXPECT_STREQ(text, "one\t1\r");
    sysmem_freeptr(text);
    t_rowref blank[] = {r(2), nullptr};
    text = nullptr;
    jdataview_gettextinrows(dv, blank, "\t", &text);
    // With no text in any of the rows no buffer is handed back, so there is nothing to free.
    EXPECT_EQ(text, nullptr);

    double w = 0, h = 0;
    EXPECT_EQ(jdataview_containersize(dv, &client->ob, &w, &h, 500, 300), 0);
    jdataview_setautosizeright(dv, 1);
    // Sizing to the right takes the container's width of 500 and leaves the height at the 0 it
    // came in with.
    EXPECT_EQ(jdataview_containersize(dv, &client->ob, &w, &h, 500, 300), 1);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 0);
}

TEST_F(DataView, FreedWhileComponentsLive) {
    RecordingComponent *c = RecordingComponents::show(dv);
    jdataview_addcolumn(dv, sym("t"), nullptr);
    // The change is begun and never ended, so the view is freed with it still open.
    jdataview_begincellchange(dv, sym("t"), r(1));
    object_free(dv);
    dv = jdataview_new(); // for TearDown
    // The component belongs to the fixture and outlives the view. It is told wantfree and must let
    // go of its pointer, which would otherwise dangle.
    EXPECT_EQ(c->heard.back(), "wantfree");
    EXPECT_EQ(c->dataView(), nullptr);
}

TEST_F(DataView, EditingACellComesLaterAndDefaultsHoldWithoutAnswers) {
    RecordingComponent *c = RecordingComponents::show(dv);
    t_jcolumn *t = jdataview_addcolumn(dv, sym("t"), nullptr);
    rows({"a", "b"});
    c->take();
    jdataview_editcell(dv, sym("t"), r(2));
    // One poll straight after the request must not deliver the edit yet.
    sched_poll(1);
    EXPECT_TRUE(c->take().empty());
    // Waits up to 50 times 20 ms, about a second, and stops at the first notification. Both the
    // scheduler and the main queue are run in each round, so the edit arrives whichever of them
    // carries its last step.
    for (int i = 0; i < 50 && c->heard.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sched_poll(1);
        run_main_queue();
    }
    EXPECT_EQ(c->take(), (Heard{"editcell"}));
    ASSERT_FALSE(c->cells.empty());
    EXPECT_EQ(c->cells.back().row, 1);
    EXPECT_EQ(c->cells.back().column, jcolumn_getid(t));

    // A client without the method: editable; no client: -1 and empty text.
    EXPECT_EQ(jdataview_getcelleditable(dv, sym("t"), r(1)), 1);
    jdataview_setclient(dv, nullptr);
    // Starts as "x" to show that the view empties the buffer itself when there is no client to
    // ask.
    char text[8] = "x";
    EXPECT_EQ(jdataview_getcelltext(dv, sym("t"), r(1), text, sizeof text), -1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(jdataview_getcelleditable(dv, sym("t"), r(1)), 1);
}

} // namespace
