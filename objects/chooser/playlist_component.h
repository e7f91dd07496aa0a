/*
** objects/chooser/playlist_component.h
** The tree list of a "draglist": a flat list of equal rows, one for each
** item of the list's owner, every row event reported to the owner. The
** owner knows the items; the component only knows how many there are.
*/
#pragma once

#include "objects/chooser/playlist_root_item.h"

#include "patcherview/overlays/drag_list_components.h"

#include <memory>

class PlaylistComponent : public DragListTree {
public:
    PlaylistComponent(object *view, object *draglist, object *owner);
    ~PlaylistComponent() override;

    void showTreeView();
    void paint(juce::Graphics &g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress &key) override;

    void *getRoot() override { return root_.get(); }
    void regenerateTree() override;
    void treeChanged() override;

    juce::TreeView *getTreeView() const { return tree_.get(); }
    PlaylistRootItem *getRootItem() const { return root_.get(); }
    object *getOwner() const { return owner_; }
    object *getView() const { return view_; }

private:
    class MouseRouter;

    std::unique_ptr<PlaylistRootItem> root_;
    std::unique_ptr<MouseRouter> router_;
    std::unique_ptr<juce::TreeView> tree_;
    object *view_;
    object *draglist_;
    object *owner_;
};

// What the view hooks make for a drag list.
DragListTree *playlist_component_new(object *view, object *draglist, object *owner);
