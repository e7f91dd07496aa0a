/*
** patcherview/components/selected_component_set.h
** One selection of a canvas: box components or patch-line components.
** The toolkit's selected-item set, kept in step with each component's
** "selected" property, announcing every change to the component, the
** view's clients and the canvas, keeping the sizing handles of selected
** boxes, and handing the selection out as object atoms.
*/
#pragma once

#include "patcherview/components/selectable_component.h"

#include "qor/atom.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_set>

class PatcherComponent;

class SelectedComponentSet : public juce::SelectedItemSet<SelectableComponent *> {
public:
    explicit SelectedComponentSet(PatcherComponent *canvas);
    ~SelectedComponentSet() override;

    // A component that refuses selection (canSelect false) leaves the set
    // again at once, without a word to anyone.
    void itemSelected(SelectableComponent *c) override;
    void itemDeselected(SelectableComponent *c) override;
    void notifySelectionChanged(SelectableComponent *c);
    // After a lock or display switch: a locked view selects nothing, the
    // presentation display only boxes in presentation; then every
    // remaining item's handles are made again.
    void updateSelectionForView();
    // The sizing handles a selected box gets now; nothing for lines.
    void updateComponent(SelectableComponent *c);
    // before + the selected objects + after as atoms, the outer ones
    // cleared: into the caller's *atoms when *count is large enough (then
    // *count becomes the number written), or into a new array when *count
    // is 0 (null for none; the caller frees it). -1 for null pointers, a
    // nonzero *count below the number needed, or no memory.
    long getSelectedObjects(long *count, atom **atoms, long before, long after);
    // Makes the selection exactly the list, in its order; items kept hear
    // nothing, so callbacks run only for real changes.
    void setSelectedComponents(const juce::Array<SelectableComponent *> &list);

    // A component going away leaves the set: only the view's clients hear
    // of it, since the component is half gone.
    void forget(SelectableComponent *c);
    // Membership without scanning the items.
    bool contains(SelectableComponent *c) const { return members_.count(c) != 0; }
    PatcherComponent *getCanvas() const { return canvas_; }

private:
    PatcherComponent *canvas_;
    std::unordered_set<SelectableComponent *> members_;
    SelectableComponent *refusing_ = nullptr;
};
