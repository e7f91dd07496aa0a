/*
** browser/results/results_component.cpp
** A "results" box in one view.
*/
#include "browser/results/results_component.h"

ResultsComponent::ResultsComponent(t_results *box) : box_(box), model_(box, this), list_("results", &model_) {
    list_.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list_.setMultipleSelectionEnabled(box->multiselect != 0);
    list_.setOutlineThickness(0);
    addAndMakeVisible(list_);
}

// The rows go before the model they ask.
ResultsComponent::~ResultsComponent() { list_.setModel(nullptr); }

void ResultsComponent::resized() { list_.setBounds(getLocalBounds()); }
