/*
** dataview/table/tree/data_tree_component.h
** The toolkit tree view of a "jdatatree" in one patcher view, holding a
** copy of the tree's callbacks as they were when it was made.
*/
#pragma once

#include "dataview/table/tree/jdatatree.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataTreeComponent : public juce::TreeView {
public:
    explicit DataTreeComponent(t_jdatatree *tree);
    ~DataTreeComponent() override;

    t_jdatatree *tree;
    jdatatree_openclose_fn openclose = nullptr;
    jdatatree_click_fn click = nullptr;
    jdatatree_click_fn dblclick = nullptr;
    jdatatree_select_fn select = nullptr;
    jdatatree_reserved_fn reserved = nullptr;
    jdatatree_gettext_fn gettext = nullptr;
    jdatatree_gettextcolor_fn gettextcolor = nullptr;
    jdatatree_gettextstyle_fn gettextstyle = nullptr;
    jdatatree_subitems_fn subitems = nullptr;
};
