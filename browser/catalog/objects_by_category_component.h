/*
** browser/catalog/objects_by_category_component.h
** The objects-by-category list in one patcher view: the sectioned list
** box over the box's model, filling the box, on a clear background.
*/
#pragma once

#include "browser/catalog/objects_by_category.h"

#include "patcherview/text/hierarchical_list_box.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::catalog {

class ObjectsByCategoryComponent : public juce::Component {
public:
    // The model is the component's; a null one is the objects-by-category
    // list of the box.
    ObjectsByCategoryComponent(t_obc *box, HierarchicalListBoxModel *model = nullptr);
    ~ObjectsByCategoryComponent() override;

    HierarchicalListBox &getListBox() { return list_; }
    // Whether a filter has filled the list since the component was made.
    bool filled = false;
    // Reads the rows again and repaints.
    void refresh();
    void resized() override;

private:
    std::unique_ptr<HierarchicalListBoxModel> model_;
    HierarchicalListBox list_;
};

} // namespace qor::catalog
