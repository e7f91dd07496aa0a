/*
** windows/auxiliary/patcher_click_screen.cpp
** The holder's click screen and its count button.
*/
#include "windows/auxiliary/patcher_click_screen.h"

#include "windows/auxiliary/jpatcherholder_component.h"
#include "windows/clue/clue_window.h"

#include "graphics/input/key_codes.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/zoom_controller.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// Covers a patcher holder's canvas and takes mouse and key events before the boxes do. Each event
// finds the box concerned, puts a question to the window's handler through ask, and acts on the
// answer: highlight, forward to the box, or close. track sets the highlighted box and builds its
// count button, and paint draws the outline and caption from that state. A press handed to a box
// is remembered in forward_, so that drags and the release follow it. The button reports its click
// back to the screen, which then deletes it.
symbol *sym(const char *s) { return gensym(s); }

juce::int64 now_ms() { return juce::Time::currentTimeMillis(); }

// Gives false for a null box or a failed read and leaves out untouched, so callers must test the
// result before using it.
bool box_rect(object *box, juce::Rectangle<double> &out) {
    qrect r{};
    if (!box || jbox_get_patching_rect(box, &r) != QERR_NONE)
        return false;
    out = {r.x, r.y, r.width, r.height};
    return true;
}

} // namespace

// ---- the count button

const juce::Colour PrototypeButtonComponent::colour{uint8_t(102), uint8_t(124), uint8_t(46)};

// Measuring and painting share this font; a change in only one of them would make the number no
// longer fit its ellipse.
juce::Font PrototypeButtonComponent::font() { return juce::Font("Arial", 14.0f, juce::Font::bold); }

juce::Rectangle<double> PrototypeButtonComponent::canvasBounds(juce::Rectangle<double> box,
                                                               qlong count) {
    const juce::Font f = font();
    const juce::String text(static_cast<juce::int64>(count));
    const double w = f.getStringWidth(text) + 14;
    const double h = juce::roundToInt(f.getHeight()) + 6;
    // For a box at x 100, y 50, width 60 and a number measuring 9 by 14, the button is 23 by 20
    // and stands at 118.5, 40, so half of it rises above the box.
    return {box.getX() + box.getWidth() / 2 - w / 2, box.getY() - h / 2, w, h};
}

PrototypeButtonComponent::PrototypeButtonComponent(ZoomController *zoom, BoxComponent *box,
                                                   PatcherClickScreen *screen, qlong count)
    : ZoomableComponent(zoom), box_(box), screen_(screen), count_(count) {
    const juce::Font f = font();
    text_width_ = f.getStringWidth(juce::String(static_cast<juce::int64>(count)));
    text_height_ = juce::roundToInt(f.getHeight());
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {}));
    setComponentEffect(&shadow_);
    // Listening to the box lets the button follow when the box moves or changes size.
    if (box)
        box->addComponentListener(this);
}

PrototypeButtonComponent::~PrototypeButtonComponent() {
    // The component keeps only a plain pointer to the effect, and shadow_ is destroyed before the
    // base class, so the link is cut first.
    setComponentEffect(nullptr);
    if (auto *box = box_.getComponent())
        box->removeComponentListener(this);
}

void PrototypeButtonComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    juce::Rectangle<double> box;
    // The box can be deleted while the button lives; the safe pointer is then null and the button
    // gets an empty rectangle.
    if (!box_ || !box_rect(box_->getBox(), box)) {
        x = y = w = h = 0;
        return;
    }
    const auto r = canvasBounds(box, count_);
    x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
}

void PrototypeButtonComponent::componentMovedOrResized(juce::Component &, bool, bool) {
    updateComponentBounds();
}

void PrototypeButtonComponent::paint(juce::Graphics &g) {
    // Shifts everything drawn below by one pixel, so the button looks pushed in.
    if (pressed_)
        g.setOrigin(1, 1);
    g.setColour(highlighted_ ? colour.darker(0.4f) : colour);
    g.fillEllipse(getLocalBounds().toFloat());
    g.setColour(juce::Colours::white);
    g.setFont(font());
    g.drawText(juce::String(static_cast<juce::int64>(count_)), getLocalBounds(),
               juce::Justification::centred, false);
}

void PrototypeButtonComponent::mouseEnter(const juce::MouseEvent &) {
    highlighted_ = true;
    repaint();
    jclue_writemessage("objectpalette", "protobutton");
}

void PrototypeButtonComponent::mouseExit(const juce::MouseEvent &) {
    highlighted_ = false;
    repaint();
    jclue_clear();
}

void PrototypeButtonComponent::mouseDown(const juce::MouseEvent &) {
    pressed_ = true;
    repaint();
}

// The screen deletes the button when told: nothing of it is touched after.
void PrototypeButtonComponent::mouseUp(const juce::MouseEvent &e) {
    pressed_ = false;
    repaint();
    // A press that turned into a drag, or a release outside the button, does not count as a click.
    if (e.mouseWasClicked() && getLocalBounds().contains(e.getPosition()))
        screen_->countButtonClicked();
}

// ---- the click screen

PatcherClickScreen::PatcherClickScreen(JPatcherHolderComponent *window, juce::Component *canvas)
    : window_(window), canvas_(canvas) {
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(false);
    if (canvas) {
        setBounds(0, 0, canvas->getWidth(), canvas->getHeight());
        canvas->addAndMakeVisible(this);
        toFront(false);
        canvas->addComponentListener(this);
    }
}

PatcherClickScreen::~PatcherClickScreen() {
    // The button goes while the screen is still whole, and its destructor stops listening to the
    // box.
    button_.reset();
    if (auto *canvas = canvas_.getComponent()) {
        canvas->removeComponentListener(this);
        canvas->removeChildComponent(this);
    }
}

void PatcherClickScreen::componentMovedOrResized(juce::Component &c, bool, bool resized) {
    // The position is in the canvas's own coordinates, so it stays 0, 0 wherever the canvas moves;
    // only the size has to follow.
    setBounds(0, 0, c.getWidth(), c.getHeight());
    object *handler = window_->getHandler();
    if (resized && handler && object_getmethod(handler, sym("resizeaction"))) {
        atom size[2];
        atom_setfloat(size, c.getWidth());
        atom_setfloat(size + 1, c.getHeight());
        object_method_typed(handler, sym("resizeaction"), 2, size, nullptr);
    }
}

atom PatcherClickScreen::ask(const char *question, object *box, const atom *extra) {
    atom result;
    // Preset so that callers read the long 0 when there is no handler. They also check the atom's
    // type before taking a value from it.
    atom_setlong(&result, 0);
    object *handler = window_->getHandler();
    if (!handler)
        return result;
    atom args[4];
    atom_setobj(args, window_->getTarget());
    atom_setobj(args + 1, window_->getView());
    // The box may be null, for example on a key press with nothing highlighted.
    atom_setobj(args + 2, box);
    qlong n = 3;
    if (extra)
        args[n++] = *extra;
    object_method_typed(handler, sym(question), n, args, &result);
    return result;
}

void PatcherClickScreen::tellHandlerInvisible() {
    object *handler = window_->getHandler();
    if (handler && object_getmethod(handler, sym("invisaction")))
        object_method(handler, sym("invisaction"));
}

void PatcherClickScreen::closeByHandler() { window_->closeHolder(true); }

void PatcherClickScreen::giveWindowFocus() {
    // Focus already held by the window or one of its children is left where it is.
    if (!window_->hasKeyboardFocus(true))
        window_->grabKeyboardFocus();
}

// The component the pointer is over, as if this screen were not there.
BoxComponent *PatcherClickScreen::boxUnder(const juce::MouseEvent &e) {
    // Cleared on every lookup; mouseDown sets it again only when the press lands on no box.
    window_drag_ = false;
    juce::Component *top = getTopLevelComponent();
    const auto p = top->getLocalPoint(this, e.getPosition());
    // Switched off so that the search passes through the screen and its button. It must be
    // restored before returning, or the screen would receive no more events.
    setInterceptsMouseClicks(false, false);
    juce::Component *c = top->getComponentAt(p);
    setInterceptsMouseClicks(true, true);
    // Climbs from the innermost component, so a hit on a child inside a box counts as the box.
    for (; c && c != canvas_.getComponent(); c = c->getParentComponent())
        if (auto *box = dynamic_cast<BoxComponent *>(c))
            return box;
    return nullptr;
}

void PatcherClickScreen::reset() {
    // forward_ is not cleared here, so a box that was handed a press still gets its release.
    button_.reset();
    tracked_.reset();
    caption_ = nullptr;
    track_component_ = nullptr;
}

void PatcherClickScreen::track(object *box) {
    button_.reset();
    // Stored even when the box has no component on this canvas; only the button is left out then.
    // A null box just clears the highlight.
    tracked_ = qor::WeakObject(box);
    auto *canvas = dynamic_cast<PatcherComponent *>(canvas_.getComponent());
    BoxComponent *component = canvas && box ? canvas->boxComponentFromBox(box) : nullptr;
    if (!component)
        return;
    const atom count = ask("specialcount", box);
    // Any answer other than a long counts as 0, and 0 means no button.
    const qlong n = atom_gettype(&count) == ATOM_LONG ? atom_getlong(&count) : 0;
    if (!n)
        return;
    button_ = std::make_unique<PrototypeButtonComponent>(canvas->getZoomController(), component,
                                                         this, n);
    addAndMakeVisible(button_.get());
    button_->setBounds(button_->getComponentBounds());
}

void PatcherClickScreen::mouseMove(const juce::MouseEvent &e) {
    // Moves can also be reported while the pointer rests, for instance when components change
    // beneath it; these must not disturb a highlight chosen by key.
    if (e.getPosition() == last_position_)
        return;
    last_position_ = e.getPosition();
    // With a key at 1000 ms, a move at 1060 is ignored and one at 1100 is handled.
    if (now_ms() - last_key_ms_ < keyQuietMs)
        return;
    BoxComponent *box = boxUnder(e);
    symbol *caption = nullptr;
    if (box) {
        const atom answer = ask("trackaction", box->getBox());
        caption = atom_gettype(&answer) == ATOM_SYM ? atom_getsym(&answer) : nullptr;
        // Symbols are unique per name, so comparing pointers is enough. The caption is dropped,
        // which means a box that receives the moves itself is not highlighted.
        if (caption == sym("__track__")) {
            box->mouseMove(e.getEventRelativeTo(box));
            caption = nullptr;
            track_component_ = box;
        }
        // The screen lies over the box, so it has to show the box's cursor in its place.
        setMouseCursor(box->getMouseCursor());
    } else {
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    // The box gets no exit event of its own beneath the screen, so one is sent when the pointer
    // reaches another box or empty canvas.
    if (auto *tracking = track_component_.getComponent(); tracking && tracking != box) {
        tracking->mouseExit(e.getEventRelativeTo(tracking));
        track_component_ = nullptr;
        jclue_clear();
    }
    caption_ = caption;
    object *now = caption && box ? box->getBox() : nullptr;
    // Asking for the count and rebuilding the button happens only when the highlighted box
    // changes, not on every move.
    if (now != tracked_.get()) {
        track(now);
        repaint();
    }
}

void PatcherClickScreen::mouseDown(const juce::MouseEvent &e) {
    BoxComponent *box = boxUnder(e);
    if (!box) {
        giveWindowFocus();
        // Pressing on empty canvas moves the whole window, so the event is converted to the
        // window's coordinates.
        dragger_.startDraggingComponent(window_, e.getEventRelativeTo(window_));
        window_drag_ = true;
        return;
    }
    const atom answer = ask("clickaction", box->getBox());
    const qlong action = atom_gettype(&answer) == ATOM_LONG ? atom_getlong(&answer) : 0;
    if (action == -1) {
        box->mouseDown(e.getEventRelativeTo(box));
        forward_ = box;
        giveWindowFocus();
    } else if (action == 1) {
        closeByHandler();
    }
}

void PatcherClickScreen::mouseDrag(const juce::MouseEvent &e) {
    // A box that took the press has priority over dragging the window.
    if (auto *forward = forward_.getComponent()) {
        forward->mouseDrag(e.getEventRelativeTo(forward));
        setMouseCursor(forward->getMouseCursor());
    } else if (window_drag_) {
        dragger_.dragComponent(window_, e.getEventRelativeTo(window_), nullptr);
    }
}

void PatcherClickScreen::mouseUp(const juce::MouseEvent &e) {
    if (auto *forward = forward_.getComponent()) {
        // Cleared before the release is delivered, so whatever the box does in response finds no
        // press pending.
        forward_ = nullptr;
        forward->mouseUp(e.getEventRelativeTo(forward));
    }
}

void PatcherClickScreen::mouseDoubleClick(const juce::MouseEvent &e) {
    BoxComponent *box = boxUnder(e);
    if (!box) {
        giveWindowFocus();
        return;
    }
    const atom answer = ask("doubleclickaction", box->getBox());
    const qlong action = atom_gettype(&answer) == ATOM_LONG ? atom_getlong(&answer) : 0;
    if (action == -1) {
        box->mouseDoubleClick(e.getEventRelativeTo(box));
        forward_ = box;
        giveWindowFocus();
    } else if (action == 1) {
        closeByHandler();
    }
}

bool PatcherClickScreen::keyPressed(const juce::KeyPress &key) {
    // Every key starts the quiet time that mouseMove checks, whatever the handler answers.
    last_key_ms_ = now_ms();
    const bool tab = key.getKeyCode() == juce::KeyPress::tabKey;
    if (tab)
        button_.reset();
    atom code;
    atom_setlong(&code, qor_keycode_from_juce_keycode(key.getKeyCode()));
    object *current = tracked_.get();
    const atom answer = ask("keyaction", current, &code);
    // An object atom holding null also counts as different from a highlighted box, and clears the
    // highlight.
    if (atom_gettype(&answer) == ATOM_OBJ && atom_getobj(&answer) != current) {
        track(static_cast<object *>(atom_getobj(&answer)));
        track_component_ = nullptr;
        caption_ = nullptr;
        if (object *now = tracked_.get()) {
            // The key's answer carries only the box, so its caption needs a second question.
            const atom c = ask("caption", now);
            caption_ = atom_gettype(&c) == ATOM_SYM ? atom_getsym(&c) : nullptr;
        }
        repaint();
        return true;
    }
    if (atom_gettype(&answer) == ATOM_LONG && atom_getlong(&answer) == 1) {
        closeByHandler();
        return true;
    }
    // Tab without a new box or a close ends the highlight, yet false is returned so the key
    // travels on.
    if (tab) {
        track_component_ = nullptr;
        tracked_.reset();
        caption_ = nullptr;
        repaint();
    }
    return false;
}

void PatcherClickScreen::countButtonClicked() {
    // Read before the state is cleared, because the handler still needs the box. The button is
    // deleted before the question is asked, so the handler meets a screen without highlight.
    object *box = tracked_.get();
    tracked_.reset();
    caption_ = nullptr;
    button_.reset();
    const atom answer = ask("specialclick", box);
    if (atom_gettype(&answer) == ATOM_LONG && atom_getlong(&answer) != 0)
        repaint();
}

void PatcherClickScreen::paint(juce::Graphics &g) {
    juce::Rectangle<double> canvasRect;
    auto *canvas = dynamic_cast<PatcherComponent *>(canvas_.getComponent());
    object *box = tracked_.get();
    if (!box || !canvas || !box_rect(box, canvasRect))
        return;
    ZoomController *zoom = canvas->getZoomController();
    int x = 0, y = 0;
    zoom->canvasToComponentPosition(this, canvasRect.getX(), canvasRect.getY(), x, y);
    const double z = zoom->getZoomFactor();
    // The position is already in screen pixels of this component, the size still needs the zoom. A
    // 60 by 20 box at zoom 1.5 placed at 30, 40 becomes 90 by 30, and with the margin 98 by 38 at
    // 26, 36.
    const auto r = juce::Rectangle<double>(x, y, canvasRect.getWidth() * z,
                                           canvasRect.getHeight() * z)
                       .expanded(4)
                       .toFloat();
    g.setColour(juce::Colours::white);
    g.drawRoundedRectangle(r, 4.0f, 2.0f);
    if (!caption_)
        return;
    const juce::Font f("Arial", 14.0f, juce::Font::bold);
    const juce::String text = juce::String::fromUTF8(caption_->name);
    const float w = f.getStringWidthFloat(text);
    const float centre = r.getCentreX(), bottom = r.getBottom();
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    // For a text 40 wide, centre 100 and bottom 80, the plate starts at 77, 82 and is 50 wide; the
    // text starts at 82, 84.
    g.fillRoundedRectangle(float(juce::roundToInt(centre - w / 2 - 3)),
                           float(juce::roundToInt(bottom + 2)), float(juce::roundToInt(w + 10)),
                           float(juce::roundToInt(f.getHeight() + 3)), 4.0f);
    g.setColour(juce::Colours::white);
    g.setFont(f);
    g.drawText(text, juce::roundToInt(centre - w / 2 + 2), juce::roundToInt(bottom + 4),
               juce::roundToInt(w + 4), juce::roundToInt(f.getHeight()),
               juce::Justification::centredLeft, false);
}
