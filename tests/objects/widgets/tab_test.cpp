// The stand-in "tab" and "live.line" boxes without a window: the
// attributes their creation dictionaries give them, choosing a tab by
// index and by name with every listener told of each choice, and what
// happens to the choice when the tab names change.
#include "objects/objects_entries.h"
#include "objects/widgets/tab.h"
#include "patcher/patchers/patcher_object.h"
#include "support/attr_objects.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/nobox_patcher.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *sym(const char *text) { return gensym(text); }

// Records which attributes the boxes it listens to say were modified.
struct Listener {
    // Must stay the first member: the object functions are handed a Listener's address as that of
    // an object.
    object ob;
    // A pointer, because object_alloc hands out memory without running C++ constructors. Whoever
    // allocates a Listener must set it, and the class's free function deletes it.
    std::vector<std::string> *heard;
};

// The class is built once, on the first call, and shared by all tests. The make function calls
// back into listener_class(), which works because it runs only when an object is made, after the
// static is set.
qorclass *listener_class() {
    static qorclass *c = [] {
        auto make = [](void) -> void * {
            auto *x = static_cast<Listener *>(object_alloc(listener_class()));
            x->heard = new std::vector<std::string>;
            return x;
        };
        auto free_ = [](Listener *x) { delete x->heard; };
        // For a change of attribute, data is the attribute object, which is asked for its name.
        // Other messages, and a change that carries no data, are ignored.
        auto notify = [](Listener *x, symbol *, symbol *msg, void *, void *data) -> void * {
            if (msg == gensym("attr_modified") && data)
                x->heard->push_back(static_cast<symbol *>(object_method(data, gensym("getname")))->name);
            return nullptr;
        };
        // The plus signs turn the lambdas into plain function pointers, which is possible only
        // because they capture nothing.
        qorclass *k = class_new("tab_test_listener", M(+make), M(+free_), sizeof(Listener), nullptr, 0);
        class_addmethod(k, M(+notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Boxes are made from attribute text inside a patcher that belongs to no document. tab() also
// attaches a listener, whose notes take() hands over and empties; tests that call make() directly
// have none, so they must not call take().
class StandInBoxes : public testing::Test {
protected:
    void SetUp() override {
        // Order matters: the system is started before any class is set up, and the patcher class
        // exists before a patcher is made from it.
        boot();
        jpatcher_initclass();
        tab_initclass();
        live_line_initclass();
        patcher = nobox_patcher(50, 50, 300, 300);
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override {
        // The listener goes before the patcher, so it is no longer there to be told anything while
        // the patcher is taken down.
        if (listener)
            object_free(listener);
        if (patcher)
            object_free(patcher);
    }
    // The parsed attributes are wrapped under the key "box", the shape a box has in a document.
    // Only the outer dictionary is freed, since the inner one has become part of it.
    object *make(const char *text) {
        dictionary *inner = dictionary_fromtext(text);
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, sym("box"), &inner->d_ob);
        object *box = newobject_fromdictionary(patcher, outer);
        object_free(outer);
        return box;
    }
    // The quotes in the default make "three four" one name, so there are three tabs. Call it once
    // per test: the fixture remembers a single listener and frees only that one.
    object *tab(const char *tabs = "one two \"three four\"") {
        object *t = make((std::string("@qorclass tab @patching_rect 0 0 240 30 @tabs ") + tabs).c_str());
        if (t) {
            listener = static_cast<Listener *>(object_alloc(listener_class()));
            listener->heard = new std::vector<std::string>;
            object_attach_byptr_register(listener, t, sym("box"));
        }
        return t;
    }
    // An atom that is not a symbol comes out as "#", so a name stored as a number shows up as a
    // mismatch in the comparison.
    static std::vector<std::string> words(object *x, const char *name) {
        qlong n = 0;
        atom *a = nullptr;
        object_attr_getvalueof(x, sym(name), &n, &a);
        std::vector<std::string> out;
        for (qlong i = 0; i < n; i++)
            out.push_back(atom_gettype(a + i) == ATOM_SYM ? atom_getsym(a + i)->name : "#");
        sysmem_freeptr(a);
        return out;
    }
    static void set_tabs(object *t, std::vector<const char *> names) {
        std::vector<atom> a(names.size());
        for (size_t i = 0; i < names.size(); i++)
            atom_setsym(&a[i], gensym(names[i]));
        object_attr_setvalueof(t, sym("tabs"), qlong(a.size()), a.data());
    }
    // Returns what was heard since the last call and empties the list, so each check sees only the
    // notifications of its own step.
    std::vector<std::string> take() {
        std::vector<std::string> out = *listener->heard;
        listener->heard->clear();
        return out;
    }
    object *patcher = nullptr;
    Listener *listener = nullptr;
};

// The tab is made without a listener, since only the resulting values are checked. The quoted "All
// x" has to arrive as one tab name, and the face given as the word bold reads back as the number
// 1.
TEST_F(StandInBoxes, TheTabTakesEveryAttributeOfItsCreationDictionary) {
    object *t = make("@qorclass tab @patching_rect 0 0 240 30 @fontsize 11.6 @fontname Arial "
                     "@fontface bold @tabs Basic Layout Recent \"All x\" @mode 1 @valign 1 @segmented 1 "
                     "@colorselectedtext 1 @annotation_name \"View Selector\" @annotation \"Use it\" "
                     "@tabcolor 0.1 0.2 0.3 1 @htabcolor 0.4 0.5 0.6 1");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(object_classname(t), sym("tab"));
    EXPECT_EQ(words(t, "tabs"), (std::vector<std::string>{"Basic", "Layout", "Recent", "All x"}));
    qrect r{};
    jbox_get_patching_rect(t, &r);
    EXPECT_EQ(r.width, 240);
    EXPECT_EQ(r.height, 30);
    EXPECT_DOUBLE_EQ(jbox_get_fontsize(t), 11.6);
    EXPECT_EQ(jbox_get_fontname(t), sym("Arial"));
    EXPECT_EQ(object_attr_getlong(t, sym("fontface")), 1);
    for (const char *name : {"mode", "valign", "segmented", "colorselectedtext"})
        EXPECT_EQ(object_attr_getlong(t, sym(name)), 1) << name;
    EXPECT_EQ(object_attr_getsym(t, sym("annotation_name")), sym("View Selector"));
    EXPECT_EQ(object_attr_getsym(t, sym("annotation")), sym("Use it"));
    EXPECT_EQ(attr_floats(t, "tabcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(attr_floats(t, "htabcolor"), (std::vector<double>{0.4, 0.5, 0.6, 1}));
    // Nothing is chosen until someone chooses.
    EXPECT_EQ(object_attr_getlong(t, sym("activetab")), -1);
    EXPECT_EQ(object_attr_getsym(t, sym("activetabname")), sym(""));

    object *line = make("@qorclass live.line @patching_rect 0 29 240 2 @linecolor 0.7 0.6 0.5 1");
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(object_classname(line), sym("live.line"));
    EXPECT_EQ(attr_floats(line, "linecolor"), (std::vector<double>{0.7, 0.6, 0.5, 1}));
    // The rectangle is reused from the tab above; its y of 29 and height of 2 can only come from
    // the line's own box.
    jbox_get_patching_rect(line, &r);
    EXPECT_EQ(r.y, 29);
    EXPECT_EQ(r.height, 2);
}

TEST_F(StandInBoxes, IntAndSymbolChooseATabAndEveryChoiceIsNotified) {
    object *t = tab();
    ASSERT_NE(t, nullptr);
    // Drops whatever was heard before the first choice, so that the first case can expect exactly
    // one name.
    take();
    struct Case {
        const char *how;
        std::vector<atom> arg;
        qlong index;
        const char *name;
    };
    auto l = [](qlong v) {
        atom a;
        atom_setlong(&a, v);
        return a;
    };
    auto s = [](const char *v) {
        atom a;
        atom_setsym(&a, gensym(v));
        return a;
    };
    // Starting from nothing chosen, the places go 1, 2, 0, 1. No case picks the tab already
    // chosen, so every one is a real change, and the two messages take turns over the same state.
    const Case cases[] = {
        {"int", {l(1)}, 1, "two"},
        {"symbol", {s("three four")}, 2, "three four"},
        {"int", {l(0)}, 0, "one"},
        {"symbol", {s("two")}, 1, "two"},
    };
    for (const Case &c : cases) {
        // The case is const and the message takes atoms it could write to, so it gets a copy.
        std::vector<atom> arg = c.arg;
        typedmess(t, sym(c.how), 1, arg.data());
        EXPECT_EQ(object_attr_getlong(t, sym("activetab")), c.index) << c.how;
        EXPECT_EQ(object_attr_getsym(t, sym("activetabname")), sym(c.name)) << c.how;
        // One entry exactly: the index and the name both change, but only activetab is announced.
        EXPECT_EQ(take(), std::vector<std::string>{"activetab"}) << c.how;
    }
    // A tab that does not exist changes nothing, tells nobody, and says why.
    PostCapture posts;
    // Only places 0 to 2 exist. The choice expected afterwards, 1, is the one the last case above
    // made.
    std::vector<atom> bad = {l(7)};
    typedmess(t, sym("int"), 1, bad.data());
    std::vector<atom> unknown = {s("nine")};
    typedmess(t, sym("symbol"), 1, unknown.data());
    EXPECT_EQ(object_attr_getlong(t, sym("activetab")), 1);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(posts.contains("no tab 7"));
    EXPECT_TRUE(posts.contains("no tab named nine"));
}

// The choice is kept by place and not by name: with place 2 chosen, new names turn "three four"
// into "c" while the index stays.
TEST_F(StandInBoxes, NewTabNamesKeepTheChosenPlaceWhileItStillExists) {
    object *t = tab();
    ASSERT_NE(t, nullptr);
    atom two;
    atom_setlong(&two, 2);
    typedmess(t, sym("int"), 1, &two);
    EXPECT_EQ(object_attr_getsym(t, sym("activetabname")), sym("three four"));
    set_tabs(t, {"a", "b", "c", "d"});
    EXPECT_EQ(object_attr_getlong(t, sym("activetab")), 2);
    EXPECT_EQ(object_attr_getsym(t, sym("activetabname")), sym("c"));
    // Fewer tabs than the chosen place: the first is chosen, and told.
    take();
    // Place 2 does not exist among one tab, so the choice falls back to 0.
    set_tabs(t, {"x"});
    EXPECT_EQ(object_attr_getlong(t, sym("activetab")), 0);
    EXPECT_EQ(object_attr_getsym(t, sym("activetabname")), sym("x"));
    // The order is part of the check: the corrected choice is announced before the new names are.
    EXPECT_EQ(take(), (std::vector<std::string>{"activetab", "tabs"}));
}

} // namespace
} // namespace qor::test
