/*
** dataview/table/boxy_label.cpp
** The label cell's label: editing, vertical drags and the hold timer.
*/
#include "dataview/table/cells/boxy_label.h"

#include "dataview/table/cells/data_table_component.h"
#include "dataview/table/cells/data_table_flags.h"
#include "dataview/table/data_view_component.h"
#include "graphics/lookandfeel/theme_colour.h"

namespace {
// How long a press must last before timerCallback reports it to the cell as a drag.
constexpr int kHoldMs = 200;
constexpr int kScreenMargin = 10;
} // namespace

juce::String BoxyLabel::DisallowedCharactersInputFilter::filterNewText(juce::TextEditor &,
                                                                      const juce::String &newInput) {
    return newInput.removeCharacters(disallowed_);
}

BoxyLabel::BoxyLabel(DataTableComponent *cell, juce::Label::Listener *listener)
    : juce::Label(juce::String(), juce::String()), cell_(cell), listener_(listener) {
    // The label does not own look_ through this call, it only points at it. The destructor has to
    // reset the pointer, because the member is destroyed before the juce::Label base.
    setLookAndFeel(&look_);
}

// An edit in progress is committed, not lost, when the cell goes.
BoxyLabel::~BoxyLabel() {
    stopTimer();
    forgetEditedCell();
    // Done in this destructor's body, while the overrides still work: a changed text reaches the
    // cell through textWasEdited, which would no longer be ours inside the base destructor.
    juce::Label::hideEditor(false);
    setLookAndFeel(nullptr);
}

void BoxyLabel::setDrag(bool enabled, bool asReal) {
    dragEnabled_ = enabled;
    dragAsReal_ = asReal;
}

// A null section with -1, -1 stands for no edited cell. The owner can be gone while the label
// still exists, so it is fetched and tested at each use.
void BoxyLabel::forgetEditedCell() {
    if (DataViewComponent *o = cell_->liveOwner())
        o->setEditedCell(nullptr, -1, -1);
}

void BoxyLabel::showEditor() {
    DataViewComponent *o = cell_->liveOwner();
    if (!isEnabled() || !o || !o->canEditSectionCell(cell_->getSection(), cell_->getRow(), cell_->getColumn()))
        return;
    // The view is told before the editor opens, so it already knows the edited cell while the
    // editor is being created.
    o->setEditedCell(cell_->getSection(), cell_->getColumn(), cell_->getRow());
    juce::Label::showEditor();
}

void BoxyLabel::hideEditor(bool discardCurrentEditorContents) {
    // Comes before the base call, so that listeners run by the commit no longer find this cell
    // marked as edited.
    forgetEditedCell();
    juce::Label::hideEditor(discardCurrentEditorContents);
}

void BoxyLabel::commitText(const juce::String &text) {
    setText(text, juce::sendNotification);
    // Setting the text notifies only registered listeners, and the cell is not one of them, so the
    // edit is passed on by hand.
    textWasEdited();
}

// The toolkit also hides the editor itself (Return, Escape, lost focus).
void BoxyLabel::editorAboutToBeHidden(juce::TextEditor *) { forgetEditedCell(); }

juce::TextEditor *BoxyLabel::createEditorComponent() {
    juce::TextEditor *editor = juce::Label::createEditorComponent();
    editor->setFont(getFont());
    // Setting the font affects only text inserted later; this call also changes the text already
    // in the editor.
    editor->applyFontToAllText(getFont());
    const juce::Colour text = qor::theme_colour("toolbar_searchbar_text");
    if (DataViewComponent *o = cell_->liveOwner()) {
        editor->setColour(juce::TextEditor::backgroundColourId,
                          o->getSectionItemBackgroundColour(cell_->getSection(), cell_->getRow() + 1, false));
        if (cell_->getFlags() & qor::cellflags::label_filter) {
            const juce::String disallowed =
                o->getSectionCellFilterVal(cell_->getSection(), cell_->getRow(), cell_->getColumn());
            // The editor owns the filter because of the true argument and deletes it, so nothing
            // here keeps the pointer. An empty set of characters installs no filter.
            if (disallowed.isNotEmpty())
                editor->setInputFilter(new DisallowedCharactersInputFilter(disallowed), true);
        }
    }
    editor->setColour(juce::TextEditor::textColourId, text);
    editor->setColour(juce::TextEditor::highlightedTextColourId, text);
    editor->setColour(juce::TextEditor::outlineColourId, text);
    editor->setColour(juce::TextEditor::highlightColourId, qor::theme_colour("toolbar_searchbar_hilite"));
    // Zero alpha makes the outline of the focused editor invisible.
    editor->setColour(juce::TextEditor::focusedOutlineColourId,
                      qor::theme_colour("inspector_background").withAlpha(juce::uint8(0)));
    return editor;
}

void BoxyLabel::textWasEdited() {
    if (listener_)
        listener_->labelTextChanged(this);
}

void BoxyLabel::mouseDown(const juce::MouseEvent &e) {
    // The cell's reaction to a click may delete this label, so it is checked after each group of
    // callbacks, before another member is touched.
    juce::Component::SafePointer<juce::Component> self(this);
    cell_->notifyClicked();
    if (self == nullptr)
        return;
    DataViewComponent *o = cell_->liveOwner();
    if (isEnabled() && o && o->canEditSectionCell(cell_->getSection(), cell_->getRow(), cell_->getColumn())) {
        if (dragEnabled_)
            beginDrag(e);
        if (e.mods.isPopupMenu())
            cell_->notifyContextualClicked();
    }
    if (self == nullptr)
        return;
    // The flag is reset along with the timer. The release does not stop the timer; it sets the
    // flag, and timerCallback then does nothing more.
    startTimer(kHoldMs);
    mouseReleased_ = 0;
}

void BoxyLabel::mouseDrag(const juce::MouseEvent &e) {
    if (!dragging_)
        return;
    DataViewComponent *o = cell_->liveOwner();
    const int y = e.getScreenY();
    const int delta = lastScreenY_ - y; // upwards is positive
    lastScreenY_ = y;
    if (o) {
        void *s = cell_->getSection();
        const int r = cell_->getRow(), c = cell_->getColumn();
        if (dragAsReal_) {
            // The value is read back after each change because the client may limit or round it.
            // With an integer at 10 and the pointer 3 pixels up, 13 is sent; if the client keeps
            // 12, the next movement counts from 12.
            o->setSectionCellDoubleValue(s, r, c, realValue_ + delta * increment_);
            realValue_ = o->getSectionCellDoubleValue(s, r, c);
        } else {
            o->setSectionCellIntegerValue(s, r, c, integerValue_ + delta);
            integerValue_ = o->getSectionCellIntegerValue(s, r, c);
        }
    }
    const juce::Point<int> down = e.getMouseDownScreenPosition();
    // Chosen by where the press began, so the whole drag is held to that one display.
    const auto *display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(down);
    if (!display)
        return;
    if (auto back = keepInside(display->totalArea, e.getScreenPosition())) {
        juce::Desktop::setMousePosition(*back);
        // Without this the jump back to the centre would count as movement at the next event and
        // throw the value off.
        lastScreenY_ = back->y;
    }
}

void BoxyLabel::mouseUp(const juce::MouseEvent &e) {
    if (dragging_)
        endDrag(e);
    mouseReleased_ = 1;
}

void BoxyLabel::mouseDoubleClick(const juce::MouseEvent &e) {
    // Goes through this class's showEditor, so the client's permission is asked before the editor
    // opens.
    if (isEditableOnDoubleClick() && isEnabled() && !e.mods.isPopupMenu())
        showEditor();
}

void BoxyLabel::paint(juce::Graphics &g) {
    if (!cell_->shouldNotPaint())
        juce::Label::paint(g);
}

// A click outside the open editor commits it; the cell then ignores the
// same click's arrival for a moment, so it opens nothing.
void BoxyLabel::inputAttemptWhenModal() {
    // Committing the edit runs outside code that may delete the label, so cell_ is used only if
    // the label is still there.
    juce::Component::SafePointer<juce::Component> self(this);
    juce::Label::inputAttemptWhenModal();
    if (self != nullptr)
        cell_->labelWentAway();
}

void BoxyLabel::timerCallback() {
    // The toolkit's timers repeat until stopped, and a press is to be reported once at most.
    stopTimer();
    if (!isBeingEdited() && !mouseReleased_)
        cell_->notifyDrag();
}

void BoxyLabel::beginDrag(const juce::MouseEvent &e) {
    DataViewComponent *o = cell_->liveOwner();
    if (!o)
        return;
    void *s = cell_->getSection();
    const int r = cell_->getRow(), c = cell_->getColumn();
    // Set only once an owner is known, so a press without one leaves mouseDrag and endDrag idle.
    // The client hears of the start of the change before any value is set, and endDrag sends the
    // matching end.
    dragging_ = 1;
    lastScreenY_ = e.getScreenY();
    o->notifyBeginChange(s, r, c);
    if (dragAsReal_) {
        // The step is fixed at the press and holds for the whole drag, even as the text changes
        // under it. Integer drags do not use it: they move by 1 per pixel.
        determineIncrement(e);
        realValue_ = o->getSectionCellDoubleValue(s, r, c);
    } else {
        integerValue_ = o->getSectionCellIntegerValue(s, r, c);
    }
    savedCursor_ = getMouseCursor();
    setMouseCursor(juce::MouseCursor::NoCursor);
}

void BoxyLabel::determineIncrement(const juce::MouseEvent &e) {
    const juce::BorderSize<int> border = getBorderSize();
    const float x = e.getEventRelativeTo(this).position.x;
    increment_ = incrementAt(getText(), getFont(), float(border.getLeft() + border.getRight()), x);
}

// Re-associating the pointer with the cursor after a drag has no meaning
// on X11: the pointer never left it.
void BoxyLabel::endDrag(const juce::MouseEvent &e) {
    // Cleared first, so that a mouse event caused by moving the pointer back cannot change the
    // value. The cursor becomes visible only after the pointer is back in place.
    dragging_ = 0;
    juce::Desktop::setMousePosition(e.getMouseDownScreenPosition());
    setMouseCursor(savedCursor_);
    if (DataViewComponent *o = cell_->liveOwner())
        o->notifyEndChange(cell_->getSection(), cell_->getRow(), cell_->getColumn());
}

// Take "12.50" with characters 8 pixels wide and x0 at 4; the point has index 2. A press at 10
// falls on "1" and gives 1, at 22 on the point and gives 0.1, at 30 on "5" and gives 0.1, at 38 on
// "0" and gives 1 / 20 = 0.05. At 44 the text has ended and the result is 0.01.
double BoxyLabel::incrementAt(const juce::String &text, const juce::Font &font, float x0, float x) {
    const int point = text.lastIndexOfChar('.');
    if (point < 0)
        return 0.01;
    if (x < x0)
        return 1;
    float at = x0;
    for (int j = 0; j < text.length(); j++) {
        const float w = font.getStringWidthFloat(juce::String::charToString(text[j]));
        if (x >= at && x < at + w)
            return j < point ? 1.0 : j == point ? 0.1 : 1.0 / (10.0 * (j - point));
        at += w;
    }
    return 0.01;
}

std::optional<juce::Point<int>> BoxyLabel::keepInside(juce::Rectangle<int> area, juce::Point<int> p) {
    // An area of 20 pixels or less gives a size of 0, so no point counts as inside and the pointer
    // is sent back each time.
    const int w = juce::jmax(area.getWidth() - 2 * kScreenMargin, 0);
    const int h = juce::jmax(area.getHeight() - 2 * kScreenMargin, 0);
    const int x0 = area.getX() + kScreenMargin, y0 = area.getY() + kScreenMargin;
    if (p.x >= x0 && p.y >= y0 && p.x < x0 + w && p.y < y0 + h)
        return std::nullopt;
    // On a 1920 by 1080 display at 0, 0 the inner area starts at 10, 10 and measures 1900 by 1060.
    // A pointer at 1915, 500 lies outside it and goes to 960, 540, which leaves room to move on in
    // every direction.
    return juce::Point<int>(x0 + w / 2, y0 + h / 2);
}
