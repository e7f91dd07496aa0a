// The mapping overlay's painting, headless and to the pixel: what it
// paints into an image over a patterned ground is compared with the same
// scene drawn as described in the plainest way the library offers (the
// dimming as one fill of the whole overlay with the bright rectangles
// excluded from the clip, the top view's frame as a stroked rectangle),
// at zoom 1 and 1.5 and through a doubled drawing scale. The scene holds
// every kind of box: mappable ones, mapped, the one learnt for, ones with
// their parameter switched off, a plain box, a box showing a subpatcher's
// view, boxes overlapping each other and boxes across the overlay's edge.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "../record/registration_support.h"
#include "maptest_box.h"

#include "boxes/bpatcher/jbpatcher.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/mapping/parameter_mapping_overlay.h"
#include "parameters/objects/object_parameter.h"
#include "parameters/record/param_object.h"
#include "patcherview/components/box_component.h"
#include "support/object_box.h"

#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qor::test;
using namespace qor::test::overlay;

// Boxes are built from Placed entries, and lists_of turns each entry's kind and its component's
// position into the rectangles the overlay should paint. The overlay and paint_as_described then
// paint over identical grounds, and compare looks for the first pixel that differs. The order
// matters: boxes are added, mapping is switched on and queued work is settled before lists_of
// reads positions, since these follow the current zoom and scroll. The expected rectangles do not
// come from the overlay's own records, so a stale record shows up as differing pixels.
symbol *sym(const char *text) { return gensym(text); }

// Mappable and Off are made from the same box class; add registers a parameter for the first and
// leaves the second without one. Plain expects nothing but dimming, and Holder shows a
// subpatcher's view.
enum class Kind { Mappable, Off, Plain, Holder };

// One box and what mapping should show of it. The rectangle is in patcher coordinates, and box
// stays null until add fills it in. The flags and kind are expectations, so a test that changes
// the real box must change them too.
struct Placed {
    Kind kind;
    qrect rect;
    bool mapped = false, learnt = false;
    object *box = nullptr;
};

// The overlay's lists, as the boxes' kinds say they are.
struct Lists {
    // Filled by lists_of in overlay coordinates: a is tinted and kept bright, b is outlined and
    // dimmed, c is only kept bright, and d holds the markers. An empty focus means that no box is
    // learnt for.
    std::vector<juce::Rectangle<int>> a, b, c, d;
    juce::Rectangle<int> focus;
};

// Grows by the same amount on all four sides: {20, 20, 60, 30} by 2 gives {18, 18, 64, 34}. A
// negative amount shrinks, with width and height held at zero or more.
juce::Rectangle<int> grown(juce::Rectangle<int> r, int by) {
    return {r.getX() - by, r.getY() - by, std::max(0, r.getWidth() + 2 * by),
            std::max(0, r.getHeight() + 2 * by)};
}

// The scene drawn as described, one step at a time.
void paint_as_described(juce::Graphics &g, const Lists &l, juce::Rectangle<int> bounds,
                        juce::Colour colour, double zoom, double m) {
    const juce::Colour tint = colour.withMultipliedSaturation(1.5f);
    g.setColour(tint.withAlpha(0.2f));
    // Each rectangle is filled on its own, so the tint blends twice where two mappable boxes
    // overlap: two layers at 0.2 cover 1 - 0.8 * 0.8 = 0.36 of the ground.
    for (const auto &r : l.a)
        g.fillRect(r);
    if (!l.b.empty()) {
        juce::Path boxes, outline, dashed;
        for (const auto &r : l.b)
            boxes.addRectangle(r);
        // The stroke is centred on the box's edge, so 4 pixels of width reach 2 pixels outside it.
        // The dashes are laid over this solid outline, which therefore shows through in the gaps.
        juce::PathStrokeType(4.0f).createStrokedPath(outline, boxes);
        g.setColour(tint.withAlpha(0.45f));
        g.fillPath(outline);
        // Dash and gap lengths follow the zoom, 5 pixels at zoom 1 and 7.5 at 1.5, while the
        // stroke stays 4 wide.
        const float dash = float(5.0 * zoom), dashes[4] = {dash, dash, dash, dash};
        juce::PathStrokeType(4.0f).createDashedStroke(dashed, boxes, dashes, 4);
        g.setColour(tint.withAlpha(0.7f));
        g.fillPath(dashed);
    }
    if (!l.focus.isEmpty()) {
        g.setColour(colour.withMultipliedSaturation(0.6f));
        // The growth is cut to a whole number, but the thickness keeps its fraction. Rounding both
        // would move the frame's inner edge at some zooms.
        g.drawRect(grown(l.focus, int(0.25 * m)).toFloat(), float(m * 0.5));
    }
    g.setColour(colour.darker(0.4f).withAlpha(0.8f));
    for (const auto &r : l.d)
        g.fillRect(r);
    // The undimmed area. Mappable rectangles stop 3 pixels short of the overlay's edge, while the
    // holders' rectangles go in as they are.
    juce::RectangleList<int> bright;
    for (const auto &r : l.a)
        bright.add(r.getIntersection(bounds.reduced(3)));
    for (const auto &r : l.c)
        bright.add(r);
    // Subtracting has to follow both additions. The switched-off box at (30, 80) overlaps the
    // mappable one at (70, 92), and the shared part must end up dimmed, together with the 2 pixels
    // its outline reaches outside.
    for (const auto &r : l.b)
        bright.subtract(grown(r, 2));
    {
        // The exclusions have to be undone before the top view's frame is drawn. The frame is 6
        // pixels thick and bright rectangles may come within 3 of the edge, so it would otherwise
        // have holes. One fill through the clip also dims each pixel just once.
        juce::Graphics::ScopedSaveState keep(g);
        for (const auto &r : bright)
            g.excludeClipRegion(r);
        g.setColour(juce::Colour(245, 245, 245).withAlpha(0.5f));
        g.fillAll();
    }
    g.setColour(colour.withMultipliedSaturation(0.5f));
    g.drawRect(bounds.toFloat(), 6.0f);
}

// A ground with a different colour at every pixel, opaque, so that any
// difference in blending shows.
juce::Image ground(int w, int h) {
    // The casts wrap at 256, so x = 40 gives 280 and a red of 24. Neighbouring pixels still
    // differ, which makes a shift by a single pixel visible.
    juce::Image image(juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            image.setPixelAt(
                x, y,
                juce::Colour(juce::uint8(x * 7), juce::uint8(y * 5), juce::uint8((x + y) * 3)));
    return image;
}

struct Difference {
    int count = 0;
    std::string first;
};

// Colours must match exactly, with no tolerance. The loops run over the first image's size, so
// both images have to be equally large.
Difference compare(const juce::Image &ours, const juce::Image &described) {
    Difference d;
    for (int y = 0; y < ours.getHeight(); y++)
        for (int x = 0; x < ours.getWidth(); x++) {
            const juce::Colour o = ours.getPixelAt(x, y), e = described.getPixelAt(x, y);
            if (o.getARGB() == e.getARGB())
                continue;
            // Every differing pixel is counted, but the text is built for the first one only, in
            // row order.
            if (d.count++ == 0)
                d.first = "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                          o.toDisplayString(true).toStdString() + " instead of " +
                          e.toDisplayString(true).toStdString();
        }
    return d;
}

class MappingOverlayPaint : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        parameter_map_init();
        maptest_class();
        jbpatcher_initclass();
        // The scene's box at x 440 is 60 wide and so ends at 500, beyond this width of 480.
        canvas()->setSize(480, 360);
        canvas()->doUpdateBounds();
    }
    void TearDown() override {
        // Mapping is ended while the patcher still exists, before the base fixture takes it down.
        parameter_map_mappingenabled(p_, sym("midi"), 0);
        CanvasTest::TearDown();
    }
    // Makes the box for one entry and returns it, or null if it could not be made. The index ties
    // the names together: entry 5 gets the parameter P5 and, if mapped, the source
    // 5.ctrl.0.chan.midi, so no two entries share either.
    object *add(Placed &b, int index) {
        const std::string name = "P" + std::to_string(index);
        switch (b.kind) {
        case Kind::Plain:
            b.box = &ready(b.rect.x, b.rect.y, b.rect.width, b.rect.height)->b.b_ob;
            break;
        case Kind::Holder:
            b.box = newobject_sprintf(p_, "@qorclass bpatcher @embed 1");
            break;
        case Kind::Mappable:
        case Kind::Off: {
            dictionary *d = dictionary_new();
            dictionary_appendsym(d, sym("qorclass"), sym("maptest_box"));
            b.box = make_box(p_, d);
            if (b.box && b.kind == Kind::Mappable)
                register_parameter(b.box, name.c_str());
            break;
        }
        }
        if (!b.box)
            return nullptr;
        jbox_set_patching_rect(b.box, &b.rect);
        // The destination is the parameter's name, so this comes after the registration above. The
        // call leaves the dictionary to its caller, who frees it.
        if (b.mapped) {
            dictionary *d = dictionary_new();
            dictionary_appendsym(d, sym("srctype"), sym("midi"));
            dictionary_appendsym(d, sym("srcname"),
                                 sym((std::to_string(index) + ".ctrl.0.chan.midi").c_str()));
            dictionary_appendsym(d, sym("dstname"), sym(name.c_str()));
            EXPECT_EQ(parameter_map_docreate_direct(p_, d), 0);
            object_free(d);
        }
        return b.box;
    }
    // Work run in one round can queue more, so the scheduler and the deferred queue are drained
    // several times before anything is read or painted.
    void settle() {
        for (int i = 0; i < 4; i++) {
            sched_dequeue();
            sysqelem_dequeue();
        }
    }
    // The lists the boxes' kinds put them in, at that zoom.
    void lists_of(const std::vector<Placed> &placed, ParameterMappingOverlay *overlay, double zoom,
                  Lists &lists) {
        // A component's bounds include a margin around the box itself, scaled by the zoom. It is
        // cut to a whole number before being taken off each side, so a margin of 7.5 would count
        // as 7. The asserts here end only this function, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        const double m = BoxComponent::getMargin() * zoom;
        const int mi = int(m);
        for (const Placed &b : placed) {
            BoxComponent *c = canvas()->boxComponentFromBox(b.box);
            ASSERT_NE(c, nullptr);
            juce::Rectangle<int> r = overlay->getLocalArea(c, c->getLocalBounds());
            r = {r.getX() + mi, r.getY() + mi, std::max(0, r.getWidth() - 2 * mi),
                 std::max(0, r.getHeight() - 2 * mi)};
            switch (b.kind) {
            case Kind::Mappable:
                if (b.learnt) {
                    ASSERT_EQ(canvas()->getLearningFocusBox(), c)
                        << "the scene has a box learnt for";
                    // The bright area is widened to hold the focus frame, while focus keeps the
                    // box's own rectangle, which paint_as_described grows itself.
                    lists.a.push_back(grown(r, int(m * 0.5)));
                    lists.focus = r;
                } else {
                    lists.a.push_back(r);
                }
                // The marker is 5 pixels square at any zoom and leaves one pixel free at the top
                // and right: a box spanning x 20 to 80 has it from 74 to 79. It is placed from the
                // ungrown rectangle, even for the box learnt for.
                if (b.mapped)
                    lists.d.push_back({r.getX() + r.getWidth() - 6, r.getY() + 1, 5, 5});
                break;
            case Kind::Off:
                lists.b.push_back(r);
                break;
            case Kind::Holder:
                ASSERT_TRUE(c->doesDisplayPatcherView()) << "the scene has a subpatcher's view";
                lists.c.push_back(r);
                break;
            case Kind::Plain:
                break;
            }
        }
    }
    // An entry's position is its index, from which add makes its names. The pairs at (30, 80) with
    // (70, 92) and (20, 200) with (50, 212) overlap on purpose of the blending and clipping rules
    // above.
    std::vector<Placed> scene = {
        {Kind::Mappable, {20, 20, 60, 30}, true},
        {Kind::Mappable, {110, 20, 60, 30}, true, true},
        {Kind::Mappable, {200, 20, 60, 30}},
        {Kind::Off, {290, 20, 60, 30}},
        {Kind::Off, {30, 80, 60, 30}},
        {Kind::Mappable, {70, 92, 60, 30}, true},
        {Kind::Plain, {170, 80, 60, 24}},
        {Kind::Mappable, {440, 200, 60, 30}},
        {Kind::Mappable, {0, 0, 40, 18}},
        {Kind::Holder, {220, 150, 160, 100}},
        {Kind::Mappable, {20, 200, 60, 30}},
        {Kind::Mappable, {50, 212, 60, 30}, true},
        {Kind::Off, {60, 300, 90, 40}},
    };
};

TEST_F(MappingOverlayPaint, PaintsEveryPixelAsTheDescribedDrawingDoes) {
    for (size_t i = 0; i < scene.size(); i++)
        ASSERT_NE(add(scene[i], int(i)), nullptr) << i;
    ASSERT_EQ(parameter_map_mappingenabled(p_, sym("midi"), 1), 0);
    settle();
    auto *overlay = dynamic_cast<ParameterMappingOverlay *>(canvas()->getMappingOverlayComponent());
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible());
    ASSERT_TRUE(overlay->isEnabled());
    // The focus is given only once mapping is on and the components exist; lists_of later asserts
    // that it is still there.
    for (const Placed &b : scene)
        if (b.learnt)
            canvas()->setLearningFocusBox(canvas()->boxComponentFromBox(b.box), false);
    for (const double zoom : {1.0, 1.5}) {
        canvas()->setZoomFactor(zoom);
        // Zooming can move the view, so it is put back to the origin and settled before the
        // components' positions are read.
        viewport()->setViewPosition(0, 0);
        settle();
        const double m = BoxComponent::getMargin() * zoom;
        Lists lists;
        ASSERT_NO_FATAL_FAILURE(lists_of(scene, overlay, zoom, lists));
        const juce::Rectangle<int> bounds = overlay->getLocalBounds();
        // An overlay of no size would compare equal without painting anything.
        ASSERT_GT(bounds.getWidth(), 400);
        for (const float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + ", drawn at scale " +
                         std::to_string(scale));
            const int w = int(float(bounds.getWidth()) * scale),
                      h = int(float(bounds.getHeight()) * scale);
            // Only the images grow with the scale. Both drawings get the same transform, so the
            // lists stay in overlay coordinates.
            juce::Image ours = ground(w, h), described = ground(w, h);
            {
                juce::Graphics g(ours);
                g.addTransform(juce::AffineTransform::scale(scale));
                overlay->paint(g);
            }
            {
                juce::Graphics g(described);
                g.addTransform(juce::AffineTransform::scale(scale));
                paint_as_described(g, lists, bounds, overlay->getColour(), zoom, m);
            }
            const Difference d = compare(ours, described);
            EXPECT_EQ(d.count, 0) << "first " << d.first;
        }
    }
}

// The overlay keeps what it found of each box between its paints: every
// change of what mapping shows of a box is painted at the next paint, as
// the described drawing of the changed scene: a mapping made and one
// removed, a parameter registered, one hidden from mapping, one retyped
// out of mapping, and a new box made where a deleted one was.
TEST_F(MappingOverlayPaint, EveryChangeShowsAtTheNextPaint) {
    std::vector<Placed> boxes = {
        {Kind::Mappable, {20, 20, 60, 30}},
        {Kind::Mappable, {110, 20, 60, 30}, true},
        {Kind::Off, {200, 20, 60, 30}},
        {Kind::Mappable, {290, 20, 60, 30}},
        {Kind::Plain, {20, 80, 60, 24}},
        {Kind::Mappable, {110, 80, 60, 30}},
    };
    for (size_t i = 0; i < boxes.size(); i++)
        ASSERT_NE(add(boxes[i], int(i)), nullptr) << i;
    ASSERT_EQ(parameter_map_mappingenabled(p_, sym("midi"), 1), 0);
    settle();
    auto *overlay = dynamic_cast<ParameterMappingOverlay *>(canvas()->getMappingOverlayComponent());
    ASSERT_NE(overlay, nullptr);
    // Returns a new dictionary that the caller must free. It names source and target just as add
    // does, so removing index 1 finds the mapping add made.
    auto mapping = [&](int index) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, sym("srctype"), sym("midi"));
        dictionary_appendsym(d, sym("srcname"),
                             sym((std::to_string(index) + ".ctrl.0.chan.midi").c_str()));
        dictionary_appendsym(d, sym("dstname"), sym(("P" + std::to_string(index)).c_str()));
        return d;
    };
    // Looks the entry up by position when called. The step that erases an entry shifts those after
    // it, so it has to stay last.
    auto held = [&](int index) { return jbox_get_object(boxes[size_t(index)].box); };
    struct Step {
        const char *what;
        std::function<void()> change;
    };
    // Steps build on each other. Each changes the real box and then its entry in boxes, so that
    // lists_of describes the new state; the first changes nothing and gives the overlay something
    // to keep.
    const Step steps[] = {
        {"as first painted", [] {}},
        {"a mapping made",
         [&] {
             dictionary *d = mapping(0);
             EXPECT_EQ(parameter_map_docreate_direct(p_, d), 0);
             object_free(d);
             boxes[0].mapped = true;
         }},
        {"a mapping removed",
         [&] {
             dictionary *d = mapping(1);
             EXPECT_EQ(parameter_map_dodelete_direct(p_, d), 0);
             object_free(d);
             boxes[1].mapped = false;
         }},
        {"a switched-off box's parameter registered",
         [&] {
             ASSERT_NE(register_parameter(held(2), "P2"), nullptr);
             boxes[2].kind = Kind::Mappable;
         }},
        {"a parameter hidden from mapping",
         [&] {
             atom off;
             atom_setlong(&off, 0);
             object_parameter_mappable_set(held(3), nullptr, 1, &off);
             // A hidden parameter gets neither tint nor outline, so the box is expected to look
             // like one without a parameter.
             boxes[3].kind = Kind::Plain;
         }},
        {"a parameter retyped to Blob",
         [&] {
             param_object *r = param_object_from_owner(held(5));
             ASSERT_NE(r, nullptr);
             object_attr_setlong(r, sym("parameter_type"), 3);
             boxes[5].kind = Kind::Off;
         }},
        {"a plain box deleted and a switchable one made in its place",
         [&] {
             // The pointer is taken out first because erasing destroys the entry holding it.
             object *gone = boxes[4].box;
             boxes.erase(boxes.begin() + 4);
             jpatcher_deleteobj(p_, gone);
             settle();
             Placed made{Kind::Off, {20, 80, 60, 24}};
             ASSERT_NE(add(made, 4), nullptr);
             // The entry is copied into the list only after add has filled in its box pointer.
             boxes.push_back(made);
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(step.change());
        // Each change is followed by a settle and a single paint, so a change the overlay missed
        // cannot be hidden by a later repaint.
        settle();
        Lists lists;
        ASSERT_NO_FATAL_FAILURE(lists_of(boxes, overlay, 1.0, lists));
        const juce::Rectangle<int> bounds = overlay->getLocalBounds();
        juce::Image ours = ground(bounds.getWidth(), bounds.getHeight()),
                    described = ground(bounds.getWidth(), bounds.getHeight());
        {
            juce::Graphics g(ours);
            overlay->paint(g);
        }
        {
            juce::Graphics g(described);
            paint_as_described(g, lists, bounds, overlay->getColour(), 1.0,
                               BoxComponent::getMargin());
        }
        const Difference d = compare(ours, described);
        EXPECT_EQ(d.count, 0) << "first " << d.first;
    }
}

} // namespace
