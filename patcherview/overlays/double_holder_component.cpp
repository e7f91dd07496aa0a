/*
** patcherview/overlays/double_holder_component.cpp
** Two stacked components, one visible: both fill the holder.
*/
#include "patcherview/overlays/double_holder_component.h"

// Keeps two owned children filling the holder and flips which is visible; either may be null, and
// those given must be heap objects that nobody else deletes.
DoubleHolderComponent::DoubleHolderComponent(juce::Component *first, juce::Component *second)
    : first_(first), second_(second) {
    for (juce::Component *c : {first, second})
        if (c)
            addChildComponent(c);
    showComponent(0);
}

void DoubleHolderComponent::showComponent(int which) {
    // Folded to 0 or 1 first, so -3 shows the second and the two visibility tests cannot both
    // pass.
    shown_ = which ? 1 : 0;
    if (first_)
        first_->setVisible(shown_ == 0);
    if (second_)
        second_->setVisible(shown_ == 1);
}

void DoubleHolderComponent::resized() {
    for (juce::Component *c : {first_.get(), second_.get()})
        if (c)
            c->setBounds(getLocalBounds());
}
