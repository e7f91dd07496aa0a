/*
** patcherview/canvas/patcher_component.h
** The component that draws and edits one patcher view. Inside it lives a
** fixed tree: a scrolling viewport showing a content component, in it a
** very large canvas component whose pixels are world coordinates, and in
** that six layers, from the bottom: background boxes, boxes, patch lines,
** tools, hide-when-dragging handles, patching tools. The component keeps
** the zoom controller and the canvas extent around the boxes; box and
** line components, selections and pointer gestures grow here.
*/
#pragma once

#include "patcherview/canvas/patcher_layer_component.h"
#include "patcherview/components/zoom_controller.h"

#include "qor/geometry.h"
#include "qor/hashtab.h"
#include "qor/qelem.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class BoxComponent;
class PatchlineHandleComponent;
class PatcherContentComponent;
class PatcherViewport;

class PatcherComponent : public juce::Component,
                         public juce::DragAndDropContainer,
                         public juce::TooltipClient {
public:
    // Milliseconds: boxes and lines fading in or out, animated scrolls.
    static int64_t s_boxfadetime;
    static int64_t s_scrollanimatetime;
    // The "patcher_boxsnapmargin" preference.
    static int64_t s_boxsnapmargin;

    // Named properties of canvas components.
    static const juce::Identifier PROP_SELECTED;
    static const juce::Identifier PROP_START_X;
    static const juce::Identifier PROP_START_Y;
    static const juce::Identifier PROP_START_WIDTH;
    static const juce::Identifier PROP_START_HEIGHT;
    static const juce::Identifier PROP_START_FONTSIZE;
    static const juce::Identifier PROP_SELECTED_AT_DRAG_START;

    PatcherComponent(object *patcher, object *patcherview);
    ~PatcherComponent() override;

    object *getPatcher() const { return patcher_; }
    object *getPatcherView() const { return view_; }
    object *getController() const { return controller_; }

    // ---- construction and display ----
    void initBoundsAndVisibility();
    void updateVisibilityOfContent(bool animate);
    void freeCachedImages();
    bool hitTest(int x, int y) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void grabKeyboardFocus();
    void resized() override;
    void mouseMagnify(const juce::MouseEvent &e, float scaleFactor) override;
    juce::String getTooltip() override;

    // The fade time the last updateVisibilityOfContent used (milliseconds).
    int64_t getContentFadeTime() const { return content_fade_time_; }

    void patchernotify_rect();
    void patchernotify_bgcolor();
    void patchernotify_free() {}
    void patchernotify_bglocked();
    void patcherviewnotify_viewspan() { doUpdateBounds(); }

    // ---- accessors ----
    PatcherViewport *getViewport() const { return viewport_.get(); }
    PatcherContentComponent *getContentComponent() const { return content_.get(); }
    juce::Component *getCanvasComponent() const { return canvas_.get(); }
    PatcherLayerComponent *getBoxLayer() const { return box_layer_.get(); }
    PatcherLayerComponent *getBackgroundBoxLayer() const { return background_layer_.get(); }
    PatcherLayerComponent *getPatchlineLayer() const { return line_layer_.get(); }
    PatcherLayerComponent *getHideWhenDraggingLayer() const { return hide_layer_.get(); }
    PatcherLayerComponent *getToolsLayer() const { return tools_layer_.get(); }
    PatcherLayerComponent *getPatchingToolsLayer() const { return patching_tools_layer_.get(); }
    juce::Component *getMappingOverlayComponent() const;
    ZoomController *getZoomController() const { return zoom_.get(); }
    bool getLocked() const;
    bool getPresentation() const;
    // Null until box components exist for the box.
    BoxComponent *boxComponentFromBox(object *box) const;
    bool getAutoLockUnselected(BoxComponent *box) const;
    // The box whose parameter is being mapped; with reveal, the view is
    // asked to show it.
    void setLearningFocusBox(BoxComponent *box, bool reveal);
    BoxComponent *getLearningFocusBox() const { return learning_focus_; }
    void freeInspectorButtonIfSafe();

    // ---- the box being edited ----
    // Nothing while the message debugger steps a trace or when the box has
    // no component.
    void beginEditBox(object *box, char *text);
    void setEditBoxHighlightedRegion(int start, int end);
    void setEditBoxCaretPosition(int position);
    // The component of the edited box once its edit ended (the edit may
    // replace the box); null when no box was edited.
    BoxComponent *endEditBox();
    // The outermost canvas among this one's parents (a view shown inside
    // a box is a canvas inside another), or this one.
    PatcherComponent *getTopLevelPatcherComponent();

    // ---- extent, zoom, scrolling and coordinates ----
    double getZoomFactor() const { return zoom_ ? zoom_->getZoomFactor() : 1.0; }
    // False, and nothing changes, unless the factor is a positive finite
    // number; else as ZoomTo without an anchor.
    bool setZoomFactor(double zoom);
    void ZoomTo(double zoom, bool anchored, qpt anchor);
    void componentPositionToCanvas(juce::Component *c, int x, int y, double &cx, double &cy);
    void canvasToComponentPosition(juce::Component *c, double cx, double cy, int &x, int &y);
    void worldToCanvas(int x, int y, double &cx, double &cy);
    void screenToCanvas(int x, int y, double &cx, double &cy);
    void canvasToScreen(double cx, double cy, int &x, int &y);
    // The canvas rectangle the viewport shows (the view position to the
    // view position plus the largest visible size).
    qrect getVisibleCanvasRect();
    void doUpdateBounds();
    // Asks for doUpdateBounds on the next pass of the main queue.
    void requestUpdateBounds();
    // While held, doUpdateBounds changes nothing (gestures hold it).
    void setUpdateBoundsHold(bool hold) { bounds_hold_ = hold; }
    void scrollViewportTo(const qpt *p, bool animate);
    void scrollViewportToShow(const qrect *r, bool animate);
    void scrollSelectedObjectsIntoView(bool animate);
    // The boxes selected in this view (none until selections exist).
    std::vector<object *> getSelectedBoxes() const;
    // Shows the boxes with a margin of 20 canvas units where the visible
    // area allows.
    void scrollBoxesIntoView(const std::vector<object *> &boxes, bool animate);

    // ---- gestures read by the content component ----
    bool isRubberBandActive() const { return rubber_band_; }
    juce::Rectangle<int> getRubberBandRect() const { return rubber_band_rect_; }
    bool isDragAndDropActive() const { return drag_and_drop_active_; }
    // Boxes are being moved or sized, a patch line is being connected:
    // box components draw less while these hold.
    bool isMovingBoxes() const { return moving_boxes_; }
    bool isSizingBoxes() const { return sizing_boxes_; }
    bool isConnecting() const { return connecting_; }
    void setMovingBoxes(bool on) { moving_boxes_ = on; }
    void setSizingBoxes(bool on) { sizing_boxes_ = on; }
    void setConnecting(bool on) { connecting_ = on; }

    // ---- box components ----
    // Files the component as the box's in this canvas (null forgets it).
    void setBoxComponentForBox(object *box, BoxComponent *component);
    // A component's last word: its box table entry goes, and so does every
    // reference this canvas keeps to it.
    void notifyBoxComponentIsAboutToDie(BoxComponent *component, object *box);
    // The box component holding an unlocked interaction; both the old and
    // the new one repaint when it changes.
    void setCurrentUseBox(BoxComponent *box);
    BoxComponent *getCurrentUseBox() const { return use_box_; }

private:
    void makeLayers();
    void placeLayers();
    void stackLayers(bool locked, bool presentation);
    void keepScrollAcrossExtentChange();
    qpt canvasPointAtViewPosition();
    void contentPositionOfCanvas(double cx, double cy, int &x, int &y);
    object *boxOfComponent(BoxComponent *component) const;
    void applyScrollBarCorrection(double &right, double &bottom, const qrect &span, double left,
                                  double top);
    static void boundsRequestRun(void *owner);

    object *patcher_;
    object *view_;
    object *controller_ = nullptr;
    bool segmented_cord_ = false;
    bool continued_connection_ = false;
    bool lines_shown_unlocked_ = true;
    std::unique_ptr<ZoomController> zoom_;
    std::unique_ptr<PatcherViewport> viewport_;
    std::unique_ptr<PatcherContentComponent> content_;
    std::unique_ptr<juce::Component> canvas_;
    std::unique_ptr<PatcherLayerComponent> background_layer_, box_layer_, line_layer_,
        hide_layer_, tools_layer_, patching_tools_layer_;
    long press_index_ = -1;
    int sizing_mode_ = 9;
    bool rubber_band_ = false;
    juce::Rectangle<int> rubber_band_rect_;
    bool drag_and_drop_active_ = false;
    hashtab *box_table_ = nullptr;  // box object -> BoxComponent, values not owned
    hashtab *line_table_ = nullptr; // line object -> PatchlineComponent, values not owned
    qelem *bounds_request_ = nullptr;
    bool bounds_hold_ = false;
    int64_t content_fade_time_ = 0;
    BoxComponent *learning_focus_ = nullptr; // not owned
    BoxComponent *edit_box_ = nullptr;       // not owned
    BoxComponent *use_box_ = nullptr;        // not owned
    bool moving_boxes_ = false, sizing_boxes_ = false, connecting_ = false;
    std::unique_ptr<juce::Component> inspector_button_;
    double last_magnify_zoom_ = 1.0;
    double last_magnify_time_ = 0;
};
