// The font and colour panels: the font selection's fallbacks, a change
// reported on the application object, a fixed-width-only panel refusing
// another font and keeping its selection; the colour panel's window with
// the alpha slider when asked, the user's changes reaching the receiver
// as "colorchanged", its closing as "panelclosing", and the echo guard
// both ways.
#include "graphics/text/font_resolver.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "runtime/startup/startup_internal.h"
#include "support/class_helpers.h"
#include "support/window_manager_atoms.h"
#include "support/window_settle.h"
#include "windows/dialogs/color_panel.h"
#include "windows/dialogs/color_panel_window.h"
#include "windows/dialogs/font_panel.h"

#include "patcherview/view/patcherview_toolkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the font panel and the colour panel through their C entry points and reads the outcome
// back from three places: the stored font selection, attributes of the application object, and a
// receiver object built here. The font tests look up real typefaces first and skip when none fits,
// which is why the lookup returns an empty string instead of failing. The colour test registers a
// small class whose handlers write into vectors owned by the test body, then pumps the message
// loop until the expected report has come in.
juce::String installed(bool fixed) {
    for (const juce::String &name : juce::Font::findAllTypefaceNames())
        if (qor::font_is_fixed_width(name) == fixed)
            return name;
    return {};
}

TEST(FontChoicePanel, AnUnknownNameFallsBackAndTheSelectionIsKept) {
    juce::ScopedJuceInitialiser_GUI ui;
    const juce::String any = installed(false);
    if (any.isEmpty())
        GTEST_SKIP() << "no fonts installed";
    const jrgba red{1, 0, 0, 1};
    cocoa_utils_fontpanel_setselection(any.toRawUTF8(), &red, 0, 0, 14);
    EXPECT_EQ(std::string(qor::fontpanel_selection().name), any.toStdString());
    EXPECT_EQ(qor::fontpanel_selection().size, 14);

    symbol *def = preferences_getdefaultfontname();
    // The expected fallback depends on the machine. If the preferred default font is installed
    // (compared without regard to case) its name must come back; otherwise the literal "Lucida
    // Grande" is expected, installed or not.
    const bool default_installed =
        def && juce::Font::findAllTypefaceNames().contains(juce::String::fromUTF8(def->name), true);
    cocoa_utils_fontpanel_setselection("No Such Font At All", &red, 0, 0, 10);
    EXPECT_EQ(std::string(qor::fontpanel_selection().name),
              default_installed ? std::string(def->name) : std::string("Lucida Grande"));
    // Whether a window shows depends on whether an earlier test of this
    // process started the views' toolkit.
    const bool views = qor::patcherview_toolkit_running();
    cocoa_utils_fontpanel_show(1);
    if (!views)
        EXPECT_EQ(cocoa_utils_fontpanel_isvisible(), 0) << "no window before the views start the toolkit";
    else
        cocoa_utils_fontpanel_show(0);
    // The 10 comes from the call with the unknown name, so a name that falls back does not make
    // the panel drop the size given with it.
    EXPECT_EQ(qor::fontpanel_selection().size, 10) << "showing keeps the selection";
}

TEST(FontChoicePanel, AChangeIsReportedAndAFixedWidthPanelRefusesOtherFonts) {
    juce::ScopedJuceInitialiser_GUI ui;
    object *app = qor::application_object_init();
    ASSERT_NE(app, nullptr);
    const juce::String fixed = installed(true), proportional = installed(false);
    if (fixed.isEmpty() || proportional.isEmpty())
        GTEST_SKIP() << "needs a fixed-width and a proportional font";
    const jrgba black{0, 0, 0, 1}, blue{0, 0, 1, 0.5};
    // The third argument, 1, limits the panel to fixed-width fonts. The same change is sent twice
    // in this test, and this flag is the only difference between the two selections.
    cocoa_utils_fontpanel_setselection(fixed.toRawUTF8(), &black, 1, 0, 12);
    cocoa_utils_fontpanel_handle_change(proportional.toRawUTF8(), 20, &blue);
    EXPECT_EQ(std::string(qor::fontpanel_selection().name), fixed.toStdString());
    EXPECT_EQ(std::string(object_attr_getsym(app, gensym("fontpanelfontname"))->name),
              fixed.toStdString())
        << "the kept font is reported";
    // Refusing the font refuses its size as well: the change asked for 20, and the report still
    // says 12.
    EXPECT_EQ(object_attr_getfloat(app, gensym("fontpanelfontsize")), 12);

    cocoa_utils_fontpanel_setselection(fixed.toRawUTF8(), &black, 0, 0, 12);
    cocoa_utils_fontpanel_handle_change(proportional.toRawUTF8(), 20, &blue);
    EXPECT_EQ(std::string(object_attr_getsym(app, gensym("fontpanelfontname"))->name),
              proportional.toStdString());
    EXPECT_EQ(object_attr_getfloat(app, gensym("fontpanelfontsize")), 20);
    double rgba[4] = {};
    // The count must be 4 before the elements are read. Index 2 is blue and index 3 is alpha.
    ASSERT_EQ(object_attr_getdouble_array(app, gensym("fontpanelfontcolor"), 4, rgba), 4);
    EXPECT_EQ(rgba[2], 1);
    EXPECT_EQ(rgba[3], 0.5);
}

// What the colour panel's receiver hears.
struct Receiver {
    // Must stay the first member: the memory from object_alloc is cast to Receiver, and the
    // address of this field is handed to the panel as the object.
    object ob;
    // Plain pointers, because the class is registered with a size and no constructor, so a vector
    // held by value would never be constructed.
    std::vector<std::string> *heard;
    std::vector<double> *last;
    bool echo; // sets the panel's colour from its own reaction
};

void receiver_colorchanged(Receiver *x, double *rgba) {
    x->heard->push_back("colorchanged");
    x->last->assign(rgba, rgba + 4);
    // Runs after the report is recorded. The green set here has no blue in it, so if the panel
    // took it over, the test's later check for a blue of 255 would fail.
    if (x->echo) {
        const jrgba other{0, 1, 0, 1};
        cocoa_utils_colorpanel_setcolor(&other);
    }
}
void receiver_panelclosing(Receiver *x) { x->heard->push_back("panelclosing"); }

Receiver *make_receiver(std::vector<std::string> &heard, std::vector<double> &last) {
    // Built once per process, so the class is registered a single time however many receivers are
    // made.
    static qorclass *c = [] {
        qorclass *k =
            class_new("colorpanel_test_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, qor::test::M(receiver_colorchanged), "colorchanged", ATOM_CANT, 0);
        class_addmethod(k, qor::test::M(receiver_panelclosing), "panelclosing", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Receiver *>(object_alloc(c));
    // Nothing else fills these fields, and both vectors must outlive the receiver.
    x->heard = &heard;
    x->last = &last;
    x->echo = false;
    return x;
}

TEST(ColorPanel, TheUsersChangesReachTheReceiverAndNothingEchoes) {
    // Made before JUCE starts, so a machine without a display skips the test before any GUI is set
    // up.
    qor::test::WindowManagerAtoms atoms;
    if (!atoms.made())
        GTEST_SKIP() << "no X display";
    juce::ScopedJuceInitialiser_GUI ui;
    std::vector<std::string> heard;
    std::vector<double> last;
    Receiver *r = make_receiver(heard, last);
    cocoa_utils_colorpanel_init(&r->ob);
    const jrgba grey{0.5, 0.5, 0.5, 1};
    cocoa_utils_colorpanel_show(&grey, 1);
    qor::ColorPanelWindow *w = qor::colorpanel_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->selector().getCurrentColour() ==
                juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0.5f, 1));

    // Set from here: the receiver hears nothing.
    const jrgba yellow{1, 1, 0, 1};
    cocoa_utils_colorpanel_setcolor(&yellow);
    bool passed = false; // a message posted after any change report
    // Messages run in the order they were posted, so once this one has run, a report posted by the
    // call above would have arrived too. Without the wait, an empty list would prove nothing.
    juce::MessageManager::callAsync([&] { passed = true; });
    ASSERT_TRUE(qor::test::pump_until([&] { return passed; }));
    EXPECT_TRUE(heard.empty());

    // The user picks a colour; the receiver's own reaction does not feed back.
    r->echo = true;
    // A colour selector sends this notification through the message queue, so the report is waited
    // for and not read at once.
    w->selector().setCurrentColour(juce::Colour::fromFloatRGBA(0, 0, 1, 0.5f),
                                   juce::sendNotification);
    ASSERT_TRUE(qor::test::pump_until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"colorchanged"});
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[2], 1);
    // A colour keeps alpha in 8 bits, so 0.5 comes back as 127/255 = 0.498 or 128/255 = 0.502.
    EXPECT_NEAR(last[3], 0.5, 0.01);
    EXPECT_TRUE(w->selector().getCurrentColour().getBlue() == 255) << "no echo into the panel";

    w->closeButtonPressed();
    // Read without pumping the queue: the closing is reported during the call itself.
    EXPECT_EQ(heard.back(), "panelclosing");
    EXPECT_FALSE(w->isVisible());
    // The panel lets go of the receiver first and is freed next; the receiver goes last, so the
    // panel never holds a freed object.
    cocoa_utils_colorpanel_init(nullptr);
    qor::colorpanel_free();
    object_free(r);
}

} // namespace
