/*
** objects/chooser/playlist_item.h
** One row of a playlist tree: an index into the owner's items, whose every
** operation goes to the owner as a message. Besides the toolkit's item
** operations a row has the per-item pointer operations the playlist's
** mouse router calls for the row under the pointer.
**
** The owner's item messages and their arguments (i the row's index, -1 the
** empty space below the rows; pt a pointer to the point; width the last
** painted width; mods the program's modifier bits):
**   "paintitem" (view, i, index in parent, double w, double h), called
**       directly when the owner has it;
**   "getcontextualmenu" (i, qlong *count, symbol ***texts), then
**       "contextualmenuresult" (i, chosen index);
**   "itemclicked", "itemmousedown", "itemmouseup", "itemmouseenter",
**       "itemmousemove", "itemmouseexit", "wantsmouseclick",
**       "wantsmousedrag", "itemdragged", "itemdoubleclicked"
**       (i, qpt *pt, double width, mods), called directly;
**   "itemselected" (i when selected, else 0);
**   "getitemhint" (i, const char **text);
**   "getdragdescription" (i, symbol **name, symbol **role), then
**       "setname" (name);
**   "candropfiles" (i, count, symbol **paths);
**   "dropfiles" (position, on-item flag, count, symbol **paths), called
**       directly;
**   "item_acceptsdrag" (0, 0, drag) and "item_dragdrop" (on-item flag,
**       position, drag).
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PlaylistComponent;

class PlaylistItem : public juce::TreeViewItem {
public:
    PlaylistItem(PlaylistComponent *component, object *owner, object *view, int index);

    int getIndex() const { return index_; }
    double getLastPaintedWidth() const { return lastWidth_; }

    bool mightContainSubItems() override;
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override;
    void paintItem(juce::Graphics &g, int width, int height) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool selected) override;
    juce::String getTooltip() override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int insertIndex) override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &details) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &details, int insertIndex) override;

    // The per-item pointer operations, with the toolkit's event relative
    // to the tree view.
    virtual void itemDrag(const juce::MouseEvent &e);
    virtual void itemMouseDown(const juce::MouseEvent &e);
    virtual void itemMouseUp(const juce::MouseEvent &e);
    virtual void itemMouseEnter(const juce::MouseEvent &e);
    virtual void itemMouseMove(const juce::MouseEvent &e);
    virtual void itemMouseExit(const juce::MouseEvent &e);
    virtual bool wantsMouseClick(const juce::MouseEvent &e);
    virtual bool wantsMouseDrag(const juce::MouseEvent &e);
    virtual bool wantsMouseMove(const juce::MouseEvent &e);
    virtual juce::Image getDragImage() { return {}; }

protected:
    // The position and on-item flag of a drop on this row.
    void dropPlace(int insertIndex, qlong &position, qlong &onitem) const;

    PlaylistComponent *component_;
    object *owner_;
    object *view_;
    int index_;
    double lastWidth_ = 0;

private:
    // A pointer message with the point's y relative to the row's top
    // when `relative`.
    qlong pointer(const char *message, const juce::MouseEvent &e, bool relative);
};
