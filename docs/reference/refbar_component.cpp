/*
** docs/reference/refbar_component.cpp
** The reference bar's component in one view: a transparent sectioned list
** over the bar's model, filling the whole component.
*/
#include "docs/reference/refbar_component.h"

refbarComponent::refbarComponent(_refbar *box)
    : box_(box), model_(std::make_unique<refbar>(box)),
      list_(std::make_unique<HierarchicalListBox>(juce::String(), model_.get())) {
    list_->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(list_.get());
}

refbarComponent::~refbarComponent() = default;

void refbarComponent::resized() { list_->setBounds(getLocalBounds()); }
