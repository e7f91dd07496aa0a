// Keys reaching a canvas through its content component: nudging by one
// unit or a grid step, Command and Option arrows walking boxes and lines,
// Backspace on lines, pending lines swallowing keys, key commands (only
// methods registered for them; "nothing" and others fall through to the
// delegate), one key-down per press, and arrows that never scroll.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/view/patcherview_commands.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/patchline.h"
#include "qor/preferences.h"

#include "qor/atomarray.h"

#include <map>
#include <string>
#include <vector>

namespace {

using namespace qor::test;
using juce::KeyPress;
using juce::ModifierKeys;

// A key delegate that records what it heard.
struct Delegate {
    object ob;
    qlong keys;
    qlong lastcode;
};

void *delegate_key(Delegate *x, object *, qlong code, qlong, qlong) {
    x->keys++;
    x->lastcode = code;
    return nullptr;
}

qorclass *delegate_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("keys_test_delegate", nullptr, nullptr, sizeof(Delegate), nullptr, 0);
        class_addmethod(k, M(delegate_key), "key", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The key command "keys_test_drop" records its call.
struct KeyCall {
    qlong calls = 0, argc = 0;
    double x = 0, y = 0;
} g_call;

void keys_test_drop(object *, qlong argc, atom *, double x, double y) {
    g_call.calls++;
    g_call.argc = argc;
    g_call.x = x, g_call.y = y;
}

// A view method of another signature that a key command may name.
void *keys_test_other(object *, object *must_be_object) { return must_be_object; }

// Stands for the application object "qor" while it lives: answers
// "lookupcommand" (context, key) from its own records.
struct FakeApp {
    object ob;
};
std::map<std::string, atomarray *> g_records;

void *fake_lookup(FakeApp *, symbol *, qlong argc, atom *argv, atom *rv) {
    atom_setsym(rv, gensym(""));
    if (argc >= 2 && atom_getsym(argv) == gensym("patcher")) {
        auto it = g_records.find(atom_getsym(argv + 1)->name);
        if (it != g_records.end())
            atom_setobj(rv, it->second);
    }
    return nullptr;
}

class FakeApplication {
public:
    FakeApplication() {
        static qorclass *c = [] {
            qorclass *k = class_new("keys_test_app", nullptr, nullptr, sizeof(FakeApp), nullptr, 0);
            class_addmethod(k, M(fake_lookup), "lookupcommand", ATOM_GIMMEBACK, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        app_ = static_cast<FakeApp *>(object_alloc(c));
        saved_ = gensym("qor")->thing;
        gensym("qor")->thing = &app_->ob;
    }
    ~FakeApplication() {
        gensym("qor")->thing = saved_;
        for (auto &[k, r] : g_records)
            object_free(r);
        g_records.clear();
        object_free(app_);
    }
    // (argument count, 0, message): a command without arguments.
    void define(const char *key, const char *message) {
        atom a[3];
        atom_setlong(a, 0);
        atom_setlong(a + 1, 0);
        atom_setsym(a + 2, gensym(message));
        g_records[key] = atomarray_new(3, a);
    }

private:
    FakeApp *app_;
    object *saved_;
};

class CanvasKeys : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        patcherview_set_locked(view_, 0);
        a_ = make(100, 100);
        b_ = make(100, 200);
        line_ = line(p_, reinterpret_cast<TestBox *>(a_), 0, reinterpret_cast<TestBox *>(b_), 0);
        jpatcher_set_gridsize(p_, 15, 15);
        preferences_setlong("arrowkeysscrollpatcher", 1);
        preferences_setlong("autoboxedit_patching", 0);
    }
    object *make(double x, double y) {
        TestBox *t = box(p_);
        jbox_ready(&t->b);
        const qrect r{x, y, 40, 20};
        jbox_set_patching_rect(&t->b.b_ob, &r);
        return &t->b.b_ob;
    }
    void select(std::vector<object *> boxes) {
        std::vector<atom> atoms(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&atoms[i], boxes[i]);
        canvas()->deselectAll(PatcherComponent::LineSelection);
        canvas()->setSelectedBoxes(long(atoms.size()), atoms.data());
    }
    bool key(int code, ModifierKeys mods = {}, juce::juce_wchar ch = 0) {
        return canvas()->keyPressedFromContentComponent(KeyPress(code, mods, ch));
    }
    qpt at(object *b) {
        qrect r;
        jbox_get_patching_rect(b, &r);
        return {r.x, r.y};
    }
    object *a_ = nullptr, *b_ = nullptr, *line_ = nullptr;
};

TEST_F(CanvasKeys, ArrowsNudgeByOneOrByTheGridWhenExactlyOneOfGridsnapAndShiftIsOn) {
    struct Case {
        char gridsnap;
        bool shift;
        double step;
    } cases[] = {{0, false, 1}, {0, true, 15}, {1, false, 15}, {1, true, 1}};
    for (const Case &k : cases) {
        select({a_});
        record()->v_gridsnap = k.gridsnap;
        const qpt before = at(a_);
        EXPECT_TRUE(key(KeyPress::rightKey, k.shift ? ModifierKeys::shiftModifier : 0));
        EXPECT_TRUE(key(KeyPress::downKey, k.shift ? ModifierKeys::shiftModifier : 0));
        EXPECT_DOUBLE_EQ(at(a_).x - before.x, k.step) << int(k.gridsnap) << k.shift;
        EXPECT_DOUBLE_EQ(at(a_).y - before.y, k.step) << int(k.gridsnap) << k.shift;
    }
    record()->v_gridsnap = 0;
}

TEST_F(CanvasKeys, CommandArrowSelectsTheFirstBoxWithNoSelectionAndOptionArrowsWalkLines) {
    select({});
    EXPECT_TRUE(key(KeyPress::rightKey, ModifierKeys::commandModifier));
    EXPECT_EQ(canvas()->boxselectcount(), 1);
    EXPECT_FALSE(key('x', ModifierKeys::commandModifier, 'x')) << "left to the menus";

    // Option+down from a: its outlet line; Option+down on the line: b.
    select({a_});
    EXPECT_TRUE(key(KeyPress::downKey, ModifierKeys::altModifier));
    EXPECT_EQ(canvas()->boxselectcount(), 0);
    ASSERT_EQ(canvas()->lineselectcount(), 1);
    EXPECT_TRUE(key(KeyPress::leftKey, ModifierKeys::altModifier)) << "one sibling: clamped";
    EXPECT_EQ(canvas()->lineselectcount(), 1);
    EXPECT_TRUE(key(KeyPress::downKey, ModifierKeys::altModifier));
    ASSERT_EQ(canvas()->getSelectedBoxes(), std::vector<object *>{b_});
    EXPECT_EQ(canvas()->lineselectcount(), 0);

    // Backspace with only the line selected deletes it.
    select({b_});
    EXPECT_TRUE(key(KeyPress::upKey, ModifierKeys::altModifier));
    ASSERT_EQ(canvas()->lineselectcount(), 1);
    EXPECT_TRUE(key(KeyPress::backspaceKey));
    EXPECT_EQ(jpatcher_getpatchline(p_, a_, 0, b_, 0), nullptr);
}

TEST_F(CanvasKeys, KeyCommandsCallOnlyKeyCommandMethodsAndOtherwiseReachTheDelegate) {
    qorclass *c = class_findbyname(gensym("nobox"), gensym("patcherview"));
    ASSERT_NE(c, nullptr);
    patcherview_addkeycommand(c, keys_test_drop, "keys_test_drop");
    class_addmethod(c, M(keys_test_other), "keys_test_other", ATOM_CANT, 0);
    // The application's key command table, as "lookupcommand" answers it.
    FakeApplication app;
    object_attr_setsym(p_, gensym("classnamespace"), gensym("box"));
    auto define = [&](const char *k, const char *message) { app.define(k, message); };
    auto *d = static_cast<Delegate *>(object_alloc(delegate_class()));
    record()->v_keydelegate = &d->ob;
    select({});
    define("k", "keys_test_drop");
    define("j", "nothing");
    define("m", "keys_test_other");
    struct Case {
        juce::juce_wchar ch;
        qlong calls, delegated;
    } cases[] = {
        {'k', 1, 0}, {'K', 1, 0}, // the other case is tried
        {'j', 0, 1},              // "nothing" falls through
        {'m', 0, 1},              // another signature is never called
    };
    for (const Case &k : cases) {
        g_call = {};
        d->keys = 0;
        key(k.ch, {}, k.ch);
        canvas()->keyStateChangedFromContentComponent(false);
        EXPECT_EQ(g_call.calls, k.calls) << char(k.ch);
        EXPECT_EQ(d->keys, k.delegated) << char(k.ch);
    }
    record()->v_keydelegate = nullptr;
    object_free(d);
}

TEST_F(CanvasKeys, PendingLinesSwallowKeysAndArrowsNeverScrollWhenAsked) {
    canvas()->startConnecting(a_, 0, true);
    ASSERT_FALSE(canvas()->getPendingLines().empty());
    EXPECT_TRUE(key('q', {}, 'q'));
    EXPECT_FALSE(canvas()->getPendingLines().empty()) << "swallowed, still connecting";
    EXPECT_TRUE(key(KeyPress::escapeKey));
    EXPECT_TRUE(canvas()->getPendingLines().empty());

    select({});
    preferences_setlong("arrowkeysscrollpatcher", 0);
    EXPECT_TRUE(key(KeyPress::upKey)) << "claimed so the viewport never scrolls";
    preferences_setlong("arrowkeysscrollpatcher", 1);
}

TEST_F(CanvasKeys, EachPressIsTrackedOnceUntilItsKeyComesUp) {
    select({});
    canvas()->keyStateChangedFromContentComponent(false);
    const size_t before = PatcherComponent::getCurrentKeysDown().size();
    ASSERT_EQ(before, 0u) << "no key made by code stays down";
    key('a', {}, 'a');
    EXPECT_EQ(PatcherComponent::getCurrentKeysDown().size(), before + 1);
    // A second press of a key that is not down (made by code) is a new
    // press: the old one is released first, so it stays listed once.
    key('a', {}, 'a');
    EXPECT_EQ(PatcherComponent::getCurrentKeysDown().size(), before + 1);
    canvas()->keyStateChangedFromContentComponent(false);
    EXPECT_EQ(PatcherComponent::getCurrentKeysDown().size(), before);
}

} // namespace
