/*
** patcherview/text/textfield_component.cpp
** A box's text in one view: painting it, beginning and ending its edit,
** the editor's settings, and the commit.
*/
#include "patcherview/text/textfield_component.h"
#include "graphics/input/mouse_cursor.h"
#include "platform/system/juce_text.h"

#include "graphics/context/context_create.h"
#include "patcher/controller/controller_edits.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/zoom_controller.h"
#include "patcherview/text/auto_completion_component.h"
#include "patcherview/text/textfield_text_editor.h"
#include "patcherview/view/view_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/textfield.h"

#include <algorithm>
#include <string>

namespace {

symbol *sym(const char *name) { return gensym(name); }

using ColourFn = void (*)(object *, jrgba *);
using PlainFn = void *(*)(object *);

// A null box gives a null method, so callers fall through to their next choice without a test of
// their own.
method box_method(object *box, const char *name) { return box ? zgetfn(box, sym(name)) : nullptr; }

// Components in 0..1 scaled by 255 and truncated, as the box's own
// drawing does.
juce::Colour truncated(const jrgba &c) {
    // A component of 0.5 becomes 127, where rounding would give 128. The limit comes before the
    // cast because converting a double outside the byte's range is undefined.
    auto byte = [](double v) { return juce::uint8(juce::jlimit(0.0, 1.0, v) * 255.0); };
    return juce::Colour(byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
}

jrgba colour_from(object *box, const char *method_name, const jrgba *fallback) {
    jrgba c{0, 0, 0, 1};
    // The box's own method wins, then the fallback, then the "textcolor" attribute. Opaque black
    // remains if the chosen source writes nothing. The cast is unchecked, so a method found under
    // this name must take an object and a colour to fill.
    if (method m = box_method(box, method_name))
        reinterpret_cast<ColourFn>(reinterpret_cast<void (*)()>(m))(box, &c);
    else if (fallback)
        c = *fallback;
    else
        object_attr_getjrgba(box, sym("textcolor"), &c);
    return c;
}

// The field's justification bits in the toolkit's flags, which share
// their values: horizontally 2 right, 4 centred, else left; vertically 16
// bottom, 32 centred, else top.
juce::Justification justification_of(char bits) {
    // The first matching bit wins, so 6 (2 + 4) means right. A value of 36 (32 + 4) centres the
    // text both ways.
    const int horizontal = bits & 2 ? juce::Justification::right
                           : bits & 4 ? juce::Justification::horizontallyCentred
                                      : juce::Justification::left;
    const int vertical = bits & 16 ? juce::Justification::bottom
                         : bits & 32 ? juce::Justification::verticallyCentred
                                     : juce::Justification::top;
    return juce::Justification(horizontal | vertical);
}

} // namespace

// A box without a canvas gives no zoom controller, which the drawing and font code read as a zoom
// of 1. The undoable flag is fixed here and later decides whether commit goes through the
// patcher's controller or the box's "enter". The fields must be set before
// updateMouseInterception, which reads them.
TextfieldComponent::TextfieldComponent(BoxComponent *box, object *textfield, bool undoable)
    : ZoomableComponent(box->getCanvas() ? box->getCanvas()->getZoomController() : nullptr),
      box_(box), textfield_(textfield), undoable_(undoable) {
    setMouseCursor(qor::mouse_cursor(JMOUSE_CURSOR_IBEAM));
    updateMouseInterception();
}

TextfieldComponent::~TextfieldComponent() {
    // The completion was given the editor's raw pointer, so it goes first, before the editor is
    // destroyed with the other members.
    autocompletion_.reset();
    if (editor_)
        editor_->removeListener(this);
}

object *TextfieldComponent::view() const {
    PatcherComponent *canvas = box_->getCanvas();
    return canvas ? canvas->getPatcherView() : nullptr;
}

bool TextfieldComponent::patcherLocked() const {
    PatcherComponent *canvas = box_->getCanvas();
    // Without a canvas the patcher counts as unlocked.
    return canvas && canvas->getLocked();
}

void TextfieldComponent::updateMouseInterception() {
    // With no editor open, clicks pass through to what lies below, unless the field is edited on a
    // click and the patcher is locked. The answer depends on editor_, so this must run again
    // whenever an editor is made or closed.
    const bool take = editor_ || (textfield_get_editonclick(textfield_) && patcherLocked());
    setInterceptsMouseClicks(take, take);
}

// ---- painting and placement ----

// The box's own rectangle (the component's, less its margin) inset by the
// field's margins; a right margin of 3 or more gives 3 back to the text.
void TextfieldComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    box_->getBoundsCanvasRelative(x, y, w, h);
    const double m = BoxComponent::getMargin();
    double left = 0, top = 0, right = 0, bottom = 0;
    textfield_get_textmargins(textfield_, &left, &top, &right, &bottom);
    // With a box width of 100, a component margin of 5, a left margin of 3 and a right one of 5,
    // the right becomes 2 and the text gets 100 - 10 - 3 - 2 = 85. Small boxes stop at 0 below
    // instead of going negative.
    if (right >= 3)
        right -= 3;
    x += m + left;
    y += m + top;
    w = std::max(0.0, w - 2 * m - left - right);
    h = std::max(0.0, h - 2 * m - top - bottom);
}

void TextfieldComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform) {
    // An open editor shows the text itself, so painting the field as well would draw it twice.
    if (editor_ || !object_attr_getlong(textfield_, sym("visible")))
        return;
    object *v = view();
    const double zoom = getZoomController() ? getZoomController()->getZoomFactor() : 1.0;
    // The component's size is in zoomed pixels, and dividing gives canvas units: 200 pixels at a
    // zoom of 2 make 100.
    t_jgraphics *jg = jgraphics_create_internal(&g, transform, getWidth() / zoom, getHeight() / zoom);
    if (!jg)
        return;
    // The view holds the context only while the field paints; it is cleared before
    // jgraphics_destroy, so the view never keeps a pointer to a destroyed context.
    if (v)
        patcherview_set_jgraphics(v, jg);
    object_method(textfield_, sym("paint"), v);
    if (v)
        patcherview_set_jgraphics(v, nullptr);
    jgraphics_destroy(jg);
}

void TextfieldComponent::resized() {
    if (editor_) {
        editor_->setBounds(getLocalBounds());
        // The font's size includes the zoom, and a zoom change may arrive as a resize, so the font
        // is set again with the bounds.
        applyFont();
    }
}

// ---- the editor's settings ----

void TextfieldComponent::applyParameters() {
    // Needs an open editor, as editor_ is used without a test; somethingChanged and beginEdit both
    // make sure of one first.
    TextfieldTextEditor &e = *editor_;
    e.setPopupMenuEnabled(false);
    e.setReadOnly(textfield_get_readonly(textfield_) != 0);
    e.setMultiLine(true, textfield_get_wordwrap(textfield_) != 0);
    e.setScrollbarsShown(false);
    e.setScrollToShowCursor(textfield_get_autoscroll(textfield_) != 0);
    e.setTabKeyUsedAsCharacter(true);
    // While completions are listed, Return takes the chosen one.
    e.setReturnKeyStartsNewLine(!completionListShowing());
    e.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
    e.setJustification(justification_of(textfield_get_justification(textfield_)));
}

void TextfieldComponent::applyColours() {
    object *box = box_->getBox();
    const jrgba text = colour_from(box, "gettextdisplaycolor", nullptr);
    // A box with no caret colour of its own gets a caret in the text's colour.
    const jrgba caret = colour_from(box, "getcaretcolor", &text);
    const juce::Colour text_colour = truncated(text);
    jrgba highlight{0.5, 0.5, 0.5, 1};
    // The choice turns on how light the text is: white has a brightness of 1 and takes
    // "patcher_box_selection", black has 0 and takes "text_editingcolor". The grey set above stays
    // if the lookup writes nothing.
    jcolor_getcolor(sym(text_colour.getBrightness() > 0.6f ? "patcher_box_selection"
                                                           : "text_editingcolor"),
                    &highlight, nullptr);
    TextfieldTextEditor &e = *editor_;
    e.setColour(juce::TextEditor::textColourId, text_colour);
    e.setColour(juce::CaretComponent::caretColourId, truncated(caret));
    e.setColour(juce::TextEditor::highlightColourId, truncated(highlight));
    e.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentWhite);
    e.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    e.setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    e.setColour(juce::TextEditor::highlightedTextColourId, text_colour);
}

void TextfieldComponent::applyFont() {
    if (!editor_)
        return;
    TextfieldTextEditor &e = *editor_;
    // Setting the font over the whole text may disturb the caret and the selection, so both are
    // saved here and put back afterwards.
    const int caret = e.getCaretPosition();
    const juce::Range<int> selection = e.getHighlightedRegion();
    object *box = box_->getBox();
    symbol *name = jbox_get_fontname(box);
    const qlong face = object_attr_getlong(box, sym("fontface"));
    int style = juce::Font::plain;
    // A face of 1 is bold, 2 italic and 3 both; other values stay plain.
    if (face == 1 || face == 3)
        style |= juce::Font::bold;
    if (face == 2 || face == 3)
        style |= juce::Font::italic;
    const double zoom = getZoomController() ? getZoomController()->getZoomFactor() : 1.0;
    const double points = zoom * jbox_get_fontsize(box) * jgraphics_getfontscale();
    // A null or empty font name falls back to Courier. The height of 1 given here is replaced on
    // the next statement.
    juce::Font font(name && name->name[0] ? juce::String(name->name) : juce::String("Courier"),
                    1.0f, style);
    // The floor keeps the font from vanishing when zoomed far out: size 12 at a zoom of 0.05 and a
    // font scale of 1 would be 0.6 points and becomes 1.
    font = font.withPointHeight(float(std::max(1.0, points)));
    e.setFont(font);
    // Comes before applyFontToAllText, which also gives the existing text the editor's current
    // text colour.
    applyColours();
    e.applyFontToAllText(font);
    e.setCaretPosition(caret);
    e.setCaretPosition(caret);
    // Done last, because placing the caret clears the highlighted region.
    if (!selection.isEmpty())
        e.setHighlightedRegion(selection);
    if (object *v = view())
        object_method(v, sym("commandupdate"));
}

void TextfieldComponent::applyText() {
    object *v = view();
    const char *text = static_cast<const char *>(object_method(textfield_, sym("getptr_forview"), v));
    const juce::String now = qor::juce_text(text ? text : "");
    // Equal text is left alone, so a change of colour or font does not reset what the user is
    // editing. A null from the field counts as empty.
    if (editor_->getText() != now)
        editor_->setTextSynchronous(now);
}

void TextfieldComponent::somethingChanged() {
    // Without an editor the field's own painting shows the change, so a repaint is enough.
    if (!editor_) {
        if (isShowing())
            repaint();
        return;
    }
    // While updating_ is set, editorTextChanged ignores what the code itself puts in the editor.
    // The former value is restored rather than false, so a call nested in beginEdit does not lift
    // that guard too early.
    const bool was = updating_;
    updating_ = true;
    applyParameters();
    updateComponentBounds();
    applyFont();
    applyText();
    updating_ = was;
}

// ---- beginning and ending ----

void TextfieldComponent::beginEdit(const juce::KeyPress *key) {
    // A second call during an edit only takes the focus; the text it began with and the changed
    // flag are kept.
    if (editor_) {
        editor_->grabKeyboardFocus();
        return;
    }
    editor_ = std::make_unique<TextfieldTextEditor>(box_, this);
    editor_->setIndents(0, 0);
    editor_->setBorder({});
    addAndMakeVisible(editor_.get());
    editor_->addListener(this);
    // Filling the editor must not count as typing, or the edit would start out changed and an
    // undoable field would tell the controller that text entry had begun.
    updating_ = true;
    applyParameters();
    editor_->setBounds(getLocalBounds());
    applyFont();
    applyText();
    updating_ = false;
    if (textfield_get_selectallonedit(textfield_))
        editor_->selectAll();
    updateMouseInterception();
    if (editor_->isShowing())
        editor_->grabKeyboardFocus();
    // The starting text is noted after the fill and before the first key, so that key already
    // counts as a change when endEdit compares.
    changed_ = false;
    began_with_ = editor_->getText();
    // The key that opened the edit is also typed into it, except Return, which only opens.
    if (key && *key != juce::KeyPress(juce::KeyPress::returnKey)) {
        // Handling the key may end the edit and delete the editor, and perhaps this component with
        // it. Only the local pointer is read afterwards, and the return keeps a finished edit from
        // being recorded as the current one.
        juce::Component::SafePointer<TextfieldTextEditor> alive(editor_.get());
        editor_->keyPressed(*key);
        if (!alive)
            return;
    }
    object *v = view();
    object_method(textfield_, sym("seteditview"), v);
    if (PatcherComponent *canvas = box_->getCanvas()) {
        // The other box's edit ends before this one is recorded, so the canvas has one current
        // edit box at a time.
        if (BoxComponent *previous = canvas->getCurrentEditBox(); previous && previous != box_)
            previous->endEdit();
        canvas->setCurrentEditBox(box_);
    }
}

void TextfieldComponent::endEdit() {
    if (!editor_)
        return;
    // Text typed and taken back (the editor's own undo) enters nothing: an
    // undoable field would otherwise leave a step that changes nothing,
    // and the document's undo would take that instead of what the user saw.
    if (undoable_ && editor_->getText() == began_with_)
        changed_ = false;
    // The editor goes before the commit, because the commit may delete this component. The changed
    // flag outlives the closing and tells commit whether there is text to enter.
    closeEditor();
    commit();
}

void TextfieldComponent::abandonEdit() {
    if (!editor_)
        return;
    // Neither "enter" nor "entertext" is called here, and clearing the flag keeps the dropped
    // change from reaching a later commit.
    closeEditor();
    changed_ = false;
}

void TextfieldComponent::closeEditor() {
    // The order matters: the completion was given the editor's pointer and goes first, and the
    // listener is removed before the editor is destroyed, so a loss of focus on the way out cannot
    // call endEdit again.
    autocompletion_.reset();
    editor_->removeListener(this);
    editor_.reset();
    // Cleared only while it is still this box, so an edit begun elsewhere in the meantime keeps
    // its place.
    if (PatcherComponent *canvas = box_->getCanvas())
        if (canvas->getCurrentEditBox() == box_)
            canvas->setCurrentEditBox(nullptr);
    object_method(textfield_, sym("seteditview"), nullptr);
    updateMouseInterception();
    if (isShowing())
        repaint();
}

// The text goes back to the box: through the editing controller when the
// field is edited in unlocked patchers, else through the box's "enter".
// Entering text may replace the box, and the canvas then deletes its
// component and this one with it: after the commit only locals are used.
void TextfieldComponent::commit() {
    object *box = box_->getBox();
    // Unchanged text bypasses both the controller and "enter"; the box hears of the end through
    // "entertext", if it has that method.
    if (!changed_) {
        if (method m = box_method(box, "entertext"))
            reinterpret_cast<PlainFn>(reinterpret_cast<void (*)()>(m))(box);
        return;
    }
    changed_ = false;
    // Alt reverses the field's setting, but only in an unlocked patcher with the preference on: a
    // field that fixes its width does not with Alt held, and one that does not then does. With the
    // preference off or the patcher locked, the result is false.
    bool fixwidth = false;
    if (!patcherLocked()) {
        const bool preference = preferences_getlong("autofixwidth") != 0;
        fixwidth = preference && textfield_get_autofixwidth(textfield_);
        if (preference && juce::ModifierKeys::getCurrentModifiers().isAltDown())
            fixwidth = !fixwidth;
    }
    // Fetched before the text is entered, because view() reads box_, which may be gone afterwards.
    object *v = view();
    if (undoable_) {
        object *c = jpatcher_get_controller(jbox_get_patcher(box));
        const char *now = static_cast<const char *>(object_method(textfield_, sym("getptr_forview"), v));
        // Copied because entering the text may change or free the buffer the field's pointer leads
        // to.
        const std::string text = now ? now : "";
        if (c) {
            atom a;
            atom_setobj(&a, box);
            // The controller knows the view only for the length of this one entry; it is set back
            // to null straight after.
            jpatchercontroller_setpatcherview(c, v);
            jpatchercontroller_entertext(c, &a, fixwidth ? 1 : 0, text.c_str());
            jpatchercontroller_setpatcherview(c, nullptr);
        }
    } else if (method m = box_method(box, "enter")) {
        reinterpret_cast<PlainFn>(reinterpret_cast<void (*)()>(m))(box);
    }
    if (v)
        object_method(v, sym("updatefind"));
}

void TextfieldComponent::editorTextChanged() {
    if (updating_)
        return;
    if (auto hide = qor::view_hooks().pointer_hide_until_moved)
        hide();
    // Tested before changed_ is set, so only the first change of an edit announces the entry to
    // the controller; later keystrokes find the flag set.
    if (!changed_ && undoable_)
        if (object *c = jpatcher_get_controller(jbox_get_patcher(box_->getBox()))) {
            atom a;
            atom_setobj(&a, box_->getBox());
            jpatchercontroller_beginentertext(c, &a);
        }
    changed_ = true;
    // The UTF-8 pointer belongs to a temporary string and lasts only for this call, so a receiver
    // that wants the text later must copy it.
    box_->textfieldComponentNotifyTextChanged(editor_->getText().toRawUTF8());
}

// ---- pointer ----

void TextfieldComponent::mouseDown(const juce::MouseEvent &e) {
    // The click that opens the editor is also handed on to it below, so it acts there like a click
    // on an editor already open.
    if (!editor_ && textfield_get_editonclick(textfield_)) {
        beginEdit(nullptr);
        began_on_click_ = true;
    }
    if (editor_)
        editor_->mouseDown(e.getEventRelativeTo(editor_.get()));
}

void TextfieldComponent::mouseDrag(const juce::MouseEvent &e) {
    if (editor_)
        editor_->mouseDrag(e.getEventRelativeTo(editor_.get()));
}

void TextfieldComponent::mouseUp(const juce::MouseEvent &e) {
    if (editor_) {
        editor_->mouseUp(e.getEventRelativeTo(editor_.get()));
        // The click passed to the new editor undoes the selection beginEdit made, so it is made
        // again on release. This is limited to the click that began the edit, and not after a
        // drag, whose own selection must stay.
        if (textfield_get_selectallonedit(textfield_) && began_on_click_ && !e.mouseWasDraggedSinceMouseDown()) {
            editor_->moveCaretToEnd();
            editor_->selectAll();
        }
    }
    // Cleared even without an editor, so later clicks in the same edit place the caret instead of
    // selecting everything.
    began_on_click_ = false;
}

// ---- listener callbacks and pop-up hooks ----

void TextfieldComponent::textEditorTextChanged(juce::TextEditor &) {}
void TextfieldComponent::textEditorReturnKeyPressed(juce::TextEditor &) { box_->endEdit(); }
void TextfieldComponent::textEditorEscapeKeyPressed(juce::TextEditor &) {}
// Losing the focus ends the edit the same way as Return, through the box, so typed text is
// committed and not dropped.
void TextfieldComponent::textEditorFocusLost(juce::TextEditor &) { box_->endEdit(); }

void TextfieldComponent::textEditorSelectionChanged(juce::TextEditor &) {
    if (object *v = view())
        object_method(v, sym("commandupdate"));
}

void TextfieldComponent::showAutocompletion() {
    if (autocompletion_)
        autocompletion_->tryToComplete(false);
}

bool TextfieldComponent::canCutOrCopy() const {
    return editor_ && !editor_->getHighlightedRegion().isEmpty();
}

void TextfieldComponent::createAutoCompletion() {
    // A box without a completion object leaves autocompletion_ null, and the next key simply asks
    // again.
    object *completion = jbox_get_autocompletion(box_->getBox());
    if (!completion || !editor_)
        return;
    double left = 0, top = 0, right = 0, bottom = 0;
    textfield_get_textmargins(textfield_, &left, &top, &right, &bottom);
    autocompletion_ = std::make_unique<AutoCompletionComponent>(box_, editor_.get(), completion, int(bottom));
}

bool TextfieldComponent::completionListShowing() const {
    return autocompletion_ && autocompletion_->isOnDesktop() && autocompletion_->isVisible();
}

void TextfieldComponent::editorKeyPressed(const juce::KeyPress &key) {
    // The completion is made at the first key reported here, so an edit in which nothing is typed
    // never builds one.
    if (!autocompletion_)
        createAutoCompletion();
    if (autocompletion_)
        autocompletion_->notifyKeyPressed(key);
    // The key may have opened or closed the list, so the meaning of Return is set again after it.
    // The editor is tested once more because handling the key may have ended the edit.
    if (editor_)
        editor_->setReturnKeyStartsNewLine(!completionListShowing());
}

void TextfieldComponent::editorMouseDown() {
    if (autocompletion_)
        autocompletion_->notifyMouseDown();
}

bool TextfieldComponent::handleSpaceBar() {
    return autocompletion_ && autocompletion_->isOnDesktop() && autocompletion_->handleSpaceBar();
}

bool TextfieldComponent::handleUpOrDownArrowKey(const juce::KeyPress &key) {
    // False leaves the key to the caller. With the list visible the key counts as used, whatever
    // the list did with it.
    if (!autocompletion_ || !autocompletion_->listBoxVisible())
        return false;
    autocompletion_->notifyKeyPressed(key);
    return true;
}

bool TextfieldComponent::handleTabKey(const juce::KeyPress &key) {
    // Tab takes the arrows' path: it goes to the completion list while that is visible and is
    // otherwise declined.
    return handleUpOrDownArrowKey(key);
}
