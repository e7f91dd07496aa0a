/*
** browser/results/results_component.h
** A "results" box in one view: the list box that fills it, transparent,
** over the box's list model.
*/
#pragma once

#include "browser/results/results.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ResultsComponent : public juce::Component {
public:
    explicit ResultsComponent(t_results *box);
    ~ResultsComponent() override;

    juce::ListBox &getListBox() { return list_; }
    Results &getModel() { return model_; }
    t_results *getBox() const { return box_; }
    void resized() override;

private:
    t_results *box_;
    Results model_;
    juce::ListBox list_;
};
