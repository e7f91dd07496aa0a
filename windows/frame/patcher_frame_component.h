/*
** windows/frame/patcher_frame_component.h
** The content of a patcher document window (and of a view shown in
** another window's drawer): the canvas, or the tabs while the patcher has
** tabs, four toolbars, the bar slots with the find bar and the message
** bar, the drawer with its divider at the right edge, the save-by-name
** field and an optional click screen. It lays them out, converts between
** the window's and the patcher's bounds, and grows or shrinks the window
** (or, when it cannot grow, the patcher) in a 200 ms animation when a
** toolbar is pinned, the toolbar mode changes or the drawer opens or
** closes. Main thread only.
**
** The frame's implementation is split by topic: construction
** (patcher_frame_component.cpp), layout, conversions, window resize,
** drawer, bars, tabs and click screen (patcher_frame_*.cpp).
*/
#pragma once

#include "windows/frame/divider_component_listener.h"
#include "windows/frame/bars/find_component.h"
#include "windows/frame/bars/message_bar_component.h"
#include "windows/toolbars/patcher_toolbar_component.h"
#include "windows/wind/patcher_window_frame.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DividerComponent;
class DrawerComponent;
class PatcherFrameBarContainerComponent;
class PatcherFrameClickScreenComponent;
class PatcherFrameComponentFocusContainer;
struct _rect;

class PatcherFrameComponent : public juce::Component,
                              public juce::ComponentListener,
                              public MessageBarComponentListener,
                              public juce::ChangeListener,
                              public DividerComponentListener,
                              public PatcherWindowFrame {
public:
    static constexpr int resizeMs = 200;
    static constexpr int findBarMs = 150;
    static constexpr int messageBarMs = 250;
    static constexpr int tabBarDepth = 26;
    // The least room beside the window for a drawer that grows it, and
    // the margin it keeps from the monitor's edge.
    static constexpr int drawerLeastRoom = 280;
    static constexpr int drawerRoomMargin = 10;
    // A drawer dragged narrower than this closes.
    static constexpr int drawerCloseWidth = 50;

    explicit PatcherFrameComponent(object *patcherview);
    ~PatcherFrameComponent() override;

    void paint(juce::Graphics &g) override;
    void resized() override;

    void componentMovedOrResized(juce::Component &component, bool wasMoved, bool wasResized) override;
    void messageBarClicked(MessageBarComponent *bar) override;
    void messageBarClearButtonClicked(MessageBarComponent *bar) override;
    void messageBarLinkButtonClicked(MessageBarComponent *bar, juce::Button *button) override;
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;
    void dividerBarDragStart() override;
    void dividerBarDragged(int newWidth, int height) override;
    void dividerBarDragStop(const juce::Rectangle<int> &startBounds) override;

    void setToolbarMode(PatcherToolbarComponent::PatcherToolbarMode mode, bool animate);
    int getToolbarMode() const { return toolbarMode_; }
    void setFindVisible(bool visible, bool selectAllVisible);
    bool isFindVisible() const;
    bool isFormatPaletteVisible() const;
    void showSaveByName(object *owner);
    object *getPatcherview() const { return patcherview_; }
    object *getActivePatcherview() const;
    juce::Component *getActivePatcherComponent() const;
    juce::Component *getComponentForPatcher() const;
    void updateTabs();
    void layout(int drawerWidth);
    void updateWindowBounds();
    void cancelCurrentWindowAnimation();
    void notifyToolbarPinChanged(PatcherToolbarComponent *toolbar);
    void invalidateToolbar();
    void toolbarChanged();
    void updateToolbarTimers();
    PatcherToolbarComponent *getPatcherToolbarComponent(int position) const;
    juce::Component *getToolbarItemForCommand(symbol *command) const;
    void openDrawer(juce::Component *content);
    void closeDrawer();
    int getDrawerWidth() const;
    int getToolbarHeightForLayout(const PatcherToolbarComponent *toolbar) const;
    int getToolbarWidthForLayout(const PatcherToolbarComponent *toolbar) const;
    int getHeightOfTopBarsThatCurrentlyConsumePatcherSpace() const;
    int getHeightOfAllTopBars() const;
    int getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() const;
    bool anyTopBarsHaveFocus() const;
    juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> patcher) override;
    juce::Rectangle<int> getPatcherComponentBoundsForWindowBounds(juce::Rectangle<int> window) override;
    juce::Rectangle<int> getBoundsForPatcherAndVisibleBars() const;
    void getMonitorRectReducedByWindowBorders(juce::Rectangle<int> &monitor) const;
    void adjustPatcherRectForSave(_rect *rect) const;
    void updateObtrusiveErrors();
    void addClickScreen(object *owner, juce::BorderSize<int> sides);
    void removeClickScreen();
    void sizeClickScreen();

    // What the tests and the window read of the frame's state.
    PatcherFrameComponentFocusContainer *getFocusContainer() const { return focusContainer_.get(); }
    juce::Component *getPatcherComponent() const { return patcherComponent_.getComponent(); }
    DrawerComponent *getDrawer() const { return drawer_.get(); }
    DividerComponent *getDivider() const { return divider_.get(); }
    PatcherFrameBarContainerComponent *getPaletteSlot() const { return paletteSlot_.get(); }
    PatcherFrameBarContainerComponent *getFindSlot() const { return findSlot_.get(); }
    PatcherFrameBarContainerComponent *getMessageSlot() const { return messageSlot_.get(); }
    FindComponent *getFindBar() const { return findBar_.get(); }
    MessageBarComponent *getMessageBar() const { return messageBar_.get(); }
    juce::Component *getSaveByName() const { return saveByName_.get(); }
    PatcherFrameClickScreenComponent *getClickScreen() const { return clickScreen_.get(); }
    juce::Component *getTabComponent() const { return tabComponent_.getComponent(); }
    bool isDrawerOpen() const { return drawerOpen_; }
    bool isWindowAnimating() const { return windowAnimating_; }
    bool isPatcherAnimating() const { return patcherAnimating_; }
    bool cannotGrow() const { return cannotGrow_; }
    juce::Component *getResizeAnchor() const { return resizeAnchor_; }
    bool isKiosk() const { return kiosk_; }
    // The window's full-screen state, through its toolkit window.
    bool isWindowFullScreen() const;

private:
    friend class PatcherFrameComponentFocusContainer;
    struct Measures {
        int top, left, right, bottom, bars, divider;
    };
    Measures measure() const;
    bool drawerShown() const;
    bool drawerFollowsWindow() const;
    void updateKiosk();
    void placeToolbars(juce::Rectangle<int> p, const Measures &m);
    void shiftForTarget(juce::Rectangle<int> p);
    void endOfResize();
    void animateWindowTo(juce::Rectangle<int> r);
    void animatePatcherTo(juce::Rectangle<int> r);
    void makeBars();
    object *patcher() const;
    void fitRoomForDrawer(const juce::Rectangle<int> &monitor, int &dw);

    object *patcherview_;
    juce::Component::SafePointer<juce::Component> tabComponent_;
    juce::Component::SafePointer<juce::Component> patcherComponent_;
    std::unique_ptr<MessageBarComponent> messageBar_;
    std::unique_ptr<FindComponent> findBar_;
    std::unique_ptr<PatcherFrameComponentFocusContainer> focusContainer_;
    std::unique_ptr<PatcherToolbarComponent> toolbars_[4];
    int32_t toolbarMode_ = 1;
    std::unique_ptr<DividerComponent> divider_;
    std::unique_ptr<DrawerComponent> drawer_;
    bool windowAnimating_ = false;
    bool patcherAnimating_ = false;
    juce::Component *resizeAnchor_ = nullptr;
    bool drawerOpen_ = false;
    bool kiosk_ = false;
    bool modeChangePending_ = false;
    juce::Rectangle<int> targetPatcherBounds_;
    bool cannotGrow_ = false;
    bool layingOut_ = false;
    juce::Point<int> savedViewPosition_, scrolledViewPosition_;
    std::unique_ptr<PatcherFrameClickScreenComponent> clickScreen_;
    std::unique_ptr<juce::Component> saveByName_;
    juce::BorderSize<int> clickScreenSides_;
    std::unique_ptr<PatcherFrameBarContainerComponent> paletteSlot_, findSlot_, messageSlot_;
};
