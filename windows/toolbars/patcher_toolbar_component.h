/*
** windows/toolbars/patcher_toolbar_component.h
** One of the four toolbars around a patcher's canvas. Its items come from
** the interface file's toolbar definitions named by the view's
** "toolbarid" (a toolbar group names one per side; a plain toolbar name
** serves the bottom only). A pinned toolbar takes room in the window's
** layout; an unpinned one hides past the patcher's edge and slides in
** while the pointer rests near that edge (toolbar mode 2 only). A pin on
** the edge facing the patcher toggles the state, kept in the patcher's
** "…toolbarpinned" attributes; a pop-up click opens a menu that adds or
** removes items. Main thread only.
*/
#pragma once

#include "windows/toolbars/patcher_toolbar_item_component.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class PatcherFrameComponent;
class PatcherToolbarItemFactory;
class PatcherToolbarPinComponent;
class PatcherToolbarPatcherComponentMouseListener;
class PatcherToolbarEditorMouseListener;
struct _jtoolbaritem;

class PatcherToolbarComponent : public juce::Toolbar {
public:
    // The side, a 32-bit value: 0 bottom (the interface file's plain
    // "toolbar"), 1 top, 2 left, 3 right.
    enum Position : int32_t { bottom = 0, top = 1, left = 2, right = 3 };
    // Held by the frame: 0 no toolbar, 1 every toolbar with items, 2 the
    // pinned ones, the others sliding in on demand.
    enum PatcherToolbarMode : int32_t { noToolbars = 0, allToolbars = 1, dynamicToolbars = 2 };
    static constexpr int thickness = 34;
    static constexpr int slideMs = 250;
    static constexpr int activationMargin = 4;
    // Ids of the items the edit menu offers: removing, else the n-th addable.
    static constexpr int removeItemId = 5000;

    PatcherToolbarComponent(PatcherFrameComponent *frame, Position position);
    ~PatcherToolbarComponent() override;

    PatcherFrameComponent *getFrame() const { return frame_; }
    Position getPosition() const { return position_; }
    symbol *getToolbarName() const { return name_; }
    PatcherToolbarItemFactory *getFactory() const { return factory_.get(); }
    PatcherToolbarPinComponent *getPin() const { return pin_.get(); }
    PatcherToolbarPatcherComponentMouseListener *getPatcherListener() const { return patcherListener_.get(); }
    bool isPinned() const { return pinned_ != 0; }
    // Whether an unpinned toolbar is slid in now.
    bool isShown() const { return shown_ != 0; }
    int getLockCount() const { return lockCount_; }
    bool isPointerInside() const { return pointerInside_ != 0; }
    void setPointerInside(bool inside);
    // When the pointer last left one of the items: a caption shows at once
    // when the pointer moves on to the next item soon after.
    juce::int64 getLastItemExit() const { return lastItemExit_; }
    void setLastItemExit(juce::int64 ms) { lastItemExit_ = ms; }
    int getToolbarMode() const;
    object *getActivePatcherview() const;

    // False in mode 0, true in mode 1, the pinned state in mode 2.
    bool shouldToolbarBeShowing(int mode) const;
    bool shouldToolbarBeShowing() const;

    // Ignored when unchanged or without items; with notify the frame
    // lays the window out again around the new state.
    void setToolbarPinned(bool pinned, bool notify);
    void setAllToolbarsPinned(bool pinned);
    symbol *getPinnedPatcherAttributeName() const;
    bool getPatcherToolbarPinnedAttribute() const;
    bool getPatcherToolbarPinnedLastSave(object *patcher) const;
    void showDynamicToolbar(bool animate);
    void hideDynamicToolbar(bool animate);
    void lockDynamicToolbar(bool lock);
    juce::Rectangle<int> getBoundsForDynamicLayout() const;
    bool isAnimating() const;

    // Refreshes every item's enable, toggle and caption state.
    void updateToolbar();
    // Rebuilds the items from the active view's "toolbarid".
    void toolbarChanged();
    void init();
    // On a window's activation change or an open transaction: refreshes
    // the items and slides an unpinned toolbar out.
    void updateTimer();

    // The first item that shows the named command, menu or control, or null.
    PatcherToolbarItemComponent *getToolbarItemComponent(symbol *name) const;
    // Appends an item for a command, menu or control name outside the
    // interface file's definitions (a window's own toolbar) and shows the
    // toolbar. Such items survive rebuilds.
    void addCommandItem(symbol *name);

    bool isWindowActive() const;
    bool captionWouldBeOverTabs() const;
    // The addable items: allowed in this view but not shown now.
    void getItemsToAdd(std::vector<_jtoolbaritem *> &list) const;
    // What the edit menu offers for a clicked item (null: the bare
    // toolbar): its entries (id, text; id 0 a separator) and the records
    // they stand for. False when it offers nothing.
    struct EditMenu {
        _jtoolbaritem *removable = nullptr;
        std::vector<_jtoolbaritem *> addable;
        std::vector<std::pair<int, std::string>> entries;
    };
    bool buildEditMenu(PatcherToolbarItemComponent *item, EditMenu &menu) const;
    // Sends the patcher what the chosen id asks and rebuilds the items.
    void chooseFromEditMenu(const EditMenu &menu, int id);
    void showEditMenu(juce::Point<int> screen, PatcherToolbarItemComponent *item);
    int findMidpointSpaceBetweenIcons() const;
    void positionPin();

    void mouseDown(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;
    void resized() override;
    void moved() override;

private:
    void updateToolbarBounds(int ms);

    PatcherFrameComponent *frame_;
    symbol *name_ = nullptr;
    Position position_;
    std::unique_ptr<PatcherToolbarItemFactory> factory_;
    char pinned_ = 1;
    char shown_ = 1;
    int lockCount_ = 0;
    std::unique_ptr<PatcherToolbarPatcherComponentMouseListener> patcherListener_;
    char lastActive_ = 0;
    std::unique_ptr<PatcherToolbarPinComponent> pin_;
    char pointerInside_ = 0;
    std::unique_ptr<PatcherToolbarEditorMouseListener> editorListener_;
    juce::int64 lastItemExit_ = 0;
    // Items added by name, owned here: they are no interface file's.
    std::vector<_jtoolbaritem *> extraItems_;
    // Set while the toolbar is taken down: clearing lays it out, which
    // must neither build items again nor ask a view going away for them.
    bool closing_ = false;
};
