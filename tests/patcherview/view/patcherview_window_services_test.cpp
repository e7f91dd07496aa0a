// What a view passes on to the window parts around it, shown on views
// without a window or frame (a box's): the view stands for its window,
// a scripted "exec" marks the activation it causes, temporary windows
// follow the view's activation, and the services that need a frame or a
// box component answer nothing rather than reach for what is not there.
#include "tests/patcher/patcher_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "support/hook_scope.h"
#include "patcherview/view/view_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// A temporary window that logs what it is told and by whom.
struct TempWindow {
    object ob;
    std::vector<std::string> *log;
    object *from;
};

void *temp_vis(TempWindow *x, object *view) {
    x->log->push_back("vis");
    x->from = view;
    return nullptr;
}
void *temp_invis(TempWindow *x, object *view) {
    x->log->push_back("invis");
    x->from = view;
    return nullptr;
}

qorclass *temp_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("view_test_tempwindow", nullptr, nullptr, sizeof(TempWindow),
                                nullptr, 0);
        class_addmethod(k, M(temp_vis), "vis", ATOM_CANT, 0);
        class_addmethod(k, M(temp_invis), "invis", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class PatcherViewWindowServices : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        v_ = qor::test::headless_view(patcher());
        x_ = reinterpret_cast<patcherview *>(v_);
    }
    void TearDown() override {
        object_free(v_);
        for (object *w : temps_)
            object_free(w);
        PatcherTest::TearDown();
    }
    TempWindow *temp(std::vector<std::string> *log) {
        auto *w = static_cast<TempWindow *>(object_alloc(temp_class()));
        w->log = log;
        temps_.push_back(&w->ob);
        return w;
    }
    void window(const char *first) {
        atom a;
        atom_setsym(&a, gensym(first));
        typedmess(v_, gensym("window"), 1, &a);
    }
    MessageThreadForTest message_thread_;
    object *v_ = nullptr;
    patcherview *x_ = nullptr;
    std::vector<object *> temps_;
};

TEST_F(PatcherViewWindowServices, WithoutAWindowTheViewStandsForItAndFindsNoFrame) {
    object *out = nullptr;
    EXPECT_EQ(object_method(v_, gensym("getwind"), &out), v_);
    EXPECT_EQ(out, v_);
    object *root = nullptr;
    object_method(v_, gensym("rootpatcherview"), &root);
    EXPECT_EQ(root, v_);
    juce::Component *frame = x_->v_component; // overwritten with the answer
    object_method(v_, gensym("getframecomponent"), &frame);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(object_attr_getobj(v_, gensym("patcherframe")), nullptr);
    void *native = &out;
    object_method(v_, gensym("nativewindow"), &native);
    EXPECT_EQ(native, nullptr) << "a canvas on no desktop has no peer";
    object *holder = v_;
    object_method(v_, gensym("getholder"), &holder);
    EXPECT_EQ(holder, nullptr);
    // A click screen needs a frame: taken away from a view without one,
    // nothing happens.
    object_method(v_, gensym("addclickscreen"), v_, nullptr, nullptr, nullptr, nullptr);
    object_method(v_, gensym("removeclickscreen"));
}

TEST_F(PatcherViewWindowServices, AScriptedExecMarksTheActivationItCausesOnlyInAShownView) {
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        x_->v_visible = shown;
        x_->v_skipactivateiteration = 0;
        const qlong before = x_->v_windowcalls;
        window("flags");
        EXPECT_EQ(x_->v_skipactivateiteration, 0);
        window("exec");
        EXPECT_EQ(x_->v_skipactivateiteration, shown ? 1 : 0);
        EXPECT_EQ(x_->v_inwindowexec, 0) << "restored after the request";
        EXPECT_EQ(x_->v_windowcalls, before + 2);
    }
    x_->v_visible = 0;
    typedmess(v_, gensym("window"), 0, nullptr);
    EXPECT_EQ(x_->v_windowcalls, 4) << "a request needs one word";
}

TEST_F(PatcherViewWindowServices, TemporaryWindowsShowAndHideWithTheView) {
    std::vector<std::string> a_log, b_log;
    TempWindow *a = temp(&a_log), *b = temp(&b_log);
    object_method(v_, gensym("addtempwindow"), a);
    object_method(v_, gensym("addtempwindow"), b);
    object_method(v_, gensym("addtempwindow"), a);
    object_method(v_, gensym("processactive"), reinterpret_cast<void *>(1));
    object_method(v_, gensym("removetempwindow"), b);
    object_method(v_, gensym("processactive"), nullptr);
    EXPECT_EQ(a_log, (std::vector<std::string>{"vis", "invis"})) << "listed once";
    EXPECT_EQ(b_log, (std::vector<std::string>{"vis"}));
    EXPECT_EQ(a->from, v_);
}

TEST_F(PatcherViewWindowServices, BoxServicesWithoutABoxComponentAnswerMinusOne) {
    // A box of another patcher has no component in this view's canvas.
    TestBox *b = box(patcher());
    object *bo = &b->b.b_ob;
    ASSERT_EQ(x_->v_component->boxComponentFromBox(bo), nullptr);
    juce::Component *held = x_->v_component;
    EXPECT_EQ(qlong(object_method(v_, gensym("getcontainedcomponent"), bo, &held)), -1);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(qlong(object_method(v_, gensym("setcontainedcomponent"), bo, x_->v_component)), -1);
    EXPECT_EQ(qlong(object_method(v_, gensym("forgetcontainedcomponent"), bo)), -1);
}

// The frame's side, counted: what the toolbar attributes ask of it.
std::vector<std::string> g_frame_calls;

TEST_F(PatcherViewWindowServices, ToolbarsRebuildOnlyForARealChangeWhileShown) {
    HooksEmptied<qor::ViewHooks> emptied(qor::view_hooks());
    qor::view_hooks().frame_set_toolbar_mode = [](juce::Component *, int mode, bool) {
        g_frame_calls.push_back("mode " + std::to_string(mode));
    };
    qor::view_hooks().frame_toolbar_changed = [](juce::Component *) {
        g_frame_calls.push_back("changed");
    };
    juce::Component frame;
    x_->v_frame = &frame;
    x_->v_toolbarid = gensym("");
    // A new view may take its visibility from the class's defaults: start hidden.
    x_->v_toolbarvisible = 0;
    g_frame_calls.clear();
    object_attr_setlong(v_, gensym("toolbarvisible"), 1);
    object_attr_setlong(v_, gensym("toolbarvisible"), 1);
    EXPECT_EQ(g_frame_calls, (std::vector<std::string>{"mode 2", "changed"})) << "set twice, once";
    g_frame_calls.clear();
    object_attr_setsym(v_, gensym("toolbarid"), gensym("first")); // from none: nothing to rebuild
    object_attr_setsym(v_, gensym("toolbarid"), gensym("first"));
    object_attr_setsym(v_, gensym("toolbarid"), gensym("second"));
    EXPECT_EQ(g_frame_calls, (std::vector<std::string>{"changed"}));
    g_frame_calls.clear();
    object_attr_setlong(v_, gensym("toolbarvisible"), 0);
    object_attr_setsym(v_, gensym("toolbarid"), gensym("third")); // hidden: nothing
    EXPECT_EQ(g_frame_calls, (std::vector<std::string>{"mode 0"}));
    EXPECT_EQ(object_attr_getsym(v_, gensym("toolbarid")), gensym("third"));
    x_->v_frame = nullptr;
}

} // namespace
