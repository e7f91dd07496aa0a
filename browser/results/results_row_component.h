/*
** browser/results/results_row_component.h
** One visible row of a results list: the controller's preview at its
** start, the row painted after it, and the row's pointer handling
** (information on entry, double clicks, the context and sub-menus,
** selection and drags).
*/
#pragma once

#include "browser/results/results.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ResultsComponent;

class ResultsRowComponent : public juce::Component {
public:
    static constexpr int kSubmenuArea = 15;

    ResultsRowComponent(ResultsComponent *list, juce::Component *preview);
    ~ResultsRowComponent() override;

    void setRow(int row, bool selected);
    int getRow() const { return row_; }
    juce::Component *getPreview() const { return preview_.get(); }

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    void showContextMenu();

    ResultsComponent *list_;
    Results *model_;
    std::unique_ptr<juce::Component> preview_;
    int row_ = -1;
    bool selected_ = false;
    bool dragging_ = false;
};
