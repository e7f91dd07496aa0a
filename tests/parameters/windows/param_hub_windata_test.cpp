// The Parameters window's table box through its data view, without a
// window: a device of every parameter type and a stale record, the cell
// texts, values, menus and editability as tables, edits through the
// controller and their undo, the tool menu, the search, the "#" sort, the
// hub's notices, and the table state.
#include "../hub/hub_fixture.h"

#include "dataview/table/jdataview_internal.h"
#include "parameters/windows/param_hub_window.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "qor/colors.h"
#include "support/object_box.h"

#include "qor/atomarray.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/jdataview.h"
#include "qor/patcher.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace qor::test::hubtest {
namespace {

// Builds five parameters and one table box, then asks the table's data view for cells and compares
// the replies with the parameter records. The helpers turn cell texts, values, menus and row order
// into strings, so that most tests are lists of expected strings. Tests write record fields
// directly where only the display matters, and go through set_cell where the edit itself is
// tested. The order numbers given in SetUp (steps 1, mode 2, cutoff 3, blob 4, file 5) decide the
// row order that the search and sort tests expect.
class ParamTable : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        // The class has to exist before make_table asks for a box of it by name.
        param_hub_window_initclass();
        cutoff = param({"cutoff", 3, PARAM_TYPE_FLOAT});
        steps = param({"steps", 1, PARAM_TYPE_INT});
        mode = param({"mode", 2, PARAM_TYPE_ENUM});
        blob = param({"blob", 4, PARAM_TYPE_BLOB});
        file = param({"file", 5, PARAM_TYPE_FILE});
        ASSERT_TRUE(cutoff && steps && mode && blob && file);
        // The short names differ in case from the long ones, so the search test can tell which of
        // the two matched.
        cutoff->shortname = S("Cut");
        blob->shortname = S("Bl");
        gather_swap();
        table = make_table();
        ASSERT_NE(table, nullptr);
        add_rows();
    }
    // Also runs when an assertion stopped SetUp early, hence the check for a null table. The table
    // is detached and freed before the base teardown, because hub() belongs to the base fixture.
    void TearDown() override {
        if (table) {
            object_detach_byptr(table, hub());
            object_free(table);
        }
        HubTest::TearDown();
    }

    // The cast is made only once the class name matches; a missing box or one of another class
    // gives null, which SetUp asserts against.
    t_param_hub_windata *make_table() {
        object *box = newobject_sprintf(p, "@qorclass param_hub_windata @patching_rect 0 1 600 200");
        return box && object_classname(box) == S("param_hub_windata")
                   ? reinterpret_cast<t_param_hub_windata *>(box)
                   : nullptr;
    }
    void add_rows() {
        qlong n = 0;
        object **records = nullptr;
        param_hub_getparamarray(hub(), &n, &records);
        qor::paramwin::windata_addsomerows(table, n, records);
        // Only the array is released here; the records it pointed to stay in use as the table's
        // rows.
        sysmem_freeptr(records);
    }

    std::string text(param_object *r, const char *column) {
        // Starts as "?" so that a cell the view never writes can be told from one it writes as
        // empty.
        char buf[256] = "?";
        jdataview_getcelltext(table->dv, S(column), r, buf, sizeof buf);
        return buf;
    }
    std::string value(param_object *r, const char *column) {
        atom a[8];
        qlong n = 8;
        jdataview_getcellvalue(table->dv, S(column), r, &n, a);
        if (n < 1)
            return "<none>";
        return atom_gettype(a) == ATOM_SYM ? atom_getsym(a)->name : std::to_string(atom_getfloat(a));
    }
    // The menu's items, each followed by "+" when enabled.
    std::string menu(param_object *r, const char *column) {
        atom items[32];
        qlong n = 32, current = -1;
        char *on = nullptr;
        // The view allocates the array of enabled flags and the caller frees it. If it stays null,
        // no item gets a "+".
        jdataview_getcellmenu(table->dv, S(column), r, &n, items, &on, &current);
        std::string out;
        for (qlong i = 0; i < n; i++)
            out += std::string(i ? "|" : "") + atom_getsym(items + i)->name + (on && on[i] ? "+" : "");
        if (on)
            sysmem_freeptr(on);
        return out;
    }
    // An empty vector sends a count of 0, which is how a test clears a cell.
    qlong set_cell(param_object *r, const char *column, std::vector<atom> v) {
        return jdataview_setcellvalue(table->dv, S(column), r, qlong(v.size()), v.data());
    }
    // Lists long names in the order the view stores its rows, so one comparison checks both which
    // rows are present and how they are sorted.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (t_rowref row : jdataview_storedrows(jdataview_getnthsection(table->dv, 0)))
            out.push_back(static_cast<param_object *>(row)->longname->name);
        return out;
    }
    static atom sym_atom(const char *s) {
        atom a;
        atom_setsym(&a, S(s));
        return a;
    }
    static atom long_atom(qlong v) {
        atom a;
        atom_setlong(&a, v);
        return a;
    }

    param_object *cutoff = nullptr, *steps = nullptr, *mode = nullptr, *blob = nullptr,
                 *file = nullptr;
    t_param_hub_windata *table = nullptr;
};

TEST_F(ParamTable, BuildsTheColumnsInOrderWithTheirLabels) {
    const char *const expected[][2] = {
        {"tool", ""}, {"parameter_order", "#"}, {"parameter_linknames", "L"},
        {"parameter_longname", "Name"}, {"parameter_scriptname", "Scripting Name"},
        {"parameter_shortname", "Short Name"}, {"parameter_type", "Type"},
        {"parameter_range", "Range"}, {"parameter_modmode", "Mod Mode"},
        {"parameter_modrange", "Mod Range"}, {"parameter_invisible", "Visibility"},
        {"parameter_unitstyle", "Unit Style"}, {"parameter_units", "Custom Units"},
        {"parameter_exponent", "Exponent"}, {"parameter_steps", "Steps"},
        {"parameter_speedlim", "Speedlim"}, {"parameter_defer", "D"},
        {"parameter_initial_enable", "I"}, {"parameter_initial", "Initial Value"},
        {"parameter_liveval", "Lin Value"}, {"parameter_qorval", "Value"}};
    const std::vector<t_jcolumn *> columns = jdataview_columns(table->dv);
    // Stops the test on a wrong count, since the loop below indexes the expected table by column
    // number.
    ASSERT_EQ(columns.size(), std::size(expected));
    for (size_t i = 0; i < columns.size(); i++) {
        EXPECT_STREQ(jcolumn_getname(columns[i])->name, expected[i][0]);
        EXPECT_STREQ(jcolumn_getlabel(columns[i])->name, expected[i][1]);
    }
    t_jcolumn *tool = jdataview_getnamedcolumn(table->dv, S("tool"));
    // Equal bounds fix the width at 21; the state test relies on this when it asks for 500 and
    // still expects 21.
    EXPECT_EQ(jcolumn_getminwidth(tool), 21);
    EXPECT_EQ(jcolumn_getmaxwidth(tool), 21);
    EXPECT_FALSE(jcolumn_getsortable(tool));
    EXPECT_FALSE(jcolumn_gethideable(tool));
    // Hidden from the start, so showing it in the visibility test is a real change.
    EXPECT_FALSE(jcolumn_getvisible(jdataview_getnamedcolumn(table->dv, S("parameter_scriptname"))));
    EXPECT_TRUE(jcolumn_getvisible(jdataview_getnamedcolumn(table->dv, S("parameter_qorval"))));
    EXPECT_TRUE(jdataview_getautosizerightcolumn(table->dv));
}

TEST_F(ParamTable, CellTextsFollowTheTypeOfEachRecord) {
    // Unit styles count from 0 in menu order: Int is 0, Float 1 and Time (ms) 2.
    cutoff->unitstyle = 2;
    steps->unitstyle = 42; // outside the table of names
    steps->invisible = 1;
    // For other types 2 reads "Hidden", but the Blob row is expected to print the number itself.
    blob->invisible = 2;
    struct Case {
        param_object **record;
        const char *column, *text;
    } cases[] = {
        {&cutoff, "parameter_type", "Float"},
        {&steps, "parameter_type", "Int"},
        {&mode, "parameter_type", "Enum"},
        {&blob, "parameter_type", "Blob"},
        {&file, "parameter_type", "File"},
        {&cutoff, "parameter_longname", "cutoff"},
        {&cutoff, "parameter_shortname", "Cut"},
        {&cutoff, "parameter_order", "3"},
        {&cutoff, "parameter_unitstyle", "Time (ms)"},
        {&steps, "parameter_unitstyle", ""},
        {&steps, "parameter_invisible", "Stored Only"},
        {&cutoff, "parameter_modmode", "None"},
        {&cutoff, "tool", ""},
        // A File row shows only its own columns; a Blob row its short
        // name and its visibility as the plain number too.
        {&file, "parameter_longname", "file"},
        {&file, "parameter_order", "5"},
        {&file, "parameter_shortname", ""},
        {&file, "parameter_range", ""},
        {&file, "parameter_invisible", ""},
        {&blob, "parameter_shortname", "Bl"},
        {&blob, "parameter_invisible", "2"},
        {&blob, "parameter_unitstyle", ""},
    };
    for (const Case &k : cases)
        EXPECT_EQ(text(*k.record, k.column), k.text) << (*k.record)->longname->name << " " << k.column;
}

TEST_F(ParamTable, CellValuesAnswerNamesAndFallBackByColumnKind) {
    cutoff->unitstyle = 3;
    EXPECT_EQ(value(cutoff, "parameter_unitstyle"), "Frequency (Hz)");
    // There are eleven unit style names, 0 to 10, so 99 has none and the value is an empty symbol
    // rather than a missing one.
    cutoff->unitstyle = 99;
    EXPECT_EQ(value(cutoff, "parameter_unitstyle"), "");
    EXPECT_EQ(value(cutoff, "parameter_longname"), "cutoff");
    // Blob and File rows answer only their own columns, and their type's
    // name, which their Type cell shows.
    EXPECT_EQ(value(blob, "parameter_type"), "Blob");
    EXPECT_EQ(value(file, "parameter_type"), "File");
    // A File row has neither steps nor units, yet both cells still answer: the numeric column with
    // 0 and the text column with the word "empty".
    EXPECT_EQ(value(file, "parameter_steps"), std::to_string(0.0));
    EXPECT_EQ(value(file, "parameter_units"), "empty");
}

TEST_F(ParamTable, MenusOfferTheItemsTheRecordAllows) {
    steps->type_enable = 0;
    EXPECT_EQ(menu(steps, "parameter_type"), "") << "no items while the type is fixed";
    // type_enable selects which types may be chosen: 1 allows Float, Int and Enum, 2 adds Blob,
    // and 3 allows Blob alone. File is listed but disabled in all three.
    cutoff->type_enable = 1;
    EXPECT_EQ(menu(cutoff, "parameter_type"), "Float+|Int+|Enum+|Blob|File");
    cutoff->type_enable = 2;
    EXPECT_EQ(menu(cutoff, "parameter_type"), "Float+|Int+|Enum+|Blob+|File");
    cutoff->type_enable = 3;
    EXPECT_EQ(menu(cutoff, "parameter_type"), "Float|Int|Enum|Blob+|File");
    // What can be modulated depends on the type: all five modes for Float, only None and Absolute
    // for Int, and nothing for Enum.
    EXPECT_EQ(menu(cutoff, "parameter_modmode"), "None+|Unipolar+|Bipolar+|Additive+|Absolute+");
    EXPECT_EQ(menu(steps, "parameter_modmode"), "None+|Unipolar|Bipolar|Additive|Absolute+");
    EXPECT_EQ(menu(mode, "parameter_modmode"), "None|Unipolar|Bipolar|Additive|Absolute");
    EXPECT_EQ(menu(cutoff, "parameter_invisible"), "Automated and Stored+|Stored Only+|Hidden+");
    EXPECT_EQ(menu(blob, "parameter_invisible"), "Automated and Stored|Stored Only+|Hidden+");
    EXPECT_EQ(menu(cutoff, "parameter_unitstyle"),
              "Int+|Float+|Time (ms)+|Frequency (Hz)+|Loudness (dB)+|Percent (%)+|Pan+|Semitone+|"
              "Midi Note+|Custom+|Native (Type)+");
    // Applying the initial value is disabled until one exists, while updating it is already
    // possible. The items count from 0 with the separator included, so Set is 2 and Update is 3;
    // the tool menu test sends these numbers.
    EXPECT_EQ(menu(cutoff, "tool"), "Reveal in Patcher+|-|Set to Initial Value|Update Initial Value+");
    set(cutoff, "parameter_initial_enable", "1");
    set(cutoff, "parameter_initial", "0.25");
    EXPECT_EQ(menu(cutoff, "tool"), "Reveal in Patcher+|-|Set to Initial Value+|Update Initial Value+");
}

TEST_F(ParamTable, CellsAreEditableAsTheRecordAllowsAndNoneWhileDisabled) {
    // Compared with the record's own rule instead of fixed answers, so the table cannot drift from
    // what the parameter says about itself.
    for (const char *column : {"parameter_longname", "parameter_range", "parameter_type"})
        EXPECT_EQ(jdataview_getcelleditable(table->dv, S(column), cutoff),
                  param_object_display_enabled(cutoff, S(column)))
            << column;
    EXPECT_EQ(jdataview_getcelleditable(table->dv, S("parameter_range"), file), 0)
        << "a File parameter has no range";
    jrgba plain{}, shown{}, disabled{};
    jcolor_getcolor(S("qorwindow_posttext"), &plain, nullptr);
    jcolor_getcolor(S("inspector_disabled_text"), &disabled, nullptr);
    // A cell that cannot be edited must also look disabled, so its text colour is compared with
    // the inspector's disabled colour.
    jdataview_getcelltextcolor(table->dv, S("parameter_range"), file, &shown);
    EXPECT_DOUBLE_EQ(shown.red, disabled.red);
    EXPECT_DOUBLE_EQ(shown.green, disabled.green);
    // The table's own attribute overrides the record: the name cell is editable, stops being so
    // while this is set, and is editable again once it is cleared.
    object_attr_setlong(table, S("disabled"), 1);
    EXPECT_EQ(table->disabled, 1);
    EXPECT_EQ(jdataview_getcelleditable(table->dv, S("parameter_longname"), cutoff), 0);
    object_attr_setlong(table, S("disabled"), 0);
    EXPECT_EQ(jdataview_getcelleditable(table->dv, S("parameter_longname"), cutoff), 1);
}

TEST_F(ParamTable, EditsGoThroughTheControllerAndUndo) {
    object *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    // The cases run in order on the same record and their results stay in place for the undo
    // below. Each reader is a function because the fields differ in type and must be read after
    // the edit. An unknown style name ends as 10, Native (Type), the last of the eleven, and an
    // empty edit of the steps sets them to 0.
    struct Case {
        const char *column;
        std::vector<atom> edited;
        std::function<double()> read;
        double expected;
    } cases[] = {
        {"parameter_unitstyle", {sym_atom("Time (ms)")}, [&] { return double(cutoff->unitstyle); }, 2},
        {"parameter_unitstyle", {sym_atom("no such style")}, [&] { return double(cutoff->unitstyle); }, 10},
        {"parameter_speedlim", {long_atom(3)}, [&] { return cutoff->speedlim; }, 3.0},
        {"parameter_steps", {}, [&] { return double(cutoff->steps); }, 0},
        {"parameter_invisible", {sym_atom("Hidden")}, [&] { return double(cutoff->invisible); }, 2},
    };
    for (const Case &k : cases) {
        set_cell(cutoff, k.column, k.edited);
        EXPECT_DOUBLE_EQ(k.read(), k.expected) << k.column;
    }
    set_cell(cutoff, "parameter_longname", {sym_atom("mixer")});
    EXPECT_EQ(cutoff->longname, S("mixer"));
    // A single undo takes back more than the rename: the cases left invisible at 2, and it is
    // expected to be 0 again, so these edits are undone together.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(cutoff->longname, S("cutoff")) << "undo finds the parameter under its new name";
    EXPECT_EQ(cutoff->invisible, 0);
}

TEST_F(ParamTable, TheToolMenuUpdatesAndAppliesTheInitialValue) {
    ASSERT_EQ(cutoff->initial_enable, 0);
    // Item 3 is Update Initial Value.
    set_cell(cutoff, "tool", {long_atom(3)});
    EXPECT_EQ(cutoff->initial_enable, 1) << "without an initial value it only enables one";
    auto *owner = reinterpret_cast<record::Owner *>(cutoff->owner);
    set(cutoff, "parameter_initial", "0.25");
    ASSERT_NE(cutoff->initial, nullptr);
    // Moves the owner away from the initial value, so that the 0.25 read below can only come from
    // the menu action.
    record::owner_float(owner, 0.75);
    // Item 2 is Set to Initial Value, which must reach the owner and not just the record.
    set_cell(cutoff, "tool", {long_atom(2)});
    ASSERT_FALSE(owner->value->empty());
    EXPECT_DOUBLE_EQ(atom_getfloat(owner->value->data()), 0.25);
    set_cell(cutoff, "tool", {long_atom(1)}); // the separator does nothing
    set_cell(cutoff, "tool", {long_atom(0)}); // no view: nothing to tinge
}

TEST_F(ParamTable, SearchKeepsNamesHoldingTheTextInTheSameCase) {
    // Kept rows are expected by order number, 1 to 5. "o" drops steps and file, the two names
    // without that letter. "Cut" matches through the short name alone, as the long name has a
    // small c, and "CUT" matches neither.
    struct Case {
        const char *text;
        std::vector<std::string> kept;
    } cases[] = {
        {"", {"steps", "mode", "cutoff", "blob", "file"}},
        {"o", {"mode", "cutoff", "blob"}},
        {"Cut", {"cutoff"}}, // the short name
        {"CUT", {}},
        {"zz", {}},
    };
    for (const Case &k : cases) {
        qor::paramwin::windata_search(table, hub(), k.text);
        EXPECT_EQ(rows(), k.kept) << k.text;
    }
}

TEST_F(ParamTable, TheOrderColumnSortsByTheHubsComparison) {
    // A last argument of 1 sorts upwards, from order 1 to 5, and 0 gives the exact reverse.
    jdataview_sort(table->dv, S("parameter_order"), 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"steps", "mode", "cutoff", "blob", "file"}));
    jdataview_sort(table->dv, S("parameter_order"), 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"file", "blob", "cutoff", "mode", "steps"}));
}

TEST_F(ParamTable, FollowsTheHubsNotices) {
    // Makes the table a client of the hub; the notices below reach it through this attachment.
    ASSERT_EQ(object_attach_byptr_register(table, hub(), S("nobox")), QERR_NONE);
    param_object *gain = param({"gain", 6});
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(rows().size(), 6u) << "an added parameter becomes a row";
    // Only the notice is sent, and the record is not freed here, so the row has to go because of
    // the notice itself.
    object_notify(hub(), S("param_remove"), gain);
    EXPECT_EQ(rows().size(), 5u);
    // A modified attribute, the value notice and a stale record redraw
    // without losing rows.
    object_attr_setlong(cutoff, S("parameter_steps"), 4);
    object_notify(hub(), S("param_valuechanged"), nullptr);
    // A plain write to the field tells nobody, so the notice is sent by hand. Its argument is an
    // array holding the record, the attribute's name and a third slot left null.
    cutoff->bogus = 1;
    void *words[3] = {cutoff, S("parameter_bogus"), nullptr};
    object_notify(hub(), S("param_modify"), words);
    EXPECT_EQ(rows().size(), 5u);
}

// ---- the table state ----

std::vector<std::string> visible_names(t_param_hub_windata *t) {
    // Entries read "name:width" in column order with hidden columns left out, so one comparison
    // covers visibility, place and width.
    std::vector<std::string> out;
    for (t_jcolumn *c : jdataview_columns(t->dv))
        if (jcolumn_getvisible(c))
            out.push_back(jcolumn_getname(c)->name + std::string(":") +
                          std::to_string(jcolumn_getwidth(c)));
    return out;
}

TEST_F(ParamTable, AStateShowsSizesAndPlacesTheListedColumns) {
    // Two good entries are mixed with an unknown name, an entry without a name, a bare number, and
    // a width of 500 for the tool column, whose bounds allow only 21.
    dictionary *state = dictionary_fromjson(
        "{\"columns\": [{\"name\": \"parameter_qorval\", \"width\": 55}, "
        "{\"name\": \"parameter_longname\", \"width\": 140}, {\"name\": \"nosuch\", \"width\": 3}, "
        "{\"width\": 9}, 12, {\"name\": \"tool\", \"width\": 500}], "
        "\"sortcolumn\": \"parameter_longname\", \"sortdirection\": 1}");
    ASSERT_NE(state, nullptr);
    qor::paramwin::windata_setstate(table, state);
    // The caller still owns the state after applying it, and the table is read only after it is
    // gone, so it must not depend on the dictionary.
    object_free(state);
    EXPECT_EQ(visible_names(table),
              (std::vector<std::string>{"parameter_qorval:55", "parameter_longname:140", "tool:21"}))
        << "unknown and malformed entries are skipped, widths kept in their bounds";
    dictionary *back = qor::paramwin::windata_getstate(table);
    ASSERT_NE(back, nullptr);
    qlong n = 0;
    atom *columns = nullptr;
    ASSERT_EQ(dictionary_getatoms(back, S("columns"), &n, &columns), QERR_NONE);
    // The state read back lists the three visible columns, not the six entries that were sent in.
    ASSERT_EQ(n, 3);
    symbol *name = nullptr;
    dictionary_getsym(reinterpret_cast<dictionary *>(atom_getobj(columns)), S("name"), &name);
    EXPECT_EQ(name, S("parameter_qorval"));
    symbol *sortcolumn = nullptr;
    EXPECT_EQ(dictionary_getsym(back, S("sortcolumn"), &sortcolumn), QERR_NONE);
    EXPECT_EQ(sortcolumn, S("parameter_longname"));
    // Freed last, because the column entries above are read out of it; the dictionary returned by
    // windata_getstate belongs to the caller.
    object_free(back);
}

TEST_F(ParamTable, ShowingAColumnTellsTheTableClientsUnlessBusy) {
    // Records the notices the table sends to its clients, so that they can be counted by name.
    record::Listening heard(table);
    ASSERT_TRUE(heard.attached());
    jcolumn_setvisible(jdataview_getnamedcolumn(table->dv, S("parameter_scriptname")), 1);
    EXPECT_EQ(heard.of("visibilitychanged").size(), 1u);
    dictionary *state = dictionary_fromjson("{\"columns\": [{\"name\": \"parameter_longname\", \"width\": 90}]}");
    // Lists a single column, so applying it hides the others that were visible; the count must
    // still stay at 1 despite those changes.
    qor::paramwin::windata_setstate(table, state);
    object_free(state);
    EXPECT_EQ(heard.of("visibilitychanged").size(), 1u) << "a state being applied tells nobody";
}

} // namespace
} // namespace qor::test::hubtest
