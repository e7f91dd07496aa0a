// The window and frame services a view adds around its canvas: the
// drawer's width in a window without a grow box, showing a view's tab,
// the sidebar's search field, the browser's slide-outs, the mixer owner
// of the top patcher, and the badges and progress bars painted over
// toolbar icons, read back from the pixels of an image.
#include "tests/patcher/patcher_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"
#include "styles/colors/jcolor_juce.h"
#include "support/headless_view.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// A window or drawer controller stand-in: a "hasgrow" flag, the drawer's
// "activeviewname", and the "vis" requests it took.
struct Stub {
    // Stays first in the struct: the memory object_alloc returns is cast to Stub, and &s->ob is
    // what object_free gets back later, so both addresses must agree.
    object ob;
    qlong hasgrow;
    symbol *activeviewname;
    qlong shown;
    char text[32]; // what "setsearchtext" put
};
// Counts the requests and ignores the argument, so a test can tell that the window was asked to
// show itself and how often.
void *stub_vis(Stub *x, qlong) {
    x->shown++;
    return nullptr;
}
// Cuts the text to 31 characters plus the terminator, and stores a null pointer as an empty
// string.
void *stub_searchtext(Stub *x, char *text) {
    std::snprintf(x->text, sizeof x->text, "%s", text ? text : "");
    return nullptr;
}
// Makes one class per name and hands the same one out again. The map is static and outlives each
// test, so a later test that asks for the name gets the class made earlier instead of a second
// one.
qorclass *stub_class(const char *name) {
    static std::map<std::string, qorclass *> made;
    qorclass *&c = made[name];
    if (!c) {
        c = class_new(name, nullptr, nullptr, sizeof(Stub), nullptr, 0);
        // The view asks for these values by attribute name, so each attribute is bound to its
        // field's offset and a test sets it by plain assignment to the struct.
        class_addattr(c, attr_offset_new(gensym("hasgrow"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Stub, hasgrow)));
        class_addattr(c, attr_offset_new(gensym("activeviewname"), gensym("symbol"), 0, nullptr,
                                         nullptr, offsetof(Stub, activeviewname)));
        class_addmethod(c, M(stub_vis), "vis", ATOM_CANT, 0);
        class_addmethod(c, M(stub_searchtext), "setsearchtext", ATOM_CANT, 0);
    }
    return c;
}

// The hook lambdas in SetUp capture nothing, so what they answer and what they record lives in
// these globals.
std::vector<std::string> g_calls;
object *g_item = nullptr;
bool g_tab = false, g_drawer_open = false, g_updates = false;
// Percent of the database work; -1 stands for no indexing.
long g_database = -1;
std::map<object *, symbol *> g_captions;
object *g_command = nullptr;
qlong g_scan = -1;
const char *g_tip = nullptr;

// Gives each test a top patcher with a windowless view and replaces the hooks the view asks about
// its frame. A test sets the globals or the view's own fields, calls the view, then reads the
// globals, the stubs or the pixels.
class PatcherViewFrameServices : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        // A copy of the whole table, taken before the first hook is replaced, so TearDown can put
        // everything back in one assignment.
        saved_ = qor::view_hooks();
        qor::ViewHooks &h = qor::view_hooks();
        h.frame_show_tab = [](juce::Component *, object *) { return g_tab; };
        h.frame_toolbar_item_object = [](juce::Component *, symbol *command) {
            // Records each command looked up, so a test can tell a lookup that found nothing from
            // one that was not made.
            g_calls.push_back(command->name);
            return g_item;
        };
        h.browser_slideout_free = [](object *) { g_calls.push_back("free"); };
        h.browser_slideout_shrink = [](object *) { g_calls.push_back("shrink"); };
        h.frame_drawer_is_open = [](juce::Component *) { return g_drawer_open; };
        h.packages_have_updates = [] { return g_updates; };
        h.database_progress = [] { return g_database; };
        h.jcommand_lookup = [](symbol *name) {
            return name == gensym("browser_plugin") ? g_command : nullptr;
        };
        h.command_caption = [](object *c) { return g_captions[c]; };
        h.command_setcaption = [](object *c, symbol *s) { g_captions[c] = s; };
        // The globals outlive a test, so what the last one left in them is cleared before the new
        // view exists.
        g_calls.clear();
        g_item = nullptr;
        g_tab = g_drawer_open = g_updates = false;
        g_database = -1;
        top_ = patcher();
        v_ = headless_view(top_);
        x_ = reinterpret_cast<patcherview *>(v_);
    }
    void TearDown() override {
        // The window and drawer controller are stubs that get freed below. The view lets go of
        // both first and is itself freed before them, so it holds no pointer to a dead stub.
        x_->v_window = nullptr;
        x_->v_drawercontroller = nullptr;
        object_free(v_);
        for (object *s : stubs_)
            object_free(s);
        // Comes after the view is freed, so the view still meets the replaced hooks while it goes
        // away.
        qor::view_hooks() = saved_;
        PatcherTest::TearDown();
    }
    // The fixture owns the result: it is listed in stubs_, which TearDown frees, so a test must
    // not free it or give it to another owner.
    Stub *stub(const char *cls = "frame_services_stub") {
        auto *s = static_cast<Stub *>(object_alloc(stub_class(cls)));
        s->activeviewname = gensym("");
        stubs_.push_back(&s->ob);
        return s;
    }
    // A window with a grow box (or without), and a frame.
    Stub *in_window(qlong hasgrow) {
        Stub *w = stub();
        w->hasgrow = hasgrow;
        // A second call swaps in a new window but keeps the frame. The earlier stub is still in
        // stubs_ and is freed with the others.
        x_->v_window = &w->ob;
        if (!x_->v_frame)
            x_->v_frame = new juce::Component;
        return w;
    }
    juce::Image paint(const char *command, qlong enabled = 1) {
        // The image starts out cleared, so a pixel with any alpha was painted by the view.
        juce::Image image(juce::Image::ARGB, kSize, kSize, true);
        {
            // The block ends the Graphics before the image is saved or read.
            juce::Graphics g(image);
            // The arguments travel as pointer-sized values, so the integers are widened to qlong
            // before the cast.
            object_method(v_, gensym("paintovericon"), gensym(command),
                          reinterpret_cast<void *>(enabled), nullptr, &g,
                          reinterpret_cast<void *>(qlong(kSize)), reinterpret_cast<void *>(qlong(kSize)));
        }
        // With this variable set, the icons can also be looked at by eye. Files are named after
        // the command, so a test that paints one command several times leaves its last picture.
        if (const char *dir = std::getenv("QOR_ICONS_PNG_DIR")) {
            juce::FileOutputStream out{juce::File(dir).getChildFile(std::string(command) + ".png")};
            // A FileOutputStream opens an existing file at its end. Without the rewind and the
            // truncation a second run would append to the old picture.
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        return image;
    }
    // Asks for an alpha of exactly 0 everywhere, so even the faint edge of a smoothed shape counts
    // as painted.
    static bool blank(const juce::Image &image) {
        for (int y = 0; y < image.getHeight(); y++)
            for (int x = 0; x < image.getWidth(); x++)
                if (image.getPixelAt(x, y).getAlpha() != 0)
                    return false;
        return true;
    }
    static juce::Colour named(const char *name) {
        juce::Colour c;
        jcolor_getjucecolor(gensym(name), c);
        return c;
    }
    // Blending and the premultiplied storage of an ARGB image round each channel, so a difference
    // of up to 3 passes.
    static bool near(juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 3 && std::abs(a.getGreen() - b.getGreen()) <= 3 &&
               std::abs(a.getBlue() - b.getBlue()) <= 3 && std::abs(a.getAlpha() - b.getAlpha()) <= 3;
    }
    // The badge's middle and the bar's pixels of a 40 x 40 icon.
    static constexpr int kSize = 40;
    // The circle starts at 0.6 * 40 = 24 and 0.1 * 40 = 4 and is 0.33 * 40 = 13.2 across, so its
    // centre is near (30.6, 10.6).
    static juce::Colour badge_middle(const juce::Image &i) { return i.getPixelAt(30, 10); }

    MessageThreadForTest message_thread_;
    qor::ViewHooks saved_;
    object *top_ = nullptr;
    object *v_ = nullptr;
    patcherview *x_ = nullptr;
    std::vector<object *> stubs_;
};

TEST_F(PatcherViewFrameServices, TheDrawerOfAWindowWithoutAGrowBoxTakesTheRoomLeft) {
    object_attr_setlong(v_, gensym("drawerwidth"), 250);
    EXPECT_EQ(object_attr_getlong(v_, gensym("drawerwidth")), 250) << "no window: the stored width";
    x_->v_component->setBounds(100, 50, 300, 200);
    in_window(1);
    EXPECT_EQ(object_attr_getlong(v_, gensym("drawerwidth")), 250) << "a grow box: the stored width";
    in_window(0);
    // The view's top right corner: 100 + 300 = 400. The expected width is what lies between it and
    // the display's right edge, less a margin of 40, hence the 440.
    qpt corner = {400, 50};
    qrect display = {};
    jmonitor_getdisplayrect_forpoint(&corner, 0, &display);
    // On a narrower display the subtraction below could go negative while the attribute stops at
    // 0, so the test ends here instead.
    ASSERT_GT(display.width, 440) << "a display wider than the view and its margin";
    EXPECT_EQ(object_attr_getlong(v_, gensym("drawerwidth")),
              qlong(display.x + display.width) - 440);
    // A view whose right edge lies past the display's leaves no room.
    x_->v_component->setBounds(int(display.x + display.width) - 20, 50, 300, 200);
    // The view now ends 280 past the display, so the sum would be -280 - 40 = -320; the width is
    // held at 0.
    EXPECT_EQ(object_attr_getlong(v_, gensym("drawerwidth")), 0);
}

TEST_F(PatcherViewFrameServices, ShowingATabAnswersWhetherTheViewIsOne) {
    EXPECT_EQ(patcherview_showtab(v_), -1) << "no window";
    Stub *w = in_window(1);
    EXPECT_EQ(patcherview_showtab(v_), -1) << "in no tab";
    // The answer -1 tells that there is no tab, not that nothing was done: the stub window has
    // counted one request.
    EXPECT_EQ(w->shown, 1) << "the root view's window comes to the front all the same";
    g_tab = true;
    EXPECT_EQ(patcherview_showtab(v_), 0);
    EXPECT_TRUE(x_->v_visible);
}

TEST_F(PatcherViewFrameServices, TheSearchTextGoesOnlyToASearchBarItem) {
    EXPECT_EQ(patcherview_setsearchbartext(v_, "osc"), 0) << "no frame";
    EXPECT_TRUE(g_calls.empty());
    in_window(1);
    // The frame exists now, but g_item is still null, so the lookup is made and finds nothing.
    EXPECT_EQ(patcherview_setsearchbartext(v_, "osc"), 0) << "no item";
    EXPECT_EQ(g_calls, std::vector<std::string>{"sidebarsearchbar"});
    // Both stubs have the same fields and the same "setsearchtext" method. They differ in class
    // name alone, so that name is what lets the text through.
    Stub *other = stub();
    g_item = &other->ob;
    EXPECT_EQ(patcherview_setsearchbartext(v_, "osc"), 0) << "an item of another class";
    EXPECT_STREQ(other->text, "");
    Stub *field = stub("toolbarsearchbar");
    g_item = &field->ob;
    EXPECT_EQ(patcherview_setsearchbartext(v_, "osc"), 1);
    EXPECT_STREQ(field->text, "osc");
}

TEST_F(PatcherViewFrameServices, SlideOutsShrinkOnBitZeroElseGo) {
    // 3 and 2 carry a higher bit as well: 3 still shrinks and 2 still frees, which a comparison
    // with 1 or a test for nonzero would get wrong.
    for (qlong how : {1, 0, 3, 2})
        patcherview_hideslideouts(v_, how);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"shrink", "free", "shrink", "free"}));
}

TEST_F(PatcherViewFrameServices, TheMixerOwnerIsTheTopPatchersFromAnyView) {
    EXPECT_EQ(patcherview_getmixerpatcherowner(v_), nullptr);
    object *sub = subpatcher(top_);
    box(top_, sub);
    object *inner = headless_view(sub);
    // The top patcher's extension owns what it stores.
    auto *owner = static_cast<object *>(object_alloc(stub_class("frame_services_stub")));
    // The owner was allocated without stub(), since stubs_ would free it a second time.
    object_obex_store(top_, gensym("##mixerpatcherowner##"), owner);
    EXPECT_EQ(patcherview_getmixerpatcherowner(inner), owner);
    EXPECT_EQ(patcherview_getmixerpatcherowner(v_), owner);
    // TearDown frees v_ alone among the views, so this one has to go here.
    object_free(inner);
}

TEST_F(PatcherViewFrameServices, TheConsoleButtonShowsABadgeWhileItsTabIsClosed) {
    Stub *controller = stub();
    x_->v_drawercontroller = &controller->ob;
    in_window(1);
    // Without rows there is no badge, whatever the other flags say; the cases below all run with
    // rows.
    x_->v_consolehasrows = 0;
    EXPECT_TRUE(blank(paint("openqorwindowsidebar"))) << "no rows";
    x_->v_consolehasrows = 1;
    struct Case {
        bool error, open;
        const char *colour; // null: no badge
    } cases[] = {{true, false, "toolbar_badge"}, {false, false, "toolbar_enabled_off"},
                 {true, true, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colour ? c.colour : "console tab open");
        x_->v_consoleerror = c.error;
        g_drawer_open = c.open;
        // The open case sets both the drawer's state and the active view's name, since together
        // they make the console tab the one on show.
        controller->activeviewname = gensym(c.open ? "Qor" : "");
        const juce::Image icon = paint("openqorwindowsidebar");
        if (!c.colour) {
            EXPECT_TRUE(blank(icon));
            continue;
        }
        EXPECT_TRUE(near(badge_middle(icon), named(c.colour)))
            << badge_middle(icon).toDisplayString(true);
        // Nothing outside the circle at (0.6 w, 0.1 h), 0.33 w across.
        EXPECT_EQ(icon.getPixelAt(20, 10).getAlpha(), 0);
        // The circle spans x 24 to 37.2 and y 4 to 17.2, so (20, 10) lies to its left and (30, 22)
        // below it.
        EXPECT_EQ(icon.getPixelAt(30, 22).getAlpha(), 0);
    }
    EXPECT_TRUE(blank(paint("openqorwindowsidebar", 0))) << "a disabled icon gets nothing";
}

TEST_F(PatcherViewFrameServices, PackagesAndTheDatabasePaintTheirBadgeAndProgress) {
    EXPECT_TRUE(blank(paint("packagemanager")));
    g_updates = true;
    EXPECT_TRUE(near(badge_middle(paint("packagemanager")), named("toolbar_enabled_on")));
    EXPECT_TRUE(blank(paint("omnibrowser"))) << "no indexing";
    g_database = 25;
    const juce::Image bar = paint("omnibrowser");
    // Track from x 4 to 36 at y 29 to 33; a quarter of it done.
    const juce::Colour track = juce::Colours::skyblue.withAlpha(0.8f);
    // The done part is painted over the track, not in place of it, so the expected colour is the
    // blend of the two.
    const juce::Colour done = track.overlaidWith(juce::Colours::cyan.withAlpha(0.9f));
    // The track is 32 pixels wide and 25 % of it is 8, so the done part ends at x 12: column 8 is
    // inside it and column 30 beyond.
    EXPECT_TRUE(near(bar.getPixelAt(8, 31), done)) << bar.getPixelAt(8, 31).toDisplayString(true);
    EXPECT_TRUE(near(bar.getPixelAt(30, 31), track)) << bar.getPixelAt(30, 31).toDisplayString(true);
    EXPECT_EQ(bar.getPixelAt(20, 26).getAlpha(), 0);
    EXPECT_EQ(bar.getPixelAt(20, 35).getAlpha(), 0);
    EXPECT_EQ(bar.getPixelAt(2, 31).getAlpha(), 0);
}

TEST_F(PatcherViewFrameServices, ANamedColourBarsOverTheColourBrightened) {
    struct Case {
        long percent;
        // Percentages are held to 0 to 100. 50 gives 4 + 16 = 20, so column 19 is the last; 150
        // stops at the track's end, column 35; -20 paints no done part, and -1 lies left of every
        // column tested.
        int done_to; // the last pixel column of the bar
    } cases[] = {{50, 19}, {150, 35}, {-20, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        juce::Image image(juce::Image::ARGB, kSize, kSize, true);
        {
            juce::Graphics g(image);
            patcherview_drawprogress(v_, gensym("welkstatus"), g, kSize, kSize, c.percent,
                                     gensym("toolbar_badge"));
        }
        const juce::Colour track = named("toolbar_badge").brighter(0.4f).withAlpha(0.8f);
        const juce::Colour done = track.overlaidWith(named("toolbar_badge").withAlpha(0.9f));
        for (int x : {8, 14, 26, 32})
            EXPECT_TRUE(near(image.getPixelAt(x, 31), x <= c.done_to ? done : track))
                << x << ": " << image.getPixelAt(x, 31).toDisplayString(true);
    }
}

// The plug-in scan lends the browser command the scan's text as its
// caption below 99 % and gives the command's own back from there on.
TEST_F(PatcherViewFrameServices, APluginScanBorrowsTheCaptionUntilItEnds) {
    // The application object as the view asks it: the scan's percent and
    // its text.
    static qorclass *app_class = [] {
        qorclass *k = class_new("frame_services_app", nullptr, nullptr, sizeof(object), nullptr, 0);
        // The plus turns the lambda into a plain function pointer, which M can cast. The percent
        // comes back inside a pointer-sized result.
        class_addmethod(k, M(+[](object *) { return reinterpret_cast<void *>(g_scan); }),
                        "vstscan_getprogress", ATOM_CANT, 0);
        class_addmethod(k, M(+[](object *) { return static_cast<void *>(const_cast<char *>(g_tip)); }),
                        "vstscan_gettooltip", ATOM_CANT, 0);
        return k;
    }();
    object *app = static_cast<object *>(object_alloc(app_class));
    stubs_.push_back(app);
    // The view finds the application through this symbol, so the object that was there is kept and
    // put back at the end.
    object *had = gensym("qor")->thing;
    gensym("qor")->thing = app;
    Stub *command = stub();
    g_command = &command->ob;
    g_captions[g_command] = gensym("Plug-ins");
    // The steps run in order on one view. At 98 the caption is already the scan's, yet 99 must
    // restore "Plug-ins", so the command's own text has to be kept from the first borrowing. 40
    // after 99 is a new scan that borrows again.
    struct Step {
        qlong percent;
        const char *tip;
        const char *caption;
        bool bar;
    } steps[] = {{-1, nullptr, "Plug-ins", false},
                 {10, "Scanning A", "Scanning A", true},
                 {98, "Scanning B", "Scanning B", true},
                 {99, "Scanning C", "Plug-ins", false},
                 {40, "Scanning D", "Scanning D", true},
                 {100, nullptr, "Plug-ins", false}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.percent);
        g_scan = s.percent;
        g_tip = s.tip;
        // Painting the icon is also what changes the caption, so it has to come before both
        // checks.
        const juce::Image icon = paint("browser_plugin");
        EXPECT_EQ(std::string(g_captions[g_command]->name), s.caption);
        EXPECT_EQ(!blank(icon), s.bar);
    }
    // TearDown frees the application stub, so the symbol must stop pointing at it first.
    gensym("qor")->thing = had;
    g_command = nullptr;
    // SetUp does not reset the command or the captions, and the map's keys are objects about to be
    // freed.
    g_captions.clear();
}

} // namespace
