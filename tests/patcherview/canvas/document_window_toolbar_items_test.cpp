// Toolbar items in a document's window as a user meets them, through the
// window's peer and the pointer on the test's own X server: the caption
// bubble (its text, size, place and delays, and its absence over a
// disabled item), a press-and-hold menu button, the glow of a checked
// command, the level meter and transport ring, an item dragged out with
// its picture under the pointer, and every item's colours while another
// document window is in front. Timers are awaited by
// running the message loop until what the user would see has changed, with
// a deadline; colours come from the X server.
#include "tests/patcherview/canvas/document_window_toolbar_fixture.h"
#include "tests/windows/menus/menu_receiver.h"
#include "tests/windows/toolbars/toolbar_definitions.h"

#include "support/class_helpers.h"
#include "support/menu_driver.h"

#include "graphics/lookandfeel/system_font.h"
#include "windows/toolbars/jtoolbar.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/toolbars/toolbar_caption_component.h"
#include "windows/wind/jwind.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/itm.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using qor::test::BoundReceiver;
using qor::test::FakeInputHolder;
using qor::test::fresh_symbol;
using qor::test::pump_until;
using qor::test::toolbar_near;
using qor::test::toolbar_theme;
using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Runs the message loop for a while, as time passing with the pointer at rest.
void pump_for(int ms) {
    const Clock::time_point start = Clock::now();
    pump_until([&] { return ms_since(start) >= ms; });
}

// Stand-ins for the mixer classes the level meter makes by name: they do
// what the meter relies on and no more, and hear the "patcher" messages.
std::vector<std::string> g_mixer_heard;

struct StandInGain {
    object ob;
    double gain;
};

struct StandInMeter {
    object ob;
    qlong count;
    double peak[2];
};

StandInMeter *g_meter = nullptr;

void *mixer_record(object *x, symbol *s, qlong argc, atom *argv) {
    std::string line = std::string(object_classname(x)->name) + " " + s->name;
    for (qlong i = 0; i < argc; i++)
        line += " " + qor::test::menu_atom_text(argv[i]);
    g_mixer_heard.push_back(line);
    return nullptr;
}

qorclass *s_mixer = nullptr, *s_gain = nullptr, *s_meter = nullptr, *s_owner = nullptr;

void *mixer_new(symbol *, qlong, atom *) { return object_alloc(s_mixer); }

void *gain_new(symbol *, qlong, atom *) {
    auto *x = static_cast<StandInGain *>(object_alloc(s_gain));
    if (x)
        x->gain = 1.0;
    return x;
}

void *meter_new(symbol *, qlong, atom *) {
    auto *x = static_cast<StandInMeter *>(object_alloc(s_meter));
    if (x) {
        x->count = 0;
        g_meter = x;
    }
    return x;
}

void meter_free(StandInMeter *x) {
    if (g_meter == x)
        g_meter = nullptr;
}

// The mixer owner of the window's patcher, as far as the meter reads it.
struct StandInOwner {
    object ob;
    symbol *unique;
};

void make_mixer_classes() {
    if (s_mixer)
        return;
    s_mixer = class_new("mixer_global", qor::test::M(mixer_new), nullptr, sizeof(object), nullptr,
                        ATOM_GIMME, 0);
    class_addmethod(s_mixer, qor::test::M(mixer_record), "patcher", ATOM_GIMME, 0);
    class_register(gensym("nobox"), s_mixer);
    s_gain = class_new("mixer_gaincontrol", qor::test::M(gain_new), nullptr, sizeof(StandInGain),
                       nullptr, ATOM_GIMME, 0);
    class_addattr(s_gain, attr_offset_new(gensym("gain"), gensym("float64"), 0, nullptr, nullptr,
                                          offsetof(StandInGain, gain)));
    class_register(gensym("nobox"), s_gain);
    s_meter = class_new("mixer_audiometer", qor::test::M(meter_new), qor::test::M(meter_free),
                        sizeof(StandInMeter), nullptr, ATOM_GIMME, 0);
    class_addmethod(s_meter, qor::test::M(mixer_record), "patcher", ATOM_GIMME, 0);
    class_addattr(s_meter, attr_offset_array_new(gensym("peakvalue"), gensym("float64"), 2, 0,
                                                 nullptr, nullptr, offsetof(StandInMeter, count),
                                                 offsetof(StandInMeter, peak)));
    class_register(gensym("nobox"), s_meter);
    s_owner =
        class_new("toolbar_test_mixer_owner", nullptr, nullptr, sizeof(StandInOwner), nullptr, 0);
    class_addattr(s_owner, attr_offset_new(gensym("uniquename"), gensym("symbol"), 0, nullptr,
                                           nullptr, offsetof(StandInOwner, unique)));
}

// The window's toolbars made of the test's own commands, menus and
// controls: on top a command with an insert-object key, one that glows,
// one that does not, one that can be dragged out, one its receiver
// disables and a press-and-hold menu; at the bottom the transport, the
// level meter and a plain command.
class ToolbarItems : public qor::test::ToolbarWindowTest {
protected:
    void SetUp() override {
        ToolbarWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        itm_initclass();
        make_mixer_classes();
        g_mixer_heard.clear();
        r = std::make_unique<BoundReceiver>();
        icon = gensym("newpatcher.svg");
        alpha = command("Alpha", 0);
        glow = command("Glow", PatcherToolbarItemComponent::glowFlag);
        steady = command("Steady", 0);
        drag = command("Drag", PatcherToolbarItemComponent::dragOutFlag);
        off = command("Off", 0);
        r->enable[off->c_name->name] = 0;
        held = command("Held", 0);
        t_jcommand *other = command("Other", 0);
        atom entries[1];
        atom_setsym(entries, other->c_name);
        hold = jmenu_new(fresh_symbol("menu"), gensym("Hold"), nullptr, held->c_name,
                         JMENU_TOOLBARHOLD | JMENU_TOOLBARNOPOPUP, 1, entries);
        hold->m_icon = gensym("open.svg");
        beta = command("Beta", 0);
        transport = qor::test::toolbar_control("toolbartransport", 34);
        meter = qor::test::toolbar_control("toolbarmeterslider", 34);

        // The key the "insertobj" command binds to Alpha's name.
        object *app = gensym("qor")->thing;
        if (app) {
            atom define[4];
            atom_setsym(define, gensym("n"));
            atom_setsym(define + 1, gensym("patcher"));
            atom_setsym(define + 2, gensym("insertobj"));
            atom_setsym(define + 3, alpha->c_name);
            object_method_typed(app, gensym("definecommand"), 4, define, nullptr);
            keyed = true;
        }

        // The patcher's mixer owner: the patcher keeps it and frees it with
        // itself, so each test's window has its own.
        auto *owner = static_cast<StandInOwner *>(object_alloc(s_owner));
        owner->unique = gensym("tb_unique");
        object_obex_store(harness.patcher(), gensym("##mixerpatcherowner##"), owner);

        // The window takes the focus, as a click on it would, before its
        // toolbars are made: they start out enabled.
        if (hand.input.ready() && harness.window()->getPeer()) {
            focus(*harness.window());
            pump_until([&] { return toolbar(PatcherToolbarComponent::top).isWindowActive(); });
            ASSERT_TRUE(settled());
        }
        symbol *group = fresh_symbol("group");
        jtoolbargroup_new(
            group, qor::test::toolbar_definition({transport, meter, beta->c_name}),
            qor::test::toolbar_definition({alpha->c_name, glow->c_name, steady->c_name,
                                           drag->c_name, off->c_name, hold->m_name}),
            nullptr, nullptr);
        object_attr_setsym(harness.view(), gensym("toolbarid"), group);
        frame->toolbarChanged();
        ASSERT_TRUE(settled());
        ASSERT_EQ(toolbar(PatcherToolbarComponent::top).getNumItems(), 6);
        ASSERT_EQ(toolbar(PatcherToolbarComponent::bottom).getNumItems(), 3);
    }

    t_jcommand *command(const char *label, qlong flags) {
        t_jcommand *c = r->command(label);
        c->c_icon = icon;
        c->c_flags = flags;
        return c;
    }
    PatcherToolbarItemComponent &item(int side, symbol *name) {
        PatcherToolbarItemComponent *found = toolbar(side).getToolbarItemComponent(name);
        EXPECT_NE(found, nullptr) << name->name;
        return *found;
    }
    PatcherToolbarItemComponent &top(t_jcommand *c) {
        return item(PatcherToolbarComponent::top, c->c_name);
    }
    // The pointer onto the component, on the X server and through the peer.
    void hover(juce::Component &c) {
        const juce::Rectangle<int> s = c.getScreenBounds();
        hand.input.move(s.getCentreX(), s.getCentreY());
        harness.move(in_window(c).getCentre().toFloat());
    }
    void hover_canvas() {
        const juce::Rectangle<int> s = frame->getScreenBounds();
        hand.input.move(s.getCentreX(), s.getCentreY());
        harness.move(harness.window()->getLocalPoint(nullptr, s.getCentre()).toFloat());
    }
    bool heard(t_jcommand *c) const {
        for (const std::string &line : r->heard)
            if (line.rfind(std::string(c->c_name->name) + " ", 0) == 0)
                return true;
        return false;
    }
    // The top-left corner of the centred 16-pixel icon square, in the window.
    juce::Point<int> icon_origin(PatcherToolbarItemComponent &i) {
        const juce::Rectangle<int> r = in_window(i);
        return {r.getCentreX() - 8, r.getCentreY() - 8};
    }
    void focus(juce::Component &window) {
        hand.input.focus(
            static_cast<Window>(reinterpret_cast<uintptr_t>(window.getPeer()->getNativeHandle())));
    }
    FakeInputHolder hand;
    std::unique_ptr<BoundReceiver> r;
    symbol *icon = nullptr;
    t_jcommand *alpha = nullptr, *glow = nullptr, *steady = nullptr, *drag = nullptr,
               *off = nullptr, *held = nullptr, *beta = nullptr;
    t_jmenu *hold = nullptr;
    symbol *transport = nullptr, *meter = nullptr;
    bool keyed = false; // the program's key commands are there to bind a key
};

TEST_F(ToolbarItems, CaptionBubblesNameTheItemBesideItAfterADelayUnlessAnotherWasJustShown) {
    if (!hand.input.ready())
        GTEST_SKIP() << "no XTest on the test display";
    if (!toolbar(PatcherToolbarComponent::top).isWindowActive())
        GTEST_SKIP() << "the window is not active on this display: no captions";
    const juce::Rectangle<int> bounds = frame->getScreenBounds();
    const juce::String thin = juce::String::charToString(juce::juce_wchar(0x2009));
    const juce::Font font = qor::system_font(12.0f, true);

    // First over an item: the bubble waits 500 ms.
    PatcherToolbarItemComponent &a = top(alpha);
    hover_canvas();
    pump_for(300);
    Clock::time_point entered = Clock::now();
    hover(a);
    ToolbarCaptionComponent *bubble = a.getCaptionComponent();
    ASSERT_NE(bubble, nullptr);
    EXPECT_FALSE(bubble->isVisible());
    ASSERT_TRUE(pump_until(
        [&] { return a.getCaptionComponent() && a.getCaptionComponent()->isShowing(); }));
    EXPECT_GE(ms_since(entered), 490);
    bubble = a.getCaptionComponent();

    // The label, two spaces and the insert-object key between thin spaces;
    // as wide as its text and 14 more, 26 high, below the top toolbar's
    // item, pushed right to the frame's left edge.
    const juce::String text = keyed ? "Alpha  (" + thin + "n" + thin + ")" : juce::String("Alpha");
    EXPECT_EQ(bubble->getText(), text);
    const int width = juce::roundToInt(std::ceil(font.getStringWidthFloat(text))) + 14;
    const juce::Rectangle<int> placed = bubble->getScreenBounds(),
                               itemOnScreen = a.getScreenBounds();
    EXPECT_EQ(placed.getWidth(), width);
    EXPECT_EQ(placed.getHeight(), 26);
    EXPECT_EQ(placed.getY(), itemOnScreen.getBottom());
    ASSERT_LT(itemOnScreen.getCentreX() - width / 2, bounds.getX())
        << "the case needs a bubble past the edge";
    EXPECT_EQ(placed.getX(), bounds.getX());
    // What the server shows of it: the toolbar's background, and the text
    // in the command's off colour from 7 pixels in.
    juce::Image shown = harness.pixels_of(*bubble);
    ASSERT_TRUE(shown.isValid());
    EXPECT_EQ(shown.getWidth(), width);
    EXPECT_EQ(shown.getHeight(), 26);
    EXPECT_TRUE(toolbar_near(shown.getPixelAt(2, 2), toolbar_theme("toolbar_background_active")));
    int inked = 0, before = 0;
    for (int y = 0; y < shown.getHeight(); y++)
        for (int x = 0; x < shown.getWidth(); x++) {
            const bool ink =
                !toolbar_near(shown.getPixelAt(x, y), toolbar_theme("toolbar_background_active"));
            (x < 6 ? before : inked) += ink;
        }
    EXPECT_GT(inked, 20);
    EXPECT_EQ(before, 0);

    // On to the next item within 250 ms: its bubble shows at once, with its
    // label alone.
    PatcherToolbarItemComponent &s = top(steady);
    hover(s);
    EXPECT_EQ(a.getCaptionComponent(), nullptr) << "leaving an item takes its bubble away";
    ASSERT_NE(s.getCaptionComponent(), nullptr);
    EXPECT_TRUE(s.getCaptionComponent()->isVisible());
    EXPECT_EQ(s.getCaptionComponent()->getText(), "Steady");
    const juce::Rectangle<int> steadyOnScreen = s.getScreenBounds();
    EXPECT_NEAR(s.getCaptionComponent()->getScreenBounds().getCentreX(),
                steadyOnScreen.getCentreX(), 1);

    // Away for longer than 250 ms: the next one waits again. Well longer:
    // on a loaded machine the pump's first wake may come late.
    hover_canvas();
    EXPECT_EQ(s.getCaptionComponent(), nullptr);
    pump_for(600);
    entered = Clock::now();
    hover(a);
    ASSERT_NE(a.getCaptionComponent(), nullptr);
    EXPECT_FALSE(a.getCaptionComponent()->isVisible());
    ASSERT_TRUE(pump_until(
        [&] { return a.getCaptionComponent() && a.getCaptionComponent()->isShowing(); }));
    EXPECT_GE(ms_since(entered), 490);

    // A bottom item's bubble sits above it, centred.
    PatcherToolbarItemComponent &b = item(PatcherToolbarComponent::bottom, beta->c_name);
    hover_canvas();
    pump_for(300);
    hover(b);
    ASSERT_TRUE(pump_until(
        [&] { return b.getCaptionComponent() && b.getCaptionComponent()->isShowing(); }));
    const juce::Rectangle<int> above = b.getCaptionComponent()->getScreenBounds();
    EXPECT_EQ(above.getBottom(), b.getScreenY());
    EXPECT_NEAR(above.getCentreX(), b.getScreenBounds().getCentreX(), 1);

    // None over a disabled item, however long the pointer rests.
    PatcherToolbarItemComponent &o = top(off);
    ASSERT_FALSE(o.isEnabled());
    hover(o);
    pump_for(700);
    EXPECT_EQ(o.getCaptionComponent(), nullptr);
}

TEST_F(ToolbarItems, APressAndHoldMenuRunsItsCommandOnAClickAndShowsTheMenuWhenHeld) {
    PatcherToolbarItemComponent &h = item(PatcherToolbarComponent::top, hold->m_name);
    if (!h.isEnabled())
        GTEST_SKIP() << "the window is not active on this display: its items are disabled";
    const juce::Point<float> at = in_window(h).getCentre().toFloat();
    // A short click: the default command, and no menu.
    harness.move(at);
    harness.click(at);
    EXPECT_TRUE(heard(held));
    EXPECT_FALSE(h.isMenuShowing());
    r->heard.clear();

    // Held: after 600 ms the menu comes up, below the item of the top
    // toolbar, its default command checked while it shows.
    const Clock::time_point pressed = Clock::now();
    harness.press(at);
    ASSERT_TRUE(h.isPressPending());
    long long shownAfter = -1;
    qlong checked = -1;
    // Both read while the menu shows: the window may take its menu bar when
    // it is active again, and the item moves down with it.
    juce::Rectangle<int> menuOnScreen, itemOnScreen;
    qor::test::with_menu(
        [&] {
            pump_until([&] { return shownAfter >= 0; });
            return 0;
        },
        [&](juce::Component &menu) {
            shownAfter = ms_since(pressed);
            menuOnScreen = menu.getScreenBounds();
            itemOnScreen = h.getScreenBounds();
            jmenu_command_getstate(held->c_name, &checked);
            EXPECT_TRUE(h.isMenuShowing());
            juce::PopupMenu::dismissAllActiveMenus();
        });
    EXPECT_GE(shownAfter, 590);
    EXPECT_EQ(checked, 1);
    EXPECT_GE(menuOnScreen.getY(), itemOnScreen.getBottom() - 1) << "below the item";
    qlong after = -1;
    jmenu_command_getstate(held->c_name, &after);
    EXPECT_EQ(after, 0) << "unchecked once the menu is gone";
    // The release gives no click.
    harness.release(at);
    pump_for(50);
    EXPECT_FALSE(heard(held));
}

TEST_F(ToolbarItems, ACheckedCommandWithTheGlowFlagGlowsAroundItsIcon) {
    PatcherToolbarItemComponent &g = top(glow), &s = top(steady);
    if (!g.isEnabled())
        GTEST_SKIP() << "the window is not active on this display: its items are disabled";
    const juce::Colour background = toolbar_theme("toolbar_background_active");
    const juce::Colour on = toolbar_theme("toolbar_enabled_on");
    // Two pixels left of the page the icon draws (x 3 to 13 of its square),
    // and six: inside the glow's reach, and past it.
    auto near_page = [&](PatcherToolbarItemComponent &i) {
        return pixel(icon_origin(i) + juce::Point<int>(1, 8));
    };
    auto past_glow = [&](PatcherToolbarItemComponent &i) {
        return pixel(icon_origin(i) + juce::Point<int>(-3, 8));
    };
    auto page = [&](PatcherToolbarItemComponent &i) {
        return pixel(icon_origin(i) + juce::Point<int>(4, 14));
    };

    ASSERT_TRUE(harness.paint_now());
    EXPECT_TRUE(toolbar_near(near_page(g), background))
        << "unchecked: no glow " << near_page(g).toString();
    for (t_jcommand *c : {glow, steady})
        jmenu_command_setstate(c->c_name, 1);
    toolbar(PatcherToolbarComponent::top).updateToolbar();
    ASSERT_TRUE(g.getToggleState());
    ASSERT_TRUE(harness.paint_now());
    EXPECT_TRUE(toolbar_near(page(g), on)) << page(g).toString();
    EXPECT_TRUE(toolbar_near(page(s), on)) << page(s).toString();
    // A fifth of the on colour over the background beside the glowing page;
    // nothing beside the one without the flag, nor past the glow's radius.
    const juce::Colour glowed = near_page(g);
    const juce::Colour fifth = background.interpolatedWith(on, 0.2f);
    EXPECT_TRUE(qor::test::near_rgb(glowed, fifth, 12))
        << glowed.toString() << " " << fifth.toString();
    EXPECT_GT(glowed.getRed(), background.getRed() + 15) << glowed.toString();
    EXPECT_TRUE(toolbar_near(near_page(s), background)) << near_page(s).toString();
    EXPECT_TRUE(toolbar_near(past_glow(g), background)) << past_glow(g).toString();
    for (t_jcommand *c : {glow, steady})
        jmenu_command_setstate(c->c_name, 0);
}

TEST_F(ToolbarItems, TheMeterLightsItsSegmentsFromTheMixersPeakReadings) {
    PatcherToolbarItemComponent &m = item(PatcherToolbarComponent::bottom, meter);
    ASSERT_NE(m.getControlComponent(), nullptr);
    if (!m.isEnabled())
        GTEST_SKIP() << "the window is not active on this display: its items are disabled";
    // The mixer objects, made on first need and told their place.
    ASSERT_NE(g_meter, nullptr) << "the meter made no mixer meter";
    // (Each build of the toolbars makes its own: the last two are this one's.)
    ASSERT_GE(g_mixer_heard.size(), 2u);
    EXPECT_EQ(
        std::vector<std::string>(g_mixer_heard.end() - 2, g_mixer_heard.end()),
        (std::vector<std::string>{"mixer_global patcher tb_unique audiooutput Output gaincontrol "
                                  "tb_unique.OutputGain",
                                  "mixer_audiometer patcher tb_unique audiooutput Output"}));
    // Left +10 dB (level 127), right -6 dB (level 86).
    atom peaks[2];
    atom_setfloat(peaks, 10.0);
    atom_setfloat(peaks + 1, -6.0);
    object_attr_setvalueof(g_meter, gensym("peakvalue"), 2, peaks);

    // A 34-pixel item: columns of 32 pixels at x 8 and 19, 4-pixel
    // segments; the zone line 0.2126 * 32 = 6.8 leaves the two top
    // segments bright and whole, the rest have a background line on top.
    const juce::Rectangle<int> box = in_window(m);
    ASSERT_EQ(box.getHeight(), 34);
    ASSERT_EQ(box.getWidth(), 34);
    const juce::Colour base = toolbar_theme("audiocolor"), bright = base.brighter(0.65f);
    const juce::Colour dark = toolbar_theme("toolbar_disabled_active"),
                       background = toolbar_theme("toolbar_background_active");
    auto at = [&](int x, int y) { return pixel(box.getTopLeft() + juce::Point<int>(x, y)); };
    ASSERT_TRUE(pump_until([&] { return harness.paint_now() && toolbar_near(at(9, 1), bright); }))
        << "the levels never reached the meter " << at(9, 1).toString();
    struct Case {
        int x, y;
        juce::Colour colour;
        const char *what;
    };
    const Case cases[] = {
        {9, 1, bright, "left, top segment"},
        {9, 5, bright, "left, second segment"},
        {9, 8, background, "left, line above the third"},
        {9, 10, base, "left, third segment"},
        {9, 14, base, "left, fourth"},
        {9, 20, background, "left, a line"},
        {9, 22, base, "left, low"},
        {9, 29, base, "left, bottom"},
        {21, 1, dark, "right, top: above level 86"},
        {25, 10, dark, "right, third: above level 86"},
        {25, 14, base, "right, fourth: lit from line 11"},
        {21, 22, base, "right, low"},
        {21, 29, base, "right, bottom"},
        {21, 20, background, "right, a line"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(toolbar_near(at(c.x, c.y), c.colour))
            << c.what << ": " << at(c.x, c.y).toString();

    // A reading with one channel: the other counts as silence.
    atom one;
    atom_setfloat(&one, 0.0);
    object_attr_setvalueof(g_meter, gensym("peakvalue"), 1, &one);
    EXPECT_TRUE(pump_until([&] { return harness.paint_now() && toolbar_near(at(21, 29), dark); }))
        << at(21, 29).toString();
    EXPECT_TRUE(toolbar_near(at(9, 1), dark)) << "0 dB is level 100: below the top zone";
    EXPECT_TRUE(toolbar_near(at(9, 10), base));
}

TEST_F(ToolbarItems, TheTransportRingLightsTheCurrentBeatAndAClickPausesIt) {
    PatcherToolbarItemComponent &t = item(PatcherToolbarComponent::bottom, transport);
    ASSERT_NE(t.getControlObject(), nullptr);
    if (!t.isEnabled())
        GTEST_SKIP() << "the window is not active on this display: its items are disabled";
    itm *x = itm_getfromarg(harness.patcher(), gensym(""));
    ASSERT_NE(x, nullptr);
    itm_settimesignature(x, 3, 4);
    double beat = 0;
    itm_barbeatunitstoticks(x, 0, 1, 0, &beat, 0);
    ASSERT_GT(beat, 0);
    itm_seek(x, itm_getticks(x), 1.5 * beat); // the middle of the second beat
    itm_resume(x);
    object *item = t.getControlObject();
    auto current = [&] {
        qlong b = 0;
        object_method(item, gensym("getbeat"), &b);
        return b;
    };
    t.getControlComponent()->repaint();
    ASSERT_TRUE(harness.paint_now());
    const juce::Rectangle<int> box = in_window(t);
    ASSERT_EQ(box.getWidth(), 34);
    const juce::Point<float> centre = box.getCentre().toFloat();
    // A ring point at the angle, clockwise from the top.
    auto ring = [&](double degrees) {
        const double a = degrees * juce::MathConstants<double>::pi / 180.0;
        const juce::Point<int> p((int)std::floor(centre.x + 9.5 * std::sin(a)),
                                 (int)std::floor(centre.y - 9.5 * std::cos(a)));
        return pixel(p);
    };
    const juce::Colour lit = toolbar_theme("toolbar_enabled_off"),
                       unlit = toolbar_theme("toolbar_disabled_active");
    if (current() != 2)
        GTEST_SKIP() << "the transport moved on while the test looked";
    // Three segments; the second, from 120 to 240 degrees, lit.
    EXPECT_TRUE(toolbar_near(ring(60), unlit)) << ring(60).toString();
    EXPECT_TRUE(toolbar_near(ring(180), lit)) << ring(180).toString();
    EXPECT_TRUE(toolbar_near(ring(300), unlit)) << ring(300).toString();
    // The cut at 120 degrees shows the background between the segments.
    EXPECT_FALSE(toolbar_near(ring(120), lit)) << ring(120).toString();
    // Running: the pause sign's two bars, with the background between.
    const juce::Point<int> c = box.getCentre();
    EXPECT_TRUE(toolbar_near(pixel(c + juce::Point<int>(2, 0)), lit));
    EXPECT_TRUE(toolbar_near(pixel(c + juce::Point<int>(-1, 0)),
                             toolbar_theme("toolbar_background_active")));

    // A click through the peer pauses it: no arc lit, the play sign.
    harness.move(centre);
    harness.click(centre);
    qlong state = -1;
    object_method(item, gensym("getstate"), &state);
    EXPECT_EQ(state, 0);
    ASSERT_TRUE(harness.paint_now());
    EXPECT_TRUE(toolbar_near(ring(180), unlit)) << ring(180).toString();
    EXPECT_TRUE(toolbar_near(pixel(c + juce::Point<int>(-1, 0)), lit)) << "the play triangle";
    itm_pause(x);
}

// The drag picture on the desktop: the toolkit's image of a drag that may
// leave the window, the only 24 x 24 window letting clicks through.
juce::Component *drag_picture() {
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); i++) {
        juce::Component *c = desktop.getComponent(i);
        juce::ComponentPeer *peer = c ? c->getPeer() : nullptr;
        if (peer && c->isVisible() && c->getWidth() == 24 && c->getHeight() == 24 &&
            (peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresMouseClicks))
            return c;
    }
    return nullptr;
}

TEST_F(ToolbarItems, ADraggableItemDragsOutItsPictureCentredOnThePointer) {
    PatcherToolbarItemComponent &d = top(drag);
    if (!d.isEnabled())
        GTEST_SKIP() << "the window is not active on this display: its items are disabled";
    // The toolbar encloses its items: it is the drag's container.
    juce::DragAndDropContainer *container = juce::DragAndDropContainer::findParentDragContainerFor(&d);
    ASSERT_NE(container, nullptr);
    // Pressed off the item's centre, dragged out of it and on over the canvas.
    const juce::Point<float> start = in_window(d).getCentre().toFloat() + juce::Point<float>(5, 3);
    const juce::Point<float> out = start + juce::Point<float>(0, 45),
                             further = start + juce::Point<float>(40, 110);
    harness.move(start);
    harness.press(start);
    harness.drag(start + juce::Point<float>(0, 6));
    harness.drag(out);
    ASSERT_TRUE(container->isDragAndDropActive()) << "no drag started";
    juce::Component *picture = drag_picture();
    ASSERT_NE(picture, nullptr);
    auto on_screen = [&](juce::Point<float> p) {
        return harness.window()->localPointToGlobal(p.roundToInt());
    };
    EXPECT_EQ(picture->getScreenBounds().getCentre(), on_screen(out))
        << picture->getScreenBounds().toString();
    harness.drag(further);
    EXPECT_EQ(picture->getScreenBounds().getCentre(), on_screen(further))
        << picture->getScreenBounds().toString();

    // Slate at nine tenths round the icon, the icon in the command's off
    // colour inside.
    const juce::Image shot = picture->createComponentSnapshot(picture->getLocalBounds());
    const juce::Colour slate = juce::Colour::fromRGB(83, 88, 95);
    const juce::Colour corner = shot.getPixelAt(1, 1);
    if (picture->isOpaque()) {
        EXPECT_TRUE(toolbar_near(corner, juce::Colours::white.overlaidWith(slate.withAlpha(0.9f))))
            << corner.toString();
    } else {
        EXPECT_NEAR(corner.getAlpha(), 229, 2);
        EXPECT_TRUE(toolbar_near(corner, slate)) << corner.toString();
    }
    int inked = 0;
    for (int y = 4; y < 20; y++)
        for (int x = 4; x < 20; x++)
            inked += qor::test::near_rgb(shot.getPixelAt(x, y), toolbar_theme("toolbar_enabled_off"), 30);
    EXPECT_GT(inked, 5) << "the icon is in the picture";

    // Let go away from the icon: the drag ends and runs no command.
    harness.release(further);
    EXPECT_TRUE(pump_until([&] { return !container->isDragAndDropActive(); }));
    EXPECT_FALSE(heard(drag)) << "a drag out is no click";
}

TEST_F(ToolbarItems, InAnInactiveWindowItemsAreDrawnInTheInactiveColours) {
    if (!hand.input.ready())
        GTEST_SKIP() << "no XTest on the test display";
    PatcherToolbarComponent &t = toolbar(PatcherToolbarComponent::top);
    if (!t.isWindowActive())
        GTEST_SKIP() << "the window is not active on this display";
    const juce::Rectangle<int> bar = in_window(t);
    // Past the last item, at the toolbar's right end: the background.
    const juce::Point<int> ground(bar.getRight() - 4, bar.getY() + 6);
    auto page = [&](t_jcommand *c) { return pixel(icon_origin(top(c)) + juce::Point<int>(4, 14)); };
    ASSERT_TRUE(harness.paint_now());
    EXPECT_TRUE(toolbar_near(pixel(ground), toolbar_theme("toolbar_background_active")))
        << pixel(ground).toString();
    EXPECT_TRUE(toolbar_near(page(alpha), toolbar_theme("toolbar_enabled_off")))
        << page(alpha).toString();
    EXPECT_TRUE(toolbar_near(page(off), toolbar_theme("toolbar_disabled_active")))
        << page(off).toString();

    // Another document window of the program comes to the front, as a click
    // on it would bring it.
    struct OtherView {
        object *v;
        ~OtherView() { object_free(v); }
    } other{qor::patcherview_make(harness.patcher(), nullptr, 0)};
    ASSERT_NE(other.v, nullptr);
    object_method(other.v, gensym("vis"));
    auto *otherWindow = reinterpret_cast<t_jwind *>(reinterpret_cast<patcherview *>(other.v)->v_window);
    ASSERT_TRUE(otherWindow && otherWindow->w_window && otherWindow->w_window->getPeer());
    // Clear of the first window: the server keeps no pixels of a covered
    // part of a window, so what it shows there is not what was painted.
    const juce::Rectangle<int> area =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    otherWindow->w_window->setBounds(area.getRight() - 210, area.getBottom() - 160, 200, 150);
    ASSERT_FALSE(otherWindow->w_window->getBounds().intersects(harness.window()->getBounds()))
        << "no room for the second window on this display";
    focus(*otherWindow->w_window);
    ASSERT_TRUE(pump_until([&] { return !t.isWindowActive(); }))
        << "the window still counts as the one in front";
    ASSERT_TRUE(settled());
    for (int side : {int(PatcherToolbarComponent::top), int(PatcherToolbarComponent::bottom)}) {
        for (int i = 0; i < toolbar(side).getNumItems(); i++) {
            juce::ToolbarItemComponent *c = toolbar(side).getItemComponent(i);
            if (c && c->getItemId() > 0)
                EXPECT_FALSE(c->isEnabled()) << side << " " << i;
        }
    }
    ASSERT_TRUE(t.isVisible() && t.getHeight() > 0) << "the toolbar is still shown";
    ASSERT_TRUE(harness.paint_now());
    EXPECT_TRUE(toolbar_near(pixel(ground), toolbar_theme("toolbar_background_inactive")))
        << pixel(ground).toString();
    for (t_jcommand *c : {alpha, steady, off})
        EXPECT_TRUE(toolbar_near(page(c), toolbar_theme("toolbar_disabled_inactive")))
            << c->c_name->name << " " << page(c).toString();

    // Back to the window: the active colours again.
    focus(*harness.window());
    ASSERT_TRUE(pump_until([&] { return t.isWindowActive(); }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toolbar_near(pixel(ground), toolbar_theme("toolbar_background_active")))
        << pixel(ground).toString();
    EXPECT_TRUE(toolbar_near(page(alpha), toolbar_theme("toolbar_enabled_off")))
        << page(alpha).toString();
    EXPECT_TRUE(toolbar_near(page(off), toolbar_theme("toolbar_disabled_active")))
        << "a disabled item is drawn again too " << page(off).toString();
}

} // namespace
