/*
** dataview/table/tree/data_tree_component.cpp
** The tree view of a data tree: it owns the item components it shows.
*/
#include "dataview/table/tree/data_tree_component.h"

DataTreeComponent::DataTreeComponent(t_jdatatree *t) : tree(t) {}

// The view forgets its root before deleting it, so that no item reaches
// back into a half-destroyed view; each item frees its object as it goes.
DataTreeComponent::~DataTreeComponent() {
    juce::TreeViewItem *root = getRootItem();
    setRootItem(nullptr);
    delete root;
}
