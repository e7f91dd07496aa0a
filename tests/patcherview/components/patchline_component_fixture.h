/*
** tests/patcherview/components/patchline_component_fixture.h
** A patch line between two real boxes in a headless canvas, its line
** component on the line layer, a watchpoint object the line can carry,
** and a hand-moved millisecond clock for the travelling dot.
*/
#pragma once

#include "tests/boxes/lines/line_fixture.h"
#include "tests/patcherview/components/box_component_fixture.h"

#include "patcherview/components/patchline_badge_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/patchline_info_badge_component.h"
#include "patcherview/components/patchline_message_animation.h"
#include "patcherview/components/watchpoint_display_component.h"

#include "core/messaging/msgdebug_record.h"

#include "qor/eventcontext.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qor::test {

// What a watchpoint object answers: its id, flags and last message.
struct TestWiretap {
    object ob;
    void *obex;
    qlong id;
    qlong flags;
    qlong count;
    atom message[8];
};

inline qorclass *testwiretap_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("patchline_test_wiretap", nullptr, nullptr, sizeof(TestWiretap),
                                nullptr, 0);
        class_obexoffset_set(k, offsetof(TestWiretap, obex));
        class_addattr(k, attr_offset_new(gensym("id"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(TestWiretap, id)));
        class_addattr(k, attr_offset_new(gensym("flags"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(TestWiretap, flags)));
        class_addattr(k, attr_offset_array_new(gensym("lastmessage"), gensym("atom"), 8, 0,
                                               nullptr, nullptr, offsetof(TestWiretap, count),
                                               offsetof(TestWiretap, message)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The dot's clock, moved by hand for the scope.
struct HandClock {
    int64_t now = 10000;
    HandClock() { PatchlineComponent::setMillisecondClock([this] { return now; }); }
    ~HandClock() { PatchlineComponent::setMillisecondClock(nullptr); }
};

class PatchlineComponentTest : public BoxComponentTest {
public:
    // From outlet 1 of a box at (100, 200), 60 wide: the line starts at
    // (150.5, 220.5); it ends at inlet 0 of a box at (300, 400), at
    // (309.5, 400.5).
    static constexpr double kStartX = 150.5, kStartY = 220.5, kEndX = 309.5, kEndY = 400.5;

protected:
    void SetUp() override {
        BoxComponentTest::SetUp();
        jpatchline_initclass();
        eventcontext_begin(EVENTCONTEXT_STARTUP, 0, nullptr, nullptr);
        jpatchline_setcurved(0);
        eventcontext_end();
        canvas()->setBounds(0, 0, 800, 700);
        from_ = outlets_box(2, {100, 200, 60, 22});
        to_ = outlets_box(0, {300, 400, 60, 22});
        line_ = jpatchline_new(p_, from_, 1, to_, 0);
        const jrgba red{1, 0, 0, 1};
        jpatchline_set_color(line_, &red);
    }
    void TearDown() override {
        // A bubble that faded out left an image fading on the desktop; no
        // event loop runs here to finish it.
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
        shown_.clear();
        qor::msgdebug_set_tracing(false);
        if (tap_) {
            if (line_)
                reinterpret_cast<jpatchline *>(line_)->l_wiretap = nullptr;
            object_free(tap_);
        }
        BoxComponentTest::TearDown();
    }
    object *outlets_box(qlong outlets, qrect at) {
        auto *x = static_cast<OutletsBox *>(object_alloc(outletsbox_class()));
        object_obex_store(x, gensym("#P"), p_);
        jbox_new(&x->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        for (qlong i = 0; i < outlets; i++)
            outlet_append(x, nullptr, nullptr);
        jbox_set_patching_rect(&x->b.b_ob, &at);
        return &x->b.b_ob;
    }
    // The component the canvas made for the line when it came, told of
    // the line's current state, placed and shown.
    PatchlineComponent *show_line(object *line) {
        PatchlineComponent *c = canvas()->lineComponentFromLine(line);
        EXPECT_NE(c, nullptr) << "the canvas made no component for the line";
        if (!c)
            return nullptr;
        c->notify_linechanged();
        c->setVisible(true);
        if (std::find(shown_.begin(), shown_.end(), c) == shown_.end())
            shown_.push_back(c);
        return c;
    }
    void zoom_lines(double z) {
        zoom(z);
        for (PatchlineComponent *c : shown_)
            c->notify_linechanged();
    }
    // The watchpoint the line keeps in its document: an id and flags.
    // A watchpoint keeps the number it was given, so a line given another
    // number loses its watchpoint first, as a user's removing and adding do.
    void set_watch(qlong id, qlong flags) {
        atom a[2];
        atom_setlong(&a[0], 0);
        atom_setlong(&a[1], 0);
        object_attr_setvalueof(line_, gensym("wiretap_info"), 2, a);
        atom_setlong(&a[0], id);
        atom_setlong(&a[1], flags);
        object_attr_setvalueof(line_, gensym("wiretap_info"), 2, a);
    }
    // A live watchpoint object on the line, its last message as given.
    TestWiretap *attach_wiretap(qlong id, qlong flags, const char *message) {
        if (!tap_)
            tap_ = static_cast<TestWiretap *>(object_alloc(testwiretap_class()));
        tap_->id = id;
        tap_->flags = flags;
        tap_->count = 0;
        if (message && *message) {
            atom_setsym(&tap_->message[0], gensym(message));
            tap_->count = 1;
        }
        reinterpret_cast<jpatchline *>(line_)->l_wiretap = &tap_->ob;
        return tap_;
    }
    static void set_midpoints(object *line, std::vector<double> values) {
        std::vector<atom> atoms(values.size());
        for (size_t i = 0; i < values.size(); i++)
            atom_setfloat(&atoms[i], values[i]);
        object_attr_setvalueof(line, gensym("midpoints"), qlong(atoms.size()), atoms.data());
    }
    void set_disabled(bool on) { object_attr_setchar(line_, gensym("disabled"), on ? 1 : 0); }

    // The content component's pixel covering a canvas point.
    juce::Point<int> content_pixel(double cx, double cy) {
        const double z = canvas()->getZoomFactor();
        const juce::Point<int> o = origin_of(v_);
        return {o.x + int(std::floor(z * cx)), o.y + int(std::floor(z * cy))};
    }
    // The pixels within r of a canvas point, painted as the window would
    // with the point in view (layers draw only what the viewport shows);
    // the point's pixel is at (r, r) of the image.
    juce::Image shot_around(double cx, double cy, int r) {
        juce::Point<int> p = content_pixel(cx, cy);
        PatcherViewport *vp = canvas()->getViewport();
        if (!shown().reduced(r + 1).contains(p))
            vp->setViewPosition(p.x - vp->getMaximumVisibleWidth() / 2,
                                p.y - vp->getMaximumVisibleHeight() / 2);
        p = content_pixel(cx, cy);
        EXPECT_TRUE(shown().reduced(r).contains(p)) << "the viewport cannot show " << cx << ", " << cy;
        return paint(v_, {p.x - r, p.y - r, 2 * r + 1, 2 * r + 1});
    }

    object *from_ = nullptr, *to_ = nullptr, *line_ = nullptr;
    TestWiretap *tap_ = nullptr;
    std::vector<PatchlineComponent *> shown_; // owned by the canvas
};

} // namespace qor::test
