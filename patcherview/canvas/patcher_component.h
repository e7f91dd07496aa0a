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

#include "patcherview/canvas/patcher_component_listener.h"
#include "patcherview/canvas/patcher_layer_component.h"
#include "patcherview/components/sizing_mode.h"
#include "patcherview/components/zoom_controller.h"
#include "patcherview/dragdrop/drag_recipient.h"

#include "graphics/lookandfeel/qor_tooltip_client.h"
#include "styles/colorpanel/color_selection_source.h"

#include "qor/geometry.h"
#include "qor/hashtab.h"
#include "qor/qelem.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class BoxComponent;
class BoxScalingComponent;
class BoxSizingComponent;
class InspectorButtonComponent;
class PatchlineComponent;
class SelectableComponent;
class SelectedComponentSet;
struct _pvselinfo;
class PatchlineHandleComponent;
class PatcherContentComponent;
class PatcherViewport;

// Whether the box sits in a chain it can leave (every line at its inlet 0
// and outlet 0, every pair joinable), and joining those lines through it.
bool canBoxBeExtracted(object *patcher, object *box);
void extractBox(object *patcher, object *box);

class PatcherComponent : public juce::Component,
                         public juce::DragAndDropContainer,
                         public DragRecipient,
                         public QorTooltipClient,
                         public qor::ColorSelectionSource {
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

    // ---- drop target and hints (patcher_component_drop.cpp) ----
    // The patcher hears the drag; the view goes along with every message.
    object *getDragReceiver() override { return patcher_; }
    object *getDragReference() override { return view_; }
    // Hovering snaps the point, showing guides.
    void itemDragMove(const SourceDetails &details) override;
    void itemDragExit(const SourceDetails &details) override;
    // Snaps p (this component's coordinates) to box edges or the grid.
    void itemSnapDragPosition(const SourceDetails &details, juce::Point<int> &p) override;
    void itemDropped(const SourceDetails &details) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;
    // Nonzero while a drag hovers over the view: the content draws the
    // drop frame.
    void setDragAndDropActive(int active);
    // In a locked view, the topmost box under the pointer with a hint.
    QorTooltipClient *getTooltipClientForHintObjectUnderMouse();
    void updateTooltipBounds(const juce::String &text, juce::Point<int> position,
                             juce::Rectangle<int> area, juce::Rectangle<int> &bounds) override;
    int getDelayBeforeTipAppears() override;
    void deleteDropGuides();

    // The fade time the last updateVisibilityOfContent used (milliseconds).
    int64_t getContentFadeTime() const { return content_fade_time_; }

    void patchernotify_rect();
    void patchernotify_bgcolor();
    void patchernotify_free() {}
    void patchernotify_bglocked();
    void patcherviewnotify_viewspan() { doUpdateBounds(); }

    // ---- the document's notices: one box, one line, or the view ----
    // A box or line without a component here changes nothing, except
    // that the notices that move the extent still ask for its update.
    void boxnotify_rect(object *box);
    void boxnotify_hidden(object *box);
    void boxnotify_canhilite(object *box);
    void boxnotify_background(object *box);
    void boxnotify_ignoreclick(object *box);
    void boxnotify_newobject(object *box);
    void boxnotify_free(object *box);
    void boxnotify_redraw(object *box);
    void boxnotify_redrawcontents(object *box);
    void boxnotify_color(object *box);
    void boxnotify_textmargins(object *box);
    void boxnotify_grabfocus(object *box);
    void boxnotify_zorder(object *box);
    void boxnotify_outline(object *box);
    void boxnotify_inletoutlet(object *box);
    void boxnotify_presentation_rect(object *box);
    void boxnotify_presentation(object *box);
    void boxnotify_opaque(object *box);
    void boxnotify_useimagebuffer(object *box);
    void boxnotify_annotation(object *box);
    void boxnotify_textchanged(object *box);
    void boxnotify_textcolor(object *box);
    void boxnotify_readonly(object *box);
    void boxnotify_wordwrap(object *box);
    void boxnotify_useellipsis(object *box);
    void boxnotify_autoscroll(object *box);
    void boxnotify_wantsreturn(object *box);
    void boxnotify_wantstab(object *box);
    void boxnotify_editonclick(object *box);
    void boxnotify_showcaption(object *) {}
    void boxnotify_hidecaption(object *) {}
    void linenotify_newobject(object *line);
    void linenotify_hidden(object *line);
    void linenotify_free(object *line);
    void linenotify_linechanged(object *line);
    void linenotify_color(object *line);
    void linenotify_addwiretap(object *line);
    void linenotify_removewiretap(object *line);
    void linenotify_pulsate(object *line);
    void linenotify_watchpoint_gotmessage(object *line);
    void patcherviewnotify_presentation();
    void patcherviewnotify_activate(bool active);
    // The overlay shows the mapping of a kind in a colour. Switched on,
    // the first selected box that is a parameter becomes the learning
    // focus and the selections clear.
    void patcherviewnotify_mappingenabled(bool enabled, symbol *kind, struct _jrgb *colour);
    // Every box from the back as the document draws them, then every
    // line, as if each had just been announced: the canvas of a view
    // made for a patcher that has content already.
    void fillFromPatcher();
    // A line component leaves its table as it dies; nothing is freed here.
    void notifyPatchlineComponentIsAboutToDie(PatchlineComponent *component, object *line);
    // Sizing handles: the canvas owns them, the box selection asks for
    // them; freeing takes every handle of the box component.
    BoxSizingComponent *createBoxSizingComponent(BoxComponent *box, SizingMode mode,
                                                 SizingMode position);
    void freeBoxSizingComponentsForBoxComponent(BoxComponent *box);
    const std::vector<std::unique_ptr<BoxSizingComponent>> &getBoxSizingComponents() const {
        return sizing_handles_;
    }
    // The patch-line handle under the pointer or being dragged, while it
    // still exists.
    PatchlineHandleComponent *getActivePatchlineHandleComponent() const;
    void setActivePatchlineHandleComponent(PatchlineHandleComponent *handle);
    PatchlineComponent *lineComponentFromLine(object *line) const;
    int getNumBoxComponents() const { return int(box_components_.size()); }
    // The box components in the canvas's order, 0 to getNumBoxComponents() - 1.
    BoxComponent *getBoxComponent(int i) const { return box_components_.at(size_t(i)).get(); }
    int getNumPatchlineComponents() const { return int(line_components_.size()); }

    // ---- feedback listeners, owned, called from the last added ----
    void addListener(std::unique_ptr<PatcherComponentListener> listener);
    int getNumListeners() const { return int(listeners_.size()); }
    PatcherComponentListener *getListener(int i) const { return listeners_.at(size_t(i)).get(); }
    template <typename Call> void callListeners(Call call) {
        for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
            call(**it);
    }
    // The open-rectangle gesture's sides and the rectangle at its press.
    void getOpenRectGesture(bool &width, bool &height, bool &device, qrect &start) const {
        width = openrect_width_;
        height = openrect_height_;
        device = openrect_device_;
        start = openrect_start_;
    }

    // ---- pointer state the notices end or clear ----
    // The component, hit type and index the pointer is near; the exit
    // and enter reports come with the target search.
    void updateMouseNearParameters(int type, juce::Component *component, long index);
    juce::Component *getMouseNearComponent() const { return mouse_near_.getComponent(); }
    int getMouseNearType() const { return mouse_near_type_; }
    long getMouseNearIndex() const { return mouse_near_index_; }
    PatchlineComponent *getMouseNearLine() const;
    // Newest first, at most ten canvas points; a press empties it.
    void addMousePositionToHistory(const juce::MouseEvent &e);
    void addCanvasPointToHistory(double cx, double cy);
    void clearMouseHistory() { history_count_ = 0; }
    int getMouseHistorySize() const { return history_count_; }
    // From the newest point 200 canvas units on, away from the oldest;
    // false while the pointer moved less than 4 units over the history.
    bool getMouseDragLine(juce::Line<float> &line);
    // The inlet (outlet) the pending lines would join if released at the
    // canvas point, stored as the mouse-near state.
    void updateHighlightedInletOrOutlet(double x, double y);

    // ---- drawing patch lines with the pointer ----
    // Lines being drawn by the pointer, not yet connected.
    const std::vector<object *> &getPendingLines() const { return pending_lines_; }
    object *startConnecting(object *box, long index, bool fromOutlet);
    void insertPendingLineEndpoint(object *line, const juce::Point<int> &p);
    void updatePendingLinesEndpoint(const juce::Point<int> &p);
    void finishPendingLine(const juce::MouseEvent &e);
    void abandonPendingLine(bool immediate);
    void handleDragConnection(const juce::MouseEvent &e);
    void setSegmentedCordMode(bool on) { segmented_cord_ = on; }
    bool getSegmentedCordMode() const { return segmented_cord_; }
    bool getContinuedConnection() const { return continued_connection_; }
    // A lone unconnected box dragged with Shift over a line that could run
    // through it: the line is remembered and lit; the release puts the
    // box into it (true when it did).
    void handleDragBoxOverLineHitTest(const juce::MouseEvent &e);
    void clearDragBoxOverLineState();
    bool handleDragBoxOverLineMouseUp();
    PatchlineComponent *getDragBoxOverLine() const;
    bool isReconnecting() const { return reconnecting_; }
    double getFanOutPitch() const { return fan_pitch_; }
    // A press on a component starts a gesture that its release ends;
    // the editing decisions grow here. True: the component handles the
    // event itself.
    bool mouseDown(const juce::MouseEvent &e, juce::Component *component);
    // A press on a box with what its hit test found: hit 4 is a sizing
    // handle, index its mode; 7, the frame band, counts as the body.
    bool mouseDown(const juce::MouseEvent &e, juce::Component *component, int hit, long index,
                   bool editOnRelease, bool wantsInteraction);
    bool mouseDrag(const juce::MouseEvent &e, juce::Component *component);
    bool mouseUp(const juce::MouseEvent &e, juce::Component *component);
    bool mouseEnter(const juce::MouseEvent &e, juce::Component *component);
    bool mouseMove(const juce::MouseEvent &e, juce::Component *component);
    bool mouseExit(const juce::MouseEvent &e, juce::Component *component);
    bool mouseDoubleClick(const juce::MouseEvent &e, juce::Component *component);
    bool mouseWheelMoveOverBox(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel,
                               juce::Component *component);
    // The empty canvas: rubber bands, lines, the open rectangle, scrolling.
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &) override {}
    // A canvas shown inside a box tells the enclosing patcher's box
    // listeners when the pointer comes onto or leaves that box.
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    using juce::Component::mouseWheelMove;
    void beginMouseDown(const juce::MouseEvent &e, juce::Component *pressed);
    bool insideMouseDownForEvent(const juce::MouseEvent &e) const;
    PatchlineComponent *getPatchLineForMouseEvent(const juce::MouseEvent &e, int *segment);
    void handleClickOnPatchline(const juce::MouseEvent &e, PatchlineComponent *line, int segment);
    void handleDragPatchline(const juce::MouseEvent &e);
    bool canSizeOpenRect(const juce::MouseEvent &e, bool &width, bool &height, bool &device);
    void selectWithin(bool boxes, bool lines, juce::Rectangle<int> *area, bool toggle);
    void repaintDragRect();
    void handleDragScroll(const juce::MouseEvent &e);
    void handleDragAutoScroll(const juce::MouseEvent &e);
    void showObjectPalette(const juce::MouseEvent &e);
    // A contextual click (the right button, or Control) pops up a menu of
    // the interface file over the view's window at the pointer: on the
    // empty canvas the patcher's, "lockedpatchercontextmenu" in a locked
    // view, else "patchercontextmenu_" and the patcher's class namespace,
    // or "patchercontextmenu" when the file has no menu of that name; on
    // a box of an unlocked view the selected boxes', "multiboxcontextmenu"
    // for several when the file has it, else "boxcontextmenu". False when
    // the file has no such menu, and for a patcher that cannot be edited.
    // Call it last: the menu waits in a nested loop, and its command may
    // close the view.
    bool showPatcherContextMenu(const juce::MouseEvent &e);
    // The box clicked lends the menu its object's own entries, listed
    // afresh for each showing (the view's "listboxcontextitems").
    bool showBoxContextMenu(const juce::MouseEvent &e, BoxComponent *clicked);
    // The box whose context menu is up, or null: it may go while the menu
    // waits.
    object *getContextMenuBox() const;
    symbol *getPatcherContextMenuName() const;
    symbol *getBoxContextMenuName() const;
    int getPressHit() const { return press_hit_; }
    long getPressIndex() const { return press_index_; }
    int getSizingMode() const { return sizing_mode_; }
    juce::Component *getPressedComponent() const { return pressed_.getComponent(); }
    // The mouse source of the press, -1 outside a press.
    int getPressSourceIndex() const { return press_source_; }

    // The selected boxes and lines go as one step; Shift on a lone box in
    // the middle of a chain extracts it, joining its lines through.
    void deleteSelection();

    // ---- moving and sizing boxes ----
    // One transaction from the begin to the end; a caller's open one is
    // reused and ended there too.
    void beginMoveSelectedBoxes(bool flag);
    void beginMoveBoxes(long count, atom *boxes, const char *action, bool flag);
    void moveBoxes(double dx, double dy);
    void endMoveBoxes();
    void beginSizeSelectedBoxes(bool flag, SizingMode mode);
    void beginSizeBoxes(long count, atom *boxes, bool flag, SizingMode mode);
    void sizeBoxes(double dx, double dy);
    void endSizeBoxes();
    static void constrainAspectRatio(SizingMode mode, double &x1, double &y1, double &x2,
                                     double &y2, qrect &start);
    long getCurrentBoxes(long *count, atom **boxes);
    void finishMoveOrSizeObjects();
    void getEffectiveSnapSettings(bool &grid, bool &objects);
    // An Option-drag's copies move in both displays' rectangles.
    void setBoxesDuplicated(bool on) { boxes_duplicated_ = on; }
    bool isTransactionOpen() const { return transaction_open_; }
    void setTransactionOpen(bool on) { transaction_open_ = on; }
    // Badges on boxes that would react to the dragged ones.
    void updateDragoverFeedback(bool final);
    void addDragoverFeedbackBadge(BoxComponent *box, object *target);
    void deleteAllDragoverFeedbackBadges();
    void forgetDragoverFeedbackFor(BoxComponent *box);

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
    // The round button beside the hovered box, while it shows.
    InspectorButtonComponent *getInspectorButton() const;
    // Opens the box's action menu from its round button, which goes. The
    // menu is not built yet: requests are only counted.
    void showCircleMenuFor(BoxComponent *box);
    int getCircleMenuRequests() const { return circle_menu_requests_; }
    // Shows the round button on a box hovered on its strip, or removes it
    // wherever it is not offered.
    void updateInspectorButton(const juce::MouseEvent &e, BoxComponent *box, int hit);

    // ---- the box being edited ----
    // Nothing while the message debugger steps a trace or when the box has
    // no component.
    void beginEditBox(object *box, char *text);
    void setEditBoxHighlightedRegion(int start, int end);
    void setEditBoxCaretPosition(int position);
    // The component of the edited box once its edit ended (the edit may
    // replace the box); null when no box was edited.
    BoxComponent *endEditBox();
    // The box whose text is edited, at most one in a whole nesting of
    // views; null when an edit ends.
    void setCurrentEditBox(BoxComponent *box);
    BoxComponent *getCurrentEditBox() const { return edit_box_; }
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
    // The boxes selected in this view, in selection order.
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

    // ---- selections as object atoms ----
    enum PatcherComponentSelection { BoxSelection = 1, LineSelection = 2 };
    SelectedComponentSet *getBoxSelection() const { return box_selection_.get(); }
    SelectedComponentSet *getLineSelection() const { return line_selection_.get(); }
    // -1, count 0 and no atoms while the view maps parameters.
    long getSelectedBoxes(long *count, atom **atoms, long before, long after);
    long getSelectedLines(long *count, atom **atoms);
    // Exactly the boxes (lines) named, in that order; objects without a
    // component here, and in presentation display boxes not in
    // presentation, are skipped. Lines are not selected in presentation.
    void setSelectedBoxes(long count, atom *atoms);
    void setSelectedLines(long count, atom *atoms);
    void deselectAll(PatcherComponentSelection which);
    void updateSelectedBoxesForView();
    BoxComponent *getGroupIndividualSelection() const { return group_individual_; }
    void setGroupIndividualSelection(BoxComponent *box) { group_individual_ = box; }
    // A click or band on a grouped box takes the whole group, or the box
    // alone once a member of its group is singled out: appended to list,
    // or made the box selection without one. False for an ungrouped box.
    bool handleBoxGroup(BoxComponent *box, juce::Array<SelectableComponent *> *list);
    // The box groups of the patcher shown (kept by the view until groups
    // have their own home): the members of the box's group, or null.
    const std::vector<object *> *getBoxGroupOf(object *box) const;
    bool isBoxGrouped(object *box) const { return getBoxGroupOf(box) != nullptr; }

    // ---- hidden content and snapshots ----
    // 0 and a new array, or -1, count 0 (the number found when memory ran
    // out) and no atoms when there are none.
    long getHiddenBoxes(long *count, atom **atoms);
    long getHiddenLines(long *count, atom **atoms);
    // Every box (line) with a component here is hidden exactly when named.
    long setHiddenBoxes(long count, atom *atoms);
    long setHiddenLines(long count, atom *atoms);
    // The view drawn without selection highlights, at scale 1; with
    // selectedOnly only the selected boxes and the lines between them.
    // area, in canvas units, limits it when it has a positive size.
    // Everything it changes to draw is put back.
    juce::Image createPatcherSnapshot(qrect *area, bool selectedOnly, bool noFade);

    // ---- selection services ----
    void addBoxesToSelection(long count, atom *atoms);
    void addLinesToSelection(long count, atom *atoms);
    bool isBoxSelected(object *box) const;
    long boxselectcount() const;
    long lineselectcount() const;
    void menu_selectioninfo(_pvselinfo *info);
    BoxComponent *getFocusedChildBoxComponent();
    // A selection changed; kind is the changed component's type.
    void notifySelectionChanged(symbol *kind);
    // The canvas point (-x, -y) becomes the visible area's top-left.
    void updateOffset(double x, double y);
    bool isBoxMapped(BoxComponent *box, symbol *kind);
    juce::Colour getCurrentBackgroundColour();
    juce::Colour getAssistanceBackgroundColor();
    juce::Colour getAssistanceTextColor();
    object *getDragReceiver() const { return patcher_; }
    object *getDragReference() const { return view_; }
    // The span of the last duplication (x, y, width, height); all 0: none.
    const double *getDuplicationSpan() const { return dup_span_; }
    void setDuplicationSpan(double x, double y, double w, double h);
    // Gesture flags a selection change reads.
    bool getInsideCanvasDrag() const { return inside_canvas_drag_; }
    void setInsideCanvasDrag(bool on) { inside_canvas_drag_ = on; }
    bool getPendingLineFinished() const { return pending_line_finished_; }
    void setPendingLineFinished(bool on) { pending_line_finished_ = on; }
    // ---- keys (patcher_component_keys.cpp) ----
    // What the content component hears: whether the key was used; key
    // state changes are never consumed.
    bool keyPressedFromContentComponent(const juce::KeyPress &key);
    bool keyStateChangedFromContentComponent(bool isKeyDown);
    void releaseKeysNoLongerDown(object *delegate);
    // The receiver's method for selector, called with (view, key code,
    // modifiers, character); true when it answers nonzero.
    bool sendKeyMessageToObject(object *receiver, const juce::KeyPress &key, symbol *selector);
    // The questions a box component asks before handling a key or the
    // focus itself: true when the box handles it.
    bool keyPressed(const juce::KeyPress &key, BoxComponent *box);
    bool focusGained(FocusChangeType cause, BoxComponent *box);
    bool keyPressed(const juce::KeyPress &) override { return false; }
    bool keyStateChanged(bool) override { return false; }
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType) override {}
    void focusOfChildComponentChanged(FocusChangeType) override {}
    // The key presses held down in the whole process, oldest first.
    static const std::vector<juce::KeyPress> &getCurrentKeysDown();

    // ---- edit commands (patcher_component_editcommands.cpp) ----
    // The edited text first, then a focused box that interacts as if
    // locked, then the selection through the editing controller.
    void menu_cut();
    void menu_copy(bool compressed);
    void menu_paste(bool atPointer);
    void menu_clear();
    // Copies offset by the user's last duplication offset while its span
    // is remembered, else by the controller's own.
    void menu_dup();
    void menu_reference();
    // The colour of the first selected line, else box; false, colour
    // untouched, with nothing selected.
    bool getColorOfSelection(struct _jrgba *colour) override;
    // The scaling overlay in a mode (0 scale, 1 space); the same mode
    // twice takes it away.
    void handle_scale_menu(int mode);
    BoxScalingComponent *getScalingComponent() const { return scaling_.get(); }
    bool isScaleActive() const;
    // Box components going with their canvas leave their edits unended:
    // ending one may replace the box while the canvas cannot hear of it.
    bool isBeingDestroyed() const { return being_destroyed_; }
    bool isScaleSpaceActive() const;

    // ---- overlays ----
    // Scrolls to show area when asked and both scroll bars are enabled.
    long reveal(qrect *area, bool scroll, bool animate);
    // A tinge over the area (scrolled to as reveal does): a flash or a
    // plain one, fading by itself unless kept. The canvas lists every
    // tinge until it goes.
    juce::Component *tinge(qrect *area, bool flash, bool scroll, bool animate, bool keep);
    void fadeTingeAndDelete(void *tinge, long time);
    const std::vector<juce::Component *> &getTinges() const { return tinges_; }
    // A tinge that deleted itself after its fade.
    void forgetTinge(juce::Component *tinge);
    juce::Component *getPaletteTarget() const { return target_.getComponent(); }
    juce::Component *getDisableScreen() const { return disable_screen_.get(); }
    void showTarget(int x, int y);
    void hideTarget();
    void setPatcherDisabled(bool disabled);
    void makeDeleterDisappear(void *deleter, PatchlineComponent *line);
    // Where a box made by a key or a menu goes: the canvas point under the
    // pointer, else the middle of what the view shows; on the grid when
    // the view snaps to it.
    void newBoxPlace(double &cx, double &cy);

private:
    bool routedToEditOrFocus(void (BoxComponent::*edit)(), const char *message);
    bool runKeyCommand(const juce::KeyPress &key);
    // The canvas point under the pointer; false when the pointer does not
    // show the canvas.
    bool pointerPlaceOnCanvas(double &cx, double &cy);
    void trackKeyDown(const juce::KeyPress &key, bool repeat);
    void updateBoxesForLock(bool locked);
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
    void endPressOn(juce::Component *component);
    void fadeAndHide(juce::Component *component, bool painted);
    object *nextReferenceBox(object *box, bool background) const;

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
    int sizing_mode_ = SIZING_NONE;
    int press_hit_ = 0;
    bool rubber_band_ = false;
    juce::Rectangle<int> rubber_band_rect_;
    bool drag_and_drop_active_ = false;
    std::unique_ptr<juce::Component> drop_guide_h_, drop_guide_v_;
    hashtab *box_table_ = nullptr;  // box object -> BoxComponent, values not owned
    hashtab *line_table_ = nullptr; // line object -> PatchlineComponent, values not owned
    qelem *bounds_request_ = nullptr;
    bool bounds_hold_ = false;
    int64_t content_fade_time_ = 0;
    BoxComponent *learning_focus_ = nullptr; // not owned
    BoxComponent *edit_box_ = nullptr;       // not owned
    // On the outermost canvas: the canvas whose box is edited.
    juce::Component::SafePointer<PatcherComponent> editing_canvas_;
    BoxComponent *use_box_ = nullptr;        // not owned
    juce::Component::SafePointer<BoxComponent> context_box_;
    bool moving_boxes_ = false, sizing_boxes_ = false, connecting_ = false;
    std::unique_ptr<juce::Component> inspector_button_;
    int circle_menu_requests_ = 0;
    double last_magnify_zoom_ = 1.0;
    double last_magnify_time_ = 0;
    // Owned in creation order; the tables only point into them.
    std::vector<std::unique_ptr<BoxComponent>> box_components_;
    int boxes_locked_ = -1; // the lock the box components last heard of

    std::vector<std::unique_ptr<PatchlineComponent>> line_components_;
    std::vector<std::unique_ptr<PatcherComponentListener>> listeners_;
    std::vector<object *> pending_lines_;
    bool connect_from_outlet_ = true;
    bool reconnecting_ = false, move_existing_lines_ = false;
    object *grabbed_box_ = nullptr; // not owned
    long grabbed_index_ = 0;
    double fan_pitch_ = 0;
    bool transaction_open_ = false;
    std::vector<BoxComponent *> current_boxes_; // not owned
    bool inside_mouse_down_ = false, press_locked_ = false;
    int press_source_type_ = 0, prev_press_hit_ = 0;
    juce::Point<int> last_position_;
    juce::Time press_time_;
    bool edit_on_release_ = false, added_by_shift_ = false;
    bool contextual_toggle_ = false, line_just_added_ = false;
    juce::Component::SafePointer<PatchlineComponent> drag_segment_;
    juce::Component::SafePointer<PatchlineComponent> drag_line_;
    int drag_line_segment_ = 0;
    bool drag_line_active_ = false;
    int drag_segment_index_ = 0;
    bool first_segment_step_ = false;
    bool drag_scroll_ = false;
    int scroll_acc_x_ = 0, scroll_acc_y_ = 0;
    bool openrect_width_ = false, openrect_height_ = false, openrect_device_ = false;
    qrect openrect_start_ = {0, 0, 0, 0};
    bool aborted_pending_ = false;
    bool being_destroyed_ = false;
    bool first_move_step_ = false, boxes_duplicated_ = false;
    // A fixed ring, newest first: the pointer's moves allocate nothing.
    static constexpr int kHistorySize = 10;
    juce::Point<float> history_[kHistorySize + 1];
    int history_count_ = 0;
    juce::Component::SafePointer<juce::Component> mouse_near_;
    int mouse_near_type_ = 0;
    long mouse_near_index_ = 0;
    juce::Component::SafePointer<juce::Component> pressed_;
    int press_source_ = -1;
    juce::Point<float> press_position_;
    juce::ModifierKeys press_mods_;

    // Selections live as long as the canvas; its destructor empties them
    // before the components they point to go.
    std::unique_ptr<SelectedComponentSet> box_selection_, line_selection_;
    BoxComponent *group_individual_ = nullptr; // not owned
    std::vector<std::unique_ptr<BoxSizingComponent>> sizing_handles_;
    juce::Component::SafePointer<juce::Component> active_handle_;
    std::vector<juce::Component *> tinges_;
    juce::Component::SafePointer<juce::Component> target_;
    std::unique_ptr<juce::Component> disable_screen_;
    double dup_span_[4] = {0, 0, 0, 0};
    std::unique_ptr<BoxScalingComponent> scaling_;
    // While keys are held, looks at them every tenth of a second: a key
    // released in a menu or dialog it opened is never heard here, and is
    // released then rather than at the next key typed.
    std::unique_ptr<juce::Timer> held_keys_watch_;
    bool inside_canvas_drag_ = false;
    bool pending_line_finished_ = false;
};
