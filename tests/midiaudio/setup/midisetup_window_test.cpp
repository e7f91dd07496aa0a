// The MIDI Setup window on the test's own X server, as a user meets it:
// chosen from the File menu of the shipped menu bar, shown at its first
// place with a row for every live port under headers in the theme's
// colours, rows that go with their ports, the cells' check boxes and
// menus clicked through the window's peer, and the place it was moved to
// kept for the next opening.
#include "tests/midiaudio/midiobjects/midi_object_fixture.h"

#include "dataview/table/data_view_component.h"
#include "dataview/table/hierarchical_table_list_box.h"
#include "dataview/table/jdataview_internal.h"
#include "midiaudio/setup/midisetup.h"
#include "runtime/startup/startup_internal.h"
#include "support/document_window_harness.h"
#include "support/menu_driver.h"
#include "support/shipped_interface.h"
#include "support/test_paths.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "tests/dataview/table/table_in_window.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/attr.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qor::test;
using namespace qor::test::midi;
using namespace qor::midi;

symbol *sym(const char *text) { return gensym(text); }

// The table's theme colours, each told apart from the others.
const ThemeColour setup_theme[] = {
    {"inspector_background", 250, 250, 250},
    {"refbar_stripe2", 225, 232, 240},
    {"inspector_selectedrow", 150, 180, 240},
    {"inspector_header_background", 200, 120, 60},
    {"inspector_headerline", 120, 120, 120},
    {"qorwindow_posttext", 10, 40, 90},
};

class MidiSetupOnScreen : public MidiObjectsTest {
protected:
    void SetUp() override {
        // Before anything in the process speaks to a display.
        harness = std::make_unique<DocumentWindowHarness>();
        MidiObjectsTest::SetUp();
        if (harness->no_display())
            GTEST_SKIP() << harness->failure();
        ASSERT_TRUE(harness->ready()) << harness->failure();
        std::copy(midisetup_rect(), midisetup_rect() + 4, first_place);
        midisetup_initclasses();
        ASSERT_NE(qor::application_object_init(), nullptr);
        keys = sysmidi_nametoport(sym("Keys"), 1);
        pads = sysmidi_nametoport(sym("Pads"), 1);
        synth = sysmidi_nametoport(sym("Synth"), 0);
    }
    void TearDown() override {
        if (MidiSetup *open = midisetup_get())
            object_free(open);
        harness.reset();
        // The place is kept for the run; the next test starts as a new run.
        std::copy(first_place, first_place + 4, const_cast<double *>(midisetup_rect()));
        MidiObjectsTest::TearDown();
    }

    // The shipped interface, whose File menu holds "MIDI Setup…".
    void shipped_menus() {
        ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        jmenu_startup(); // as the event pump's first pass does
    }

    // An item of the File menu on the window's menu bar: the pointer opens
    // the menu through the window's peer, the keys choose the item through
    // the menu's own. False when the bar or the item is missing.
    bool choose_from_file_menu(const char *label, const std::function<bool()> &done) {
        harness->window()->toFront(true);
        auto *bar = dynamic_cast<juce::MenuBarComponent *>(harness->window()->getMenuBarComponent());
        EXPECT_NE(bar, nullptr) << "the window shows the menu bar";
        if (!bar)
            return false;
        juce::Component *file = nullptr;
        for (juce::Component *item : bar->getChildren())
            if (auto *h = item->getAccessibilityHandler(); h && h->getTitle() == "File")
                file = item;
        EXPECT_NE(file, nullptr) << "the bar has a File menu";
        if (!file)
            return false;
        const juce::Point<float> at =
            harness->window()->getLocalArea(bar, file->getBounds()).getCentre().toFloat();
        bool found = false;
        with_menu(
            [&] {
                harness->click(at);
                pump_until(done, 10000);
                return 0;
            },
            [&](juce::Component &menu) {
                found = choose_menu_item(menu, juce::String::fromUTF8(label));
            });
        return found;
    }

    // The window opened, adopted by the harness; its table.
    DataViewComponent *adopt_setup_window() {
        MidiSetup *x = midisetup_get();
        object *view = x && x->window ? jpatcher_get_firstview(x->window) : nullptr;
        object *window = nullptr;
        if (view)
            object_method(view, sym("getwind"), &window);
        if (!window || !harness->adopt(window)) {
            ADD_FAILURE() << "no window shown: " << harness->failure();
            return nullptr;
        }
        return table_in(*harness->window());
    }
    DataViewComponent *show() {
        sysmidi_setup();
        return adopt_setup_window();
    }

    DeviceViewer *viewer() {
        MidiSetup *x = midisetup_get();
        return x ? reinterpret_cast<DeviceViewer *>(x->viewer) : nullptr;
    }
    int column(const char *name) {
        return int(jcolumn_getid(jdataview_getnamedcolumn(viewer()->dv, sym(name))));
    }
    // The rows of a section as the table shows them, by name.
    std::vector<std::string> shown_names(DataViewComponent *c, t_jdataview_section *s) {
        std::vector<std::string> out;
        const int n = int(jdataview_section_getnumrows(viewer()->dv, s));
        for (int row = 0; row < n; ++row) {
            char text[128] = {};
            c->getSectionCellText(s, row, column("name"), text, sizeof text);
            out.push_back(text);
        }
        return out;
    }
    int row_of(DeviceViewer *v, t_midiportinfo *port) {
        const auto *rows = port->isinput ? v->inrows : v->outrows;
        for (size_t i = 0; i < rows->size(); ++i)
            if ((*rows)[i]->port == port)
                return int(i);
        return -1;
    }
    // A cell of a port's row, in the window's pixels.
    juce::Rectangle<int> cell_area(DataViewComponent *c, t_midiportinfo *port, const char *name) {
        DeviceViewer *v = viewer();
        HierarchicalTableListBox *t = c->getTable();
        const juce::Rectangle<int> r = t->getSectionCellPosition(
            port->isinput ? v->inputs : v->outputs, column(name), row_of(v, port), true);
        return harness->window()->getLocalArea(t, r);
    }
    juce::Point<float> cell_centre(DataViewComponent *c, t_midiportinfo *port, const char *name) {
        return cell_area(c, port, name).getCentre().toFloat();
    }
    // The window's pixels once the data view's queued redraws have run,
    // as the program's event pump would run them.
    juce::Image pixels() {
        sched_dequeue();
        settle_windows();
        EXPECT_TRUE(harness->paint_now()) << harness->failure();
        return harness->pixels();
    }
    // How far the first letter of a cell's text leans over its height, in
    // pixels: the line through where its ink starts on each row, from the
    // bottom row to the top. Ink is what stands well apart from the cell's
    // ground, read past the text's end; rows whose ink starts beyond the
    // first letter (a descender further on) do not count.
    static double lean(const juce::Image &image, juce::Rectangle<int> cell) {
        const juce::Colour ground = image.getPixelAt(cell.getRight() - 3, cell.getCentreY());
        std::vector<std::pair<int, int>> starts; // row, column
        for (int y = cell.getY() + 1; y < cell.getBottom() - 1; y++)
            for (int x = cell.getX(); x < cell.getRight() - 6; x++)
                if (!near_rgb(image.getPixelAt(x, y), ground, 100)) {
                    starts.emplace_back(y, x);
                    break;
                }
        if (starts.empty())
            return 0;
        int first = starts.front().second;
        for (const auto &s : starts)
            first = std::min(first, s.second);
        starts.erase(std::remove_if(starts.begin(), starts.end(),
                                    [&](const std::pair<int, int> &s) { return s.second > first + 6; }),
                     starts.end());
        if (starts.size() < 6)
            return 0;
        double my = 0, mx = 0;
        for (const auto &s : starts) {
            my += s.first;
            mx += s.second;
        }
        my /= double(starts.size());
        mx /= double(starts.size());
        double yy = 0, xy = 0;
        for (const auto &s : starts) {
            yy += (s.first - my) * (s.first - my);
            xy += (s.first - my) * (s.second - mx);
        }
        // x moves left going down in a right lean: the slope is negative.
        return -xy / yy * double(starts.back().first - starts.front().first);
    }
    std::vector<juce::uint32> pixels_of(const juce::Image &image, juce::Rectangle<int> r) {
        std::vector<juce::uint32> out;
        for (int y = r.getY(); y < r.getBottom(); y++)
            for (int x = r.getX(); x < r.getRight(); x++)
                out.push_back(image.getPixelAt(x, y).getARGB());
        return out;
    }
    // Clicks the cell and lets drive answer the menu that opens.
    void click_menu(DataViewComponent *c, t_midiportinfo *port, const char *name,
                    const std::function<void(juce::Component &)> &drive) {
        const juce::Point<float> at = cell_centre(c, port, name);
        with_menu(
            [&] {
                harness->click(at);
                return 0;
            },
            drive);
    }

    std::unique_ptr<DocumentWindowHarness> harness;
    double first_place[4] = {};
    t_midiportinfo *synth = nullptr;
};

TEST_F(MidiSetupOnScreen, ChosenFromTheFileMenuItListsTheLivePortsUnderHeadersInTheThemesColours) {
    shipped_menus();
    if (HasFatalFailure())
        return;
    install_theme(setup_theme);
    tell("createinport", {S("Gone")});
    sysmidi_nametoport(sym("Gone"), 1)->deleted = 1; // marked, not yet removed
    keys->flags = 4;

    ASSERT_TRUE(harness->open(source_path("tests/midiaudio/setup/fixtures/midi_setup_menu.qorpat")))
        << harness->failure();
    bool found = choose_from_file_menu("MIDI Setup…", [] { return midisetup_get() != nullptr; });
    ASSERT_TRUE(found) << "the File menu has the item";
    ASSERT_NE(midisetup_get(), nullptr) << "the item opened the window";
    DataViewComponent *c = adopt_setup_window();
    ASSERT_NE(c, nullptr) << harness->failure();
    DeviceViewer *v = viewer();
    ASSERT_NE(v, nullptr);

    // Its first place: the rectangle the window's view has on the screen.
    EXPECT_EQ(harness->window()->getName().toStdString(), "MIDI Setup");
    double r[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(harness->view(), sym("rect"), 4, r), 4);
    EXPECT_EQ((std::vector<double>{r[0], r[1], r[2], r[3]}), (std::vector<double>{300, 100, 386, 400}));
    EXPECT_NEAR(harness->window()->getX(), 300, 40);
    EXPECT_NEAR(harness->window()->getY(), 100, 40);

    // A row for each live port, in its direction's section; two headers.
    EXPECT_EQ(shown_names(c, v->inputs), (std::vector<std::string>{"Keys", "Pads"}));
    EXPECT_EQ(shown_names(c, v->outputs), std::vector<std::string>{"Synth"});
    EXPECT_EQ(c->getTable()->getNumRows(), 5);

    // The "Inputs" header: its ground and its opening triangle.
    const juce::Image image = pixels();
    ASSERT_TRUE(image.isValid());
    HierarchicalTableListBox *t = c->getTable();
    int first = 0;
    t->sectionAndRowToRow(v->inputs, 0, first);
    const juce::Rectangle<int> header = harness->window()->getLocalArea(t, t->getRowPosition(first - 1, true));
    const int mid = header.getCentreY();
    EXPECT_TRUE(near(image.getPixelAt(header.getX() + 3, mid), theme_colour_in(setup_theme, "inspector_header_background")));
    EXPECT_TRUE(near(image.getPixelAt(header.getX() + 13, mid - 2), theme_colour_in(setup_theme, "qorwindow_posttext")))
        << "the triangle in the header's text colour";

    // Flag 4: the row's cells are drawn in italics, the others upright.
    EXPECT_EQ(c->getSectionCellTextStyle(v->inputs, row_of(v, keys), column("name")), 2);
    EXPECT_EQ(c->getSectionCellTextStyle(v->inputs, row_of(v, pads), column("name")), 0);
    // and drawn so: the flagged row's "K" leans to the right, the upright
    // row's "P" stands.
    const double keys_lean = lean(image, cell_area(c, keys, "name"));
    const double pads_lean = lean(image, cell_area(c, pads, "name"));
    EXPECT_GE(keys_lean, 1.0) << "Keys drawn upright";
    EXPECT_LE(std::abs(pads_lean), 0.5) << "Pads drawn slanted";
}

TEST_F(MidiSetupOnScreen, RowsGoWithTheirPortsAndClicksInTheCellsEditThePorts) {
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr) << harness->failure();
    DeviceViewer *v = viewer();

    // A port deleted while the window shows loses its row.
    tell("createinport", {S("Late")});
    object_notify(sysmidi_getinstance(), sym("sysmidi_changed"), nullptr);
    ASSERT_EQ(shown_names(c, v->inputs), (std::vector<std::string>{"Keys", "Pads", "Late"}));
    tell("deleteinport", {S("Late")});
    EXPECT_EQ(shown_names(c, v->inputs), (std::vector<std::string>{"Keys", "Pads"}));
    EXPECT_EQ(c->getTable()->getNumRows(), 5);

    object *note = make("notein");
    ASSERT_NE(note, nullptr);
    listen(note);

    // Offset: the fourth item, 48; a "notein" numbers the port's channels
    // from there.
    click_menu(c, pads, "offset", [](juce::Component &menu) { choose_menu_item(menu, "48"); });
    EXPECT_EQ(pads->offset, 48);
    packet(pads, {0x91, 60, 1});
    EXPECT_EQ(heard, (std::vector<std::string>{"2: int 50", "1: int 1", "0: int 60"}));

    // Abbrev of an input row: the letters of input ports are off, its own
    // among them; a letter only an output port holds is not.
    tell("portabbrev", {S("innum"), S("Keys"), L(1)});
    tell("portabbrev", {S("innum"), S("Pads"), L(3)});
    tell("portabbrev", {S("outnum"), S("Synth"), L(2)});
    std::string off;
    int items = 0;
    click_menu(c, keys, "abbrev", [&](juce::Component &menu) {
        for (juce::Component *child : menu.getChildren())
            if (auto *h = child->getAccessibilityHandler(); h && h->getTitle().isNotEmpty()) {
                ++items;
                if (!h->getActions().contains(juce::AccessibilityActionType::press))
                    off += h->getTitle().toStdString() + " ";
            }
        choose_menu_item(menu, "d");
    });
    EXPECT_EQ(items, 27);
    EXPECT_EQ(off, "a c ");
    EXPECT_EQ(keys->letter, 4) << "an enabled letter chosen";

    // On: a click on the check box turns the port off.
    heard.clear();
    DriverWorld::heard.clear();
    harness->click(cell_centre(c, pads, "enable"));
    EXPECT_EQ(pads->enabled, 0);
    EXPECT_EQ(DriverWorld::heard, std::vector<std::string>{"portenable Pads 1 -> 0"});
    packet(pads, {0x91, 61, 1});
    EXPECT_TRUE(heard.empty()) << "a port turned off drops its packets";
    qlong count = 0;
    symbol **menu = nullptr;
    object_method(note, sym("objectspecific_enumerate"), &count, &menu);
    std::vector<std::string> listed;
    for (qlong i = 0; i < count; ++i)
        listed.push_back(menu[i]->name);
    if (menu)
        sysmem_freeptr(menu);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Pads (disabled)"), listed.end())
        << "the port menus name it as off";
}

TEST_F(MidiSetupOnScreen, ItOpensAgainWhereItWasMovedTo) {
    shipped_menus();
    if (HasFatalFailure())
        return;
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr) << harness->failure();
    QorTopLevelWindow *window = harness->window();
    window->setTopLeftPosition(120, 160);
    ASSERT_TRUE(pump_until([&] { return window->getX() == 120 && window->getY() == 160; }));
    double moved[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(harness->view(), sym("rect"), 4, moved), 4);
    ASSERT_NE(moved[0], 300.0) << "the view follows its window";

    // Closed as the user closes it, from its own menu bar.
    ASSERT_TRUE(choose_from_file_menu("Close", [] { return midisetup_get() == nullptr; }));
    ASSERT_EQ(midisetup_get(), nullptr) << "closing the window frees its owner";
    harness->forget();

    ASSERT_NE(show(), nullptr) << harness->failure();
    double again[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(harness->view(), sym("rect"), 4, again), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(again[i], moved[i], 1) << i << " " << again[i] << " " << moved[i];
    EXPECT_NEAR(harness->window()->getX(), 120, 1);
    EXPECT_NEAR(harness->window()->getY(), 160, 1);
}

} // namespace
