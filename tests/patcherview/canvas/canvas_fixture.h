#pragma once
// A patcher with a headless view whose canvas is 400 x 300 pixels with no
// scroll bars, and boxes placed by their patching rectangles.

#include "tests/patcher/patcher_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/patcherview_entries.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "support/window_manager_atoms.h"

#include "qor/geometry.h"
#include "qor/jbox.h"

namespace qor::test {

class CanvasTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        patcherview_initclass();
        patcherview_initjuce();
        p_ = patcher();
        view_ = headless_view(p_);
        canvas()->setSize(400, 300);
        patcherview_setenablescrollbars(record(), 0, 0);
        canvas()->doUpdateBounds();
    }
    void TearDown() override {
        if (view_)
            object_free(view_);
        PatcherTest::TearDown();
        patcherview_uninitjuce();
    }
    patcherview *record() const { return reinterpret_cast<patcherview *>(view_); }
    PatcherComponent *canvas() const { return record()->v_component; }
    PatcherViewport *viewport() const { return canvas()->getViewport(); }
    juce::Component *content() const { return canvas()->getViewport()->getViewedComponent(); }
    object *box_at(double x, double y, double w, double h) {
        object *b = &box(p_)->b.b_ob;
        const qrect r{x, y, w, h};
        jbox_set_patching_rect(b, &r);
        return b;
    }
    void move_box(object *b, double x, double y, double w, double h) {
        const qrect r{x, y, w, h};
        jbox_set_patching_rect(b, &r);
    }
    // A box made ready (as a loaded document's are) at a patching rectangle.
    TestBox *ready(double x, double y, double w, double h) {
        TestBox *t = box(p_);
        jbox_ready(&t->b);
        move_box(&t->b.b_ob, x, y, w, h);
        return t;
    }
    qpt view_position() const {
        return {double(viewport()->getViewPositionX()), double(viewport()->getViewPositionY())};
    }

    // Made before the toolkit starts: a test may show the canvas.
    WindowManagerAtoms atoms_;
    object *p_ = nullptr;
    object *view_ = nullptr;
};

} // namespace qor::test
