/*
** browser/results/results.h
** The list model of a "results" box: every row it shows is asked of the
** box's controller with selectors "<prefix>_<name>", each made once per
** list.
*/
#pragma once

#include "browser/results/results_record.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <unordered_map>

class ResultsComponent;

class Results : public juce::ListBoxModel {
public:
    Results(t_results *box, ResultsComponent *owner);

    // The full selector of a short name ("count" -> "results_count").
    symbol *selector(const char *name);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    juce::Component *refreshComponentForRow(int row, bool selected, juce::Component *existing) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    void selectedRowsChanged(int lastRow) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;

    // A row painted with its text starting after a preview `offset` wide.
    void paintRow(int row, juce::Graphics &g, int width, int height, bool selected, int offset);
    qlong submenuCount(int row);
    // Selection by the toolkit's modifier rules; with `quiet` the change
    // reports nothing to the controller.
    void selectByModifiers(int row, juce::ModifierKeys mods, bool quiet);
    // The description of a drag of every selected row: empty when no row
    // gives an object.
    juce::String dragDescription();

    t_results *getBox() const { return box_; }

private:
    t_results *box_;
    ResultsComponent *owner_;
    std::unordered_map<std::string, symbol *> selectors_;
    int plainWidth_ = 0;
    bool quiet_ = false;
};
