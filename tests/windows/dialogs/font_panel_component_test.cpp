// The font panel's component without a window: what a chosen family,
// typeface or size reports on the application object, what a font handed
// in shows, type-ahead in the lists on a clock of the test's own, the
// fixed-width-only family list, and the panel object's attributes.
#include "runtime/startup/startup_internal.h"
#include "windows/dialogs/font_panel_component.h"
#include "windows/dialogs/jucefontpanel.h"

#include "qor/attr.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::FontPanelComponent;
using qor::FontPanelListBox;

// The fixture seeds the application object with a name of "untouched" and a size of -1, then
// builds a bare FontPanelComponent, so a test can tell a report from silence. Tests act on the
// lists, the entry box and the slider, and read the outcome back through reported_name and
// reported_size. Type-ahead takes its time from the fixture's now, which moves only when a test or
// type() advances it. The last test leaves that component aside and goes through the panel
// object's C functions, which have a component of their own.
class FontPanelComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = qor::application_object_init();
        ASSERT_NE(app, nullptr);
        object_attr_setsym(app, gensym("fontpanelfontname"), gensym("untouched"));
        object_attr_setfloat(app, gensym("fontpanelfontsize"), -1);
        panel = std::make_unique<FontPanelComponent>();
        // The clock is static and this lambda captures the fixture, so TearDown has to replace it
        // before the fixture goes; otherwise a later list would call into a destroyed object.
        FontPanelListBox::clock = [this] { return now; };
        // Keeps the first style other than Regular from the first family that has both. The
        // isEmpty check stops later families from overwriting the pair, and with no such family
        // both strings stay empty, which the test that needs them takes as its cue to skip.
        for (const auto &family : juce::Font::findAllTypefaceNames())
            for (const auto &style : juce::Font::findAllTypefaceStyles(family))
                if (!style.equalsIgnoreCase("Regular") && family_with_styles.isEmpty() &&
                    juce::Font::findAllTypefaceStyles(family).contains("Regular", true)) {
                    family_with_styles = family;
                    other_style = style;
                }
    }
    void TearDown() override {
        // The panel goes while JUCE is still initialised and while its lists can still read the
        // test's clock.
        panel.reset();
        FontPanelListBox::clock = [] { return int64_t(juce::Time::getMillisecondCounter()); };
    }
    std::string reported_name() const {
        return object_attr_getsym(app, gensym("fontpanelfontname"))->name;
    }
    double reported_size() const { return object_attr_getfloat(app, gensym("fontpanelfontsize")); }
    // Each key comes 300 after the one before, well short of the 2000 the tests use as a pause.
    // Calling keyPressed directly needs no window or keyboard focus.
    void type(juce::ListBox &list, juce::juce_wchar c) {
        now += 300;
        list.keyPressed(juce::KeyPress(int(c), {}, c));
    }
    // JUCE gives -1 when no row is selected, which becomes an empty string here, so a test can
    // compare against "" to ask for no selection.
    juce::String selected(qor::StringArrayListBoxModel &model, juce::ListBox &list) const {
        const int row = list.getSelectedRow();
        return row >= 0 ? model.getStrings()[row] : juce::String();
    }

    // Declared first so that it is constructed before the panel and destroyed after it, as JUCE
    // components need.
    juce::ScopedJuceInitialiser_GUI ui;
    object *app = nullptr;
    std::unique_ptr<FontPanelComponent> panel;
    int64_t now = 100000;
    juce::String family_with_styles, other_style;
};

TEST_F(FontPanelComponentTest, ChoosingRegularReportsTheFamilyAloneAndOtherStylesInFull) {
    if (family_with_styles.isEmpty())
        GTEST_SKIP() << "no installed family with a Regular and another style";
    panel->setSelection(family_with_styles, other_style, false, 14);
    EXPECT_EQ(reported_name(), "untouched") << "showing a font reports nothing";
    EXPECT_EQ(selected(panel->families(), panel->familyList()), family_with_styles);
    EXPECT_EQ(selected(panel->typefaces(), panel->typefaceList()), other_style);
    EXPECT_EQ(selected(panel->sizes(), panel->sizeList()), "14");
    EXPECT_EQ(panel->sizeEntry().getText(), "14");

    // selectRow tells the list's model at once, so the report can be read on the next line. The
    // lookup ignores case because SetUp accepted any spelling of Regular.
    panel->typefaceList().selectRow(panel->typefaces().getStrings().indexOf("Regular", true));
    EXPECT_EQ(reported_name(), family_with_styles.toStdString());
    EXPECT_EQ(reported_size(), 14);
    panel->typefaceList().selectRow(panel->typefaces().getStrings().indexOf(other_style));
    EXPECT_EQ(reported_name(), (family_with_styles + " " + other_style).toStdString());
}

TEST_F(FontPanelComponentTest, SizesFromTheEntryBoxTheListAndTheSlider) {
    const juce::String family = juce::Font::findAllTypefaceNames()[0];
    // A size of 0 empties the box and selects no row, so the cases below start without a size.
    panel->setSelection(family, "", false, 0);
    EXPECT_EQ(panel->sizeEntry().getText(), "") << "mixed sizes show no size";
    EXPECT_EQ(panel->sizeList().getSelectedRow(), -1);

    // 12.5 has no row of its own, yet it is reported as typed; the 12 after it must select a row
    // again from that state.
    struct Case {
        const char *typed;
        const char *shown;
        const char *row; // the size row selected, "" for none
        double reported;
    } cases[] = {{"12.5", "12.5", "", 12.5}, {"12", "12", "12", 12}, {"288", "288", "288", 288}};
    for (const Case &c : cases) {
        // The synchronous notification runs the panel's handling before setText returns, which the
        // checks right after it depend on.
        panel->sizeEntry().setText(c.typed, juce::sendNotificationSync);
        EXPECT_EQ(panel->sizeEntry().getText(), c.shown) << c.typed;
        EXPECT_EQ(selected(panel->sizes(), panel->sizeList()), c.row) << c.typed;
        EXPECT_EQ(reported_size(), c.reported) << c.typed;
    }
    // The last case left 288 behind; putting -1 back shows that text without a number writes no
    // size at all.
    object_attr_setfloat(app, gensym("fontpanelfontsize"), -1);
    panel->sizeEntry().setText("big", juce::sendNotificationSync);
    EXPECT_EQ(panel->sizeEntry().getText(), "") << "no number clears the size";
    EXPECT_EQ(reported_size(), -1) << "only the name is reported";
    EXPECT_EQ(reported_name(), family.toStdString());

    panel->sizeList().selectRow(panel->sizes().getStrings().indexOf("36"));
    EXPECT_EQ(reported_size(), 36);
    EXPECT_EQ(panel->slider().getValue(), 36);
    // 36 had a row selected, and 40 must clear it, or the list would disagree with the box and the
    // slider.
    panel->slider().setValue(40, juce::sendNotificationSync);
    EXPECT_EQ(reported_size(), 40);
    EXPECT_EQ(panel->sizeEntry().getText(), "40");
    EXPECT_EQ(panel->sizeList().getSelectedRow(), -1);
}

TEST_F(FontPanelComponentTest, TypeAheadFindsTheNextRowByPrefixAndRepeatedLetter) {
    const juce::StringArray names{"Alpha", "Arial", "Avenir", "Bitter", "Timer", "Times",
                                  "Tiny", "Zed"};
    // Known names replace the installed families, so the row numbers are fixed: Timer is 4, Times
    // 5, Tiny 6 and Zed 7.
    panel->families().setStrings(names, qor::StringArrayListBoxModel::identity);
    auto &list = panel->familyList();
    struct Case {
        int from;
        // The search starts after the selected row, so from Timer itself "tim" gives Times. More
        // letters narrow the prefix without stepping on: from row 0 the answer stays Timer,
        // although Times matches too.
        const char *found;
    } cases[] = {{0, "Timer"}, {4, "Times"}, {7, "Timer"}}; // the last wraps past the end
    for (const Case &c : cases) {
        list.selectRow(c.from);
        now += 2000; // a pause starts a new prefix
        for (juce::juce_wchar ch : {'t', 'i', 'm'})
            type(list, ch);
        EXPECT_EQ(selected(panel->families(), list), c.found) << "from row " << c.from;
    }
    list.selectRow(7);
    now += 2000; // a pause starts a new prefix
    // From Zed the search wraps, and each repeated letter steps one match further: Alpha, Arial,
    // Avenir. Read as the prefix "aaa" it would match nothing.
    for (int i = 0; i < 3; ++i)
        type(list, 'a');
    EXPECT_EQ(selected(panel->families(), list), "Avenir") << "the third name starting with a";
    now += 2000;
    type(list, 'B');
    EXPECT_EQ(selected(panel->families(), list), "Bitter") << "case is ignored";
    now += 200;
    // This key lands 500 after the B, 200 here and 300 in type(). Whether it is read as "bq" or as
    // "q", no name matches.
    type(list, 'q');
    EXPECT_EQ(selected(panel->families(), list), "Bitter") << "no match keeps the row";
    // No name starts with "zz", and the answer is the nearest row, Zed, not -1.
    EXPECT_EQ(panel->families().findNextRowClosestToString("zz"), 7);
}

TEST_F(FontPanelComponentTest, AFixedWidthPanelListsOnlyFixedWidthFamilies) {
    panel->setSelection("", "", true, 12);
    const juce::StringArray &shown = panel->families().getStrings();
    EXPECT_EQ(shown, panel->fixedWidthFamilies());
    for (const auto &family : shown)
        EXPECT_TRUE(jfont_isfixedwidth(family.toRawUTF8())) << family;
    // Needs at least one installed family that is not fixed-width; without one, both lists would
    // be equally long.
    EXPECT_LT(shown.size(), juce::Font::findAllTypefaceNames().size());
    panel->setSelection("", "", false, 12);
    EXPECT_EQ(panel->families().getStrings(), juce::Font::findAllTypefaceNames());
}

TEST_F(FontPanelComponentTest, LayoutFollowsTheColumnsAndTheSizeColumnIsShared) {
    panel->setSize(400, 300);
    const auto family = panel->familyList().getBounds();
    const auto typeface = panel->typefaceList().getBounds();
    const auto entry = panel->sizeEntry().getBounds();
    EXPECT_EQ(family.getPosition(), juce::Point<int>(0, 26));
    EXPECT_EQ(family.getHeight(), 274);
    EXPECT_EQ(typeface.getX(), family.getRight());
    EXPECT_GT(family.getWidth(), typeface.getWidth()) << "the family column is the widest";
    EXPECT_GE(typeface.getWidth(), 50);
    // The size column takes what the other two leave of the 400. Its list gives up 40 on the right
    // for the slider, which is 20 wide with 10 on either side. The slider also stands 10 in from
    // the list's top and bottom: 52 + 10 = 62, and 248 - 20 = 228.
    const int x = typeface.getRight(), w = 400 - x;
    EXPECT_GE(w, 40);
    EXPECT_EQ(entry, juce::Rectangle<int>(x, 26, w, 26));
    EXPECT_EQ(panel->sizeList().getBounds(), juce::Rectangle<int>(x, 52, w - 40, 248));
    EXPECT_EQ(panel->slider().getBounds(), juce::Rectangle<int>(x + w - 30, 62, 20, 228));
}

TEST_F(FontPanelComponentTest, ThePanelObjectAnswersItsWindowsAttributes) {
    t_jucefontpanel *x = jucefontpanel_getinstance();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jucefontpanel_getinstance(), x) << "one panel";
    object *ob = reinterpret_cast<object *>(x);
    EXPECT_STREQ(object_attr_getsym(ob, gensym("title"))->name, "Fonts");
    EXPECT_NE(object_attr_setsym(ob, gensym("title"), gensym("Other")), QERR_NONE);
    EXPECT_STREQ(object_attr_getsym(ob, gensym("title"))->name, "Fonts");
    double r[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(ob, gensym("windowrect"), 4, r), 4);
    EXPECT_EQ(r[0], 100) << "a panel never shown opens at 100, 100";
    EXPECT_EQ(r[1], 100);
    EXPECT_EQ(r[2], 400);
    EXPECT_EQ(r[3], 300);
    const double too_few[2] = {1, 2};
    EXPECT_NE(object_attr_setdouble_array(ob, gensym("windowrect"), 2, too_few), QERR_NONE);
    // The fractions are chosen to show outward rounding: the left edge 10.5 goes down to 10 and
    // the right edge 310.7 up to 311, a width of 301 where plain rounding of 300.2 would give 300.
    const double rect[4] = {10.5, 20, 300.2, 200};
    EXPECT_EQ(object_attr_setdouble_array(ob, gensym("windowrect"), 4, rect), QERR_NONE);
    EXPECT_EQ(qor::jucefontpanel_component()->getBounds(), juce::Rectangle<int>(10, 20, 301, 200));
    double bg[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(ob, gensym("bgcolor"), 4, bg), 4);
    EXPECT_NE(object_attr_setdouble_array(ob, gensym("bgcolor"), 4, rect), QERR_NONE);
    EXPECT_EQ(jucefontpanel_isvisible(), 0);
    // The size box stays empty although the last argument is 12, so the 7 before it overrides the
    // size.
    jucefontpanel_setselection(nullptr, nullptr, 0, 7, 12);
    EXPECT_EQ(qor::jucefontpanel_component()->sizeEntry().getText(), "") << "mixed size";
    jucefontpanel_free(x);
    EXPECT_EQ(qor::jucefontpanel_component(), nullptr);
}

} // namespace
