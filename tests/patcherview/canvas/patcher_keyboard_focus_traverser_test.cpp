// Tab and Shift-Tab in a canvas: a locked patcher follows the chain its
// boxes name in "nextfocus" and "prevfocus" (a scripting name before a box
// id), and every other case goes back to the content component (Tab) or
// the patcher component (Shift-Tab). The canvas's box components are
// stood in for by plain components the test hands to the traverser.
#include "tests/patcherview/canvas/headless_canvas_fixture.h"

#include "patcherview/canvas/patcher_keyboard_focus_traverser.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/patcherview.h"

#include <map>
#include <memory>
#include <string>

namespace {

using namespace qor::test;
using Traverser = PatcherKeyboardFocusTraverser;

std::map<object *, juce::Component *> *g_components = nullptr;

juce::Component *test_lookup(PatcherComponent *, object *box) {
    auto it = g_components->find(box);
    return it == g_components->end() ? nullptr : it->second;
}

class FocusChain : public HeadlessCanvas {
protected:
    void SetUp() override {
        HeadlessCanvas::SetUp();
        saved_ = Traverser::getBoxComponentLookup();
        g_components = &components_;
    }
    void TearDown() override {
        Traverser::setBoxComponentLookup(saved_);
        g_components = nullptr;
        HeadlessCanvas::TearDown();
    }
    // A box with a stand-in component (unless `shown` is false), its
    // scripting name and focus chain attributes.
    object *chained(object *p, const char *name, const char *next, const char *prev,
                    bool shown = true, bool wants_focus = true) {
        TestBox *b = box(p);
        object *ob = &b->b.b_ob;
        if (*name)
            jbox_setname(&b->b, gensym(name));
        object_addattr_parse(ob, gensym("nextfocus"), gensym("symbol"), 0, next);
        object_addattr_parse(ob, gensym("prevfocus"), gensym("symbol"), 0, prev);
        if (shown) {
            owned_.push_back(std::make_unique<juce::Component>());
            owned_.back()->setWantsKeyboardFocus(wants_focus);
            components_[ob] = owned_.back().get();
        }
        return ob;
    }
    juce::Component *of(object *box) { return components_.at(box); }

    std::map<object *, juce::Component *> components_;
    std::vector<std::unique_ptr<juce::Component>> owned_;
    Traverser::BoxComponentLookup saved_ = nullptr;
};

TEST_F(FocusChain, ALockedPatcherFollowsItsBoxesElseFallsBack) {
    Traverser::setBoxComponentLookup(test_lookup);
    object *p = patcher();
    object *a = chained(p, "alpha", "bee", "");
    object *b = chained(p, "bee", "nobody", "alpha");
    object *by_id = chained(p, "", "", "");
    object *id_named = chained(p, "", "", "");
    // One box's scripting name is another's id: the name is taken first.
    const std::string id_text = jbox_get_id(by_id)->name;
    jbox_setname(reinterpret_cast<jbox *>(id_named), gensym(id_text.c_str()));
    object *to_id = chained(p, "", id_text.c_str(), jbox_get_id(a)->name);
    object *v = view_of(p);
    PatcherComponent *canvas = canvas_of(v);
    juce::Component *content = canvas->getContentComponent();
    juce::Component stranger;
    struct Case {
        const char *name;
        bool locked;
        juce::Component *current;
        juce::Component *next, *previous;
    } cases[] = {
        {"along the chain", true, of(a), of(b), canvas},
        {"backwards by name", true, of(b), content, of(a)},
        {"unlocked", false, of(a), content, canvas},
        {"no current component", true, nullptr, content, canvas},
        {"not a box component", true, &stranger, content, canvas},
        {"a name before an id", true, of(to_id), of(id_named), of(a)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(patcherview_set_locked(v, c.locked), QERR_NONE);
        Traverser traverser(canvas);
        EXPECT_EQ(traverser.getNextComponent(c.current), c.next);
        EXPECT_EQ(traverser.getPreviousComponent(c.current), c.previous);
        EXPECT_EQ(traverser.getDefaultComponent(c.current), nullptr);
    }
}

// "nobody" names no box; "hidden" has no component; "deaf" takes no
// keyboard focus; the empty symbol names nothing: each falls back.
TEST_F(FocusChain, ATargetThatCannotTakeTheFocusFallsBack) {
    Traverser::setBoxComponentLookup(test_lookup);
    object *p = patcher();
    chained(p, "hidden", "", "", false);
    chained(p, "deaf", "", "", true, false);
    struct Case {
        const char *target;
    } cases[] = {{"nobody"}, {"hidden"}, {"deaf"}, {""}};
    object *v = view_of(p);
    patcherview_set_locked(v, 1);
    PatcherComponent *canvas = canvas_of(v);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        object *from = chained(p, "", c.target, c.target);
        Traverser traverser(canvas);
        EXPECT_EQ(traverser.getNextComponent(of(from)), canvas->getContentComponent());
        EXPECT_EQ(traverser.getPreviousComponent(of(from)), canvas);
    }
}

// What the content component hands the toolkit for Tab is this
// traverser; with no box components yet (no lookup) every answer is a
// fallback, whatever the boxes ask for.
TEST_F(FocusChain, TheContentsTraverserAndTheStateWithoutBoxComponents) {
    Traverser::setBoxComponentLookup(test_lookup);
    object *p = patcher();
    object *a = chained(p, "alpha", "bee", "bee");
    object *b = chained(p, "bee", "alpha", "alpha");
    object *v = view_of(p);
    patcherview_set_locked(v, 1);
    PatcherComponent *canvas = canvas_of(v);
    PatcherContentComponent *content = content_of(v);
    EXPECT_TRUE(content->getWantsKeyboardFocus());
    EXPECT_TRUE(content->isKeyboardFocusContainer());
    auto tab = content->createKeyboardFocusTraverser();
    ASSERT_NE(dynamic_cast<Traverser *>(tab.get()), nullptr);
    EXPECT_EQ(tab->getNextComponent(of(a)), of(b));
    Traverser::setBoxComponentLookup(nullptr);
    EXPECT_EQ(tab->getNextComponent(of(a)), content);
    EXPECT_EQ(tab->getPreviousComponent(of(b)), canvas);
}

} // namespace
