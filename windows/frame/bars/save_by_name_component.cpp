/*
** windows/frame/bars/save_by_name_component.cpp
** The save-by-name strip: placing it beside its toolbar item, its keys and
** focus, the result line, and the fade. Its states run idle, editing,
** result shown (3 s, or 1 s after a cancel), fading (400 ms, only once
** the pointer is off the strip), idle again with the owner cleaned up.
*/
#include "windows/frame/bars/save_by_name_component.h"

#include "windows/frame/patcher_frame_component.h"

#include "files/translation/translation_string.h"
#include "graphics/lookandfeel/system_font.h"
#include "graphics/lookandfeel/theme_colour.h"

#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/systime.h"

#include <cstdint>

namespace {

// Lets the user edit a name in a strip laid over the frame, then shows the outcome and fades away.
// activate(true) opens the field with the text the owner proposes; Return, Escape or a loss of
// focus leads to activate(false), which starts the result timer, and finishFade() releases the
// owner. The flags are shared by the key, mouse and timer handlers and keep an ended edit from
// ending again. setOwner() belongs before activate(true), which asks the owner for the text and
// the toolbar command.
constexpr int kFadeStepMs = 20;

} // namespace

SaveByNameComponent::SaveByNameComponent(juce::Component *frame)
    : frame_(frame), field_(std::make_unique<ClearableTextEditor>(false)),
      link_(std::make_unique<UnderlinedButton>(String_tr("View in Browser"), juce::URL())) {
    field_->setHasMagnifyingGlass(false);
    field_->setHasClearButton(true);
    field_->setMargins(5, 1);
    field_->getEditor()->addListener(this);
    link_->setFont(qor::system_font(14.0f, true), false, juce::Justification::centredLeft);
    link_->setColour(juce::HyperlinkButton::textColourId, qor::theme_colour("favicolor"));
    link_->changeWidthToFitText();
    link_->addListener(this);
    // Both children start hidden; activate() shows the field while editing and the link, if
    // wanted, with the result.
    addChildComponent(*field_);
    addChildComponent(*link_);
    // Listening to the nested children as well lets mouseExit() hear the pointer leave the strip
    // straight from the link.
    addMouseListener(this, true);
    setVisible(false);
}

SaveByNameComponent::~SaveByNameComponent() {
    stopTimer();
    if (listening_ && frame_)
        frame_->removeComponentListener(this);
    field_->getEditor()->removeListener(this);
    removeMouseListener(this);
    // The listeners are detached before the owner is told, and owner_ is already null while it
    // handles the message.
    if (object *owner = owner_) {
        owner_ = nullptr;
        object_method(owner, gensym("cleanup"));
    }
}

void SaveByNameComponent::setOwner(object *owner) {
    // An owner still held is done with: it would otherwise never be freed.
    if (object *previous = owner_; previous && previous != owner) {
        owner_ = nullptr;
        object_method(previous, gensym("cleanup"));
    }
    owner_ = owner;
    // An owner that writes no count leaves 1, and the link is shown only from 2 up.
    count_ = 1;
    if (owner_)
        object_method(owner_, gensym("getcount"), &count_);
}

juce::String SaveByNameComponent::ownerText(const char *message) const {
    if (!owner_)
        return {};
    // The reply is taken as a UTF-8 string and copied into the result at once; a null reply gives
    // an empty caption.
    const char *text = static_cast<const char *>(object_method(owner_, gensym(message)));
    return text ? juce::String::fromUTF8(text) : juce::String();
}

juce::String SaveByNameComponent::getCaption() const {
    if (cancelled_)
        return String_tr("Save cancelled");
    return ownerText(resultShown_ ? "savebynamesuccessstring" : "savebynamedescriptionstring");
}

void SaveByNameComponent::activate(bool editing) {
    if (editing) {
        // The strip may be reopened while its result is showing or fading. Stopping the timer and
        // restoring the alpha keeps the earlier run from hiding the new edit.
        stopTimer();
        setAlpha(1.0f);
        if (frame_ && getParentComponent() != frame_)
            frame_->addAndMakeVisible(this);
        setVisible(true);
        toFront(false);
        field_->setBackgroundColour(qor::theme_colour("toolbar_searchbar_background"));
        field_->setTextColour(qor::theme_colour("toolbar_searchbar_text"));
        field_->setHighlightBackgroundColour(qor::theme_colour("toolbar_searchbar_hilite"));
        // The owner answers by writing a pointer through the argument. If it writes none, the
        // field starts empty.
        const char *proposed = nullptr;
        if (owner_)
            object_method(owner_, gensym("gettext"), &proposed);
        // The false keeps the editor from reporting this as a change made by the user.
        field_->getEditor()->setText(proposed ? juce::String::fromUTF8(proposed) : juce::String(),
                                     false);
        resultShown_ = finishedByReturn_ = cancelled_ = timerElapsed_ = fading_ = false;
        place();
        field_->setVisible(true);
        link_->setVisible(false);
        // resized() skips hidden children, so it has to follow the visibility changes; place()
        // alone may leave the size, and so the layout, as it was.
        resized();
        field_->getEditor()->selectAll();
        field_->getEditor()->grabKeyboardFocus();
        // listening_ pairs each registration with one removal, even when activate(true) is called
        // twice in a row.
        if (frame_ && !listening_) {
            frame_->addComponentListener(this);
            listening_ = true;
        }
        repaint();
        return;
    }
    if (listening_ && frame_) {
        frame_->removeComponentListener(this);
        listening_ = false;
    }
    field_->setVisible(false);
    // cancelled_ must be settled before this call, since it picks the shorter wait here and also
    // withholds the link below.
    startTimer(cancelled_ ? cancelledMs : resultMs);
    resultShown_ = true;
    if (count_ >= 2 && !cancelled_) {
        link_->setVisible(true);
        resized();
    }
    repaint();
    // The time travels by value inside a pointer-sized argument; it is not an address.
    if (owner_)
        object_method(owner_, gensym("disappeartime"), reinterpret_cast<void *>(intptr_t(systime_ms())));
}

void SaveByNameComponent::place() {
    auto *frame = dynamic_cast<PatcherFrameComponent *>(frame_);
    symbol *command = nullptr;
    if (owner_)
        object_method(owner_, gensym("getcmd"), &command);
    // Without a frame, a command or a matching toolbar item the strip keeps its present bounds.
    juce::Component *item = frame && command ? frame->getToolbarItemForCommand(command) : nullptr;
    if (!item)
        return;
    // An item's bounds are relative to its own parent, so they are converted into the frame's
    // coordinates.
    const juce::Rectangle<int> r = frame->getLocalArea(item->getParentComponent(), item->getBounds());
    int left = r.getRight();
    // Shifts the strip left to stay inside the frame. For example, with an overlay width of 300,
    // an item ending at 600 in a frame 800 wide puts it at 500.
    if (frame->getWidth() < left + overlayWidth)
        left = frame->getWidth() - overlayWidth;
    setBounds(left, frame->getHeight() - r.getHeight(), overlayWidth, r.getHeight());
}

void SaveByNameComponent::resized() {
    const int w = getWidth(), h = getHeight();
    // In a strip 300 wide the field starts at 100, after the caption, and is 182 wide, which
    // leaves 18 at the right.
    if (field_->isVisible())
        field_->setBounds(w / 3, 6, w - w / 3 - 18, h - 12);
    if (link_->isVisible())
        link_->setBounds(w / 3 + 50, 6, w - w / 3 - 18, h - 12);
}

void SaveByNameComponent::paint(juce::Graphics &g) {
    g.fillAll(qor::theme_colour("toolbar_overlay_background"));
    g.setColour(qor::theme_colour("qorwindow_posttext"));
    g.setFont(qor::system_font(14.0f, false));
    g.drawText(getCaption(), captionLeft, 0, 100, getHeight(), juce::Justification::centredLeft, true);
}

void SaveByNameComponent::textEditorReturnKeyPressed(juce::TextEditor &editor) {
    if (resultShown_)
        return;
    if (owner_)
        object_method(owner_, gensym("savebynamereturnkey"), editor.getText().toRawUTF8());
    // Set before activate(false) hides the field, so that a focus loss caused by the hiding cannot
    // turn the save into a cancel.
    finishedByReturn_ = true;
    activate(false);
}

void SaveByNameComponent::leaveEditing(bool cancelled) {
    if (owner_)
        object_method(owner_, gensym("savebynamefocuslost"),
                      field_->getEditor()->getText().toRawUTF8());
    // The owner gets the text first in either case; only an edit not yet ended goes on to show a
    // result.
    if (finishedByReturn_ || cancelled_)
        return;
    cancelled_ = cancelled;
    activate(false);
}

void SaveByNameComponent::textEditorEscapeKeyPressed(juce::TextEditor &) {
    if (!resultShown_)
        leaveEditing(true);
}

// A focus loss after editing ended (the field hidden) is no new event.
void SaveByNameComponent::textEditorFocusLost(juce::TextEditor &) {
    if (!resultShown_ && isVisible())
        leaveEditing(true);
}

void SaveByNameComponent::buttonClicked(juce::Button *button) {
    if (button != link_.get())
        return;
    // The owner must hear of the click before the fade, whose end lets go of it.
    if (owner_)
        object_method(owner_, gensym("editclicked"));
    fade();
}

void SaveByNameComponent::componentMovedOrResized(juce::Component &, bool, bool) { place(); }

void SaveByNameComponent::mouseExit(const juce::MouseEvent &) {
    // Moving between the strip and its children also raises exits, so the pointer is checked
    // against the whole strip. Before the wait is over an exit does nothing.
    if (timerElapsed_ && !fading_ && !isMouseOver(true))
        fade();
}

void SaveByNameComponent::timerCallback() {
    // One timer serves both the wait and the fade, and fading_ tells which of them has fired.
    if (fading_) {
        const uint32_t elapsed = systime_ms() - fadeStart_;
        if (elapsed >= uint32_t(fadeMs)) {
            finishFade();
            return;
        }
        // The alpha follows the clock, not the number of ticks, so late ticks do not lengthen the
        // fade: 100 ms into 400 gives 0.75.
        setAlpha(1.0f - float(elapsed) / float(fadeMs));
        return;
    }
    stopTimer();
    // With the pointer on the strip the timer stays stopped and mouseExit() starts the fade later.
    if (isMouseOver(true))
        timerElapsed_ = true;
    else
        fade();
}

void SaveByNameComponent::fade() {
    if (fading_)
        return;
    fading_ = true;
    fadeStart_ = systime_ms();
    // Replaces a result wait that may still be running, as when the link is clicked early.
    startTimer(kFadeStepMs);
}

void SaveByNameComponent::finishFade() {
    stopTimer();
    // The alpha stays at 0 until activate(true) sets it back to 1.
    setAlpha(0.0f);
    setVisible(false);
    fading_ = false;
    if (object *owner = owner_) {
        owner_ = nullptr;
        object_method(owner, gensym("cleanup"));
    }
}
