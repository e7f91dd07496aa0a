#pragma once
// The colour pop-up on the display: a patcher window holding one colour
// well, the pop-up shown under it in its floating holder window, pointer
// events through that window's own peer, and the pixels it shows. With
// use_widget_externals() the pop-up places the program's own "sw2" ...
// "sw5", found on the search path and loaded as any external is; else the
// stand-ins of colorpopup_fixture.h.
#include "styles/colorpopup/colorpopup_fixture.h"
#include "support/test_paths.h"
#include "files/files_entries.h"
#include "files/search/path_cache.h"
#include "patcher/notify/patcher_notify.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/auxiliary/popup_holder_window.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/colors.h"
#include "qor/path.h"
#include "qor/pathlist.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace qor::test {

inline PopupHolderWindow *holder_window() {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto *w = dynamic_cast<PopupHolderWindow *>(desktop.getComponent(i)))
            return w;
    return nullptr;
}

inline int byte_of(double v) { return int(std::lround(v * 255)); }

// The toolkit colour is the colour a user sees, within a rounding step or two.
inline bool looks_like(juce::Colour c, const jrgba &want, int tolerance = 3) {
    return std::abs(int(c.getRed()) - byte_of(want.red)) <= tolerance &&
           std::abs(int(c.getGreen()) - byte_of(want.green)) <= tolerance &&
           std::abs(int(c.getBlue()) - byte_of(want.blue)) <= tolerance;
}

// One colour well at (40, 40), 40 × 20; a gradient well also holds its two
// gradient colours, red and blue.
inline std::string well_document(bool gradient) {
    return std::string(R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 400.0, 300.0 ], "locked" : 1,
    "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : "colorwell", "numinlets" : 1, "numoutlets" : 0,
        "color" : [ 0.0, 1.0, 0.0, 1.0 ], )") +
           (gradient ? R"("isfillattr" : 1, "color1" : [ 1.0, 0.0, 0.0, 1.0 ], "color2" : [ 0.0, 0.0, 1.0, 1.0 ], )"
                     : "") +
           R"("patching_rect" : [ 40.0, 40.0, 40.0, 20.0 ] } } ],
    "lines" : [ ] } })";
}

class ColorPopupWindow : public testing::Test {
protected:
    void TearDown() override {
        if (t_colorpopup *open = colorpopup_current())
            object_free(&open->ob);
        // The grid's palette is the process's, kept from one pop-up to the
        // next as a user expects: the next test starts on the first one.
        colorpopup_setcurrentpalette(0);
        if (externals) {
            path_removefromlist(path_searchlist(), externals);
            if (t_pathcache_fast *cache = path_getcache())
                pathcache_fast_removefolder(cache, externals);
        }
    }

    // The display, the window and its well; false (with the test skipped
    // or failed) when there is none.
    bool open_well(bool gradient = false) {
        if (harness.no_display()) {
            skipped = true;
            return false;
        }
        EXPECT_TRUE(harness.ready()) << harness.failure();
        folder.put("well.qorpat", well_document(gradient));
        if (!harness.ready() || !harness.open(folder.full("well.qorpat"))) {
            ADD_FAILURE() << harness.failure();
            return false;
        }
        well = jpatcher_get_firstobject(harness.patcher());
        return well && object_classname(well) == gensym("colorwell");
    }

    // The program's widget externals on the search path. False when the
    // names are already taken by classes made in this process (the
    // stand-ins of another test run in the same process).
    bool use_widget_externals() {
        EXPECT_EQ(path_frompathname((std::string(QOR_COLORWIDGETS_DIR) + "/").c_str(), &externals, nullptr), 0);
        if (!externals)
            return false;
        // As start-up lists it: on the search path and in its cache.
        path_build(path_searchlist(), externals, 0);
        if (t_pathcache_fast *cache = path_getcache())
            pathcache_fast_addfolder(cache, externals);
        else
            path_buildcache();
        for (const char *name : {"sw2", "sw3", "sw4", "sw5"})
            if (qorclass *c = class_getifloaded(gensym("box"), gensym(name)); c && class_getpath(c) != externals)
                return false;
        return true;
    }

    // The pop-up shown under the well, as the well shows it, and its window
    // once it is up.
    t_colorpopup *show_under_well(qlong flags) {
        const juce::Point<int> screen =
            harness.window()->getScreenPosition() + harness.window_point(40, 40).roundToInt();
        atom a[3];
        atom_setobj(a, well);
        atom_setlong(a + 1, 0);
        atom_setlong(a + 2, flags);
        auto *popup = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("colorpopup"), 3, a));
        if (!popup)
            return nullptr;
        atom show[6];
        atom_setobj(show, popup);
        atom_setobj(show + 1, harness.view());
        atom_setfloat(show + 2, screen.x);
        atom_setfloat(show + 3, screen.y);
        atom_setfloat(show + 4, 40);
        atom_setfloat(show + 5, 20);
        object_method_typed(popup, gensym("show"), 6, show, nullptr);
        holder = holder_window();
        if (!holder || !pump_until([&] { return holder->isShowing(); }))
            return nullptr;
        return reinterpret_cast<t_colorpopup *>(popup);
    }

    // Pointer events at points of the pop-up's patcher, through the holder
    // window's peer, a little apart in time as a hand makes them.
    void pointer(juce::Point<float> at, juce::ModifierKeys mods) {
        juce::ComponentPeer *peer = holder ? holder->getPeer() : nullptr;
        ASSERT_NE(peer, nullptr);
        harness.wait(20);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure, 0.0f, harness.now());
    }
    void press(juce::Point<float> at, juce::ModifierKeys extra = {}) {
        pointer(at, {});
        pointer(at, extra.withFlags(juce::ModifierKeys::leftButtonModifier));
    }
    void drag(juce::Point<float> at) { pointer(at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)); }
    void release(juce::Point<float> at) { pointer(at, {}); }
    void click(juce::Point<float> at, juce::ModifierKeys extra = {}) {
        press(at, extra);
        release(at);
    }

    // What the holder window shows once the redraws the pop-up's boxes
    // asked for outside an event are painted.
    juce::Image shown() {
        if (t_colorpopup *open = colorpopup_current())
            jpatcher_redrawpendingnow(open->patcher);
        return holder ? harness.pixels_of(*holder) : juce::Image();
    }

    jrgba well_color(const char *attr = "color") {
        jrgba c{};
        object_attr_getjrgba(well, gensym(attr), &c);
        return c;
    }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_colorpopup"};
    object *well = nullptr;
    PopupHolderWindow *holder = nullptr;
    int16_t externals = 0;
    bool skipped = false;
};

} // namespace qor::test
