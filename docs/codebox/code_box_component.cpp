/*
** docs/codebox/code_box_component.cpp
** The code box's component in one view: layout by margin and zoom, the
** painted frame, label and compile icon, the icon's hover and press, and
** presses on the frame handed to the box's component in the view.
*/
#include "docs/codebox/code_box_component.h"

#include "docs/codebox/codebox.h"
#include "files/translation/translation_string.h"
#include "graphics/color/color_convert.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "graphics/svg/drawable_remapper.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"

#include "qor/jgraphics.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cmath>

// Draws the frame around an editor it owns, and divides mouse events between the compile icon and
// the surrounding box. Zoom and margin feed `resized`, which places the editor; `paint` and the
// icon's hit test share one bar height. A press on the frame goes to the enclosing BoxComponent,
// and `forwarding_` keeps that gesture's drag and release on the same route. Edits take their
// numbers from a counter in the owner, so the views of a box can be ordered by last edit.
std::unique_ptr<juce::Drawable> CodeBoxComponent::m_compile;

namespace {

// The shared icon goes with the toolkit, before its leak checks run.
struct CompileIconRelease : juce::DeletedAtShutdown {
    ~CompileIconRelease() override { CodeBoxComponent::m_compile.reset(); }
};

} // namespace

// The font height read here stands for zoom 1. `zoomTo` multiplies it afresh, so repeated zooms do
// not compound. The member order matters: `editor_` has to be built before its font is read.
CodeBoxComponent::CodeBoxComponent(t_codebox *owner)
    : owner_(owner), editor_(std::make_unique<VovTextEditor>(&owner->b.b_ob)),
      baseFontHeight_(editor_->getCodeEditor().getFont().getHeight()) {
    addAndMakeVisible(editor_->getAnnotationComponent());
    loadCompileIcon();
    resized();
    getCodeEditor().addVovListener(this);
    editor_->getDocument().addListener(this);
}

CodeBoxComponent::~CodeBoxComponent() {
    // Both listeners are registered on parts reached through the editor, so they come off while it
    // still exists.
    editor_->getDocument().removeListener(this);
    getCodeEditor().removeVovListener(this);
    editor_.reset();
}

void CodeBoxComponent::documentChanged() {
    // Replacing the text fires these same callbacks; `loading_` keeps a load from counting as an
    // edit.
    if (!loading_)
        changeStamp_ = ++owner_->changes;
}

void CodeBoxComponent::loadText(const juce::String &text) {
    loading_ = true;
    editor_->setText(text, true);
    loading_ = false;
    changeStamp_ = 0;
}

// The icon's search is repeated by each new component until it succeeds:
// a missing file leaves the icon undrawn, its area still clickable.
void CodeBoxComponent::loadCompileIcon() {
    if (m_compile)
        return;
    char name[PATH_CHARS_MAX] = "compile.svg";
    int16_t path = 0;
    uint32_t type = 0;
    char full[PATH_CHARS_MAX];
    char conformed[PATH_CHARS_MAX];
    if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE ||
        path_topathname(path, name, full) != QERR_NONE ||
        path_nameconform(full, conformed, PATH_STYLE_SLASH, PATH_TYPE_ROOT) != QERR_NONE)
        return;
    if (std::unique_ptr<juce::XmlElement> svg = juce::parseXML(juce::File(juce::String::fromUTF8(conformed))))
        m_compile = juce::Drawable::createFromSVG(*svg);
    if (m_compile)
        new CompileIconRelease;
}

// With margin 4, zoom 1.5 and a 200 by 200 component, the side margin is 6 and each bar 24, which
// leaves the editor 188 by 152 at (6, 24). Sizes stop at 0 when the frame takes all the room.
void CodeBoxComponent::resized() {
    const int m = int(std::lround(margin_ * zoom_));
    const int w = std::max(0, getWidth() - 2 * m);
    juce::Rectangle<int> area;
    if (insidebar_) {
        area = {m, 0, w, std::max(0, getHeight())};
    } else {
        const int b = int(std::lround(16.0f * zoom_));
        area = {m, b, w, std::max(0, getHeight() - 2 * b)};
    }
    editor_->getAnnotationComponent().setBounds(area);
}

void CodeBoxComponent::zoomTo(float zoom) {
    zoom_ = zoom;
    getCodeEditor().setFont(getCodeEditor().getFont().withHeight(zoom * baseFontHeight_));
    resized();
}

bool CodeBoxComponent::isOnCompileIcon(juce::Point<float> p) const {
    const float b = barHeight();
    const float h = float(getHeight());
    return p.x >= 10.0f * zoom_ && p.x <= 10.0f * zoom_ + 0.8f * b && p.y >= h - 0.8f * b && p.y <= h;
}

void CodeBoxComponent::paint(juce::Graphics &g) {
    if (insidebar_)
        return;
    const float z = zoom_, m = float(margin_);
    const float W = float(getWidth()), H = float(getHeight());
    const float B = barHeight(), r = 10.0f * z;
    // A style attribute: the box's own value, else its style's.
    jrgba fill{};
    object_attr_getjrgba(owner_, gensym("bgcolor"), &fill);
    g.setColour(juce_color_from_jrgba(&fill));

    juce::Path title;
    title.startNewSubPath(0, B);
    title.lineTo(0, r);
    title.quadraticTo(0, 0, r, 0);
    title.lineTo(W - r, 0);
    title.quadraticTo(W, 0, W, r);
    title.lineTo(W, B);
    title.closeSubPath();
    g.fillPath(title);
    const float s = z * m + 1.0f;
    // The side strips reach one zoomed pixel into both bars so that no gap shows at the joins: at
    // height 200 and zoom 1 they run from 16 to 184, while the bars end at 17 and begin at 183.
    g.fillRect(juce::Rectangle<float>(0, B - z, s, H - 2 * B + 2 * z));
    g.fillRect(juce::Rectangle<float>(W - s, B - z, s, H - 2 * B + 2 * z));
    g.fillRect(juce::Rectangle<float>(0, H - B, W, H));

    juce::Path outline;
    outline.startNewSubPath(0, H);
    outline.lineTo(0, r);
    outline.quadraticTo(0, 0, r, 0);
    outline.lineTo(W - r, 0);
    outline.quadraticTo(W, 0, W, r);
    outline.lineTo(W, H);
    outline.closeSubPath();
    g.setColour(juce::Colours::darkgrey.withAlpha(0.7f));
    g.strokePath(outline, juce::PathStrokeType(z));

    const juce::Font font(juce::Font::getDefaultMonospacedFontName(), 12.5f * z, juce::Font::bold);
    const juce::String label = String_tr("CodeBox");
    const int width = font.getStringWidth(label);
    g.setFont(font);
    g.setColour(juce::Colour(235, 234, 238));
    // The text rectangle is as tall as the component and shifted up until its middle lies in the
    // title bar: height 200 at zoom 1 gives y = -92, so the centre is at 8.
    g.drawText(label, int(std::lround(W - float(width) - 5.0f * z)), int(std::lround((16.0f * z - H) / 2.0f)),
               width, int(H), juce::Justification::centredLeft, true);

    if (!m_compile)
        return;
    // Recoloured on a copy, because the drawing is shared while the hover state belongs to one
    // component.
    DrawableRemapper remapper(m_compile.get());
    remapper.setMapColor(juce::Colours::black,
                         qor::theme_colour(hover_ ? "toolbar_enabled_on" : "toolbar_enabled_off"));
    if (std::unique_ptr<juce::Drawable> icon = remapper.createRemappedCopy())
        icon->drawWithin(g, {10.0f * z, H - 0.8f * B, 0.6f * B, 0.6f * B}, juce::RectanglePlacement::centred, 1.0f);
}

void CodeBoxComponent::mouseMove(const juce::MouseEvent &e) {
    if (insidebar_)
        return;
    const bool on = isOnCompileIcon(e.position);
    if (on != hover_) {
        hover_ = on;
        repaint();
    }
}

void CodeBoxComponent::mouseExit(const juce::MouseEvent &) {
    if (hover_) {
        hover_ = false;
        repaint();
    }
}

// The handler is virtual, so the box's own override runs, with the position converted to its
// coordinates. Outside a box nothing happens.
void CodeBoxComponent::forward(const juce::MouseEvent &e,
                               void (juce::Component::*handler)(const juce::MouseEvent &)) {
    if (auto *box = findParentComponentOfClass<BoxComponent>())
        (box->*handler)(e.getEventRelativeTo(box));
}

void CodeBoxComponent::mouseDown(const juce::MouseEvent &e) {
    if (insidebar_)
        return;
    if (isOnCompileIcon(e.position)) {
        pressed_ = true;
        repaint();
        return;
    }
    if (auto *canvas = findParentComponentOfClass<PatcherComponent>())
        canvas->grabKeyboardFocus();
    // The box's component may hand the press back here: only the first
    // pass goes on to it.
    if (!forwarding_) {
        // Raised before the call, so a press handed back skips this branch instead of looping; it
        // stays raised to route the drag and release.
        forwarding_ = true;
        forward(e, &juce::Component::mouseDown);
        return;
    }
    forwarding_ = true;
}

void CodeBoxComponent::mouseDrag(const juce::MouseEvent &e) {
    if (!forwarding_)
        return;
    // Lowered during the call so that a drag handed back returns at the test above, then raised
    // for the next drag.
    forwarding_ = false;
    forward(e, &juce::Component::mouseDrag);
    forwarding_ = true;
}

void CodeBoxComponent::mouseUp(const juce::MouseEvent &e) {
    if (forwarding_) {
        // Cleared first, so a release handed back falls through to the icon code instead of being
        // forwarded again.
        forwarding_ = false;
        forward(e, &juce::Component::mouseUp);
        return;
    }
    if (insidebar_)
        return;
    if (isOnCompileIcon(e.position)) {
        // Compiles only if the press began on the icon too; releasing elsewhere cancels it.
        if (pressed_)
            object_method(&owner_->b.b_ob, gensym("compile"));
        pressed_ = false;
    } else {
        hover_ = pressed_ = false;
    }
    repaint();
}

void CodeBoxComponent::evaluate() { object_method(&owner_->b.b_ob, gensym("compile")); }
