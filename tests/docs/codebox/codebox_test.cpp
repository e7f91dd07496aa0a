// The code box in a patcher with views that have no window: made only
// from a box dictionary with its defaults; its code shown in every view
// and saved under "code" only when it has some, taken from the view typed
// in last and from a view that closes; "paste" using only an editor of
// its own views; error records (dictionaries only) in every view, also
// those made later; highlighted ranges; the edit commands and their
// enabling; which points it takes in an unlocked view; margins, the
// inside-bar layout, zoom and the locked state.
#include "tests/patcher/patcher_fixture.h"

#include "docs/codebox/code_box_component.h"
#include "docs/codebox/codebox.h"
#include "docs/editor/vov.h"
#include "docs/editor/vov_code_annotation.h"
#include "support/headless_view.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/clipboard.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/stringobj.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *sym(const char *text) { return gensym(text); }

class CodeBox : public PatcherTest {
protected:
    MessageThreadForTest toolkit;
    void SetUp() override {
        PatcherTest::SetUp();
        vov_initclass();
        p = patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override {
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            object_free(*it);
        views.clear();
        PatcherTest::TearDown();
    }

    // A box from its dictionary: the rectangle and code when given.
    t_codebox *make(const char *code = nullptr, const char *rect = nullptr, const char *extra = nullptr) {
        std::string text = "@qorclass codebox";
        if (rect)
            text += std::string(" @patching_rect ") + rect;
        if (extra)
            text += std::string(" ") + extra;
        dictionary *d = dictionary_sprintf("%s", text.c_str());
        if (!d)
            return nullptr;
        if (code)
            dictionary_appendstring(d, sym("code"), code);
        object *made = newobject_fromdictionary(p, d);
        object_free(d);
        return reinterpret_cast<t_codebox *>(made);
    }
    // An unlocked view, as a patcher being edited shows (a view without a
    // window starts locked).
    object *view() {
        object *v = headless_view(p);
        if (!v)
            return nullptr;
        views.push_back(v);
        object_attr_setlong(v, sym("locked"), 0);
        return v;
    }
    void close(object *v) {
        object_free(v);
        views.erase(std::find(views.begin(), views.end(), v));
    }
    static CodeBoxComponent *component(t_codebox *x, object *v) { return qor::codebox_component_for(x, v); }
    static std::string text(t_codebox *x, object *v) {
        return component(x, v)->getTextEditor().getDocument().getAllContent().toStdString();
    }
    static void type(t_codebox *x, object *v, const char *typed) {
        component(x, v)->getCodeEditor().insertTextAtCaret(typed);
    }
    // What the box writes into a box dictionary; "(none)" without "code".
    static std::string saved(t_codebox *x) {
        dictionary *d = dictionary_new();
        object_method(x, sym("jsave"), d);
        const char *code = nullptr;
        const std::string out = dictionary_getstring(d, sym("code"), &code) == QERR_NONE && code ? code : "(none)";
        object_free(d);
        return out;
    }
    static std::string selected(t_codebox *x, object *v) {
        VovCodeEditorComponent &e = component(x, v)->getCodeEditor();
        const juce::Range<int> r = e.getHighlightedRegion();
        return std::to_string(r.getStart()) + ".." + std::to_string(r.getEnd());
    }

    object *p = nullptr;
    std::vector<object *> views;
};

TEST_F(CodeBox, MadeOnlyFromADictionaryWithItsDefaults) {
    EXPECT_EQ(object_new(sym("box"), sym("codebox")), nullptr);
    t_codebox *x = make();
    ASSERT_NE(x, nullptr);
    qrect r{};
    jbox_get_patching_rect(&x->b.b_ob, &r);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 200);
    EXPECT_EQ(object_attr_getsym(x, sym("syntax")), sym(".js"));
    EXPECT_EQ(object_attr_getlong(x, sym("margin")), 4);
    EXPECT_EQ(object_attr_getlong(x, sym("insidebar")), 0);
    EXPECT_EQ(jbox_get_object(&x->b.b_ob), &x->b.b_ob);
    EXPECT_EQ(saved(x), "(none)") << "a box without code writes no \"code\"";
    object *v = view();
    ASSERT_NE(component(x, v), nullptr);
    EXPECT_EQ(saved(x), "(none)") << "an untouched view adds no code either";
}

TEST_F(CodeBox, ItsCodeShowsInEveryViewAndIsWrittenBack) {
    t_codebox *x = make("var a = 1;\n");
    object *one = view(), *two = view();
    EXPECT_EQ(text(x, one), "var a = 1;\n");
    EXPECT_EQ(text(x, two), "var a = 1;\n");
    EXPECT_FALSE(component(x, one)->getTextEditor().getDocument().getUndoManager().canUndo())
        << "loaded, not typed";
    EXPECT_EQ(saved(x), "var a = 1;\n");

    stringobj *s = string_new("b();");
    object_method(x, sym("setcode"), s);
    object_free(s);
    EXPECT_EQ(text(x, one), "b();");
    EXPECT_EQ(text(x, two), "b();");
    EXPECT_EQ(saved(x), "b();");
}

// The code is taken from the view whose document changed last, not from
// the first view.
TEST_F(CodeBox, SavingTakesTheTextOfTheViewTypedInLast) {
    t_codebox *x = make("x;");
    object *first = view(), *second = view();
    type(x, second, "second ");
    EXPECT_EQ(saved(x), "second x;");
    type(x, first, "first ");
    EXPECT_EQ(saved(x), "first x;");
    EXPECT_EQ(saved(x), "first x;") << "saving again takes nothing new";
}

// A view that closes gives up what was typed in it before it goes, the
// only view as much as one of two.
TEST_F(CodeBox, ClosingAViewKeepsWhatWasTypedInIt) {
    struct Case {
        const char *name;
        int views;
    };
    for (const Case c : {Case{"the only view", 1}, Case{"the first of two views", 2}}) {
        SCOPED_TRACE(c.name);
        t_codebox *x = make();
        object *typed_in = view();
        object *other = c.views > 1 ? view() : nullptr;
        type(x, typed_in, "kept();");
        close(typed_in);
        EXPECT_EQ(saved(x), "kept();");
        if (other)
            close(other);
        EXPECT_EQ(saved(x), "kept();");
    }
}

TEST_F(CodeBox, PasteUsesOnlyAnEditorOfItsOwnViews) {
    t_codebox *x = make();
    t_codebox *elsewhere = make();
    object *first = view(), *second = view();
    systemclip_puttext("pasted", 6);
    auto paste_with = [&](void *editor) {
        atom a, rv;
        atom_setobj(&a, editor);
        object_method_typed(x, sym("paste"), 1, &a, &rv);
    };
    paste_with(&component(x, second)->getCodeEditor());
    EXPECT_EQ(text(x, second), "pasted");
    EXPECT_EQ(text(x, first), "");

    // Another box's editor, or any other pointer, is not taken for one.
    paste_with(&component(elsewhere, first)->getCodeEditor());
    EXPECT_EQ(text(elsewhere, first), "");
    EXPECT_EQ(text(x, first), "pasted") << "the primary view's editor pastes instead";
    int not_an_editor = 0;
    paste_with(&not_an_editor);
    EXPECT_EQ(text(x, first), "pastedpasted");
    EXPECT_EQ(text(x, second), "pasted");
}

TEST_F(CodeBox, ErrorRecordsMustBeDictionariesAndReachEveryViewAlsoLaterOnes) {
    t_codebox *x = make("a\nb\nc\n");
    object *first = view();
    auto annotations = [x](object *v) {
        return component(x, v)->getTextEditor().getAnnotationComponent().getNumAnnotations();
    };
    PostCapture posts;
    atom a, rv;
    stringobj *not_a_record = string_new("line 2");
    atom_setobj(&a, not_a_record);
    object_method_typed(x, sym("seterror"), 1, &a, &rv);
    object_free(not_a_record);
    EXPECT_EQ(annotations(first), 0);
    EXPECT_TRUE(posts.contains("seterror: an error record (a dictionary) is expected", 1));
    EXPECT_EQ(linklist_getsize(x->errors), 0);

    dictionary *record = dictionary_sprintf("@type error @line 2 @msg oops");
    atom_setobj(&a, record);
    object_method_typed(x, sym("seterror"), 1, &a, &rv);
    object_free(record);
    EXPECT_EQ(annotations(first), 1);
    object *later = view();
    EXPECT_EQ(annotations(later), 1) << "a view made later shows the stored record";
    EXPECT_EQ(component(x, later)->getTextEditor().getAnnotationComponent().getAnnotation(0)->getLine(), 2);

    object_method_typed(x, sym("clearerrors"), 0, nullptr, &rv);
    EXPECT_EQ(annotations(first), 0);
    EXPECT_EQ(annotations(later), 0);
    EXPECT_EQ(annotations(view()), 0);
}

TEST_F(CodeBox, HighlightRangeSelectsFromTheStartToTheLaterEnd) {
    t_codebox *x = make("abcd\nefgh\n");
    object *v = view();
    struct Case {
        std::vector<qlong> args;
        const char *selected;
    };
    const Case cases[] = {
        {{0, 1, 1, 2}, "1..7"},    // rows and columns from 0
        {{1, 3, 0, 0}, "8..8"},    // an end before the start: the start alone
        {{0, 0, 0, 4}, "0..4"},
        {{0, 2, 1}, "0..4"},       // not four numbers: nothing changes
        {{0, 2, 1, 1, 1}, "0..4"},
    };
    for (const Case &c : cases) {
        std::vector<atom> atoms(c.args.size());
        for (size_t i = 0; i < c.args.size(); i++)
            atom_setlong(&atoms[i], c.args[i]);
        atom rv;
        object_method_typed(x, sym("highlight_range"), qlong(atoms.size()), atoms.data(), &rv);
        EXPECT_EQ(selected(x, v), c.selected) << c.args.size() << " numbers from " << c.args[0];
    }
    object *other = view();
    object_method(x, sym("clear_highlights"));
    EXPECT_EQ(selected(x, v), "0..0");
    EXPECT_EQ(selected(x, other), "0..0");
}

TEST_F(CodeBox, EditCommandsActOnThePrimaryEditorAndAreEnabledByIt) {
    t_codebox *x = make("hello");
    auto enabled = [x](const char *command) {
        return qlong(object_method(x, sym("menuitem_enable"), sym(command)));
    };
    EXPECT_EQ(enabled("selectall"), 0) << "no view: nothing is enabled";
    object *v = view();
    EXPECT_EQ(enabled("bcut"), 0);
    EXPECT_EQ(enabled("bcopy"), 0);
    EXPECT_EQ(enabled("bundo"), 0);
    EXPECT_EQ(enabled("selectall"), 1);
    EXPECT_EQ(enabled("zoomin"), 0);
    qlong can_copy = -1;
    object_method(x, sym("cancopy_forview"), v, &can_copy);
    EXPECT_EQ(can_copy, 0);

    object_method(x, sym("selectall"), v);
    EXPECT_EQ(enabled("bcut"), 1);
    object_method(x, sym("cancopy_forview"), v, &can_copy);
    EXPECT_EQ(can_copy, 1);
    object_method(x, sym("bcut"), v);
    EXPECT_EQ(text(x, v), "");
    EXPECT_EQ(enabled("bundo"), 1);
    EXPECT_EQ(enabled("selectall"), 0) << "an empty document has nothing to select";
    EXPECT_EQ(enabled("bpaste"), 1);
    object_method(x, sym("bpaste"), v);
    EXPECT_EQ(text(x, v), "hello") << "cut and pasted through the program's clipboard";
    object_method(x, sym("bundo"), v);
    EXPECT_EQ(text(x, v), "");
    object_method(x, sym("bredo"), v);
    EXPECT_EQ(text(x, v), "hello");
    component(x, v)->getCodeEditor().moveCaretTo({component(x, v)->getTextEditor().getDocument(), 0}, false);
    object_method(x, sym("bclear"), v);
    EXPECT_EQ(text(x, v), "ello") << "clear deletes the character after the caret";
}

// Points in box coordinates, which no zoom changes: 16 units of the top
// and bottom and the margin of the sides belong to the frame.
TEST_F(CodeBox, UnlockedViewsLeaveTheFrameToTheCanvas) {
    t_codebox *x = make(nullptr, "0 0 100 80");
    object *v = view();
    // Called as the canvas calls it: the point by value.
    auto fn = reinterpret_cast<qlong (*)(object *, object *, qpt, qlong)>(zgetfn(&x->b.b_ob, sym("wantsunlockedinteraction")));
    ASSERT_NE(fn, nullptr);
    auto wants = [&](double px, double py) { return fn(&x->b.b_ob, v, qpt{px, py}, 0); };
    struct Case {
        double x, y;
        qlong wanted;
    };
    const Case cases[] = {{50, 16, 1}, {50, 15.9, 0}, {50, 63.9, 1}, {50, 64, 0},
                          {4, 40, 0},  {4.1, 40, 1},  {95.9, 40, 1}, {96, 40, 0}};
    for (double zoom : {1.0, 2.0}) {
        object_attr_setfloat(v, sym("zoomfactor"), zoom);
        for (const Case &c : cases)
            EXPECT_EQ(wants(c.x, c.y), c.wanted) << "(" << c.x << ", " << c.y << ") at zoom " << zoom;
    }
    EXPECT_EQ(qlong(object_method(x, sym("unlockedinteraction_continuousfocus"))), 1);
}

TEST_F(CodeBox, MarginInsidebarAndZoomLayTheEditorOut) {
    t_codebox *x = make(nullptr, "0 0 200 100");
    object *v = view();
    CodeBoxComponent *c = component(x, v);
    ASSERT_NE(c, nullptr);
    c->setSize(200, 100);
    auto editor_bounds = [c] { return c->getTextEditor().getAnnotationComponent().getBounds(); };
    EXPECT_EQ(editor_bounds(), juce::Rectangle<int>(4, 16, 192, 68));
    object_attr_setlong(x, sym("margin"), 10);
    EXPECT_EQ(editor_bounds(), juce::Rectangle<int>(10, 16, 180, 68)) << "at once";
    c->zoomTo(2.0f);
    EXPECT_EQ(editor_bounds(), juce::Rectangle<int>(20, 32, 160, 36));
    object_attr_setlong(x, sym("insidebar"), 1);
    EXPECT_EQ(editor_bounds(), juce::Rectangle<int>(20, 32, 160, 36)) << "only at the next layout";
    c->zoomTo(1.0f);
    EXPECT_EQ(editor_bounds(), juce::Rectangle<int>(10, 0, 180, 100));
}

TEST_F(CodeBox, LockingMakesTheEditorReadOnlyUnlessInADrawer) {
    t_codebox *x = make();
    object *v = view();
    auto read_only = [x, v] { return component(x, v)->getCodeEditor().isReadOnly(); };
    EXPECT_FALSE(read_only());
    object_attr_setlong(v, sym("locked"), 1);
    EXPECT_TRUE(read_only());
    object_attr_setlong(v, sym("locked"), 0);
    EXPECT_FALSE(read_only());
    object_attr_setchar(x, sym("drawermode"), 1);
    object_attr_setlong(v, sym("locked"), 1);
    EXPECT_FALSE(read_only()) << "a drawer's box stays editable";
}

// The view's rectangle, the text colour and the font reach the editor
// through their notifications.
TEST_F(CodeBox, TheDrawerTheTextColourAndTheFontFollowTheirAttributes) {
    t_codebox *x = make(nullptr, "30 40 200 100", "@drawermode 1");
    object *v = view();
    qrect r{5, 6, 320, 240};
    ASSERT_EQ(patcherview_set_rect(v, &r), QERR_NONE);
    // A view without a window keeps a rectangle of its own: the box takes
    // whatever the view answers.
    qrect shown{}, now{};
    patcherview_get_rect(v, &shown);
    jbox_get_rect_for_view(&x->b.b_ob, v, &now);
    EXPECT_EQ(std::vector<double>({now.x, now.y, now.width, now.height}),
              std::vector<double>({0, 0, shown.width, shown.height}))
        << "in a drawer the box fills its view from the corner";

    atom rgba[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rgba + i, i == 0 ? 1.0 : i == 3 ? 1.0 : 0.0);
    object_attr_setvalueof(x, sym("textcolor"), 4, rgba);
    EXPECT_EQ(component(x, v)->getCodeEditor().findColour(juce::CodeEditorComponent::defaultTextColourId),
              juce::Colours::red);

    object_attr_setfloat(x, sym("fontsize"), 20.0);
    object_attr_setlong(x, sym("fontface"), 1);
    const juce::Font font = component(x, v)->getCodeEditor().getFont();
    EXPECT_NEAR(font.withPointHeight(20.0f).getHeight(), font.getHeight(), 0.01);
    EXPECT_TRUE(font.isBold());
}

} // namespace
} // namespace qor::test
