// An inspector box in a document's real window over a box in parameter
// mode: the Parameter section shows the rows of the box's parameter type
// (every setting for a number, the few a fixed Blob has), a click on a
// row's name selects it and its value cell holds drawn text, and turning
// the mode off leaves only the mode switches. Like every window test it
// lives with the canvas's, which run before anything else in the process
// speaks to a display.
#include "support/class_helpers.h"
#include "support/document_window_harness.h"
#include "support/object_box.h"
#include "support/test_paths.h"
#include "support/window_settle.h"
#include "tests/dataview/table/table_in_window.h"

#include "core/classes/class_record.h"
#include "dataview/inspector/jinspector.h"
#include "dataview/table/data_view_component.h"
#include "dataview/table/jdataview_internal.h"
#include "parameters/record/param_object.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/patcherview.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

symbol *sym(const char *text) { return gensym(text); }

// A small box class of the test's own, holding one number for the parameter to stand on. The jbox
// comes first, so a pointer to a Knob is also a pointer to its box.
struct Knob {
    jbox b;
    double value;
};

// Hands the value out as a list of one atom, in the array that atom_alloc provides. If no array
// can be had, the caller gets an error and the value is not written.
qerr knob_get(Knob *x, qlong *argc, atom **argv) {
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, x->value);
    *argc = 1;
    return QERR_NONE;
}
// Takes the first atom and ignores the others. An empty list leaves the value as it was and still
// counts as success.
qerr knob_set(Knob *x, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        x->value = atom_getfloat(argv);
    return QERR_NONE;
}
// Declared ahead because the two need each other: knob_new allocates from the class, and the class
// names knob_new as its constructor.
qorclass *knob_class();
void *knob_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Knob *>(object_alloc(knob_class()));
    if (!x || jbox_new(&x->b, 0, argc, argv) != QERR_NONE)
        return nullptr;
    // The knob is a box and its own object at once, so the box's object pointer leads back to the
    // box itself.
    x->b.b_object = &x->b.b_ob;
    // The class takes a dictionary constructor, so the first atom holds the box's dictionary. Its
    // attributes are applied before jbox_ready, which comes last, once the box is complete.
    attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv)));
    jbox_ready(&x->b);
    return x;
}
// Makes the class on the first call and returns the same one afterwards, so SetUp and knob_new can
// both call it freely. It is registered in the "box" namespace under the name that knob() writes
// into its dictionary.
qorclass *knob_class() {
    static qorclass *c = [] {
        // The knob owns nothing beyond its jbox, so jbox_free serves as its whole destructor.
        qorclass *k = class_new("paramrows_knob", M(knob_new), M(jbox_free), sizeof(Knob),
                                nullptr, ATOM_GIMME, 0);
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, M(knob_get), "getvalueof", ATOM_CANT, 0);
        class_addmethod(k, M(knob_set), "setvalueof", ATOM_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// Holds the window with the fixture patcher, plus the inspector under test and its table. The last
// two stay null until inspect() has run, and parameter_rows() needs both.
class DocumentWindowParameterRows : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        jinspector_initclass();
        // The class must exist before knob() asks for a box of it by name.
        knob_class();
        ASSERT_TRUE(harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) +
                                 "/fixtures/inspector_window.qorpat"))
            << harness.failure();
        patcher = harness.patcher();
    }

    // A knob in parameter mode; a Blob whose type is fixed when asked.
    object *knob(bool fixed_blob) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, sym("qorclass"), sym("paramrows_knob"));
        atom rect[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(rect + i, std::vector<double>{20, 30, 40, 40}[size_t(i)]);
        dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
        object *box = make_box(patcher, d);
        if (!box)
            return nullptr;
        // The type is settled before parameter mode goes on, so the mode starts with the fixed
        // type already in place.
        if (fixed_blob)
            object_parameter_init_flags(box, 3, 1);
        object_attr_setlong(box, sym("parameter_enable"), 1);
        return box;
    }

    // Puts an inspector aimed at the box into the same patcher, shows it and finds its table. Its
    // rectangle starts at x 100 while the knob's ends at 20 + 40 = 60, so neither covers the
    // other. An ASSERT here leaves only this helper, so the caller has to check HasFatalFailure()
    // before going on.
    void inspect(object *box) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, sym("qorclass"), sym("inspector"));
        atom target;
        atom_setobj(&target, box);
        // The box goes in as a reference: it lives in the patcher, and the test goes on setting
        // its attributes after the inspector is made.
        dictionary_appendatoms_flags(d, sym("inspectees"), 1, &target, DICTIONARY_ENTRY_REFERENCE);
        dictionary_appendlong(d, sym("boxtarget"), 1);
        atom rect[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(rect + i, std::vector<double>{100, 10, 420, 380}[size_t(i)]);
        dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
        inspector = reinterpret_cast<jinspector *>(make_box(patcher, d));
        ASSERT_NE(inspector, nullptr);
        object_method_long(inspector, sym("selectview"), 3, nullptr);
        ASSERT_EQ(patcherview_set_locked(harness.view(), 1), QERR_NONE);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        table = table_in(*harness.window());
        ASSERT_NE(table, nullptr) << "the inspector's table shows in the window";
        // The test makes one inspector after another in the same window, so this checks that the
        // table found is the present one's.
        ASSERT_EQ(table->dataView(), inspector->dv);
    }

    // The labels of the Parameter section's rows, and that section.
    std::vector<std::string> parameter_rows(t_jdataview_section **found = nullptr) {
        // Work queued by an attribute change is run first, so the rows read are those after the
        // change.
        sched_dequeue();
        settle_windows();
        t_jdataview *dv = inspector->dv;
        const int name = int(jcolumn_getid(jdataview_getnamedcolumn(dv, sym("name"))));
        std::vector<std::string> out;
        for (qlong i = 0; i < jdataview_numsections(dv); i++) {
            t_jdataview_section *s = jdataview_getnthsection(dv, i);
            symbol *title = jdataview_section_getname(dv, s);
            if (!title || std::string(title->name) != "Parameter")
                continue;
            if (found)
                *found = s;
            // Each row adds one entry, even when its text is empty, so with one such section an
            // index into the result is also the row's index in it. Without a Parameter section the
            // result is empty and *found is left untouched.
            for (qlong r = 0; r < jdataview_section_getnumrows(dv, s); r++) {
                char text[128] = {};
                table->getSectionCellText(s, int(r), name, text, sizeof text);
                out.emplace_back(text);
            }
        }
        return out;
    }

    DocumentWindowHarness harness;
    object *patcher = nullptr;
    jinspector *inspector = nullptr;
    DataViewComponent *table = nullptr;
};

// Drops order and repeats, so a comparison asks only which labels show.
std::set<std::string> as_set(const std::vector<std::string> &v) { return {v.begin(), v.end()}; }

TEST_F(DocumentWindowParameterRows, TheParameterSectionShowsTheRowsOfTheType) {
    struct Case {
        const char *name;
        bool fixed_blob;
        std::set<std::string> rows;
    };
    // The number shows 20 rows and the fixed Blob 7, all of them among the number's. Type and
    // Range/Enum are among those the Blob lacks.
    const Case cases[] = {
        {"a number",
         false,
         {"Parameter Mode Enable", "Visible to Mapping", "Order", "Link to Scripting Name",
          "Long Name", "Short Name", "Type", "Range/Enum", "Enumeration Icons",
          "Modulation Mode", "Modulation Range", "Initial Enable", "Initial Value", "Unit Style",
          "Custom Units", "Exponent", "Steps", "Update Limit (ms)", "Defer Automation Output",
          "Parameter Visibility"}},
        {"a fixed Blob",
         true,
         {"Parameter Mode Enable", "Order", "Long Name", "Short Name", "Initial Enable",
          "Initial Value", "Parameter Visibility"}},
    };
    // Both cases share one window. The inspector is freed at the end of each pass, while the knob
    // stays in the patcher.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        object *box = knob(k.fixed_blob);
        ASSERT_NE(box, nullptr);
        inspect(box);
        if (HasFatalFailure())
            return;
        t_jdataview_section *section = nullptr;
        EXPECT_EQ(as_set(parameter_rows(&section)), k.rows);
        ASSERT_NE(section, nullptr);

        // The "Long Name" row taken with the pointer: it is selected, and
        // its value cell holds more than one colour.
        const std::vector<std::string> rows = parameter_rows();
        int at = -1;
        for (size_t i = 0; i < rows.size(); i++)
            if (rows[i] == "Long Name")
                at = int(i);
        ASSERT_GE(at, 0);
        int row = 0;
        // Turns the index within the section into the row number of the whole table, which
        // scrolling, cell positions and selection use.
        table->getTable()->sectionAndRowToRow(section, at, row);
        HierarchicalTableListBox *t = table->getTable();
        t_jdataview *dv = inspector->dv;
        const int name = int(jcolumn_getid(jdataview_getnamedcolumn(dv, sym("name"))));
        const int value = int(jcolumn_getid(jdataview_getnamedcolumn(dv, sym("value"))));
        // The row may lie below the visible part of the table, and the click needs its cell on
        // screen.
        t->scrollToEnsureRowIsOnscreen(row);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        harness.wait(1000);
        // The cell's centre is given relative to the table and converted to the window's
        // coordinates, which the harness clicks in.
        harness.click(harness.window()
                          ->getLocalPoint(t, t->getCellPosition(name, row, true).getCentre())
                          .toFloat());
        harness.wait(1000);
        EXPECT_TRUE(t->isRowSelected(row));
        // Gives the value cell a known text to draw. The queue, the windows and a paint follow
        // before the pixels are read, so the image includes the change.
        object_attr_setsym(box, sym("_parameter_longname"), sym("Cutoff"));
        sched_dequeue();
        settle_windows();
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        const juce::Image image = harness.pixels();
        const juce::Rectangle<int> r =
            harness.window()->getLocalArea(t, t->getCellPosition(value, row, true));
        std::set<juce::uint32> colours;
        // A cell with only its background would give one colour, so a second one means something
        // is drawn in it. The last pixel line is left out, so a border there cannot count as text.
        // An invalid image leaves the set empty, and the check fails.
        for (int y = r.getY(); image.isValid() && y < r.getBottom() - 1; y++)
            for (int x = r.getX(); x < r.getRight(); x++)
                colours.insert(image.getPixelAt(x, y).getARGB());
        EXPECT_GT(colours.size(), 1u) << "the long name is drawn in its cell " << r.toString()
                                      << " in " << image.getWidth() << "x" << image.getHeight()
                                      << " row " << row << " of " << rows.size();

        // Mode off: only the switches stay.
        object_attr_setlong(box, sym("parameter_enable"), 0);
        std::set<std::string> left = as_set(parameter_rows());
        // This switch is listed for the number but not for the fixed Blob. Erasing it, which does
        // nothing when it is absent, lets one expectation serve both.
        left.erase("Visible to Mapping");
        EXPECT_EQ(left, std::set<std::string>{"Parameter Mode Enable"});
        // Freed through its box's object, so the next pass starts without this inspector. The
        // table pointer is not cleared here; the next inspect() sets it again before it is used.
        object_free(&inspector->b.b_ob);
        inspector = nullptr;
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
}

} // namespace
