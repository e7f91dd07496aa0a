// A new patcher made as File > New makes it (the application's
// "newpatcher" command, the interface hook, the patcher, its view and
// its window), on the test's own X server, under a hand that XTest moves
// and presses: the window opens for editing; a drag on the empty canvas
// draws its band in the theme's colour and selects the boxes it touches;
// a right click (or Control and a click) shows the patcher's context menu
// of the shipped interface file, unlocked and locked, and one on a box the
// boxes' menu with the selection's commands enabled; a double click on the
// empty canvas makes an object box there, open for typing.
#include "support/document_window_harness.h"
#include "support/level_dial.h"
#include "support/menu_driver.h"
#include "support/object_box.h"
#include "support/shipped_interface.h"
#include "support/test_theme.h"
#include "support/window_settle.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcher/geometry/patcher_geometry.h"
#include "runtime/application/interface/interface.h"
#include "runtime/startup/startup_internal.h"
#include "styles/colors/jcolor.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_record.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include "support/fake_input.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::pump_until;

// The colours the test draws with: the canvas, the band (translucent, as
// the shipped theme's) and the selection outline.
const jrgba kCanvas{0.90, 0.88, 0.80, 1.0};
const jrgba kBand{0.10, 0.30, 0.90, 0.5};
const jrgba kOutline{0.85, 0.10, 0.10, 1.0};

juce::Colour colour(const jrgba &c) {
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue),
                                       float(c.alpha));
}

bool near(juce::Colour got, juce::Colour want, int tolerance = 4) {
    return qor::test::near_rgb(got, want, tolerance);
}

// A theme colour set for one test and put back after it.
class ScopedThemeColour {
public:
    ScopedThemeColour(const char *name, const jrgba &value) : id_(gensym(name)) {
        if (const t_jcolor *was = jcolor_lookup(id_))
            was_ = *was;
        jcolor_new(id_, &value, &value, 1, nullptr, nullptr);
    }
    ~ScopedThemeColour() {
        if (was_.id)
            jcolor_new(id_, &was_.oncolor, &was_.offcolor, was_.flags, was_.label, was_.category);
    }

private:
    symbol *id_;
    t_jcolor was_{};
};

struct FakeHand {
    qor::test::FakeInput input{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
};

// The texts of a menu of the interface file, separators left out.
std::vector<std::string> model_items(const char *name) {
    std::vector<std::string> out;
    auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym(name)));
    if (!menu || !menu->m_items)
        return out;
    for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        if (item->i_kind != JMENUITEM_SEPARATOR)
            out.push_back(item->i_text ? item->i_text->name : "");
    }
    return out;
}

// Whether the item of the menu that shows the command was enabled by the
// last update (-1 when the menu has none).
qlong model_enabled(const char *name, const char *command) {
    auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym(name)));
    for (qlong i = 0, n = menu && menu->m_items ? linklist_getsize(menu->m_items) : 0; i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        if (item->i_kind == JMENUITEM_COMMAND && item->i_command &&
            item->i_command->c_name == gensym(command))
            return item->i_enabled;
    }
    return -1;
}

// Pixels darker than half in the rectangle of the image: text drawn.
int dark_pixels(const juce::Image &image, juce::Rectangle<int> r) {
    int n = 0;
    r = r.getIntersection(image.getBounds());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            n += image.getPixelAt(x, y).getBrightness() < 0.5f;
    return n;
}

// Pixels well apart from the image's commonest colour (its background):
// what is drawn on it, text dimmed for a disabled item included.
int ink_pixels(const juce::Image &image) {
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            counts[image.getPixelAt(x, y).getARGB()]++;
    if (counts.empty())
        return 0;
    auto most = std::max_element(counts.begin(), counts.end(),
                                 [](auto &a, auto &b) { return a.second < b.second; });
    const juce::Colour background(most->first);
    int n = 0;
    for (const auto &[argb, count] : counts)
        if (!near(juce::Colour(argb), background, 40))
            n += count;
    return n;
}

// What a menu window showed while it was up.
struct ShownMenu {
    bool up = false;
    std::vector<std::string> items;
    juce::Image pixels;
    juce::Rectangle<int> bounds;
};

// A box whose object offers items of its own in a locked view: a level
// dial of the tests' own, taught the items.
qlong menubox_items(qor::test::LevelDial *, qlong *count, char **items, char **shortcuts,
                    char *checked) {
    static const char *const offered[] = {"Alpha", "---", "Beta"};
    if (*count >= 1) // an item was chosen
        return 0;
    for (int i = 0; i < 3; ++i) {
        items[i] = const_cast<char *>(offered[i]);
        shortcuts[i] = nullptr;
        checked[i] = 0;
    }
    *count = 3;
    return 0;
}

object *menubox(object *patcher, double x, double y) {
    static const char *const name = "newpatcher_menu_dial";
    static const bool taught = [] {
        class_addmethod(qor::test::level_dial_class(name), qor::test::M(menubox_items),
                        "locked_contextmenu", ATOM_CANT, 0);
        return true;
    }();
    (void)taught;
    return qor::test::level_dial(name, patcher, x, y, 0);
}

class NewPatcherPointer : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        if (!hand.input.ready())
            GTEST_SKIP() << "no XTest on the test display";
        // What start-up makes before a person chooses File > New: the
        // application object and the shipped interface file.
        ASSERT_NE(qor::application_object_init(), nullptr);
        ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        // The event pump's first pass puts the menu bar on every window,
        // which then grows by the bar's height: at start-up that is before
        // any window opens. Left to the first pass that happens to run
        // while a test's menu is up, the window's move closes the menu.
        jmenu_startup();
        auto *command = reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym("newpatcher")));
        ASSERT_NE(command, nullptr);
        const qlong before = jwind_getcount();
        ASSERT_EQ(interface_process(command->c_id, nullptr), 0);
        ASSERT_EQ(jwind_getcount(), before + 1) << "File > New opened one window";
        ASSERT_TRUE(harness.adopt(jwind_getat(before))) << harness.failure();
        patcher = harness.patcher();
        canvas = harness.canvas();
        ASSERT_NE(canvas, nullptr);
        // A plain canvas to read pixels on: the test's colour, no grid.
        atom a[4];
        for (int i = 0; i < 4; ++i)
            atom_setfloat(a + i, (&kCanvas.red)[i]);
        ASSERT_EQ(object_attr_setvalueof(patcher, gensym("editing_bgcolor"), 4, a), QERR_NONE);
        atom_setfloat(a, 0);
        atom_setfloat(a + 1, 0);
        object_attr_setvalueof(patcher, gensym("gridsize"), 2, a);
        canvas->getViewport()->setViewPosition(0, 0);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        qor::test::take_window_events();
    }
    void TearDown() override {
        juce::PopupMenu::dismissAllActiveMenus();
        if (patcher)
            object_free(patcher);
    }

    object *box(const char *text, double x, double y, double w = 80, double h = 22) {
        dictionary *d = dictionary_new();
        atom r[4];
        const double v[4] = {x, y, w, h};
        for (int i = 0; i < 4; ++i)
            atom_setfloat(r + i, v[i]);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        object *b = qor::test::make_object_box(patcher, text, d);
        harness.paint_now();
        return b;
    }
    qrect rect(object *b) const {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // A canvas point on the screen, and in the window's pixels.
    juce::Point<int> screen(double x, double y) const {
        return harness.window()->getScreenPosition() + harness.window_point(x, y).toInt();
    }
    juce::Point<int> pixel_at(double x, double y) const {
        return harness.window_point(x, y).toInt();
    }
    juce::Colour pixel(const juce::Image &image, double x, double y) const {
        const juce::Point<int> p = pixel_at(x, y);
        return image.getPixelAt(p.x, p.y);
    }
    // The hand goes there first, as a hand does, and the toolkit follows.
    void move(double x, double y) {
        const juce::Point<int> p = screen(x, y);
        hand.input.move(p.x, p.y);
        pump_until([&] {
            return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt() ==
                   p;
        }, 5000);
    }
    void press(unsigned int button = 1) {
        hand.input.button(true, button);
        pump_until([&] { return canvas->getPressSourceIndex() >= 0; }, 5000);
    }
    void release(unsigned int button = 1) {
        hand.input.button(false, button);
        pump_until([&] { return canvas->getPressSourceIndex() < 0; }, 5000);
    }
    // A right click there (or, with control, Control and a left click):
    // what the menu that opens shows, read while it is up; it is then
    // dismissed as a person's Escape would, or the item reading `choose`
    // is highlighted and Return chooses it.
    ShownMenu context_click(double x, double y, bool control, bool expected = true,
                            const char *choose = nullptr) {
        ShownMenu shown;
        MenuWatch watch([&](juce::Component &menu) {
            shown.up = true;
            for (auto *child : menu.getChildren())
                if (auto *handler = child->getAccessibilityHandler();
                    handler && handler->getTitle().isNotEmpty())
                    shown.items.push_back(handler->getTitle().toStdString());
            shown.bounds = menu.getScreenBounds();
            shown.pixels = harness.pixels_of(menu);
            if (!choose || !qor::test::choose_menu_item(menu, choose))
                juce::PopupMenu::dismissAllActiveMenus();
        });
        // The window's own configuration notices, taken while the menu is
        // up, read as the window moved by hand and close the menu.
        qor::test::take_window_events();
        move(x, y);
        if (control)
            hand.input.press(XK_Control_L);
        // The press is taken before the release is sent: a box's own menu
        // opens on the press, and a release long after the menu came up
        // (a loaded machine) would close it as one outside its items does.
        const unsigned int button = control ? 1 : 3;
        hand.input.button(true, button);
        pump_until([&] { return shown.up || canvas->getPressSourceIndex() >= 0; }, 10000);
        hand.input.button(false, button);
        // The canvas's menus show before the release's handling ends.
        pump_until([&] { return (shown.up || !expected) && canvas->getPressSourceIndex() < 0; },
                   10000);
        if (control)
            hand.input.release(XK_Control_L);
        return shown;
    }

    // Reads the menu once it is up, from inside the menu's wait. A timer
    // rather than a message that posts itself again: the real pointer's
    // events wait behind the message queue's own messages, which such a
    // message never lets empty. It looks until a deadline.
    class MenuWatch : private juce::Timer {
    public:
        explicit MenuWatch(std::function<void(juce::Component &)> read) : read_(std::move(read)) {
            startTimer(20);
        }
        ~MenuWatch() override { stopTimer(); }

    private:
        void timerCallback() override {
            if (juce::Component *menu = qor::test::open_menu_window()) {
                stopTimer();
                read_(*menu);
            } else if (juce::Time::getMillisecondCounter() > deadline_) {
                stopTimer();
            }
        }
        std::function<void(juce::Component &)> read_;
        const juce::uint32 deadline_ = juce::Time::getMillisecondCounter() + 10000;
    };

    DocumentWindowHarness harness;
    FakeHand hand;
    object *patcher = nullptr;
    PatcherComponent *canvas = nullptr;
};

TEST_F(NewPatcherPointer, FileNewOpensAnUntitledPatcherForEditing) {
    symbol *name = object_attr_getsym(patcher, gensym("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name->name).rfind("Untitled", 0), 0u) << name->name;
    EXPECT_EQ(patcherview_get_locked(harness.view()), 0) << "a new patcher is for editing";
    const juce::Image shown = harness.pixels();
    ASSERT_TRUE(shown.isValid());
    EXPECT_TRUE(near(pixel(shown, 100, 100), colour(kCanvas)))
        << "the editing background: " << pixel(shown, 100, 100).toDisplayString(true);
}

TEST_F(NewPatcherPointer, ADragOnTheEmptyCanvasDrawsTheBandAndSelectsTheBoxesItTouches) {
    ScopedThemeColour band("box_selection_background", kBand);
    ScopedThemeColour outline("patcher_box_selection", kOutline);
    object *left = box("thispatcher", 40, 60);
    object *right = box("thispatcher", 160, 60);
    object *apart = box("thispatcher", 40, 200);
    ASSERT_TRUE(left && right && apart);
    const juce::Image before = harness.pixels();

    move(20, 40);
    press();
    move(120, 70);
    move(260, 100);
    ASSERT_TRUE(pump_until([&] { return canvas->isRubberBandActive() &&
                                        canvas->getRubberBandRect().getWidth() > 200; }, 5000));
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image during = harness.pixels();
    const juce::Colour inside = colour(kCanvas).overlaidWith(colour(kBand));
    EXPECT_TRUE(near(pixel(during, 250, 90), inside))
        << "the band's fill: " << pixel(during, 250, 90).toDisplayString(true) << " want "
        << inside.toDisplayString(true);
    // The outline is the band's first column, where the pointer pressed.
    const juce::Colour edge = juce::Colours::white.overlaidWith(colour(kBand));
    const juce::Point<int> corner = pixel_at(20, 80);
    bool edged = false;
    for (int dx = -1; dx <= 1; ++dx)
        edged |= near(during.getPixelAt(corner.x + dx, corner.y), edge);
    EXPECT_TRUE(edged) << "the band's outline: "
                          << during.getPixelAt(corner.x, corner.y).toDisplayString(true);
    EXPECT_TRUE(near(pixel(during, 250, 130), colour(kCanvas))) << "outside the band";
    EXPECT_EQ(canvas->getSelectedBoxes().size(), 2u) << "selected while the band grows";

    release();
    ASSERT_FALSE(canvas->isRubberBandActive());
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image after = harness.pixels();
    EXPECT_TRUE(near(pixel(after, 250, 90), colour(kCanvas))) << "the band is gone";
    std::vector<object *> selected = canvas->getSelectedBoxes();
    std::sort(selected.begin(), selected.end());
    std::vector<object *> both{left, right};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(selected, both);
    // Each selected box is drawn with the selection's outline just above
    // its top edge, and the box the band missed is not.
    const juce::Colour ring = colour(kCanvas).overlaidWith(colour(kOutline).withAlpha(0.8f));
    auto outlined = [&](const juce::Image &image, object *b) {
        const qrect r = rect(b);
        for (double y = r.y - 3; y <= r.y; y += 1)
            if (near(pixel(image, r.x + r.width / 2, y), ring, 12))
                return true;
        return false;
    };
    for (object *b : {left, right}) {
        EXPECT_FALSE(outlined(before, b));
        EXPECT_TRUE(outlined(after, b)) << "box at " << rect(b).x;
    }
    EXPECT_FALSE(outlined(after, apart));
}

TEST_F(NewPatcherPointer, ARightClickOrControlClickShowsThePatchersMenuUnlockedAndLocked) {
    const struct {
        const char *why;
        bool locked, control, noedit;
        const char *menu;
    } cases[] = {
        {"right click, unlocked", false, false, false, "patchercontextmenu_box"},
        {"control click, unlocked", false, true, false, "patchercontextmenu_box"},
        {"right click, locked", true, false, false, "lockedpatchercontextmenu"},
        {"control click, locked", true, true, false, "lockedpatchercontextmenu"},
        {"a patcher that cannot be edited", true, false, true, nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        ASSERT_EQ(patcherview_set_locked(harness.view(), k.locked ? 1 : 0), QERR_NONE);
        object_attr_setlong(patcher, gensym("noedit"), k.noedit);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        if (!k.menu) {
            EXPECT_FALSE(context_click(300, 200, k.control, false).up);
            continue;
        }
        const std::vector<std::string> want = model_items(k.menu);
        ASSERT_FALSE(want.empty()) << "the shipped interface file has " << k.menu;
        const ShownMenu shown = context_click(300, 200, k.control);
        ASSERT_TRUE(shown.up) << "no menu came up";
        EXPECT_EQ(shown.items, want);
        ASSERT_TRUE(shown.pixels.isValid());
        EXPECT_EQ(shown.pixels.getBounds().getWidth(), shown.bounds.getWidth());
        EXPECT_TRUE(shown.bounds.getPosition().getDistanceFrom(screen(300, 200)) < 40)
            << "the menu opens at the pointer";
        EXPECT_GT(ink_pixels(shown.pixels), 100) << "its items' texts are drawn";
    }
}

TEST_F(NewPatcherPointer, ARightClickOnABoxShowsTheBoxesMenuForTheSelection) {
    object *one = box("thispatcher", 60, 60);
    object *two = box("thispatcher", 200, 60);
    ASSERT_TRUE(one && two);
    const ShownMenu single = context_click(rect(one).x + 30, rect(one).y + 10, false);
    ASSERT_TRUE(single.up);
    EXPECT_EQ(single.items, model_items("boxcontextmenu"));
    EXPECT_EQ(canvas->getSelectedBoxes(), (std::vector<object *>{one})) << "the box is selected";
    EXPECT_EQ(model_enabled("boxcontextmenu", "copy"), 1) << "the view answers for the selection";
    EXPECT_EQ(model_enabled("boxcontextmenu", "cut"), 1);
    EXPECT_TRUE(canvas->getCurrentEditBox() == nullptr) << "a right click opens no text edit";

    canvas->selectWithin(true, false, nullptr, false); // every box
    ASSERT_EQ(canvas->getSelectedBoxes().size(), 2u);
    const ShownMenu several = context_click(rect(two).x + 30, rect(two).y + 10, false);
    ASSERT_TRUE(several.up);
    EXPECT_EQ(several.items, model_items("multiboxcontextmenu"));
    EXPECT_EQ(canvas->getSelectedBoxes().size(), 2u) << "the selection stays";
}

TEST_F(NewPatcherPointer, ARightClickOnABoxAddsItsObjectsOwnEntriesAndRunsTheChosenOne) {
    object *printer = box("print", 60, 60);
    object *plain = box("thispatcher", 220, 60);
    ASSERT_TRUE(printer && plain);
    // The menu's own commands, as a box whose object offers nothing shows
    // them; the print box adds its entry after them. The boxes take turns,
    // so that no two clicks land on one box as a double click.
    const ShownMenu commands = context_click(rect(plain).x + 20, rect(plain).y + 10, false);
    ASSERT_TRUE(commands.up);
    ASSERT_FALSE(commands.items.empty());
    EXPECT_EQ(std::count(commands.items.begin(), commands.items.end(), "Show Output"), 0);
    const struct {
        const char *why;
        object *box;
        bool control;
        bool entry;
    } cases[] = {
        {"right click on print", printer, false, true},
        {"right click on a box whose object offers nothing", plain, false, false},
        {"right click on print again", printer, false, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        const ShownMenu shown = context_click(rect(k.box).x + 20, rect(k.box).y + 10, k.control);
        ASSERT_TRUE(shown.up);
        ASSERT_EQ(shown.items.size(), commands.items.size() + (k.entry ? 1 : 0));
        if (k.entry)
            EXPECT_EQ(shown.items.back(), "Show Output") << "after the menu's commands";
        EXPECT_EQ(shown.items.front(), commands.items.front());
        EXPECT_GT(ink_pixels(shown.pixels), 100);
        const std::vector<std::string> left = model_items("boxcontextmenu");
        EXPECT_EQ(std::count(left.begin(), left.end(), "Show Output"), 0)
            << "the entries go with the menu";
    }
    ASSERT_EQ(object_attr_getlong(harness.view(), gensym("patcherdraweropen")), 0);

    // Choosing it shows the console in the window's sidebar.
    const ShownMenu chosen =
        context_click(rect(printer).x + 20, rect(printer).y + 10, false, true, "Show Output");
    ASSERT_TRUE(chosen.up);
    EXPECT_TRUE(pump_until(
        [&] { return object_attr_getlong(harness.view(), gensym("patcherdraweropen")) == 1; },
        5000))
        << "the sidebar opened";
}

TEST_F(NewPatcherPointer, InALockedViewARightClickOnABoxShowsTheBoxsOwnMenu) {
    object *b = menubox(patcher, 80, 80);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(patcherview_set_locked(harness.view(), 1), QERR_NONE);
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const ShownMenu shown = context_click(110, 90, false);
    ASSERT_TRUE(shown.up);
    EXPECT_EQ(shown.items, (std::vector<std::string>{"Alpha", "Beta"}))
        << "the object's items, not the patcher's";
    EXPECT_GT(ink_pixels(shown.pixels), 50);
}

TEST_F(NewPatcherPointer, ADoubleClickOnTheEmptyCanvasMakesAnObjectBoxThereOpenForTyping) {
    ASSERT_EQ(jpatcher_get_firstobject(patcher), nullptr);
    const juce::Image before = harness.pixels();
    move(150, 120);
    // Sent at once, as a quick hand clicks: the server stamps the times.
    for (int i = 0; i < 2; ++i) {
        hand.input.button(true);
        hand.input.button(false);
    }
    ASSERT_TRUE(pump_until([&] { return jpatcher_get_firstobject(patcher) != nullptr; }, 5000))
        << "no box was made";
    object *made = jpatcher_get_firstobject(patcher);
    EXPECT_EQ(jbox_get_nextobject(made), nullptr) << "one box";
    double x = 150, y = 120;
    if (object_attr_getlong(harness.view(), gensym("gridsnap")))
        jpatcher_snappointtogrid(patcher, &x, &y);
    EXPECT_NEAR(rect(made).x, x, 1.0);
    EXPECT_NEAR(rect(made).y, y, 1.0);
    ASSERT_NE(canvas->getCurrentEditBox(), nullptr) << "open for typing";

    // Typed as a person types, and Return: a box of that class, drawn.
    for (unsigned long k : {XK_t, XK_h, XK_i, XK_s, XK_p, XK_a, XK_t, XK_c, XK_h, XK_e, XK_r})
        harness.x_type(k);
    harness.x_type(XK_Return);
    ASSERT_TRUE(pump_until([&] { return canvas->getCurrentEditBox() == nullptr; }, 5000));
    made = jpatcher_get_firstobject(patcher);
    ASSERT_NE(made, nullptr);
    object *held = jbox_get_object(made);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(object_classname(held), gensym("thispatcher"));
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const qrect r = rect(made);
    const juce::Rectangle<int> area(pixel_at(r.x, r.y), pixel_at(r.x + r.width, r.y + r.height));
    EXPECT_EQ(dark_pixels(before, area), 0);
    EXPECT_GT(dark_pixels(harness.pixels(), area), 20) << "the box and its text are drawn";

}

} // namespace
