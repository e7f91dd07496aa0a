// What the document's notices do to a canvas: components made in document
// order within each layer, the fill of a view made for a patcher with
// content, freed boxes ending a press and the mouse-near state, clicks
// after "ignoreclick" only when locked, freed lines told to the listeners,
// watchpoint messages for lines without a component, and the edit box.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"

#include "patcher/notify/patcher_notify.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/scheduler.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// The line pointer is kept only to be compared, not followed, because the component it names may
// already be gone when the log is read.
struct Heard {
    std::string what;
    juce::Component *line;
};

class RecordingListener : public PatcherComponentListener {
public:
    // The name is put in front of each entry, so that two listeners writing to one log can be told
    // apart and their order read from it.
    explicit RecordingListener(std::vector<Heard> *log, std::string name = "")
        : log_(log), name_(std::move(name)) {}
    void freeingLine(PatcherComponent *, juce::Component *line) override {
        log_->push_back({name_ + "freeingLine", line});
    }
    void lineWatchpointGotMessage(PatcherComponent *, juce::Component *line) override {
        log_->push_back({name_ + "watchpoint", line});
    }

private:
    std::vector<Heard> *log_;
    std::string name_;
};

class CanvasNotices : public CanvasTest {
protected:
    BoxComponent *comp(object *b) const { return canvas()->boxComponentFromBox(b); }
    // The boxes of a layer's components, back to front.
    static std::vector<object *> stacking(juce::Component *layer) {
        // JUCE keeps child components from back to front, so the list can be compared directly
        // with drawn(). Children that are not box components are passed over and don't disturb the
        // order.
        std::vector<object *> out;
        for (juce::Component *c : layer->getChildren())
            if (auto *b = dynamic_cast<BoxComponent *>(c))
                out.push_back(b->getBox());
        return out;
    }
    // A box as a document makes it: ready, so its views hear of it.
    object *ready_box(object *p, double x = 0) {
        // The box is made ready before it gets its rectangle, so the views already show it when
        // the rectangle changes.
        TestBox *t = box(p);
        jbox_ready(&t->b);
        const qrect r{x, 0, 10, 10};
        jbox_set_patching_rect(&t->b.b_ob, &r);
        return &t->b.b_ob;
    }
    object *ready_box(double x = 0) { return ready_box(p_, x); }
    // The patcher's boxes of one layer as the document draws them.
    static std::vector<object *> drawn(object *p, bool background) {
        // The walk starts at the last object and goes backwards, because the document draws that
        // one first. This gives the same back-to-front order as stacking(). Comparing with != 0
        // lets any nonzero background value count as background.
        std::vector<object *> out;
        for (object *b = jpatcher_get_lastobject(p); b; b = jbox_get_prevobject(b))
            if ((jbox_get_background(b) != 0) == background)
                out.push_back(b);
        return out;
    }
    void send_to_back(object *b) {
        atom a;
        atom_setobj(&a, b);
        object_method_typed(p_, gensym("sendtoback"), 1, &a, nullptr);
    }
    void expect_document_stacking(const char *when) {
        EXPECT_EQ(stacking(canvas()->getBoxLayer()), drawn(p_, false)) << when;
        EXPECT_EQ(stacking(canvas()->getBackgroundBoxLayer()), drawn(p_, true)) << when;
    }
};

TEST_F(CanvasNotices, EachLayerStacksItsComponentsInDocumentOrder) {
    object *a = ready_box();
    object *b = ready_box();
    object *c = ready_box();
    object *d = ready_box();
    EXPECT_EQ(stacking(canvas()->getBoxLayer()), (std::vector<object *>{a, b, c, d}));
    // Sent behind every box in document order, d stands behind them all.
    send_to_back(d);
    EXPECT_EQ(stacking(canvas()->getBoxLayer()), (std::vector<object *>{d, a, b, c}));
    expect_document_stacking("sent to back");
    // Changing the background flag moves the component to the other layer. The steps after this
    // compare with the walk through the document, so they check that a box finds its place among
    // its new neighbours and not merely that it changed layers.
    jbox_set_background(b, 1);
    EXPECT_EQ(stacking(canvas()->getBackgroundBoxLayer()), std::vector<object *>{b});
    expect_document_stacking("b in the background");
    jbox_set_background(c, 1);
    expect_document_stacking("c in the background");
    jbox_set_background(b, 0);
    expect_document_stacking("b back in front");
}

TEST_F(CanvasNotices, AForegroundBoxFollowedOnlyByBackgroundBoxesGoesToTheFront) {
    object *a = ready_box();
    object *b = ready_box();
    object *c = ready_box();
    // c turns background where it stands, still drawn after b.
    reinterpret_cast<jbox *>(c)->b_background = 1;
    // The field was written directly, without the setter, so the notice is sent by hand to make
    // the canvas move c to the background layer.
    jpatcher_boxnotify(p_, c, gensym("background"));
    EXPECT_EQ(stacking(canvas()->getBackgroundBoxLayer()), std::vector<object *>{c});
    // Only the component is moved here; the document order stays a, b, c. The canvas is now wrong
    // on purpose, so a correct result after the "zorder" notice can only come from the notice.
    canvas()->boxComponentFromBox(b)->toBack();
    ASSERT_EQ(stacking(canvas()->getBoxLayer()), (std::vector<object *>{b, a}));
    // The only box after b is c, which lives in the other layer, so there is no foreground
    // component to put b behind and it goes to the front.
    jpatcher_boxnotify(p_, b, gensym("zorder"));
    EXPECT_EQ(stacking(canvas()->getBoxLayer()), (std::vector<object *>{a, b}));
    // a, followed by the foreground b, goes behind it.
    canvas()->boxComponentFromBox(a)->toFront(false);
    jpatcher_boxnotify(p_, a, gensym("zorder"));
    EXPECT_EQ(stacking(canvas()->getBoxLayer()), (std::vector<object *>{a, b}));
}

// The boxes and lines exist before the view does, so no notice announces them and the view must
// fill itself. With b in the background, both lines join boxes of different layers, yet they
// belong in the one line layer.
TEST_F(CanvasNotices, AViewMadeForAPatcherWithContentHasEveryBoxAndLine) {
    object *p = patcher();
    TestBox *a = box(p);
    TestBox *b = box(p);
    TestBox *c = box(p);
    jbox_set_background(&b->b.b_ob, 1);
    object *ab = line(p, a, 0, b, 0);
    object *bc = line(p, b, 0, c, 1);
    object *v = headless_view(p);
    ASSERT_NE(v, nullptr);
    PatcherComponent *made = reinterpret_cast<patcherview *>(v)->v_component;
    EXPECT_EQ(made->getNumBoxComponents(), 3);
    EXPECT_EQ(made->getNumPatchlineComponents(), 2);
    EXPECT_EQ(stacking(made->getBoxLayer()), drawn(p, false));
    // The literal list is checked as well as the walk through the document, so the test would
    // still fail if both sides were wrong in the same way.
    EXPECT_EQ(stacking(made->getBoxLayer()), (std::vector<object *>{&a->b.b_ob, &c->b.b_ob}));
    EXPECT_EQ(stacking(made->getBackgroundBoxLayer()), (std::vector<object *>{&b->b.b_ob}));
    for (object *l : {ab, bc}) {
        PatchlineComponent *lc = made->lineComponentFromLine(l);
        ASSERT_NE(lc, nullptr);
        EXPECT_EQ(lc->getParentComponent(), made->getPatchlineLayer());
    }
    // The document's later notice for a box it already shows makes no second one.
    made->boxnotify_newobject(&a->b.b_ob);
    EXPECT_EQ(made->getNumBoxComponents(), 3);
    object_free(v);
}

TEST_F(CanvasNotices, AFreedBoxEndsItsPressAndMouseNearStateAndGoesWithoutAFadeUnpainted) {
    object *a = ready_box();
    object *b = ready_box(20);
    BoxComponent *ca = comp(a);
    ASSERT_NE(ca, nullptr);
    // A precondition of the child count below: since this component was never painted, its removal
    // must leave no fading image, and the layer loses exactly one child.
    ASSERT_FALSE(ca->hasBeenPainted());
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time t = juce::Time::getCurrentTime();
    juce::MouseEvent down(source, {3, 4}, {}, 0, 0, 0, 0, 0, ca, ca, t, {3, 4}, t, 1, false);
    canvas()->mouseDown(down, ca);
    // The box is made both the pressed and the mouse-near component, so freeing it has two
    // separate states to clear.
    canvas()->updateMouseNearParameters(1, ca, 0);
    ASSERT_EQ(canvas()->getPressedComponent(), ca);
    const int children = canvas()->getBoxLayer()->getNumChildComponents();

    object_free(a);
    EXPECT_EQ(comp(a), nullptr);
    EXPECT_EQ(canvas()->getPressedComponent(), nullptr);
    EXPECT_EQ(canvas()->getPressSourceIndex(), -1) << "the press ended with a release";
    EXPECT_EQ(canvas()->getMouseNearComponent(), nullptr);
    EXPECT_EQ(canvas()->getMouseNearType(), 0);
    // No fading image is left in the layer in its place.
    EXPECT_EQ(canvas()->getBoxLayer()->getNumChildComponents(), children - 1);
    EXPECT_EQ(stacking(canvas()->getBoxLayer()), std::vector<object *>{b});

    // A press on another box survives.
    BoxComponent *cb = comp(b);
    canvas()->mouseDown(down, cb);
    object *c = ready_box(40);
    // Freeing c must end only a press on c itself. The press on b goes on, still tied to the mouse
    // source that began it.
    object_free(c);
    EXPECT_EQ(canvas()->getPressedComponent(), cb);
    EXPECT_EQ(canvas()->getPressSourceIndex(), source.getIndex());
}

TEST_F(CanvasNotices, IgnoreClickActsOnlyInALockedView) {
    struct Case {
        bool locked;
        char ignoreclick;
        bool takes_clicks;
    } cases[] = {{false, 1, true}, {true, 1, false}, {true, 0, true}};
    for (const Case &k : cases) {
        object *b = ready_box();
        // The view is locked only after the box exists, and it is unlocked at the end of each pass
        // so that the next box is again made in an unlocked view. The first case shows that
        // ignoreclick set to 1 has no effect while unlocked.
        object_attr_setchar(view_, gensym("locked"), k.locked);
        jbox_set_ignoreclick(b, k.ignoreclick);
        bool self = false, children = false;
        comp(b)->getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, k.takes_clicks) << "locked " << k.locked << " ignoreclick " << int(k.ignoreclick);
        EXPECT_EQ(children, k.takes_clicks);
        object_free(b);
        object_attr_setchar(view_, gensym("locked"), 0);
    }
}

TEST_F(CanvasNotices, HiddenBoxesAndLinesShowAsTheViewsLockAndPresentationSay) {
    TestBox *a = box(p_);
    TestBox *b = box(p_);
    jbox_ready(&a->b);
    jbox_ready(&b->b);
    object *l = line(p_, a, 0, b, 0);
    // The hidden flag counts only in a locked view: unlocked, a hidden box and line still show so
    // that they can be edited. In the last case nothing is hidden, but neither end was put into
    // the presentation, so both box and line disappear.
    const struct {
        bool locked, presentation;
        char hidden;
        bool box_shown, line_shown;
    } cases[] = {
        {false, false, 1, true, true},  {true, false, 1, false, false},
        {true, false, 0, true, true},   {false, true, 0, false, false},
    };
    for (const auto &k : cases) {
        object_attr_setchar(view_, gensym("locked"), k.locked);
        object_attr_setchar(view_, gensym("presentation"), k.presentation);
        jbox_set_hidden(&a->b.b_ob, k.hidden);
        jpatchline_set_hidden(l, k.hidden);
        // Both notices are sent explicitly after the view and the flags are set, so the visibility
        // is worked out again from the state of this case.
        jpatcher_boxnotify(p_, &a->b.b_ob, gensym("hidden"));
        jpatcher_linenotify(p_, l, gensym("hidden"));
        EXPECT_EQ(comp(&a->b.b_ob)->isVisible(), k.box_shown) << k.locked << k.presentation << int(k.hidden);
        EXPECT_EQ(canvas()->lineComponentFromLine(l)->isVisible(), k.line_shown)
            << k.locked << k.presentation << int(k.hidden);
    }
}

// Hears a new view, then the view shown, as a box class that wants both.
std::vector<std::string> *g_told = nullptr;
// The message handlers are plain functions without access to the fixture, so the test passes them
// its canvas and its log through globals, which must be set before the first box is made ready.
PatcherComponent *g_canvas = nullptr;

void *told_newpatcherview(TestBox *x, object *) {
    // Records whether the box already has a component with a parent at the moment of the call.
    // This turns the order of placing and telling into text the test can compare.
    BoxComponent *c = g_canvas->boxComponentFromBox(&x->b.b_ob);
    g_told->push_back(c && c->getParentComponent() ? "newpatcherview, placed" : "newpatcherview");
    return nullptr;
}
void *told_internal(TestBox *, object *) {
    g_told->push_back("internalnewpatcherview");
    return nullptr;
}
void *told_vis(TestBox *, object *) {
    g_told->push_back("patcherview_vis");
    return nullptr;
}

qorclass *told_class(bool with_new) {
    static qorclass *both = nullptr, *internal = nullptr;
    // c is a reference to one of the two statics, so the class assigned below is kept there and a
    // later call with the same flag returns it without making it again.
    qorclass *&c = with_new ? both : internal;
    if (!c) {
        c = class_new(with_new ? "notify_test_newview" : "notify_test_internalview", nullptr,
                      M(testbox_free), sizeof(TestBox), nullptr, 0);
        if (with_new)
            class_addmethod(c, M(told_newpatcherview), "newpatcherview", ATOM_CANT, 0);
        class_addmethod(c, M(told_internal), "internalnewpatcherview", ATOM_CANT, 0);
        class_addmethod(c, M(told_vis), "patcherview_vis", ATOM_CANT, 0);
        jbox_initclass(c, 0);
    }
    return c;
}

TEST_F(CanvasNotices, ANewBoxHearsOfTheViewAfterItsComponentIsPlaced) {
    std::vector<std::string> told;
    g_told = &told;
    g_canvas = canvas();
    for (bool with_new : {true, false}) {
        told.clear();
        auto *x = static_cast<TestBox *>(object_alloc(told_class(with_new)));
        object_obex_store(x, gensym("#P"), p_);
        jbox_new(&x->b, 0, 0, nullptr);
        jbox_ready(&x->b);
        // A class that has both methods hears only "newpatcherview"; the internal message goes to
        // a class that lacks it. In either case "patcherview_vis" comes second.
        const std::vector<std::string> want =
            with_new ? std::vector<std::string>{"newpatcherview, placed", "patcherview_vis"}
                     : std::vector<std::string>{"internalnewpatcherview", "patcherview_vis"};
        EXPECT_EQ(told, want);
    }
    g_told = nullptr;
}

TEST_F(CanvasNotices, AFreedLineIsToldToEveryListenerLastAddedFirst) {
    std::vector<Heard> log;
    // The canvas takes ownership of the listeners, so the test keeps no pointer to them and reads
    // what they heard from the shared log.
    canvas()->addListener(std::make_unique<RecordingListener>(&log, "first "));
    canvas()->addListener(std::make_unique<RecordingListener>(&log, "second "));
    TestBox *a = box(p_);
    TestBox *b = box(p_);
    object *l = line(p_, a, 0, b, 0);
    PatchlineComponent *lc = canvas()->lineComponentFromLine(l);
    ASSERT_NE(lc, nullptr);
    // Marks the line as the one near the mouse, so that the last check can show that freeing the
    // line clears this state too.
    canvas()->updateMouseNearParameters(5, lc, 0);
    object_free(l);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].what, "second freeingLine");
    EXPECT_EQ(log[1].what, "first freeingLine");
    EXPECT_EQ(log[0].line, lc);
    EXPECT_EQ(canvas()->lineComponentFromLine(l), nullptr);
    EXPECT_EQ(canvas()->getNumPatchlineComponents(), 0);
    EXPECT_EQ(canvas()->getPatchlineLayer()->getNumChildComponents(), 0);
    EXPECT_EQ(canvas()->getMouseNearComponent(), nullptr);
}

TEST_F(CanvasNotices, AWatchpointMessageReachesTheListenersEvenWithoutAComponent) {
    std::vector<Heard> log;
    canvas()->addListener(std::make_unique<RecordingListener>(&log));
    TestBox *a = box(p_);
    TestBox *b = box(p_);
    object *shown = line(p_, a, 0, b, 0);
    object *other = patcher();
    TestBox *c = box(other);
    TestBox *d = box(other);
    object *elsewhere = line(other, c, 0, d, 0);
    // The second line belongs to another patcher, so this canvas has no component for it. Its
    // message must still be passed on, with a null component, and not be dropped.
    for (object *l : {shown, elsewhere}) {
        atom args[2];
        atom_setsym(args, gensym("watchpoint_gotmessage"));
        atom_setobj(args + 1, l);
        object_method_typed(view_, gensym("linenotify"), 2, args, nullptr);
    }
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].line, canvas()->lineComponentFromLine(shown));
    // Needed beside the comparison above, which would also hold if the lookup and the listener
    // both gave null.
    EXPECT_NE(log[0].line, nullptr);
    EXPECT_EQ(log[1].what, "watchpoint");
    EXPECT_EQ(log[1].line, nullptr);
}

TEST_F(CanvasNotices, ManyNoticesMakeOneExtentUpdateOnTheNextQueuePass) {
    object *b = ready_box();
    // Runs what making the box has queued, so that the width read next is settled and a later
    // change can only come from the three moves.
    sched_dequeue();
    const int before = content()->getWidth();
    for (double w : {600.0, 700.0, 800.0})
        move_box(b, 0, 0, w, 10);
    EXPECT_EQ(content()->getWidth(), before) << "not before the queue runs";
    // One pass takes the extent from the box as it stands now. From x 0 with a width of 800 that
    // gives 800, and the widths 600 and 700 never show.
    sched_dequeue();
    EXPECT_EQ(content()->getWidth(), 800);
}

// ---- the edit box ----

object *ended(object *view) {
    return static_cast<object *>(typedmess(view, gensym("endeditbox"), 0, nullptr));
}

TEST_F(CanvasNotices, EditBoxMessagesNameTheBoxAndCheckTheirArguments) {
    object *b = ready_box();
    object *stranger = ready_box(patcher());
    patcherview *v = record();
    atom named, foreign, unknown;
    atom_setobj(&named, b);
    atom_setobj(&foreign, stranger);
    atom_setsym(&unknown, gensym("obj-none"));
    const struct {
        std::vector<atom> args;
        // Only a box of the view's own patcher is accepted. No argument, a name that matches no
        // box and a box from another patcher each leave v_editbox null, which is why it is cleared
        // before every case.
        object *edited; // the box the view was asked to edit, or null
    } begins[] = {{{}, nullptr}, {{unknown}, nullptr}, {{foreign}, nullptr}, {{named}, b}};
    for (const auto &k : begins) {
        v->v_editbox = nullptr;
        object_method_typed(view_, gensym("begineditbox"), qlong(k.args.size()),
                            const_cast<atom *>(k.args.data()), nullptr);
        EXPECT_EQ(v->v_editbox, k.edited) << k.args.size();
        // Boxes cannot be typed into yet: no edit began, none ends.
        EXPECT_EQ(ended(view_), nullptr);
    }

    // Both ends start at 7, a value the message does not carry, so an ignored message can be told
    // from one that was applied. The first send passes a count of 1 and must change nothing; the
    // second passes both atoms and sets 2 and 5.
    v->v_highlight[0] = v->v_highlight[1] = 7;
    atom region[2];
    atom_setlong(region, 2);
    atom_setlong(region + 1, 5);
    object_method_typed(view_, gensym("seteditboxhighlightedregion"), 1, region, nullptr);
    EXPECT_EQ(v->v_highlight[0], 7) << "one atom is not a region";
    object_method_typed(view_, gensym("seteditboxhighlightedregion"), 2, region, nullptr);
    EXPECT_EQ(v->v_highlight[0], 2);
    EXPECT_EQ(v->v_highlight[1], 5);
    // Without an edited box these change nothing and fail nothing.
    object_method_typed(view_, gensym("seteditboxcaretposition"), 0, nullptr, nullptr);
    object_method_typed(view_, gensym("seteditboxcaretposition"), 1, region, nullptr);
    // This message takes the box and the text as plain pointers, not as atoms, so it goes through
    // object_method. It is sent with a box and with null, and afterwards there is still no edit to
    // end.
    object_method(view_, gensym("insertboxtext"), b, const_cast<char *>("metro"));
    object_method(view_, gensym("insertboxtext"), nullptr, const_cast<char *>("metro"));
    EXPECT_EQ(ended(view_), nullptr);
}

} // namespace
