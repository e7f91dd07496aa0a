#pragma once
// What the frame tests share: a patcher with a headless view (the canvas
// is the view's own) inside a frame made for it, toolbars given items and
// pins, and a bar of a chosen height for a bar slot.
#include "tests/patcher/patcher_fixture.h"

#include "patcherview/view/patcherview_object.h"
#include "support/boot.h"
#include "support/headless_view.h"
#include "windows/frame/divider_component.h"
#include "windows/frame/drawer_component.h"
#include "windows/frame/patcher_frame_bar_container_component.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/frame/patcher_frame_component_focus_container.h"
#include "windows/toolbars/jtoolbar.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace qor::test::frame {

// A bar of a given height, as the find and message bars are.
inline std::unique_ptr<juce::Component> bar_of_height(int height) {
    auto bar = std::make_unique<juce::Component>("bar");
    bar->setSize(100, height);
    return bar;
}

class FrameTest : public PatcherTest {
protected:
    void SetUp() override {
        boot();
        PatcherTest::SetUp();
        patcher_ = patcher();
        view_ = headless_view(patcher_);
        // An earlier test of the process may have read the shipped interface
        // file, whose editor group gives a frame toolbars on every side: a
        // frame here has only what its test defines and adds.
        if ((group_ = jtoolbargroup_lookup(gensym("patchereditor")))) {
            std::copy(std::begin(group_->g_sides), std::end(group_->g_sides), savedSides_);
            std::fill(std::begin(group_->g_sides), std::end(group_->g_sides), nullptr);
        }
    }
    void TearDown() override {
        frame_.reset();
        // Unless the test put that group away or replaced it.
        if (group_ && jtoolbargroup_lookup(gensym("patchereditor")) == group_)
            std::copy(std::begin(savedSides_), std::end(savedSides_), group_->g_sides);
        group_ = nullptr;
        if (view_)
            object_free(view_);
        PatcherTest::TearDown();
    }
    // A new frame; a toolbar id of "patchereditor" lets it keep mode 2.
    PatcherFrameComponent &make_frame(bool dynamic) {
        frame_.reset();
        object_attr_setsym(view_, gensym("toolbarid"), gensym(dynamic ? "patchereditor" : "other"));
        frame_ = std::make_unique<PatcherFrameComponent>(view_);
        return *frame_;
    }
    PatcherToolbarComponent &toolbar(int position) { return *frame_->getPatcherToolbarComponent(position); }

    MessageThreadForTest messages_;
    object *patcher_ = nullptr;
    object *view_ = nullptr;
    std::unique_ptr<PatcherFrameComponent> frame_;
    t_jtoolbargroup *group_ = nullptr;
    symbol *savedSides_[4] = {};
};

} // namespace qor::test::frame
