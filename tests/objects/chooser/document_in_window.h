/*
** tests/objects/chooser/document_in_window.h
** What the window tests of this folder share: a document written to a
** temporary folder and opened as the command line opens it, in a real
** window on the test's own X server, its pixels read back once what the
** queues held has run.
*/
#pragma once

#include "patcher/notify/patcher_notify.h"
#include "runtime/startup/startup_internal.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/wind/jwind.h"

#include "qor/object.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace qor::test::chooser {

inline bool near(juce::Colour got, juce::Colour want, int tolerance = 8) {
    return std::abs(got.getRed() - want.getRed()) <= tolerance &&
           std::abs(got.getGreen() - want.getGreen()) <= tolerance &&
           std::abs(got.getBlue() - want.getBlue()) <= tolerance;
}

class DocumentInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
    }
    void TearDown() override {
        harness.forget();
        if (document)
            object_free(document);
        document = nullptr;
    }
    // Opened as the user opens it, driven but not freed by the harness.
    bool open(const char *name, const char *text) {
        folder.put(name, text);
        const qlong before = jwind_getcount();
        qor::process_command_line({folder.full(name)});
        if (jwind_getcount() != before + 1)
            return false;
        object *window = jwind_getat(before);
        document = jwind_getpatcher(window);
        return harness.adopt(window);
    }
    object *first_object() { return jbox_get_object(jpatcher_get_firstobject(document)); }
    // What the queues and the message loop hold, then the window's pixels.
    juce::Image painted() {
        for (int i = 0; i < 3; ++i) {
            sched_dequeue();
            sysqelem_dequeue();
            while (juce::dispatchNextMessageOnSystemQueue(true)) {
            }
        }
        jpatcher_redrawpendingnow(document);
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels();
    }
    juce::Colour pixel(const juce::Image &image, double x, double y) {
        const juce::Point<float> p = harness.window_point(x, y);
        return image.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y)));
    }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_chooser_window"};
    object *document = nullptr;
};

} // namespace qor::test::chooser
