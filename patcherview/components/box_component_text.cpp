/*
** patcherview/components/box_component_text.cpp
** A box's text, as its component forwards it to the text field
** component: whether it can be edited, beginning and ending the edit, the
** caret, selection and insertion, and the text commands.
*/
#include "patcherview/components/box_component.h"
#include "platform/system/juce_text.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/text/textfield_component.h"
#include "patcherview/text/textfield_text_editor.h"
#include "patcherview/view/view_hooks.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>

// Text commands reach the editor through textEditor(), which gives null when there is no text
// field, when the box displays a patcher view, or when no edit is running; the commands then do
// nothing. beginEdit asks canEdit first, then brings the box to the front and starts the field's
// edit, and endEdit closes it and restores the box's place. Changes to the field's settings go to
// the text field component whether or not an edit is running.
TextfieldTextEditor *BoxComponent::textEditor() const {
    return textfield_ && !const_cast<BoxComponent *>(this)->doesDisplayPatcherView()
               ? textfield_->getEditor()
               : nullptr;
}

void BoxComponent::makeTextfieldComponent(object *field) {
    textfield_ = new TextfieldComponent(this, field, object_attr_getlong(field, gensym("editwhenunlocked")) != 0);
    addAndMakeVisible(textfield_);
    textfield_->updateComponentBounds();
}

bool BoxComponent::isEditing() { return textEditor() != nullptr; }

// A field with editwhenunlocked set, or a locked canvas, is enough. Otherwise the box must be
// unselected and the canvas must grant it the auto lock; without a canvas the attribute alone
// decides.
bool BoxComponent::canEdit() {
    if (!textfield_ || doesDisplayPatcherView())
        return false;
    PatcherComponent *canvas = getCanvas();
    if (object_attr_getlong(textfield_->getTextfield(), gensym("editwhenunlocked")) ||
        (canvas && canvas->getLocked()))
        return true;
    return !isSelected() && canvas && canvas->getAutoLockUnselected(this);
}

bool BoxComponent::beginEdit(const juce::KeyPress *key) {
    if (!canEdit())
        return false;
    // The box itself stops taking keyboard focus before the edit starts, so it doesn't compete
    // with the editor for keys. The false passed to toFront likewise raises it without giving it
    // focus.
    setMouseClickGrabsKeyboardFocus(false);
    setWantsKeyboardFocus(false);
    toFront(false);
    textfield_->beginEdit(key);
    if (isShowing())
        repaint();
    if (auto hide = qor::view_hooks().pointer_hide_until_moved)
        hide();
    return true;
}

void BoxComponent::endEdit() {
    if (!textfield_ || doesDisplayPatcherView())
        return;
    PatcherComponent *canvas = getCanvas();
    notify_canhilite(canvas && canvas->getLocked());
    // Ending the edit may delete this component. The canvas is therefore fetched beforehand, and
    // the pointer is tested before box_ is touched again.
    juce::Component::SafePointer<BoxComponent> alive(this);
    textfield_->endEdit();
    // The edit brought the box to the front: it goes back to its place.
    if (alive && canvas)
        canvas->boxnotify_zorder(box_);
}

void BoxComponent::setTextHighlightedRegion(int start, int length) {
    if (TextfieldTextEditor *e = textEditor()) {
        // A negative length means up to the end of the text: in a text of 10 characters, start 3
        // with length -1 selects 3 to 10, while length 4 selects 3 to 7. A start past the end
        // gives an empty range.
        const int end = length < 0 ? e->getTotalNumChars() : start + length;
        e->setHighlightedRegion({start, std::max(start, end)});
    }
}

void BoxComponent::setTextCaretPosition(int position) {
    if (TextfieldTextEditor *e = textEditor())
        e->setCaretPosition(position);
}

// The given text replaces the editor's whole content, not just the selection; null counts as empty
// text.
void BoxComponent::insertText(char *text) {
    if (TextfieldTextEditor *e = textEditor()) {
        e->clear();
        e->setCaretPosition(0);
        e->insertTextAtCaret(qor::juce_text(text ? text : ""));
        e->setCaretPosition(int(std::strlen(text ? text : "")));
    }
}

void BoxComponent::showAutocompletion() {
    PatcherComponent *canvas = getCanvas();
    if (textEditor() && canvas && !canvas->getLocked())
        textfield_->showAutocompletion();
}

bool BoxComponent::canCutOrCopyTextEditing() { return textEditor() && textfield_->canCutOrCopy(); }

void BoxComponent::menu_cut() {
    if (TextfieldTextEditor *e = textEditor()) {
        e->copy();
        e->cut();
    }
}

void BoxComponent::menu_copy() {
    if (TextfieldTextEditor *e = textEditor())
        e->copy();
}

void BoxComponent::menu_paste() {
    if (TextfieldTextEditor *e = textEditor())
        e->paste();
}

void BoxComponent::menu_clear() {
    // Clearing is passed on as a press of the delete key, so the editor applies its own key
    // handling to it.
    if (TextfieldTextEditor *e = textEditor())
        e->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
}

// Each change of the field's text or settings is applied to its editor.
void BoxComponent::notify_textchanged() { textSettingsChanged(); }
void BoxComponent::notify_textcolor() { textSettingsChanged(); }
void BoxComponent::notify_readonly() { textSettingsChanged(); }
void BoxComponent::notify_wordwrap() { textSettingsChanged(); }
void BoxComponent::notify_useellipsis() { textSettingsChanged(); }
void BoxComponent::notify_autoscroll() { textSettingsChanged(); }
void BoxComponent::notify_wantsreturn() { textSettingsChanged(); }
void BoxComponent::notify_wantstab() { textSettingsChanged(); }

// Margins affect where the field lies within the box, so its bounds are recomputed instead of
// going through textSettingsChanged.
void BoxComponent::notify_textmargins() {
    if (textfield_)
        textfield_->updateComponentBounds();
}

void BoxComponent::notify_editonclick() {
    if (textfield_)
        textfield_->updateMouseInterception();
}

void BoxComponent::textSettingsChanged() {
    if (textfield_)
        textfield_->somethingChanged();
}
