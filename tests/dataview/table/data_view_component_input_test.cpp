// The user's actions on the table component off the desktop: clicks on
// cells painted as text, the selection reports, Delete, type-to-find
// with its pause, Space and Tab, dragging rows out and focus.
#include "tests/dataview/table/table_client.h"

#include "support/mouse_events.h"

#include "qor/jdrag.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using qor::test::TableComponent;
using Heard = std::vector<std::string>;

symbol *sym(const char *t) { return gensym(t); }

class TableInput : public TableComponent {
protected:
    // Looks the column up by name on each call, so the column must already have been added. The id
    // is narrowed to int because the component's callbacks take it in that form.
    int id(const char *name) { return int(jcolumn_getid(jdataview_getnamedcolumn(dv, sym(name)))); }
    void *first() { return jdataview_getnthsection(dv, 0); }
    std::vector<std::string> &heard() { return state.heard; }
};

TEST_F(TableInput, ClicksOnTextCellsTellTheClient) {
    column("a");
    jcolumn_setcellclickmsg(column("b"), sym("clicked"));
    rows(3);
    jdataview_setcanselectmultiple(dv, 1);
    DataViewComponent *c = qor::test::ShownTables::show(dv);
    HierarchicalTableListBox *t = c->getTable();
    // The component's click calls below report a click but do not select the row themselves, so
    // the selection is set beforehand. Row indices count from 0 while the client's rows count from
    // 1: index 1 is reported as "a:2". Clearing the list afterwards drops what showing and
    // selecting have already reported.
    t->selectRow(1);
    heard().clear();
    c->sectionCellClicked(first(), 1, id("a"), qor::test::pointer_at(*t, 10, 30));
    EXPECT_EQ(heard(), (Heard{"selected a:2"}));
    heard().clear();
    c->sectionCellClicked(first(), 1, id("b"), qor::test::pointer_at(*t, 90, 30));
    EXPECT_EQ(heard(), (Heard{"selected b:2", "clicked b:2"}));
    // A Command-click took the row out of the selection before the list
    // reported it: no "selected", and the click message has no row.
    t->flipRowSelection(1);
    heard().clear();
    c->sectionCellClicked(first(), 1, id("b"), qor::test::pointer_at(*t, 90, 30));
    EXPECT_EQ(heard(), (Heard{"clicked b:0"}));

    heard().clear();
    // The double click on index 2 reports the client's row 3 and selects nothing. The contextual
    // click then lands on row 0 while the selection is empty, so the row is selected first, heard
    // as "selectedrow 1" for a selection of one row, and only then is the click itself reported.
    c->sectionCellDoubleClicked(first(), 2, id("a"), qor::test::pointer_at(*t, 10, 50));
    c->notifySectionCellContextualClicked(first(), 0, id("a"));
    EXPECT_EQ(heard(), (Heard{"doubleclick a:3", "selectedrow 1", "contextualclick a:1"}));
    EXPECT_EQ(t->getSelectedRows().size(), 1);
    heard().clear();
    c->backgroundClicked(qor::test::pointer_at(*t, 10, 150));
    EXPECT_EQ(heard(), (Heard{"unselected"}));
}

TEST_F(TableInput, DeleteOnlyWhenTheDataViewEnablesIt) {
    column("a");
    rows(3);
    DataViewComponent *c = qor::test::ShownTables::show(dv);
    c->getTable()->selectRow(1);
    c->deleteKeyPressedInSection(first(), 1);
    EXPECT_EQ(jdataview_getnumrows(dv), 3);
    dv->enabledeletekey = 1; // as the client's box sets it
    c->deleteKeyPressedInSection(first(), 1);
    EXPECT_EQ(jdataview_getnumrows(dv), 2);
}

TEST_F(TableInput, TypedLettersFindRowsAndAPauseStartsAfresh) {
    t_jcolumn *name = column("name");
    // The texts are keyed by the client's row number, from 1, whereas the selection checks below
    // use indices from 0: "cherry" is stored as row 4 and found as index 3.
    for (auto [row, text] : {std::pair{1, "apple"}, {2, "banana"}, {3, "bandit"}, {4, "cherry"}})
        state.texts[{"name", row}] = text;
    rows(4);
    jdataview_setsearchcolumn(dv, name);
    DataViewComponent *c = qor::test::ShownTables::show(dv);
    HierarchicalTableListBox *t = c->getTable();
    auto type = [&](char ch) {
        return c->keyPressedWhenNothingSelected(juce::KeyPress(ch, {}, juce::juce_wchar(ch)));
    };
    // Finding a row and consuming the key are separate results: the selection moves to "banana" at
    // index 1, yet the call returns false.
    EXPECT_FALSE(type('b')) << "a letter is not consumed";
    EXPECT_EQ(t->getSelectedRow(), 1);
    // The selected row is asked for again with each letter because the search may move it. The
    // letters add to the earlier "b": "ba" and "ban" still fit "banana", and "band" fits only
    // "bandit" at index 2.
    for (char ch : std::string("and"))
        c->otherKeyPressedInSection(juce::KeyPress(ch, {}, juce::juce_wchar(ch)), first(), t->getSelectedRow());
    EXPECT_EQ(t->getSelectedRow(), 2) << "band";
    // Sleeps past the pause that ends a search. Without it the next letter would make "bandc",
    // which matches none of the four texts, and the selection could not reach "cherry".
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    juce::Time::getMillisecondCounter(); // brings the approximate counter up to date
    EXPECT_FALSE(type('c'));
    EXPECT_EQ(t->getSelectedRow(), 3) << "after a pause, c alone";

    const juce::KeyPress space(juce::KeyPress::spaceKey, {}, ' '), tab(juce::KeyPress::tabKey);
    EXPECT_TRUE(c->otherKeyPressedInSection(space, first(), 3)) << "Space with a selection is consumed";
    EXPECT_FALSE(c->keyPressedWhenNothingSelected(space)) << "and passed on without one";
    EXPECT_TRUE(c->keyPressedWhenNothingSelected(tab));
    EXPECT_FALSE(c->keyPressedWhenNothingSelected(juce::KeyPress(juce::KeyPress::returnKey)));
}

// A row's object that answers "candrag" as told.
struct RowObject {
    // Has to stay the first member: the same memory is handled as an object by the class functions
    // and as a RowObject by the method below.
    object ob;
    bool refuses;
};
// Only null or not null counts as the answer here. The 1 is a plain yes and does not point to an
// object, so it must not be followed.
void *rowobject_candrag(RowObject *x) { return x->refuses ? nullptr : reinterpret_cast<void *>(1); }
RowObject *new_row_object(bool refuses) {
    // The static initialiser runs once, so the class is made and registered on the first call and
    // shared by the row objects made later.
    static qorclass *c = [] {
        qorclass *k = class_new(qor::test::unique_name("tbl", "rowobject").c_str(), nullptr, nullptr,
                                sizeof(RowObject), nullptr, 0);
        class_addmethod(k, qor::test::M(rowobject_candrag), "candrag", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<RowObject *>(object_alloc(c));
    x->refuses = refuses;
    return x;
}

TEST_F(TableInput, DraggedRowsCarryTheObjectsThatMayBeDragged) {
    column("a");
    rows(3);
    DataViewComponent *c = qor::test::ShownTables::show(dv);
    // The range is half open: {0, 3} covers rows 0, 1 and 2, one for each object below.
    juce::SparseSet<int> rows;
    rows.addRange({0, 3});
    // Row 2's object refuses to be dragged.
    RowObject *objects[3] = {new_row_object(false), new_row_object(true), new_row_object(false)};
    // Index i becomes the client's row i + 1, so the refusing object at index 1 belongs to row 2.
    for (int i = 0; i < 3; i++)
        state.rowObjects[i + 1] = &objects[i]->ob;
    EXPECT_EQ(c->getSectionDragSourceDescription(first(), rows).toString(), "") << "dragging is off";
    jdataview_setdragenabled(dv, 1);
    const juce::String text = c->getSectionDragSourceDescription(first(), rows).toString();
    ASSERT_TRUE(text.isNotEmpty());
    // Reading the description back into a drag tests the text itself, which is what a drop target
    // would be given.
    _jdrag *drag = jdrag_fromstring(text.toRawUTF8());
    ASSERT_NE(drag, nullptr);
    ASSERT_EQ(jdrag_itemcount(drag), 2);
    // The refusing row leaves no gap: items keep the order of the rows, and item 1 is the object
    // of the third row.
    EXPECT_EQ(jdrag_getobject(drag, 0), &objects[0]->ob);
    EXPECT_EQ(jdrag_getobject(drag, 1), &objects[2]->ob);
    objects[0]->refuses = objects[2]->refuses = true;
    EXPECT_EQ(c->getSectionDragSourceDescription(first(), rows).toString(), "") << "all refuse: no drag";
    // The client's state must let go of the objects before they are freed at the end of the test.
    // The drag receiver is set back to null for the same reason.
    state.rowObjects.clear();

    // Drops go to the object the client names, with the view as reference.
    state.dragReceiver = &objects[1]->ob;
    EXPECT_EQ(c->getDragReceiver(), &objects[1]->ob);
    EXPECT_EQ(c->getDragReference(), c->patcherView());
    state.dragReceiver = nullptr;
    for (RowObject *o : objects)
        object_free(o);
}

} // namespace
