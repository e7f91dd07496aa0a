// Hover help in a document's real window, over an operator box of a
// patcher whose class namespace is bound to a dictionary of operators:
// the pop-over stands under the box with its bubble's pointer at the
// middle of the box's lower edge, painted in the bubble's grey gradient
// with the white "i" on its button; a click on the name's link closes it
// on the next pass of the main queue.
#include "support/application_scope.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"

#include "docs/hoverhelp/helpover.h"
#include "docs/markup/markup.h"
#include "objects/objects_entries.h"
#include "windows/auxiliary/jpopupholder.h"
#include "windows/auxiliary/jpopupholder_component.h"

#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherdomain.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::test::DocumentWindowHarness;

symbol *sym(const char *text) { return gensym(text); }

// One name ties the parts together: the operator class is registered under it, the patcher takes
// it as its class namespace, and the symbol's thing carries the operator dictionary.
const char *kNamespace = "rbh_window_ops";

std::string document() {
    return "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 60.0, 50.0, 520.0, 420.0 ],\n"
           "  \"boxes\" : [ ], \"lines\" : [ ] } }\n";
}

// No fields beyond the object header: the tests ask only for the class name of an instance, never
// for a result.
struct Operator {
    object ob;
};

// The static runs the lambda once per process, so SetUp can call this for each test without
// registering the class twice.
qorclass *operator_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("cos", nullptr, nullptr, sizeof(Operator), nullptr, 0);
        patcherdomain_class_register(sym(kNamespace), k, 0);
        return k;
    }();
    return c;
}

// The namespace's maker. It answers null for a name other than "cos", so no other text in a box
// becomes an operator here.
object *make_operator(symbol *, symbol *name, qlong, atom *) {
    return name == sym("cos") ? static_cast<object *>(object_alloc(operator_class())) : nullptr;
}

// Hears the helpover go.
struct Listener {
    object ob;
    // Borrowed from the test, which has to keep the flag alive until the listener is freed.
    bool *freed;
};

// Called by name with untyped arguments, hence ATOM_CANT where it is registered. Messages other
// than "free" leave the flag alone.
void *listener_notify(Listener *x, symbol *, symbol *msg, void *, void *) {
    if (msg == sym("free"))
        *x->freed = true;
    return nullptr;
}

// The caller owns the object returned and frees it with object_free.
object *listener(bool *freed) {
    static qorclass *c = [] {
        qorclass *k = class_new("rbh_window_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(listener_notify), "notify", ATOM_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Listener *>(object_alloc(c));
    x->freed = freed;
    return &x->ob;
}

// Each channel is held to the same grey, so a tinted pixel fails: with grey 100 and tolerance 6,
// (100, 100, 120) is refused.
bool near(juce::Colour a, int grey, int tolerance = 6) {
    return std::abs(a.getRed() - grey) <= tolerance && std::abs(a.getGreen() - grey) <= tolerance &&
           std::abs(a.getBlue() - grey) <= tolerance;
}

class DocumentWindowHoverHelp : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_NE(application.app(), nullptr);
        comment_initclass();
        live_button_initclass();
        markup_initclass();
        helpover_initclass();
        patcherdomain_namespace_init(sym(kNamespace), make_operator);
        operator_class();
        // Two levels deep: ops holds "math", which holds "cos" with an empty dictionary as its
        // entry.
        ops = dictionary_new();
        dictionary *math = dictionary_new();
        dictionary_appenddictionary(math, sym("cos"), reinterpret_cast<object *>(dictionary_new()));
        dictionary_appenddictionary(ops, sym("math"), reinterpret_cast<object *>(math));
        // The symbol only borrows the dictionary; the fixture keeps it in ops.
        sym(kNamespace)->thing = &ops->d_ob;
        folder.put("ops.qorpat", document());
        ASSERT_TRUE(harness.open(folder.full("ops.qorpat"))) << harness.failure();
        // Has to come before the box is made, since the text "cos" is to be looked up in this
        // namespace.
        object_attr_setsym(harness.patcher(), sym("classnamespace"), sym(kNamespace));
        box = newobject_sprintf(harness.patcher(), "@qorclass newobj @text cos @patching_rect 200 120 50 22");
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(object_classname(jbox_get_object(box)), sym("cos")) << "an operator of the namespace";
        qor::test::settle_windows();
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
    void TearDown() override {
        // Cleared before the dictionary goes, or the symbol, which outlives the test, would keep a
        // dangling pointer. After a skipped SetUp ops is still null and nothing is freed.
        sym(kNamespace)->thing = nullptr;
        if (ops)
            object_free(ops);
    }
    // The holder comes back through the pointer argument, not as a return value. Null means there
    // is no pop-over view yet, or that it has no holder.
    JPopupHolderComponent *popover(_helpover *x) {
        object *holder = nullptr;
        if (x->popoverview)
            object_method(x->popoverview, sym("getholder"), &holder);
        return holder ? reinterpret_cast<t_jpopupholder *>(holder)->p_component : nullptr;
    }

    // Members are built in this order and destroyed in reverse, so the harness outlasts the
    // application scope and the folder.
    DocumentWindowHarness harness;
    qor::test::ApplicationScope application;
    qor::test::TempFolder folder{"qor_hoverhelp_window"};
    dictionary *ops = nullptr;
    object *box = nullptr;
};

TEST_F(DocumentWindowHoverHelp, ThePopOverStandsUnderTheBoxAndItsLinkClosesItOnTheNextPass) {
    object *made = helpover_new(harness.view(), sym(kNamespace), box, sym("cos"), "the cosine of an angle");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(object_classname(made), sym("helpover")) << "no help patcher: a pop-over";
    auto *x = reinterpret_cast<_helpover *>(made);
    bool freed = false;
    object *heard = listener(&freed);
    // From here the listener gets the notifications of the helpover, and its "free" message sets
    // the flag.
    ASSERT_EQ(object_attach_byptr_register(heard, made, sym("nobox")), QERR_NONE);

    object_method(made, sym("vis"));
    JPopupHolderComponent *p = popover(x);
    ASSERT_NE(p, nullptr);
    auto &animator = juce::Desktop::getInstance().getAnimator();
    // Showing is not enough: during an animation the bounds and pixels read below could still be
    // changing.
    ASSERT_TRUE(qor::test::pump_until([&] { return p->isShowing() && !animator.isAnimating(); }));
    ASSERT_TRUE(harness.paint_now());
    EXPECT_EQ(object_method(made, sym("isvisible")), reinterpret_cast<void *>(1));

    // Centred under the box, 4 pixels below its lower edge: the pointer's
    // tip at the middle of that edge.
    const double height = qor::helpover_height("the cosine of an angle");
    double sx = 0, sy = 0;
    // The box is 50 x 22 at (200, 120), so this asks for canvas point (225, 146).
    patcherview_canvas_to_screen(harness.view(), 200 + 25, 120 + 22 + 4, &sx, &sy);
    const juce::Rectangle<int> at = p->getScreenBounds();
    EXPECT_NEAR(at.getCentreX(), sx, 2);
    EXPECT_NEAR(at.getY(), sy, 2);
    EXPECT_EQ(at.getWidth(), 200);
    EXPECT_NEAR(at.getHeight(), height, 1);

    // The bubble's gradient (grey 0.42 at the top, 0.16 at the bottom)
    // beside the text; its pointer at the top centre, nothing beside it.
    const juce::Image seen = harness.pixels_of(*p);
    ASSERT_TRUE(seen.isValid()) << harness.failure();
    const int h = seen.getHeight();
    // Three straight segments over the height fraction t, turned into 0 to 255: t = 0 gives 107, t
    // = 0.5 gives 92, t = 1 gives 41.
    auto grey_at = [&](double y) {
        const double t = y / h;
        const double g = t < 0.5    ? 0.42 + (0.36 - 0.42) * t / 0.5
                         : t < 0.65 ? 0.36 + (0.26 - 0.36) * (t - 0.5) / 0.15
                                    : 0.26 + (0.16 - 0.26) * (t - 0.65) / 0.35;
        return int(g * 255 + 0.5);
    };
    for (int y : {10, 20, h / 2, h - 6}) {
        // Row 10 is read at the middle of the 200 pixel width, where the pointer is; the lower
        // rows at the left edge, clear of the text.
        const int px = y < 16 ? 100 : 3;
        EXPECT_TRUE(near(seen.getPixelAt(px, y), grey_at(y)))
            << "at " << px << "," << y << ": " << seen.getPixelAt(px, y).toDisplayString(false)
            << " not grey " << grey_at(y);
    }
    // The tolerance is doubled here, which makes the refusal stricter.
    EXPECT_FALSE(near(seen.getPixelAt(10, 4), grey_at(4), 12)) << "no bubble beside its pointer";
    // The white "i" over the info button at the top right.
    int white = 0;
    // The bubble's grey is 0.42 at its brightest, so it cannot reach the 0.9 asked here or the 0.7
    // asked for the text.
    for (int y = 20; y < 33; ++y)
        for (int px = 182; px < 195; ++px)
            white += seen.getPixelAt(px, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT(white, 3) << "the i on the button";
    int text = 0;
    for (int y = 24; y < 40; ++y)
        for (int px = 8; px < 40; ++px)
            text += seen.getPixelAt(px, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT(text, 10) << "the name's link at the top left";

    // A click on the name: closed, but not while the click is handled.
    juce::ComponentPeer *peer = p->getPeer();
    ASSERT_NE(peer, nullptr);
    harness.aim(p);
    harness.wait(600);
    // Inside the area just searched for the link's text, x 8 to 40 and y 24 to 40.
    harness.click({20.0f, 32.0f});
    EXPECT_FALSE(freed) << "not during the click";
    // The main queue's next pass.
    EXPECT_TRUE(qor::test::pump_until([&] {
        // Each try runs the main queue by hand, where the close is waiting. Once the flag is set,
        // made and x point at a freed object.
        sched_dequeue();
        return freed;
    })) << "the link closed the pop-over";
    // If the helpover is still alive, it must let go of the listener before that is freed; if it
    // is gone, made must not be touched.
    if (!freed)
        object_detach_byptr(heard, made);
    object_free(heard);
}

} // namespace
