// The "Fonts" window over a document's real window: opened for the
// selected box, it shows under its title with the box's font; a family
// chosen by a click on its row and a size clicked in the size list reach
// the box as one undoable edit each, and the panel shows the box again
// after an undo; the rows, the selected row and the
// list background are drawn in the named colours, and follow them when
// they change. Like every window test it lives with the canvas's, which
// run before anything else in the process speaks to a display.
#include "support/document_window_harness.h"
#include "support/test_paths.h"
#include "support/test_theme.h"

#include "runtime/startup/startup_internal.h"

#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"
#include "runtime/events/eventpump.h"
#include "styles/colors/jcolor.h"
#include "styles/fontpanel/fontpanel.h"
#include "windows/dialogs/font_panel_component.h"
#include "windows/dialogs/jucefontpanel.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::test::DocumentWindowHarness;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

class DocumentWindowFontPanel : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("box_frame.qorpat"))) << harness.failure();
        ASSERT_NE(qor::application_object_init(), nullptr);
        box = jpatcher_get_firstobject(harness.patcher());
        ASSERT_NE(box, nullptr);
        // An installed family, so that the panel shows the box's own.
        family = juce::Font::findAllTypefaceNames()[0];
        object_attr_setsym(box, gensym("fontname"), gensym(family.toRawUTF8()));
        object_attr_setfloat(box, gensym("fontsize"), 12);
        atom a;
        atom_setobj(&a, box);
        object_attr_setvalueof(harness.view(), gensym("selectedboxes"), 1, &a);
        object *service = fontpanel_getinstance();
        fontpanel_setview(service, harness.view(), 1);
        fontpanel_show(service);
        panel = qor::jucefontpanel_component();
        ASSERT_NE(panel, nullptr);
        window = panel->getTopLevelComponent();
        ASSERT_TRUE(panel->isShowing());
        // What the panel shows was handed to it when it became visible.
        fontpanel_checkselection(service);
        ASSERT_FALSE(harness.pixels_of(*window).isNull());
    }
    void TearDown() override {
        // The panel and the service's client go with this test's document
        // and toolkit.
        fontpanel_setview(fontpanel_getinstance(), nullptr, 1);
        if (qor::jucefontpanel_component())
            jucefontpanel_free(jucefontpanel_getinstance());
    }

    size_t steps() const {
        return jpatchercontroller_undomanager(jpatcher_get_controller(harness.patcher()))
            ->u_undostack->size();
    }
    std::string fontname() const { return object_attr_getsym(box, gensym("fontname"))->name; }

    // A click through the panel window's own peer, at a point of a part.
    void click(juce::Component &part, juce::Point<int> at) {
        juce::ComponentPeer *peer = window->getPeer();
        ASSERT_NE(peer, nullptr);
        const auto p = peer->globalToLocal(part.localPointToGlobal(at).toFloat());
        for (auto mods : {juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                          juce::ModifierKeys()}) {
            now += 10;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                   juce::MouseInputSource::defaultPressure, 0.0f, now);
        }
    }
    juce::Colour pixel_of(juce::Component &part, juce::Point<int> at) {
        const juce::Image img = harness.pixels_of(*window);
        // The image holds the window's content: the panel at its origin.
        const auto p = panel->getLocalPoint(&part, at);
        const float scale = window->getPeer() ? float(window->getDesktopScaleFactor()) : 1.0f;
        return img.getPixelAt(int(p.x * scale), int(p.y * scale));
    }
    // The family row showing another installed family than the box's.
    int other_family_row() {
        const auto &names = panel->families().getStrings();
        for (int i = 0; i < std::min(names.size(), 6); ++i)
            if (names[i] != juce::String(fontname()) && !fontname().empty())
                return i;
        return -1;
    }

    DocumentWindowHarness harness;
    object *box = nullptr;
    qor::FontPanelComponent *panel = nullptr;
    juce::Component *window = nullptr;
    juce::String family;
    juce::int64 now = 200000;
};

// One document and toolkit for the whole story: the harness starts the
// views once.
TEST_F(DocumentWindowFontPanel, ShowsTheBoxsFontAppliesChoicesUndoablyInTheNamedColours) {
    EXPECT_EQ(window->getName(), "Fonts");
    EXPECT_EQ(jucefontpanel_isvisible(), 1);
    const int row = panel->familyList().getSelectedRow();
    ASSERT_GE(row, 0) << "the box's family is chosen in the list";
    EXPECT_EQ(panel->families().getStrings()[row], family);
    const double size = object_attr_getfloat(box, gensym("fontsize"));
    EXPECT_EQ(panel->sizeEntry().getText().getDoubleValue(), size);

    // A family clicked and a size clicked are one undoable edit each.
    const std::string before = fontname();
    const double size_before = object_attr_getfloat(box, gensym("fontsize"));
    const int other = other_family_row();
    ASSERT_GE(other, 0);
    const juce::String chosen = panel->families().getStrings()[other];
    const size_t undo_before = steps();
    auto &list = panel->familyList();
    click(list, {20, list.getRowHeight() * other + list.getRowHeight() / 2});
    EXPECT_EQ(panel->familyList().getSelectedRow(), other);
    EXPECT_EQ(juce::String(fontname()).startsWith(chosen), true) << fontname();
    EXPECT_EQ(steps(), undo_before + 1) << "one edit";

    object *c = jpatcher_get_controller(harness.patcher());
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(fontname(), before);
    EXPECT_EQ(steps(), undo_before);

    auto &sizes = panel->sizeList();
    const int row24 = panel->sizes().getStrings().indexOf("24");
    click(sizes, {10, sizes.getRowHeight() * row24 + sizes.getRowHeight() / 2});
    EXPECT_EQ(object_attr_getfloat(box, gensym("fontsize")), 24);
    EXPECT_EQ(panel->sizeEntry().getText(), "24");
    EXPECT_EQ(steps(), undo_before + 1) << "one edit";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(object_attr_getfloat(box, gensym("fontsize")), size_before);
    // The undo changed the box behind the panel's back: the pump's first
    // pass shows the box's size again.
    EXPECT_EQ(panel->sizeEntry().getText(), "24") << "nothing told the panel yet";
    ASSERT_NE(qor::pump_hooks().refresh_font_panel, nullptr);
    qor::pump_hooks().refresh_font_panel();
    EXPECT_EQ(panel->sizeEntry().getText().getDoubleValue(), size_before);
    EXPECT_EQ(sizes.getSelectedRow(),
              panel->sizes().getStrings().indexOf(panel->sizeEntry().getText()));
    EXPECT_EQ(panel->slider().getValue(), size_before);

    // The lists are drawn in the named colours and follow them.
    const jrgba bg{0.2, 0.6, 0.3, 1}, sel{0.9, 0.3, 0.1, 1};
    for (const char *id : {"toolbar_background_active", "inspector_selectedrow"})
        if (!jcolor_lookup(gensym(id)))
            jcolor_new(gensym(id), &bg, &bg, 0, gensym(id), gensym(""));
    jcolor_setcolor(gensym("toolbar_background_active"), &bg, &bg);
    jcolor_setcolor(gensym("inspector_selectedrow"), &sel, &sel);
    object *app = static_cast<object *>(gensym("qor")->thing);
    ASSERT_NE(app, nullptr);
    // A theme change tells the panel to read its colours again.
    object_attr_touch(app, gensym("colortheme"));
    panel->notifyColorThemeChanged();
    auto &slist = panel->sizeList();
    const int h = slist.getRowHeight();
    const int selected = slist.getSelectedRow();
    ASSERT_GE(selected, 0) << "the box's size has a row";
    // Below the few rows of the typeface list lies its background.
    auto &tlist = panel->typefaceList();
    const int empty_y = tlist.getHeight() - 4;
    ASSERT_GT(empty_y, tlist.getRowHeight() * panel->typefaces().getNumRows());
    const juce::Colour background = pixel_of(tlist, {tlist.getWidth() / 2, empty_y});
    // The selected row, past its text and before the scroll bar, is drawn
    // in the selection colour.
    const juce::Colour want = juce::Colour::fromFloatRGBA(0.9f, 0.3f, 0.1f, 1);
    bool drawn = false;
    for (int y = 0; y < slist.getHeight() && !drawn; y += h / 2)
        drawn = qor::test::near_rgb(pixel_of(slist, {slist.getWidth() - 16, y}), want, 3);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(qor::test::near_rgb(background, juce::Colour::fromFloatRGBA(0.2f, 0.6f, 0.3f, 1), 3))
        << background.toDisplayString(true).toStdString();

    jucefontpanel_show(0);
    EXPECT_EQ(jucefontpanel_isvisible(), 0);
}

} // namespace
