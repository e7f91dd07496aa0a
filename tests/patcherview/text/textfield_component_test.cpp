// Editing a box's text in a view: which keys commit and which type, what
// the box hears at the end of an edit, text arriving during a key event
// typed key by key, the editor's font, and a changed object box's text
// committed as one undoable step.
#include "support/box_new_ready.h"
#include "tests/patcherview/components/box_component_fixture.h"

#include "boxes/base/box_record.h"
#include "core/classes/class_record.h"
#include "patcher/controller/controller_record.h"
#include "patcherview/text/textfield_component.h"
#include "patcherview/text/textfield_text_editor.h"
#include "patcherview/view/view_hooks.h"
#include "support/object_box.h"

#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/textfield.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace qor::test;
using juce::KeyPress;
using juce::ModifierKeys;

// A text box of a given class name, counting what the end of an edit
// calls on it.
struct EditedBox {
    // Has to stay the first member: the tests pass the address of the object inside it, and the
    // methods below receive that same address as an EditedBox.
    jbox b;
    long enters;
    long entertexts;
};

void *editedbox_enter(EditedBox *x) {
    x->enters++;
    return nullptr;
}

void *editedbox_entertext(EditedBox *x) {
    x->entertexts++;
    return nullptr;
}

void editedbox_free(EditedBox *x) { jbox_free(&x->b); }

// Declared ahead because the constructor looks up its class while the class is made with that
// constructor.
qorclass *editedbox_class(const char *name);

void *editedbox_new(symbol *s, qlong argc, atom *argv) {
    // The symbol carries the class name, so one constructor serves every class made here.
    return qor::test::textfield_box_new<EditedBox>(editedbox_class(s->name), argc, argv);
}

// One class for each name: the commit rules read the class's name.
qorclass *editedbox_class(const char *name) {
    // Classes stay for the life of the program, so boxes of the same name in later tests share one
    // class.
    static std::map<std::string, qorclass *> classes;
    qorclass *&c = classes[name];
    if (!c) {
        c = class_new(name, M(editedbox_new), M(editedbox_free), sizeof(EditedBox), nullptr,
                      ATOM_GIMME, 0);
        c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        // JBOX_TEXTFIELD gives each box the text field that the tests reach through
        // jbox_get_textfield.
        jbox_initclass(c, JBOX_TEXTFIELD);
        // The two messages the end of an edit can send; each only counts, so a test can tell which
        // one came.
        class_addmethod(c, M(editedbox_enter), "enter", ATOM_CANT, 0);
        class_addmethod(c, M(editedbox_entertext), "entertext", ATOM_CANT, 0);
    }
    return c;
}

class TextEditing : public BoxComponentTest {
protected:
    void TearDown() override {
        // Components go before the boxes they show, and both before the base fixture is torn down,
        // since the boxes were made in its patcher.
        components_.clear();
        for (object *b : boxes_)
            object_free(b);
        boxes_.clear();
        BoxComponentTest::TearDown();
    }
    EditedBox *make(const char *classname, const char *text) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym(classname));
        // Entered as a reference, so freeing the dictionary below does not free the patcher with
        // it.
        dictionary_appendobject_flags(d, gensym("#P"), p_, DICTIONARY_ENTRY_REFERENCE);
        dictionary_appendstring(d, gensym("text"), text);
        atom r[4];
        const double rect[4] = {20, 20, 120, 22};
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, rect[i]);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        // The constructor takes the whole dictionary as its one argument, wrapped in an atom.
        atom a;
        atom_setobj(&a, d);
        editedbox_class(classname);
        auto *x = static_cast<EditedBox *>(editedbox_new(gensym(classname), 1, &a));
        object_free(d);
        // A failed construction is returned as null for the test to check, and is not put on the
        // list that TearDown frees.
        if (x)
            boxes_.push_back(&x->b.b_ob);
        return x;
    }
    // The canvas's own component for a box it was told of, else one shown
    // by the test.
    BoxComponent *component_for(object *box) {
        if (BoxComponent *c = canvas()->boxComponentFromBox(box))
            return c;
        return show(box);
    }
    static object *field(EditedBox *x) { return jbox_get_textfield(&x->b.b_ob); }
    static TextfieldTextEditor *editor(BoxComponent *c) {
        // Null when the box has no textfield component as well as when that component has no
        // editor, so it is asked for anew after each beginEdit.
        return c->getTextfieldComponent() ? c->getTextfieldComponent()->getEditor() : nullptr;
    }
    // Reads the text stored in the box's field, not what an open editor shows. A null box or a
    // missing field also gives "", so the tests check the box before they compare.
    static std::string text_of(object *box) {
        object *f = box ? jbox_get_textfield(box) : nullptr;
        const char *t = f ? static_cast<const char *>(object_method(f, gensym("getptr_forview"), nullptr))
                          : nullptr;
        return t ? t : "";
    }
    std::vector<object *> boxes_;
};

TEST_F(TextEditing, ReturnAndTabCommitUnlessTheFieldWantsThem) {
    const KeyPress ret(KeyPress::returnKey, ModifierKeys(), '\r');
    const KeyPress shift_ret(KeyPress::returnKey, ModifierKeys::shiftModifier, '\r');
    const KeyPress tab(KeyPress::tabKey, ModifierKeys(), '\t');
    // Shift reverses wantsreturn for a message box: Return types a line when exactly one of the
    // two is on, and commits when both or neither are. The last row is the exception, an object
    // box, where Shift+Return commits although the field does not want Return.
    const struct {
        const char *classname;
        bool wants_return, wants_tab;
        KeyPress key;
        bool still_editing; // else the key committed
        const char *label;
    } cases[] = {
        {"message", false, false, shift_ret, true, "Shift+Return turns the want around: a line"},
        {"message", true, false, shift_ret, false, "Shift+Return in a field that wants Return"},
        {"message", false, false, ret, false, "Return commits"},
        {"message", true, false, ret, true, "a wanted Return types a line"},
        {"message", false, false, tab, false, "Tab commits"},
        {"message", false, true, tab, true, "a wanted Tab is typed"},
        {"newobj", false, false, shift_ret, false, "an object box commits on Shift+Return too"},
    };
    for (const auto &k : cases) {
        EditedBox *x = make(k.classname, "ab");
        ASSERT_NE(x, nullptr);
        object_attr_setlong(field(x), gensym("wantsreturn"), k.wants_return);
        object_attr_setlong(field(x), gensym("wantstab"), k.wants_tab);
        // Without this the whole text could be selected as the edit begins, and a typed key would
        // replace "ab" instead of making it three characters long.
        object_attr_setlong(field(x), gensym("selectallonedit"), 0);
        BoxComponent *c = component_for(&x->b.b_ob);
        patcherview_set_locked(v_, 1); // boxes edit in a locked patcher
        ASSERT_TRUE(c->beginEdit(nullptr)) << k.label;
        ASSERT_NE(editor(c), nullptr) << k.label;
        editor(c)->moveCaretToEnd();
        editor(c)->keyPressed(k.key);
        EXPECT_EQ(c->isEditing(), k.still_editing) << k.label;
        // Only a key that was typed leaves an editor to look at. The edit is then closed by hand,
        // so that the next case does not start with one open.
        if (k.still_editing) {
            EXPECT_EQ(editor(c)->getText().length(), 3) << k.label << ": the key was typed";
            c->endEdit();
        }
        // The view is shared by all the cases, so each one hands it back unlocked.
        patcherview_set_locked(v_, 0);
    }
}

// A global, because the lambda put into the hook captures nothing.
int g_hidden = 0;

TEST_F(TextEditing, TheEndOfAnEditCallsEntertextWhenUnchangedElseEnter) {
    EditedBox *x = make("message", "hello");
    BoxComponent *c = component_for(&x->b.b_ob);
    patcherview_set_locked(v_, 1);
    // The pointer hides as the edit begins and as each change is typed.
    auto saved = qor::view_hooks().pointer_hide_until_moved;
    // Reset so that the counts below start from this test alone.
    g_hidden = 0;
    qor::view_hooks().pointer_hide_until_moved = [] { g_hidden++; };
    ASSERT_TRUE(c->beginEdit(nullptr));
    EXPECT_EQ(g_hidden, 1);
    // Nothing was typed, so entertext is sent and enter is not.
    c->endEdit();
    EXPECT_EQ(x->entertexts, 1);
    EXPECT_EQ(x->enters, 0);

    ASSERT_TRUE(c->beginEdit(nullptr));
    editor(c)->moveCaretToEnd();
    // The key code is 'X' and the text character 'x', as for the X key pressed without Shift.
    editor(c)->keyPressed(KeyPress('X', ModifierKeys(), 'x'));
    // One for the first beginEdit, one for the second and one for the typed key; the endEdit
    // between them added none.
    EXPECT_EQ(g_hidden, 3);
    // The hooks are shared by the whole program, so the saved one goes back before the test ends.
    qor::view_hooks().pointer_hide_until_moved = saved;
    c->endEdit();
    // Unchanged from the first edit: a changed text sends enter instead of entertext, not both.
    EXPECT_EQ(x->entertexts, 1);
    EXPECT_EQ(x->enters, 1);
    EXPECT_FALSE(c->isEditing());
}

TEST_F(TextEditing, TextDuringAKeyEventIsTypedKeyByKeyElseInsertedAsItIs) {
    EditedBox *x = make("message", "");
    // Return has to commit here, or the line break in the second half would be typed as text.
    object_attr_setlong(field(x), gensym("wantsreturn"), 0);
    BoxComponent *c = component_for(&x->b.b_ob);
    patcherview_set_locked(v_, 1);

    ASSERT_TRUE(c->beginEdit(nullptr));
    editor(c)->insertTextAtCaret("ab\ncd");
    EXPECT_TRUE(c->isEditing()) << "outside a key event the line break is text";
    EXPECT_EQ(editor(c)->getText(), "ab\ncd");
    c->endEdit();

    ASSERT_TRUE(c->beginEdit(nullptr));
    // Empties the editor of the text from the first edit; false keeps this from being announced as
    // a change.
    editor(c)->setText("", false);
    // Marks a keyboard event as running until eventcontext_end, so the same string as before now
    // goes in one key at a time.
    eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_KEYBOARD, nullptr, nullptr);
    editor(c)->insertTextAtCaret("ab\ncd");
    eventcontext_end();
    EXPECT_FALSE(c->isEditing()) << "the line break committed like Return";
    // One for each edit. Both changed the text, the first from nothing to two lines.
    EXPECT_EQ(x->enters, 2);
}

TEST_F(TextEditing, TheEditorTakesTheBoxFontFaceAndTheZoom) {
    EditedBox *x = make("message", "abc");
    // Face 3 is bold and italic together, as the two checks on the font show.
    object_attr_setlong(&x->b.b_ob, gensym("fontface"), 3);
    BoxComponent *c = component_for(&x->b.b_ob);
    zoom(2.0);
    patcherview_set_locked(v_, 1);
    ASSERT_TRUE(c->beginEdit(nullptr));
    const juce::Font font = editor(c)->getFont();
    EXPECT_TRUE(font.isBold());
    EXPECT_TRUE(font.isItalic());
    // Compared in points, not in JUCE's own font height: the box's font size times the zoom of 2
    // and the global font scale.
    EXPECT_NEAR(font.getHeightInPoints(), 2.0 * jbox_get_fontsize(&x->b.b_ob) * jgraphics_getfontscale(),
                0.01);
    // The editor lies over the text area: the box less its margin.
    const juce::Rectangle<int> area = c->getTextfieldComponent()->getBounds();
    // Only the left text margin is used. It is scaled by the zoom and rounded to a whole pixel, so
    // a margin of 3 would add 6; the screen margin is added as it is, without the zoom.
    EXPECT_EQ(area.getX(), c->getMarginForScreen() + int(std::lround(2.0 * [&] {
                               double l = 0, t = 0, r = 0, b = 0;
                               textfield_get_textmargins(field(x), &l, &t, &r, &b);
                               return l;
                           }())));
    c->endEdit();
}

TEST_F(TextEditing, AChangedObjectBoxIsOneTypingStepThatUndoes) {
    object *box = make_object_box(p_, "hello");
    if (!box)
        GTEST_SKIP() << "no object boxes in this boot";
    object *c = jpatcher_get_controller(p_);
    ASSERT_NE(c, nullptr);
    // The box is found again by this id after the commit and after the undo, so the test does not
    // depend on the old pointer still being the box in the patcher.
    symbol *id = jbox_get_id(box);
    ASSERT_EQ(text_of(box), "hello");
    BoxComponent *component = component_for(box);
    ASSERT_TRUE(component->beginEdit(nullptr)) << "an object box edits in an unlocked patcher";
    // Clearing and inserting are two changes inside one edit, which the undo below has to take
    // back together.
    editor(component)->setText("", false);
    editor(component)->insertTextAtCaret("goodbye");
    component->endEdit();
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "typing");
    object *now = jpatcher_getboxfromid(p_, id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(text_of(now), "goodbye");
    // A single undo has to bring "hello" back, which shows that the edit was one step and not one
    // for each change.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    now = jpatcher_getboxfromid(p_, id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(text_of(now), "hello");
}

} // namespace
