// What a box component paints, read from the canvas's pixels where the
// fixture's numbers put them: the class's paint clipped to the box with
// the view's context set, the border, the selection outline and when it
// is left out, inlet and outlet tabs, highlighted inlets, the rings and
// the annotation mark, and the frame image kept until something changes.
#include "tests/patcherview/components/box_component_fixture.h"

#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/layers/box_layer.h"

#include "boxes/lines/patchline_record.h"

#include "qor/inout.h"
#include "qor/jbox.h"

namespace {

using namespace qor::test;

const juce::Colour grey = rgba(0.8, 0.8, 0.8);
const juce::Colour border = rgba(0.1, 0.2, 0.9);

class BoxPaint : public BoxComponentTest {
protected:
    // The box at (40, 30, 60, 20) with its component.
    void SetUp() override {
        BoxComponentTest::SetUp();
        selection_aware_answer() = 0;
        b_ = painted(40, 30, 60, 20);
        c_ = show(&b_->b.b_ob);
    }
    // The pixel at a point given relative to the box's top-left corner.
    juce::Colour box_at(const juce::Image &image, double bx, double by) {
        return at(image, 40 + bx, 30 + by);
    }
    juce::Colour paint_red() { return colour(paint_colour()); }

    PaintedBox *b_ = nullptr;
    BoxComponent *c_ = nullptr;
};

TEST_F(BoxPaint, TheClassPaintsInsideTheBoxWithTheViewsContextAndTheBorderOverIt) {
    for (double z : {1.0, 2.0}) {
        zoom(z);
        b_->context_seen = nullptr;
        const juce::Image image = shot();
        EXPECT_NE(b_->context_seen, nullptr) << "the view's context during the call";
        EXPECT_EQ(patcherview_get_jgraphics(v_), nullptr) << "and none afterwards";
        EXPECT_COLOUR(box_at(image, 30, 10), paint_red()) << "zoom " << z;
        // A 2-unit border stroked inside the edge.
        EXPECT_COLOUR(box_at(image, 0.5, 10), border) << "zoom " << z;
        EXPECT_COLOUR(box_at(image, 59.5, 10), border) << "zoom " << z;
        EXPECT_COLOUR(box_at(image, 30, 19.5), border) << "zoom " << z;
        EXPECT_COLOUR(box_at(image, 30, 3), paint_red()) << "zoom " << z;
        // The class filled 5 units beyond the box: clipped to it.
        EXPECT_COLOUR(box_at(image, -3, 10), grey) << "zoom " << z;
        EXPECT_COLOUR(box_at(image, 30, 23), grey) << "zoom " << z;
        EXPECT_COLOUR(box_at(image, 63.5, 10), grey) << "zoom " << z;
    }
}

// Layers are found through the view by box: a component the canvas has
// not filed still draws its frame, straight into the context.
TEST_F(BoxPaint, AComponentTheCanvasHasNotFiledStillDrawsItsBorder) {
    canvas()->setBoxComponentForBox(&b_->b.b_ob, nullptr);
    c_->repaint();
    const juce::Image image = shot();
    EXPECT_COLOUR(box_at(image, 0.5, 10), border);
    EXPECT_COLOUR(box_at(image, 30, 10), paint_red());
}

TEST_F(BoxPaint, TheBackgroundIsFilledOnlyForBoxesThatAskWithAVisibleFill) {
    const jrgba saved = paint_colour();
    paint_colour().alpha = 0; // the class paints nothing visible
    const struct {
        bool flag;
        double alpha;
        bool filled;
    } cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, false}};
    for (double z : {1.0, 2.0}) {
        zoom(z);
        for (const auto &k : cases) {
            b_->b.b_drawsbackground = k.flag;
            const double fill[4] = {0.3, 0.8, 0.4, k.alpha};
            std::copy(fill, fill + 4, record(p_)->fillcolor);
            c_->repaint();
            EXPECT_COLOUR(box_at(shot(), 30, 10), k.filled ? rgba(0.3, 0.8, 0.4) : grey)
                << "zoom " << z << " flag " << k.flag << " alpha " << k.alpha;
        }
    }
    paint_colour() = saved;
}

TEST_F(BoxPaint, TheSelectionOutlineShowsUnlessTheBoxOrAGestureSaysOtherwise) {
    const juce::Colour sel = named("patcher_box_selection");
    const struct {
        bool selected, moving, sizing, aware, alu, hover;
        double alpha; // 0: no outline
        double at;    // where to look, left of the box
    } cases[] = {
        {false, false, false, false, false, false, 0, -1},
        {true, false, false, false, false, false, 0.8, -1},
        {true, true, false, false, false, false, 0, -1},
        {true, false, true, false, false, false, 0, -1},
        {true, false, false, true, false, false, 0, -1},
        {true, false, false, false, false, false, 0, -3}, // width 2 reaches 2 units out
        {false, false, false, false, true, true, 0.4, -3}, // edit hover: width 4
        {false, false, false, false, true, false, 0, -1},
    };
    for (double z : {1.0, 2.0}) {
        zoom(z);
        for (const auto &k : cases) {
            select(c_, k.selected);
            canvas()->setMovingBoxes(k.moving);
            canvas()->setSizingBoxes(k.sizing);
            selection_aware_answer() = k.aware;
            object_attr_setlong(v_, gensym("autolockunselected"), k.alu);
            c_->setEditHover(k.hover);
            const juce::Colour want = k.alpha > 0 ? over(grey, sel, k.alpha) : grey;
            EXPECT_COLOUR(box_at(shot(), k.at, 10), want)
                << "zoom " << z << " selected " << k.selected << " moving " << k.moving
                << " sizing " << k.sizing << " aware " << k.aware << " alu " << k.alu;
        }
        canvas()->setMovingBoxes(false);
        canvas()->setSizingBoxes(false);
        object_attr_setlong(v_, gensym("autolockunselected"), 0);
        c_->setEditHover(false);
        selection_aware_answer() = 0;
    }
}

TEST_F(BoxPaint, TheOutlineIsSquareWithoutCornerSizeAndRoundedWithIt) {
    const juce::Colour sel = over(grey, named("patcher_box_selection"), 0.8);
    select(c_, true);
    EXPECT_COLOUR(box_at(shot(), -1.5, -1.5), sel);
    b_->cornersize = 4;
    c_->repaint();
    EXPECT_COLOUR(box_at(shot(), -1.5, -1.5), grey);
    EXPECT_COLOUR(box_at(shot(), -1, 10), sel) << "the straight sides stay";
}

class IoletPaint : public BoxPaint {
protected:
    // Two inlets and two outlets, none connected, on a green box.
    void SetUp() override {
        BoxPaint::SetUp();
        for (int i = 0; i < 1; i++)
            inlet_append(b_, b_, nullptr, nullptr);
        outlet_append(b_, nullptr, nullptr);
        outlet_append(b_, nullptr, nullptr);
        jbox_io(&b_->b);
        jbox_updateinletxpos(&b_->b.b_ob);
        const double green[4] = {0.2, 0.6, 0.3, 1};
        std::copy(green, green + 4, b_->bgcolor);
        ASSERT_EQ(jbox_numinlets(&b_->b.b_ob), 2);
        ASSERT_EQ(jbox_numoutlets(&b_->b.b_ob), 2);
        jbox_ioplacement(&b_->b.b_ob, nullptr, 0, &in_, nullptr, 0);
        jbox_ioplacement(&b_->b.b_ob, nullptr, 1, &out_, nullptr, 1);
        jrgba bg{0.2, 0.6, 0.3, 1}, q{};
        jgraphics_jrgba_contrasting(&q, &bg, 0.21);
        quiet_ = colour(q);
    }
    // The lower half of an inlet tab, the upper half of an outlet's.
    juce::Colour inlet_low(const juce::Image &i) { return box_at(i, in_.x + 3.5, in_.y + 5.5); }
    juce::Colour inlet_high(const juce::Image &i) { return box_at(i, in_.x + 3.5, in_.y + 2.2); }
    juce::Colour outlet_high(const juce::Image &i) {
        return box_at(i, out_.x + 3.5, out_.y + 2.5);
    }
    juce::Colour outlet_low(const juce::Image &i) { return box_at(i, out_.x + 3.5, out_.y + 6); }

    qrect in_{}, out_{};
    juce::Colour quiet_;
};

TEST_F(IoletPaint, UnconnectedTabsAreHalfDiscsInTheBoxsContrastingColour) {
    for (double z : {1.0, 2.0}) {
        zoom(z);
        const juce::Image image = shot();
        EXPECT_COLOUR(inlet_low(image), quiet_) << "zoom " << z;
        EXPECT_FALSE(near_colour(inlet_high(image), quiet_)) << "zoom " << z;
        EXPECT_COLOUR(outlet_high(image), quiet_) << "zoom " << z;
        EXPECT_FALSE(near_colour(outlet_low(image), quiet_)) << "zoom " << z;
    }
}

TEST_F(IoletPaint, LockedViewsShowTabsOnlyForBoxesThatDrawThemWhenLocked) {
    const juce::Colour loud = named("patcher_io_unconnected");
    const struct {
        bool locked, dil;
        int shows; // 0 none, 1 quiet, 2 loud
    } cases[] = {{false, false, 1}, {true, false, 0}, {true, true, 2}, {false, true, 2}};
    for (const auto &k : cases) {
        patcherview_set_locked(v_, k.locked);
        b_->b.b_drawframelocked = k.dil;
        c_->notify_locked(k.locked); // the frame follows the lock
        const juce::Colour got = inlet_low(shot());
        EXPECT_EQ(near_colour(got, quiet_), k.shows == 1) << k.locked << k.dil;
        EXPECT_EQ(near_colour(got, loud), k.shows == 2) << k.locked << k.dil;
        if (k.shows == 0) {
            EXPECT_COLOUR(got, paint_red()) << "the box shows through";
        }
    }
}

TEST_F(IoletPaint, AHighlightedInletIsElevenUnitsWideUpToZoomOneAndAHalf) {
    const juce::Colour hot = named("patcher_hot_inlet", true);
    c_->setHilitedInletOutlet(0, false);
    const struct {
        double zoom;
        bool wide;
    } cases[] = {{1.0, true}, {1.5, true}, {1.6, false}, {2.0, false}};
    for (const auto &k : cases) {
        zoom(k.zoom);
        const juce::Image image = shot();
        // Four units left of the tab's centre: inside an 11-unit disc only.
        const juce::Colour got = box_at(image, in_.x + 3.5 - 4.2, in_.y + 4);
        EXPECT_EQ(near_colour(got, hot), k.wide) << "zoom " << k.zoom;
        // The middle is the toolbar background either way.
        EXPECT_COLOUR(box_at(image, in_.x + 3.5, in_.y + 4),
                                named("toolbar_background_active"))
            << "zoom " << k.zoom;
    }
}

// A connected inlet is a hot tab with the toolbar colour inside it, a full
// disc while the pointer is over the box: the change shows at once.
TEST_F(IoletPaint, ConnectedInletsAreTabsWithACentreAndDiscsUnderThePointer) {
    PaintedBox *from = painted(150, 100, 40, 20);
    outlet_append(from, nullptr, nullptr);
    jbox_io(&from->b);
    ASSERT_NE(jpatchline_new(p_, &from->b.b_ob, 0, &b_->b.b_ob, 0), nullptr);
    ASSERT_TRUE(jbox_io_isconnected(&b_->b.b_ob, 0, 0));
    // The line's own component, drawn over the boxes while unlocked,
    // would cover the tab this test reads.
    canvas()->getPatchlineLayer()->setVisible(false);
    const juce::Colour hot = named("patcher_hot_inlet"), centre = named("toolbar_background_active");
    zoom(2.0); // half-unit pixels fit between the two discs
    const double x = in_.x + 3.5, y = in_.y;
    const juce::Image tab = shot();
    EXPECT_COLOUR(box_at(tab, x, y + 6.6), hot) << "between the discs, lower half";
    EXPECT_COLOUR(box_at(tab, x, y + 5.25), centre);
    EXPECT_FALSE(near_colour(box_at(tab, x, y + 1.1), hot)) << "no upper half";
    c_->setPointerOver(true);
    const juce::Image disc = shot();
    EXPECT_COLOUR(box_at(disc, x, y + 1.1), hot) << "upper half of the disc";
    EXPECT_COLOUR(box_at(disc, x, y + 2.75), centre);
    EXPECT_COLOUR(box_at(disc, x, y + 6.6), hot);
    // The unconnected second inlet, under the pointer, is a full disc in the
    // loud colour.
    qrect second{};
    jbox_ioplacement(&b_->b.b_ob, nullptr, 1, &second, nullptr, 0);
    EXPECT_COLOUR(box_at(disc, second.x + 3.5, second.y + 2.2), named("patcher_io_unconnected"));
}

TEST_F(IoletPaint, PresentationDisplayDrawsNoTabsEvenHighlighted) {
    b_->b.b_presentation = 1;
    const double r[4] = {40, 30, 60, 20};
    std::copy(r, r + 4, b_->b.b_presentation_rect);
    c_->setHilitedInletOutlet(0, false);
    patcherview_set_presentation(v_, 1);
    c_->notify_presentation();
    const juce::Image image = shot();
    EXPECT_FALSE(near_colour(box_at(image, in_.x + 3.5, in_.y + 4),
                             named("toolbar_background_active")));
    EXPECT_FALSE(near_colour(outlet_high(image), quiet_));
}

// The frame image is painted once and copied: a change the component is
// not told of stays unseen until the frame is invalidated, while the draw
// parameters are compared on every paint.
TEST_F(IoletPaint, TheFrameImageIsRedrawnOnlyAfterAnInvalidationOrANewLook) {
    const juce::Colour loud = named("patcher_io_unconnected");
    EXPECT_COLOUR(inlet_low(shot()), quiet_);
    t_boxlayer *frame = c_->getLayer(gensym("#framelayer"), false);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->invalid, 0);
    b_->b.b_drawframelocked = 1; // loud tabs, unannounced
    c_->repaint();
    EXPECT_COLOUR(inlet_low(shot()), quiet_);
    c_->invalidateFrame();
    c_->repaint();
    EXPECT_COLOUR(inlet_low(shot()), loud);
    record(p_)->bordercolor[0] = 0.95; // a new look, unannounced too
    c_->repaint();
    EXPECT_COLOUR(box_at(shot(), 0.5, 10), rgba(0.95, 0.2, 0.9));
}

TEST_F(IoletPaint, WithoutAVisibleBorderTheFrameIsDrawnWithoutAnImage) {
    record(p_)->bordersize = 0;
    EXPECT_COLOUR(inlet_low(shot()), quiet_);
    EXPECT_EQ(c_->getLayer(gensym("#framelayer"), false), nullptr);
    b_->b.b_drawframelocked = 1;
    c_->repaint();
    EXPECT_COLOUR(inlet_low(shot()), named("patcher_io_unconnected"))
        << "drawn afresh on every paint";
}

TEST_F(BoxPaint, RingsAndTheAnnotationMarkShowInUnlockedViews) {
    const juce::Colour blue = juce::Colours::mediumblue;
    b_->b.b_draghilite = 1;
    c_->repaint();
    EXPECT_COLOUR(box_at(shot(), 4.5, 10), over(paint_red(), blue, 0.25));
    b_->b.b_draghilite = 0;
    canvas()->setCurrentUseBox(c_); // repaints it
    EXPECT_EQ(canvas()->getCurrentUseBox(), c_);
    EXPECT_COLOUR(box_at(shot(), -2.5, 10), over(grey, rgba(0.03, 0.86, 0.24), 0.15));
    jbox_set_annotation(&b_->b.b_ob, "a note");
    c_->repaint();
    const juce::Colour pale = over(paint_red(), juce::Colours::palegoldenrod, 0.7);
    EXPECT_COLOUR(box_at(shot(), 60 - 6, 6), pale);
    patcherview_set_locked(v_, 1);
    c_->notify_locked(true);
    const juce::Image locked = shot();
    EXPECT_COLOUR(box_at(locked, 60 - 6, 6), paint_red());
    EXPECT_COLOUR(box_at(locked, -2.5, 10), box_at(locked, -25, 10)) << "the background";
    components_.clear();
    EXPECT_EQ(canvas()->getCurrentUseBox(), nullptr) << "a dying component lets go";
}

} // namespace
