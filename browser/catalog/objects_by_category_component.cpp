/*
** browser/catalog/objects_by_category_component.cpp
** The component a category list hands each patcher view.
*/
#include "browser/catalog/objects_by_category_component.h"

namespace qor::catalog {

// Puts a sectioned list box over a model it owns and stretches it to its own bounds. model_ is
// declared before list_, so the model exists when the list takes its pointer and is destroyed only
// after the list.
ObjectsByCategoryComponent::ObjectsByCategoryComponent(t_obc *box, HierarchicalListBoxModel *model)
    : model_(model ? model : new ObjectsByCategory(box)), list_("objects by category", model_.get()) {
    list_.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list_.setRowHeight(model_->getRowHeight());
    addAndMakeVisible(list_);
    setOpaque(false);
}

ObjectsByCategoryComponent::~ObjectsByCategoryComponent() = default;

void ObjectsByCategoryComponent::refresh() {
    list_.updateContent();
    list_.repaint();
}

void ObjectsByCategoryComponent::resized() { list_.setBounds(getLocalBounds()); }

} // namespace qor::catalog
