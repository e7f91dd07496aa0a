/*
** tests/patcherview/dragdrop/box_drop_test.cpp
** Real drags through the window's peer onto real boxes in a canvas: the
** box under the pointer takes what it accepts (lit while the drag is over
** it, the drop one undoable edit placed at the drop in canvas units), and
** what it refuses, or what misses it, falls to the canvas beneath, which
** places its box at the drop less the image's offset.
*/
#include "tests/boxes/editing/editing_fixture.h"
#include "support/window_manager_atoms.h"
#include "support/window_settle.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/dragdrop/drag_items.h"
#include "patcherview/dragdrop/jdrag_record.h"
#include "patcherview/patcherview_entries.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/jbox.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/patcherview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// A palette entry the user drags: one descriptor item per drag, of the
// role and name the test gives, with or without a picture of its own.
struct Source : juce::Component {
    const char *role = "message";
    const char *name = "setrange";
    bool withImage = false;
    void mouseDrag(const juce::MouseEvent &) override {
        auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        if (!container || container->isDragAndDropActive())
            return;
        _jdrag *d = jdrag_new();
        qor::jdrag_append(d, qor::filedrag_new(nullptr, gensym(name), gensym(role)), nullptr, 0);
        const juce::var description(jdrag_tostring(d));
        if (withImage) {
            juce::Image image(juce::Image::ARGB, 40, 30, true);
            const juce::Point<int> offset(-12, -7);
            container->startDragging(description, this, juce::ScaledImage(image), false, &offset);
        } else {
            container->startDragging(description, this);
        }
    }
};

// The palette on the left, the canvas of a patcher view on the right.
struct Host : juce::Component, juce::DragAndDropContainer {
    Source source;
    juce::Component *canvas;
    explicit Host(juce::Component *c) : canvas(c) {
        addAndMakeVisible(source);
        addAndMakeVisible(canvas);
        setBounds(0, 0, 600, 300);
        source.setBounds(0, 0, 100, 300);
        canvas->setBounds(200, 0, 400, 300);
    }
    ~Host() override { removeChildComponent(canvas); }
};

class BoxDrop : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        if (!atoms_.made())
            GTEST_SKIP() << "no X display";
        ui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        patcherview_initclass();
        patcherview_initjuce();
        p_ = patcher();
        box_ = target(p_, 100, 100);
        jbox_ready(reinterpret_cast<jbox *>(box_));
        // A new view fills its canvas with the patcher's boxes.
        v_ = least_view(p_);
        patcherview_setenablescrollbars(reinterpret_cast<patcherview *>(v_), 0, 0);
    }
    void TearDown() override {
        host_.reset();
        EditingTest::TearDown();
        ui_.reset();
    }
    PatcherComponent *canvas() const { return reinterpret_cast<patcherview *>(v_)->v_component; }
    BoxComponent *component() const {
        return dynamic_cast<BoxComponent *>(
            static_cast<juce::Component *>(object_method(v_, gensym("boxcomponent"), box_)));
    }
    Host &host() {
        if (!host_) {
            host_ = std::make_unique<Host>(canvas());
            canvas()->doUpdateBounds();
            host_->addToDesktop(juce::ComponentPeer::windowIsTemporary);
            host_->setVisible(true);
        }
        return *host_;
    }
    // A host point over a canvas point (the canvas sits 200 to the right).
    juce::Point<float> over(double cx, double cy) {
        int x = 0, y = 0;
        canvas()->canvasToComponentPosition(canvas(), cx, cy, x, y);
        return host().getLocalPoint(canvas(), juce::Point<int>(x, y)).toFloat();
    }
    void pointer(juce::Point<float> at, bool down) {
        const auto mods = down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)
                               : juce::ModifierKeys();
        host().getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                           mods, juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation,
                                           time_ += 20);
    }
    // Pressed on the palette, moved in ten steps to the point and held
    // there; `hovering` runs while the drag is over it, before the release.
    template <class F> void drag_to(juce::Point<float> to, F &&hovering) {
        const juce::Point<float> from(50, 100);
        pointer(from, false);
        pointer(from, true);
        for (int step = 1; step <= 10; step++)
            pointer(from + (to - from) * (float(step) / 10), true);
        hovering();
        pointer(to, false);
        EXPECT_TRUE(pump_until([&] { return !host().isDragAndDropActive(); }));
    }
    std::vector<object *> made() const { return boxes_except(p_, box_); }

    WindowManagerAtoms atoms_;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> ui_;
    object *p_ = nullptr, *v_ = nullptr, *box_ = nullptr;
    std::unique_ptr<Host> host_;
    juce::int64 time_ = juce::Time::currentTimeMillis();
};

TEST_F(BoxDrop, TheBoxUnderThePointerIsLitAndItsDropIsOneJoinedBoxAtTheDrop) {
    ASSERT_NE(component(), nullptr);
    auto *record = reinterpret_cast<jbox *>(box_);
    const size_t before = steps(p_);
    // Inside the box, 20 units from its left and 10 from its top.
    drag_to(over(120, 110), [&] {
        EXPECT_EQ(record->b_draghilite, 1) << "lit while the drag is over it";
        EXPECT_EQ(jdrag_actioncount(qor::jdrag_shared()), 1);
    });
    EXPECT_EQ(record->b_draghilite, 0) << "the drop clears the light";
    EXPECT_EQ(record->b_dropview, nullptr);
    expect_joined(p_, box_, "setrange", 120, 110);
    EXPECT_EQ(steps(p_), before + 1) << "the box and its line are one step";

    // Zoomed in, the drop still lands in canvas units.
    ASSERT_EQ(jpatchercontroller_undo(controller_of(p_)), 0);
    ASSERT_TRUE(made().empty());
    canvas()->setZoomFactor(2.0);
    canvas()->getViewport()->setViewPosition(0, 0);
    if (BoxComponent *c = component())
        c->updateComponentBounds();
    drag_to(over(150, 115), [] {});
    expect_joined(p_, box_, "setrange", 150, 115);
}

TEST_F(BoxDrop, WhatTheBoxRefusesOrWhatMissesItFallsToTheCanvas) {
    ASSERT_NE(component(), nullptr);
    auto *record = reinterpret_cast<jbox *>(box_);
    // A name the object answers neither as attribute nor as method: the box
    // refuses, stays dark, and the canvas makes a message box of it.
    host().source.name = "nosuchthing";
    drag_to(over(120, 110), [&] { EXPECT_EQ(record->b_draghilite, 0); });
    ASSERT_EQ(made().size(), 1u);
    EXPECT_NE(made_from(made()[0]).find("text=nosuchthing"), std::string::npos)
        << made_from(made()[0]);
    EXPECT_EQ(linecount(p_), 0u) << "nothing joined";
    ASSERT_EQ(jpatchercontroller_undo(controller_of(p_)), 0);

    // Beside the box: the canvas takes it, and places it at the drop less
    // the offset of the pointer in the dragged picture.
    host().source.name = "setrange";
    host().source.withImage = true;
    drag_to(over(250, 200), [&] { EXPECT_EQ(record->b_draghilite, 0); });
    ASSERT_EQ(made().size(), 1u);
    qrect r = {0, 0, 0, 0};
    jbox_get_patching_rect(made()[0], &r);
    EXPECT_EQ(r.x, 250 - 12);
    EXPECT_EQ(r.y, 200 - 7);
    EXPECT_EQ(linecount(p_), 0u);
    ASSERT_EQ(jpatchercontroller_undo(controller_of(p_)), 0);

    // A locked view: a box without its own locked answer takes nothing.
    host().source.withImage = false;
    object_attr_setchar(v_, gensym("locked"), 1);
    drag_to(over(120, 110), [&] { EXPECT_EQ(record->b_draghilite, 0); });
    EXPECT_EQ(linecount(p_), 0u);
}

} // namespace
