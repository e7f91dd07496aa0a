/*
** windows/auxiliary/patcher_click_screen.h
** The screen over a patcher holder's canvas. For the box under the
** pointer it asks the handler what a move, press, double click or key
** means (each question the message with the target, the view and the box
** as objects, a key's code after them for "keyaction", and a result atom;
** the long 0 when there is no handler or it does not answer):
**   "trackaction"       a caption symbol (the box is highlighted and the
**                       caption shown), "__track__" (moves go to the box),
**                       or nothing;
**   "clickaction",
**   "doubleclickaction" -1: the action goes to the box; 1: the holder
**                       closes;
**   "keyaction"         a box to highlight instead, or 1: close;
**   "caption"           the caption of a box chosen by key;
**   "specialcount"      the count shown on a button above the box, 0 none;
**   "specialclick"      the count button was clicked; nonzero repaints.
*/
#pragma once

#include "windows/auxiliary/weak_object.h"
#include "patcherview/components/zoomable_component.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BoxComponent;
class JPatcherHolderComponent;
class PatcherClickScreen;

// The count button above the highlighted box, centred on its top edge.
class PrototypeButtonComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    PrototypeButtonComponent(ZoomController *zoom, BoxComponent *box, PatcherClickScreen *screen,
                             qlong count);
    ~PrototypeButtonComponent() override;

    static juce::Font font();
    // Where a button of that count stands for a box at that canvas
    // rectangle: text width + 14 by text height + 6, centred on the box
    // horizontally and on its top edge vertically.
    static juce::Rectangle<double> canvasBounds(juce::Rectangle<double> box, qlong count);

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;

    static const juce::Colour colour;
    qlong getCount() const { return count_; }
    bool isHighlighted() const { return highlighted_; }

private:
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;

    int text_width_ = 0, text_height_ = 0;
    bool highlighted_ = false, pressed_ = false;
    juce::Component::SafePointer<BoxComponent> box_;
    juce::DropShadowEffect shadow_;
    PatcherClickScreen *screen_;
    qlong count_;
};

class PatcherClickScreen : public juce::Component, private juce::ComponentListener {
public:
    PatcherClickScreen(JPatcherHolderComponent *window, juce::Component *canvas);
    ~PatcherClickScreen() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void resized() override {}

    // Forgets the highlighted box, caption, tracked component and button.
    void reset();
    void countButtonClicked();
    // Sends the handler "invisaction" when it has it.
    void tellHandlerInvisible();

    object *getTrackedBox() const { return tracked_.get(); }
    symbol *getCaption() const { return caption_; }
    PrototypeButtonComponent *getCountButton() const { return button_.get(); }
    // Moves closer than this after a key press leave the highlight alone.
    static constexpr juce::int64 keyQuietMs = 100;

private:
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    BoxComponent *boxUnder(const juce::MouseEvent &e);
    atom ask(const char *question, object *box, const atom *extra = nullptr);
    void track(object *box);
    void closeByHandler();
    void giveWindowFocus();

    JPatcherHolderComponent *window_;
    juce::ComponentDragger dragger_;
    qor::WeakObject tracked_;
    symbol *caption_ = nullptr;
    juce::Component::SafePointer<BoxComponent> forward_;
    juce::Component::SafePointer<juce::Component> canvas_;
    juce::Component::SafePointer<BoxComponent> track_component_;
    std::unique_ptr<PrototypeButtonComponent> button_;
    juce::int64 last_key_ms_ = 0;
    juce::Point<int> last_position_{-1, -1};
    bool window_drag_ = false;
};
