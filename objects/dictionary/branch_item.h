/*
** objects/dictionary/branch_item.h
** A row of the dictionary viewer that holds rows: a nested dictionary
** under its key, or an array of objects as "key (n)" over one row an
** element. Its triangle opens and closes it.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BranchItem : public juce::TreeViewItem {
public:
    explicit BranchItem(const juce::String &label);

    const juce::String &getLabel() const { return label_; }

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return label_; }
    int getItemHeight() const override;
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area,
                              juce::Colour backgroundColour, bool isMouseOver) override;
    void paintHorizontalConnectingLine(juce::Graphics &, const juce::Line<float> &) override {}
    void paintVerticalConnectingLine(juce::Graphics &, const juce::Line<float> &) override {}
    void itemClicked(const juce::MouseEvent &e) override;

    // The triangle's left edge in the row: 24 for each level above the
    // first.
    int triangleOffset() const;

private:
    juce::String label_;
};
