/*
** tests/patcherview/canvas/document_window_editing_fixture.h
** A drawn document open for editing in its real window, the pointer
** handed to the window's peer: canvas points as window pixels, the
** places of inlets and outlets, the undo stack and the joined lines.
*/
#pragma once

#include "support/held_keys.h"
#include "support/test_paths.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "support/document_window_harness.h"

#include "boxes/base/box_record.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/patcherview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {

inline std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

class DocumentWindowEditing : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture(document()))) << harness.failure();
        ASSERT_EQ(patcherview_get_locked(harness.view()), 0);
        harness.canvas()->getViewport()->setViewPosition(0, 0, 0);
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            boxes.push_back(b);
        ASSERT_EQ(boxes.size(), 3u);
        c = jpatcher_get_controller(harness.patcher());
    }
    virtual const char *document() const { return "drawn_document.qorpat"; }
    qrect rect(object *b) const {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // The window pixel of a canvas point (the origin is the top-left at
    // zoom 1 with the view at its start).
    juce::Point<float> at(double x, double y) const { return harness.window_point(x, y); }
    juce::Point<float> centre(object *b) const {
        const qrect r = rect(b);
        return at(r.x + r.width / 2, r.y + r.height / 2);
    }
    juce::Point<float> io(object *b, long i, bool outlet) const {
        qrect r = rect(b), place{};
        jbox_ioplacement(b, nullptr, i, &place, nullptr, outlet ? 1 : 0);
        return at(r.x + place.x + place.width / 2, r.y + place.y + place.height / 2);
    }
    size_t steps() const { return jpatchercontroller_undomanager(c)->u_undostack->size(); }
    std::string top() const {
        auto *stack = jpatchercontroller_undomanager(c)->u_undostack;
        return stack->empty() ? "" : stack->front()->c_name;
    }
    std::vector<object *> selected() const { return harness.canvas()->getSelectedBoxes(); }
    // Lines joined at both ends (a dropped one fades out unjoined).
    size_t lines() const {
        size_t n = 0;
        for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) && jpatchline_get_box2(l))
                n++;
        return n;
    }
    object *last_line() const {
        object *last = nullptr;
        for (object *l = jpatcher_get_firstline(harness.patcher()); l; l = jpatchline_get_nextline(l))
            last = l;
        return last;
    }

    DocumentWindowHarness harness;
    std::vector<object *> boxes;
    object *c = nullptr;
};

} // namespace qor::test
