/*
** docs/markup/markup_component.cpp
** The hypertext view's holder: its viewport, background and the
** "action" its owner receives for an activated link.
*/
#include "docs/markup/markup_component.h"

#include "qor/message.h"
#include "qor/symbol.h"

// Holds a HypertextComponent, inside a juce::Viewport or directly, and forwards its activated
// links to the owner. The viewport is told not to own the view, so both lifetimes belong here, and
// teardown takes the listener first, then the viewport, then the view. Layout goes through
// resized(), which setBorderSize and the markup box's layout pass also call directly.
MarkupComponent::MarkupComponent(object *owner, bool withViewport) : owner_(owner) {
    if (withViewport) {
        viewport_ = std::make_unique<juce::Viewport>(juce::String());
        addAndMakeVisible(viewport_.get());
        view_ = std::make_unique<HypertextComponent>(viewport_.get());
        viewport_->setViewedComponent(view_.get(), false);
        viewport_->setWantsKeyboardFocus(false);
    } else {
        view_ = std::make_unique<HypertextComponent>(nullptr);
        addAndMakeVisible(view_.get());
    }
    view_->addLinkListener(this);
}

MarkupComponent::~MarkupComponent() {
    view_->removeLinkListener(this);
    if (viewport_)
        viewport_->setViewedComponent(nullptr, false);
    viewport_.reset();
    view_.reset();
}

void MarkupComponent::setBorderSize(int n) {
    borderSize_ = n;
    view_->setBorder(n, n);
    // With the bounds unchanged, resized() takes its relayout branch, which applies the new border
    // to the text.
    resized();
    repaint();
}

void MarkupComponent::setBackgroundColor(juce::Colour colour) { background_ = colour; }

void MarkupComponent::paint(juce::Graphics &g) { g.fillAll(background_); }

void MarkupComponent::resized() {
    if (viewport_)
        viewport_->setBounds(0, 0, getWidth(), getHeight());
    // A view whose size changes lays itself out in its own resized.
    if (view_->getBounds() == getLocalBounds())
        view_->relayout();
    else
        view_->setBounds(getLocalBounds());
}

void MarkupComponent::linkClicked(HypertextComponent *, juce::String &target) {
    // The pointer borrows target's buffer, so a receiver that keeps the text must copy it.
    if (owner_)
        object_method(owner_, gensym("action"), const_cast<char *>(target.toRawUTF8()));
}
