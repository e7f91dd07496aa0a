/*
** dataview/table/tree/data_tree_item_component.h
** A toolkit tree item standing for a "jdatatreeitem": it asks the tree's
** callbacks for what it paints and tells them what the user does.
*/
#pragma once

#include "dataview/table/tree/jdatatree.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataTreeComponent;

class DataTreeItemComponent : public juce::TreeViewItem {
public:
    DataTreeItemComponent(t_jdatatreeitem *item, symbol *name, void *data);
    ~DataTreeItemComponent() override;

    bool mightContainSubItems() override;
    void itemOpennessChanged(bool isNowOpen) override;
    void paintItem(juce::Graphics &g, int width, int height) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool isNowSelected) override;

    t_jdatatreeitem *item;
    symbol *name;
    void *data;

private:
    DataTreeComponent *view() const;
    juce::Point<qlong> positionOf(const juce::MouseEvent &e) const;
};
