/*
** patcherview/components/box_component.h
** One box as one view shows it: placed at the box's rectangle grown by a
** fixed margin (room for the selection outline and inlet tabs), it
** paints the box through its class's "paint", draws the frame, inlets,
** outlets and selection outline itself, keeps the box's named layers for
** this view, and hosts the in-box text field, a component the box class
** supplies and a progress bar.
**
** Boxes and views are objects; rectangles are qrect and colours jrgba as
** in the box and drawing interfaces. Layer lookups answer the "boxlayer"
** record (boxes/layers/box_layer.h).
*/
#pragma once

#include "patcherview/components/selectable_component.h"
#include "patcherview/dragdrop/drag_recipient.h"

#include "graphics/lookandfeel/qor_tooltip_client.h"

#include "boxes/base/jbox_geometry.h"
#include "qor/geometry.h"
#include "qor/hashtab.h"
#include "qor/jgraphics.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

class BoxComponentMouseListener;
class MyComponentMovementWatcher;
class TextfieldComponent;
class TextfieldTextEditor;
struct _boxlayer;

class BoxComponent : public SelectableComponent, public QorTooltipClient, public DragRecipient {
public:
    // Set to 1 on every box component, to tell them from other children.
    static const juce::Identifier PROP_BOXCOMPONENT;
    // Keys a box took as "key" and has not released yet, across all boxes.
    static juce::Array<juce::KeyPress> s_current_box_keys_down;

    BoxComponent(PatcherComponent *canvas, object *box);
    ~BoxComponent() override;

    // ---- placement ----
    // Canvas units round the box; in pixels, the zoom times it, rounded.
    static double getMargin() { return 7.0; }
    int getMarginForScreen() const;
    // The box's rectangle for this view grown by the margin. A rectangle
    // that is not finite or lies beyond the pixel range at this zoom gives
    // an empty rectangle, so such a box is neither drawn nor clicked.
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    // The rectangle painting and input use: presentation or patching by
    // the box's presentation flag. False when it cannot be drawn.
    bool getBoxRect(qrect &r) const;
    void moved() override;
    void resized() override;
    void repaintCanvasInset(double d);
    bool hitTest(int x, int y) override;

    // ---- accessors ----
    PatcherComponent *getCanvas() const { return getPatcherComponent(); }
    object *getBox() const { return box_; }
    TextfieldComponent *getTextfieldComponent() const { return textfield_; }
    juce::Component *getContainedComponent() const { return contained_.getComponent(); }
    juce::ProgressBar *getProgressBar() const { return progress_.get(); }
    bool hasMovementWatcher() const { return watcher_ != nullptr; }
    int getHilitedInlet() const { return hilited_inlet_; }
    int getHilitedOutlet() const { return hilited_outlet_; }
    bool getPointerOver() const { return pointer_over_; }
    void setPointerOver(bool over);
    bool getEditHover() const { return edit_hover_; }
    void setEditHover(bool hover);
    bool getHasInspectorButton() const { return has_inspector_button_; }
    void setHasInspectorButton(bool has);

    // ---- selection ----
    object *getObject() override { return box_; }
    symbol *getType() override;
    bool canSelect() override;
    void selectionStatusChanged(bool selected) override;
    bool isSelected() const;

    // ---- layers ----
    _boxlayer *getLayer(symbol *name, bool create);
    long removeLayer(symbol *name);
    long invalidateLayer(symbol *name);
    void invalidateAllLayers();
    void invalidateFrame();

    // ---- notifications from the canvas ----
    void notify_rect();
    void notify_presentation_rect();
    void notify_textchanged();
    void notify_textcolor();
    void notify_readonly();
    void notify_wordwrap();
    void notify_useellipsis();
    void notify_autoscroll();
    void notify_wantsreturn();
    void notify_wantstab();
    void notify_textmargins();
    void notify_editonclick();
    void notify_canhilite(bool locked);
    virtual void notify_locked(bool locked);
    void notify_presentation();

    // ---- text editing, forwarded to the text field ----
    bool isEditing();
    bool canEdit();
    bool beginEdit(const juce::KeyPress *key);
    void endEdit();
    void setTextHighlightedRegion(int start, int length);
    void setTextCaretPosition(int position);
    void insertText(char *text);
    void showAutocompletion();
    bool canCutOrCopyTextEditing();
    void menu_cut();
    void menu_copy();
    void menu_paste();
    void menu_clear();
    void textfieldComponentNotifyTextChanged(const char *text);
    void textfieldComponentMouseDownOnCharacter(int index, int count, const juce::String &text);
    // The box's "keyfilter" may rewrite a key for its text or swallow it
    // (false); a box without one lets every key through.
    bool keyPressedFilter(juce::KeyPress &key);
    // A key the text editor used, passed on to the completion pop-up.
    void editorKeyPressed(const juce::KeyPress &key);

    // ---- drops ----
    // Things dragged onto the box are the box's to take or refuse (by
    // role, and by the view's lock); what it refuses falls to the canvas.
    object *getDragReceiver() override { return box_; }
    object *getDragReference() override { return getView(); }
    void itemDropped(const SourceDetails &details) override;

    // ---- other services ----
    void setContainedComponent(juce::Component *c);
    virtual bool doesDisplayPatcherView();
    virtual void forgetContainedComponent();
    void startProgress(double *progress);
    void stopProgress();
    void setHilitedInletOutlet(int index, bool outlet);
    bool boxWantsDoubleClick();
    void showInletMenu(long inlet, long);
    bool help(bool);

    // ---- pointer input: the canvas first, then the box's object ----
    // The box's method for the selector with the box-relative canvas point
    // and modifiers; 0 when the message was not sent.
    qlong sendMouseMessage(const juce::MouseEvent &e, symbol *selector);
    void beginMouseDown(const juce::MouseEvent &e);
    void endMouseDown(const juce::MouseEvent &e);
    bool boxWasSentMouseDownForEvent(const juce::MouseEvent &e) const;
    void getMouseCoordinatesAndModifiers(const juce::MouseEvent &e, qpt *pt, qlong *modifiers);
    // A multitouch class gets "mt_" messages with the event's record.
    qlong sendMultitouchMouseMessage(const juce::MouseEvent &e, symbol *selector);
    qlong sendMouseWheelMessage(const juce::MouseEvent &e, double dx, double dy);
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

    // ---- keys and focus ----
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void handleFocusGained(FocusChangeType cause);
    void handleFocusLost();

    // ---- tooltips and the annotation ----
    // This component while the box has a hint to show, else none.
    juce::TooltipClient *getTooltipClientUnderMouse();
    juce::String getTooltip() override;
    int getDelayBeforeTipAppears() override;
    // Centres the tip under the box, kept within the area.
    void updateTooltipBounds(const juce::String &text, juce::Point<int> position,
                             juce::Rectangle<int> area, juce::Rectangle<int> &bounds) override;
    // The box's annotation in the clue window while the pointer is over it.
    void showAnnotation();
    void clearAnnotation();
    bool isAnnotationShown() const { return annotation_shown_; }

    // ---- painting ----
    using SelectableComponent::paint;
    using SelectableComponent::paintOverChildren;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform) override;
    virtual void paintFrame(t_jgraphics *g, t_jboxdrawparams *dp);
    void paintBorder(t_jgraphics *g, t_jboxdrawparams *dp, qrect *r);
    void paintPresentationFrame(t_jgraphics *g, t_jboxdrawparams *dp, qrect r);
    void invalidateBGIfChanged(t_jboxdrawparams *dp);
    void invalidateFrameIfChanged(t_jboxdrawparams *dp);

private:
    friend class MyComponentMovementWatcher;
    void makeSymbols();
    void makeTextfieldComponent(object *field);
    TextfieldTextEditor *textEditor() const;
    void textSettingsChanged();
    void placeChildren();
    object *getView() const;
    // The unlocked interaction of a contained component ends.
    void endInteraction();
    bool canvasLocked() const;
    t_jgraphics *makeContext(juce::Graphics &g, const juce::AffineTransform &t, const qrect &r);
    void endContext(t_jgraphics *jg);
    bool layerReachable(symbol *name);
    void paintSelectionOutline(t_jgraphics *jg, const qrect &r, double corner);
    void paintIolets(t_jgraphics *jg, const qrect &r, bool outlets, bool show_io, bool hover);

    object *box_;
    std::unique_ptr<BoxComponentMouseListener> mouse_listener_;
    // Owned; null until the box has an in-box text field component.
    TextfieldComponent *textfield_ = nullptr;
    juce::Component::SafePointer<juce::Component> contained_;
    bool contained_clicks_ = true, contained_child_clicks_ = true;
    juce::Component::SafePointer<juce::Component> interacting_child_;
    std::unique_ptr<MyComponentMovementWatcher> watcher_;
    juce::MouseCursor saved_cursor_;
    bool focus_sent_ = false;
    std::vector<std::pair<int, int>> pressed_sources_;
    bool gesture_opened_ = false;
    juce::Point<float> last_drag_position_;
    juce::Point<float> mouse_down_screen_position_;
    bool annotation_shown_ = false;
    int hilited_inlet_ = -1;
    int hilited_outlet_ = -1;
    bool pointer_over_ = false;
    bool edit_hover_ = false;
    bool has_inspector_button_ = false;
    hashtab *layers_ = nullptr;
    t_jboxdrawparams bg_cache_{};
    t_jboxdrawparams frame_cache_{};
    std::unique_ptr<juce::ProgressBar> progress_;
    double progress_value_ = 0;
    t_jpath *outline_path_ = nullptr;
    double outline_key_[4] = {0, 0, 0, 0};
};

// A box listener hears the pointer moving over, entering, leaving,
// pressing and releasing a box component (not its children).
class BoxComponentMouseListener : public juce::MouseListener {
public:
    explicit BoxComponentMouseListener(BoxComponent *owner);
    ~BoxComponentMouseListener() override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    void tell(const juce::MouseEvent &e, const char *message);
    BoxComponent *owner_;
};

// Tells the box when its component's place on screen or visibility changes.
class MyComponentMovementWatcher : public juce::ComponentMovementWatcher {
public:
    explicit MyComponentMovementWatcher(BoxComponent *owner);
    void componentMovedOrResized(bool moved, bool resized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;

private:
    BoxComponent *owner_;
};

// The layers that keep a box's background ("#bglayer") and its frame
// ("#framelayer") in a view; made by the first box component.
symbol *box_component_bglayername();
symbol *box_component_framelayername();

// Every box listener of the canvas's patcher hears the message with the
// box and the canvas's view.
void box_tell_listeners(PatcherComponent *canvas, object *box, const char *message);

// The box's method of that name, when it has one, called with the box
// and the view.
void box_call_with_view(object *box, const char *name, object *view);

// Whether a box with that rectangle can be drawn at that zoom: finite,
// not negative in size, and within the pixels the toolkit can place.
bool box_rect_drawable(const qrect &r, double zoom);

extern "C" {
// False when the view is locked or the format palette targets the box;
// else whether the box's component in the view is selected.
bool jbox_is_selected_in_view(object *box, object *view);
}
