/*
** objects/widgets/color_well_component.cpp
** Painting and the mouse of the colour well.
*/
#include "objects/widgets/color_well_component.h"

#include "graphics/color/color_convert.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "graphics/paint/paint.h"
#include "styles/fills/fills.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <cstdio>

namespace {

// Draws a colour well and turns pointer events into messages to it. The constructor takes the
// background, fill and preview name once, while the colour and the enable and fill flags are asked
// of the well at each paint, so a repaint is enough to show a change in them. Painting goes either
// to a plain disc or to a recoloured drawing. Mouse handlers keep the press state that shownColour
// reads, and ask the well to show its caption or pop-up.
symbol *sym(const char *text) { return gensym(text); }

// Starts from opaque black so the colour is defined even if the getter writes nothing.
juce::Colour attr_colour(object *o, const char *name) {
    jrgba c{0, 0, 0, 1};
    object_attr_getjrgba(o, sym(name), &c);
    return juce_color_from_jrgba(&c);
}

} // namespace

ColorWellComponent::ColorWellComponent(object *well) : well_(well) {
    background_ = attr_colour(well, "bgcolor");
    // The well copies its fill into fill_; later changes arrive through setFill.
    object_method(well, sym("get"), &fill_);
    symbol *preview = object_attr_getsym(well, sym("preview"));
    // An empty preview name leaves preview_ null, which selects the plain disc in paint.
    if (preview && preview->name[0]) {
        char file[512];
        std::snprintf(file, sizeof file, "cp_%s.svg", preview->name);
        previewName_ = sym(file);
        preview_ = static_cast<const juce::Drawable *>(jsvg_load_drawable(previewName_, nullptr));
        if (preview_)
            remapper_ = std::make_unique<DrawableRemapper>(preview_);
    }
}

ColorWellComponent::~ColorWellComponent() = default;

void ColorWellComponent::setHighlight(bool on) {
    highlight_ = on;
    repaint();
}

void ColorWellComponent::setFill(const t_fillspec &fill) {
    fill_ = fill;
    repaint();
}

juce::Colour ColorWellComponent::shownColour() const {
    juce::Colour c = object_attr_getchar(well_, sym("enable")) ? attr_colour(well_, "color")
                                                                 : qor::theme_colour("toolbar_disabled_inactive");
    // The press position is the one stored at mouse down, so dragging does not alter the
    // darkening. In a well 100 wide, a press at x 60 darkens the colour and one at 70 does not.
    if (pressed_ && pressX_ <= 0.67f * float(getWidth()))
        c = c.darker(0.5f);
    return c;
}

void ColorWellComponent::paint(juce::Graphics &g) {
    // Height alone sets the size: a well 30 high gets a disc 24 across, 3 in from the left and
    // top, whatever its width.
    const float s = float(getHeight());
    const juce::Colour colour = shownColour();
    if (preview_ && remapper_) {
        paintPreview(g, colour, s);
        return;
    }
    if (object_attr_getchar(well_, sym("isfillattr"))) {
        juce::FillType fill;
        jgraphics_filltype_from_fillspec(&fill_, 0, 0, s - 6, s - 6, fill);
        g.setFillType(fill);
    } else {
        g.setColour(colour);
    }
    g.fillEllipse(3, 3, s - 6, s - 6);
}

// A fill dictionary spans the swatch's size in the drawing's units.
void ColorWellComponent::mapAtSize(juce::Colour from, dictionary *fill, float size) {
    dictionary_appendfloat(fill, sym("width"), size);
    dictionary_appendfloat(fill, sym("height"), size);
    remapper_->setMapDictionary(from, fill, size, size);
}

void ColorWellComponent::paintPreview(juce::Graphics &g, juce::Colour colour, float s) {
    if (highlight_) {
        g.setColour(background_.darker(0.4f));
        g.fillRect(0.0f, 0.0f, s, s);
    }
    // The cache may have read the file again since: the drawing is asked
    // for by name at each paint.
    preview_ = static_cast<const juce::Drawable *>(jsvg_load_drawable(previewName_, nullptr));
    // A failed reload draws no swatch this time; preview_ is now null, so the next paint takes the
    // plain disc.
    if (!preview_)
        return;
    remapper_->setDrawable(preview_);
    // Drops the mappings of the previous paint before new ones are added.
    remapper_->clear();
    const juce::Colour black = juce::Colours::black;
    const float a = colour.getFloatAlpha();
    if (a != 1.0f) {
        // The transparency shown as two halves: over black, over white.
        const float r = colour.getFloatRed(), gr = colour.getFloatGreen(), b = colour.getFloatBlue();
        char text[512];
        // Each half is the colour blended by its alpha. Red at alpha 0.5 gives 0.5 0 0 over black
        // and 1 0.5 0.5 over white. The points at 0.49 and 0.51 keep the transition narrow, so it
        // reads as an edge. This case comes before the fill case, so a translucent colour wins
        // over a fill.
        std::snprintf(text, sizeof text,
                      "@type gradient @color1 %.2f %.2f %.2f 1. @color2 %.2f %.2f %.2f 1. @angle 270 "
                      "@proportion 0.5 @pt1 0.5 0.49 @pt2 0.5 0.51",
                      r * a, gr * a, b * a, r * a + (1 - a), gr * a + (1 - a), b * a + (1 - a));
        if (dictionary *d = dictionary_fromtext(text))
            mapAtSize(black, d, s - 6);
    } else if (object_attr_getchar(well_, sym("isfillattr"))) {
        if (dictionary *d = dictionary_new()) {
            fillspec_setdictionary(&fill_, d);
            mapAtSize(black, d, s - 6);
        }
    } else {
        remapper_->setMapColor(black, colour);
    }
    remapper_->setMapColor(juce::Colours::white, background_.contrasting(0.6f));
    // The remapped copy is drawn, not the cache's drawing; a null copy draws nothing.
    if (std::unique_ptr<juce::Drawable> copy = remapper_->createRemappedCopy())
        copy->drawWithin(g, {3, 3, s - 6, s - 6}, juce::RectanglePlacement::centred, 1.0f);
}

void ColorWellComponent::mouseEnter(const juce::MouseEvent &) {
    object_method(well_, sym("showcaption"));
    repaint();
}

void ColorWellComponent::mouseExit(const juce::MouseEvent &) {
    object_method(well_, sym("hidecaption"));
    repaint();
}

void ColorWellComponent::mouseDown(const juce::MouseEvent &e) {
    pressed_ = true;
    pressX_ = e.position.x;
    object_method(well_, sym("hidecaption"));
    repaint();
}

void ColorWellComponent::mouseDrag(const juce::MouseEvent &e) {
    if (!e.mouseWasDraggedSinceMouseDown() || !object_attr_getchar(well_, sym("draggable")))
        return;
    juce::DragAndDropContainer *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Drag events keep coming while the pointer moves, so an active drag must not start another.
    if (!container || container->isDragAndDropActive())
        return;
    struct _jdrag *drag = jdrag_new();
    if (!drag)
        return;
    jdrag_addsource(drag, well_, nullptr);
    const juce::String description(jdrag_tostring(drag));
    if (description.isEmpty())
        return;
    if (getLocalBounds().contains(e.getPosition()))
        repaint();
    // Keeps the image at least one pixel each way when the component has no height.
    const int s = std::max(1, getHeight());
    juce::Image image(juce::Image::ARGB, s, s, true);
    {
        // The inner block ends the Graphics before the image's alpha is changed, so drawing into
        // it is finished by then.
        juce::Graphics g(image);
        g.fillAll(juce::Colour(83, 88, 95));
        paintEntireComponent(g, false);
    }
    image.multiplyAllAlphas(0.9f);
    container->startDragging(description, this, juce::ScaledImage(image), true);
}

void ColorWellComponent::mouseUp(const juce::MouseEvent &e) {
    // Cleared before the drag test, so the darkening also ends after a drag, which opens no
    // pop-up.
    pressed_ = false;
    repaint();
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    object_method(well_, sym("hidecaption"));
    // The click that closed the pop-up does not open it again at once.
    const double closed = object_attr_getfloat(well_, sym("popupclosetime"));
    // Both times are in milliseconds. With a close at 10000, a release at 10400 is ignored and one
    // at 10600 opens the pop-up.
    if (double(e.eventTime.toMilliseconds()) - closed > 500)
        object_method(well_, sym("showpopup"));
}
