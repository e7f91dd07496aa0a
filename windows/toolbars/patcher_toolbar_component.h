/*
** windows/toolbars/patcher_toolbar_component.h
** One of the four toolbars around a patcher's canvas, in the form the
** window frame needs before the full toolbar with its interface-file items,
** pin and edit menu is built: a toolkit toolbar with a side, a pinned and a
** slid-in state, a lock, and items naming commands. It starts item-less,
** hidden, 34 pixels thick and pinned; addCommandItem gives it items (the
** interface file's items come with the full toolbar). Main thread only.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PatcherFrameComponent;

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

    PatcherToolbarComponent(PatcherFrameComponent *frame, Position position);
    ~PatcherToolbarComponent() override;

    Position getPosition() const { return position_; }
    bool isPinned() const { return pinned_ != 0; }
    // Whether an unpinned toolbar is slid in now.
    bool isShown() const { return shown_ != 0; }
    int getLockCount() const { return lockCount_; }
    // False in mode 0, true in mode 1, the pinned state in mode 2.
    bool shouldToolbarBeShowing(int mode) const;
    bool shouldToolbarBeShowing() const;

    // Ignored when unchanged or without items; with notify the frame
    // lays the window out again around the new state.
    void setToolbarPinned(bool pinned, bool notify);
    void showDynamicToolbar(bool animate);
    void hideDynamicToolbar(bool animate);
    void lockDynamicToolbar(bool lock);
    juce::Rectangle<int> getBoundsForDynamicLayout() const;

    // The stand-in has no item states to refresh and no definitions to
    // read: these keep the frame's calls in place.
    void updateToolbar();
    void toolbarChanged();
    void updateTimer();

    // The first item that shows the command, or null.
    juce::ToolbarItemComponent *getToolbarItemComponent(symbol *command) const;
    // Appends an item showing a command and makes the toolbar visible.
    void addCommandItem(symbol *command);

    void mouseDown(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &g) override;

private:
    class Factory;
    void moveTo(juce::Rectangle<int> bounds, int ms);

    PatcherFrameComponent *frame_;
    Position position_;
    char pinned_ = 1;
    char shown_ = 1;
    int lockCount_ = 0;
    std::vector<symbol *> commands_;
    std::unique_ptr<Factory> factory_;
};
