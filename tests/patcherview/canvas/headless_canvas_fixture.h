/*
** tests/patcherview/canvas/headless_canvas_fixture.h
** Canvases of views with no window: a patcher, its view and the view's
** patcher component, painted into images the way a window would paint
** them, and colours compared to the byte.
*/
#pragma once

#include "tests/patcher/patcher_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "support/window_manager_atoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace qor::test {

class HeadlessCanvas : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        patcherview_initclass();
    }
    void TearDown() override {
        for (auto it = views_.rbegin(); it != views_.rend(); ++it)
            object_free(*it);
        views_.clear();
        PatcherTest::TearDown();
    }
    object *view_of(object *p) {
        object *v = headless_view(p);
        if (v)
            views_.push_back(v);
        return v;
    }
    static PatcherComponent *canvas_of(object *v) {
        return reinterpret_cast<patcherview *>(v)->v_component;
    }
    static PatcherContentComponent *content_of(object *v) {
        return canvas_of(v)->getContentComponent();
    }
    // The content component painted with everything in it, area in its
    // own coordinates.
    static juce::Image paint(object *v, juce::Rectangle<int> area, float scale = 1.0f) {
        return content_of(v)->createComponentSnapshot(area, true, scale);
    }
    static juce::Image paint(object *v) { return paint(v, content_of(v)->getLocalBounds()); }
    // The canvas origin in the content component's pixels.
    static juce::Point<int> origin_of(object *v) {
        juce::Point<int> o;
        canvas_of(v)->canvasToComponentPosition(content_of(v), 0, 0, o.x, o.y);
        return o;
    }

private:
    // The UI library looks up the window manager's atoms once, when it
    // first speaks to the display (making a canvas's components may be
    // that moment): they are made first, so that a later test of this
    // process can still show a window.
    WindowManagerAtoms atoms_;
    MessageThreadForTest message_thread_;
    std::vector<object *> views_;
};

inline juce::Colour rgba(double r, double g, double b, double a = 1.0) {
    return juce::Colour::fromFloatRGBA(float(r), float(g), float(b), float(a));
}

inline bool same_colour(juce::Colour a, juce::Colour b) {
    auto near = [](int x, int y) { return std::abs(x - y) <= 1; };
    if (a.getAlpha() == 0 && b.getAlpha() == 0)
        return true;
    return near(a.getRed(), b.getRed()) && near(a.getGreen(), b.getGreen()) &&
           near(a.getBlue(), b.getBlue()) && near(a.getAlpha(), b.getAlpha());
}

// Every pixel of the image against what want(x, y) says (image
// coordinates): the number of pixels that differ and the first of them.
template <class Want> std::string differences(const juce::Image &image, Want want) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < image.getHeight(); y++)
        for (int x = 0; x < image.getWidth(); x++) {
            const juce::Colour got = image.getPixelAt(x, y), expected = want(x, y);
            if (same_colour(got, expected))
                continue;
            if (wrong++ == 0)
                first << " first at (" << x << ", " << y << "): got " << got.toDisplayString(true)
                      << ", want " << expected.toDisplayString(true);
        }
    return wrong ? std::to_string(wrong) + " pixels differ;" + first.str() : std::string();
}

} // namespace qor::test
