/*
** tests/patcherview/components/box_component_fixture.h
** Box components over real boxes in a headless canvas: a box class whose
** paint fills more than its rectangle in a known colour (so clipping
** shows) and records the view's drawing context, a patcher with a known
** box look, and pixels read where the fixture's numbers put them.
*/
#pragma once

#include "tests/patcherview/canvas/headless_canvas_fixture.h"

#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "styles/colors/jcolor.h"

#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/patcherview.h"

#include <cmath>
#include <memory>
#include <vector>

namespace qor::test {

struct PaintedBox {
    jbox b;
    double bgcolor[4];
    double cornersize;
    t_jgraphics *context_seen; // the view's context during the last paint
    long paints;
};

inline jrgba &paint_colour() {
    static jrgba c{0.9, 0.1, 0.1, 1};
    return c;
}

inline void *paintedbox_paint(PaintedBox *x, object *view) {
    x->paints++;
    x->context_seen = patcherview_get_jgraphics(view);
    if (!x->context_seen)
        return nullptr;
    jgraphics_set_source_jrgba(x->context_seen, &paint_colour());
    jgraphics_rectangle(x->context_seen, -5, -5, x->b.b_patching_rect[2] + 10,
                        x->b.b_patching_rect[3] + 10);
    jgraphics_fill(x->context_seen);
    return nullptr;
}

inline long &selection_aware_answer() {
    static long answer = 0;
    return answer;
}

inline void *paintedbox_selection_aware(PaintedBox *) {
    return reinterpret_cast<void *>(selection_aware_answer());
}

inline void paintedbox_free(PaintedBox *x) { jbox_free(&x->b); }

inline qorclass *paintedbox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("boxcomponent_test_box", nullptr, M(paintedbox_free),
                                sizeof(PaintedBox), nullptr, 0);
        class_addmethod(k, M(paintedbox_paint), "paint", ATOM_CANT, 0);
        class_addmethod(k, M(paintedbox_selection_aware), "selection_aware", ATOM_CANT, 0);
        class_addattr(k, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr,
                                               nullptr, 0, offsetof(PaintedBox, bgcolor)));
        class_addattr(k, attr_offset_new(gensym("cornersize"), gensym("float64"), 0, nullptr,
                                         nullptr, offsetof(PaintedBox, cornersize)));
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

class BoxComponentTest : public HeadlessCanvas {
protected:
    // An unlocked 400 x 300 view on a plain grey background; boxes draw a
    // 2-unit border in blue with square corners.
    void SetUp() override {
        HeadlessCanvas::SetUp();
        p_ = patcher();
        const jrgba grey{0.8, 0.8, 0.8, 1};
        object_attr_setcolor(p_, gensym("editing_bgcolor"), &grey);
        object_attr_setcolor(p_, gensym("bgcolor"), &grey);
        record(p_)->gridsize[0] = record(p_)->gridsize[1] = 0;
        record(p_)->bordersize = 2;
        record(p_)->cornersize = 0;
        const double blue[4] = {0.1, 0.2, 0.9, 1};
        std::copy(blue, blue + 4, record(p_)->bordercolor);
        define_colours();
        v_ = view_of(p_);
        patcherview_set_locked(v_, 0);
        canvas()->setBounds(0, 0, 400, 300);
    }
    // The interface colours the frame reads, each its own.
    static void define_colours() {
        jcolor_initclass();
        const struct {
            const char *name;
            jrgba on, off;
        } colours[] = {
            {"patcher_box_selection", {0.1, 0.5, 0.9, 1}, {0.1, 0.5, 0.9, 1}},
            {"patcher_io_unconnected", {0.9, 0.6, 0.1, 1}, {0.9, 0.6, 0.1, 1}},
            {"toolbar_background_active", {0.95, 0.95, 0.3, 1}, {0.95, 0.95, 0.3, 1}},
            {"patcher_hot_inlet", {0.7, 0.2, 0.6, 1}, {0.3, 0.9, 0.9, 1}},
            {"patcher_cool_inlet", {0.4, 0.4, 0.8, 1}, {0.5, 0.1, 0.1, 1}},
            {"patcher_outlet", {0.6, 0.3, 0.1, 1}, {0.2, 0.2, 0.5, 1}},
            {"presentation_frame", {0.5, 0.9, 0.5, 1}, {0.5, 0.9, 0.5, 1}},
        };
        for (const auto &k : colours)
            jcolor_new(gensym(k.name), &k.on, &k.off, 0, nullptr, nullptr);
    }
    void TearDown() override {
        components_.clear();
        HeadlessCanvas::TearDown();
    }
    PatcherComponent *canvas() { return canvas_of(v_); }

    // A box of the painting class at that rectangle, white inside.
    PaintedBox *painted(double x, double y, double w, double h) {
        auto *b = static_cast<PaintedBox *>(object_alloc(paintedbox_class()));
        object_obex_store(b, gensym("#P"), p_);
        jbox_new(&b->b, 0, 0, nullptr);
        jbox_iosetup(&b->b.b_ob, &b->b.b_ob);
        const double r[4] = {x, y, w, h};
        std::copy(r, r + 4, b->b.b_patching_rect);
        for (double &c : b->bgcolor)
            c = 1;
        return b;
    }
    // The box's component, on the box layer and in the canvas's table.
    BoxComponent *show(object *box) {
        components_.push_back(std::make_unique<BoxComponent>(canvas(), box));
        BoxComponent *c = components_.back().get();
        canvas()->getBoxLayer()->addAndMakeVisible(c);
        canvas()->setBoxComponentForBox(box, c);
        c->updateComponentBounds();
        return c;
    }
    void zoom(double z) {
        canvas()->setZoomFactor(z);
        canvas()->getViewport()->setViewPosition(0, 0); // the boxes stay in sight
        for (auto &c : components_)
            c->updateComponentBounds();
    }
    void select(BoxComponent *c, bool on) {
        c->getProperties().set(PatcherComponent::PROP_SELECTED, on ? 1 : 0);
        c->repaint();
    }
    // What the viewport shows, in the content component's coordinates.
    juce::Rectangle<int> shown() {
        PatcherViewport *vp = canvas()->getViewport();
        return {vp->getViewPositionX(), vp->getViewPositionY(), vp->getMaximumVisibleWidth(),
                vp->getMaximumVisibleHeight()};
    }
    juce::Image shot() { return paint(v_, shown()); }
    // The pixel of the shot that covers the canvas point (cx, cy).
    juce::Colour at(const juce::Image &image, double cx, double cy) {
        const double z = canvas()->getZoomFactor();
        const juce::Point<int> o = origin_of(v_) - shown().getPosition();
        return image.getPixelAt(o.x + int(std::floor(z * cx)), o.y + int(std::floor(z * cy)));
    }
    static juce::Colour colour(const jrgba &c) {
        return rgba(c.red, c.green, c.blue, c.alpha);
    }
    static juce::Colour named(const char *name, bool highlighted = false) {
        jrgba on{}, off{};
        jcolor_getcolor(gensym(name), &on, &off);
        return colour(highlighted ? off : on);
    }
    // a painted over b at that alpha.
    static juce::Colour over(juce::Colour b, juce::Colour a, double alpha) {
        return b.overlaidWith(a.withAlpha(float(alpha)));
    }

    object *p_ = nullptr, *v_ = nullptr;
    std::vector<std::unique_ptr<BoxComponent>> components_;
};

inline bool near_colour(juce::Colour a, juce::Colour b, int tolerance = 3) {
    auto near = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return near(a.getRed(), b.getRed()) && near(a.getGreen(), b.getGreen()) &&
           near(a.getBlue(), b.getBlue());
}

inline ::testing::AssertionResult colour_near(const char *got_text, const char *want_text,
                                             juce::Colour got, juce::Colour want) {
    if (near_colour(got, want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got_text << " is " << got.toDisplayString(true)
                                         << ", want " << want.toDisplayString(true) << " ("
                                         << want_text << ")";
}

#define EXPECT_COLOUR(got, want) EXPECT_PRED_FORMAT2(::qor::test::colour_near, got, want)

} // namespace qor::test
