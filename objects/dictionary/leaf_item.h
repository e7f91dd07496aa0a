/*
** objects/dictionary/leaf_item.h
** A row of the dictionary viewer for one value: "key: " and the value in
** bold after it. An array value is the row's own copy.
*/
#pragma once

#include "qor/atom.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LeafItem : public juce::TreeViewItem {
public:
    LeafItem(const juce::String &key, const atom &value);
    ~LeafItem() override;

    const juce::String &getKey() const { return key_; }
    // The value as the row shows it: an array's atoms in their short forms
    // separated by spaces, any other value as its text.
    const juce::String &getValueText() const { return text_; }

    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return key_ + key_; }
    int getItemHeight() const override;
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintHorizontalConnectingLine(juce::Graphics &, const juce::Line<float> &) override {}
    void paintVerticalConnectingLine(juce::Graphics &, const juce::Line<float> &) override {}
    void itemClicked(const juce::MouseEvent &) override {}
    void itemDoubleClicked(const juce::MouseEvent &) override {}

private:
    juce::String key_;
    atom value_;
    juce::String text_;

    JUCE_DECLARE_NON_COPYABLE(LeafItem)
};
