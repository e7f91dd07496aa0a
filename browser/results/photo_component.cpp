/*
** browser/results/photo_component.cpp
** One tile of a legacy photo grid.
*/
#include "browser/results/photo_component.h"

#include "browser/results/controller_questions.h"
#include "browser/results/photo_grid_content_component.h"

#include "graphics/context/context_create.h"
#include "graphics/input/modifier_keys.h"
#include "graphics/surface/surface_record.h"

#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

namespace {

// Paints one grid tile from its file's picture or by asking the grid's owner to draw it, and
// passes pointer events on. The constructor loads the file; the first paint at a usable size
// scales it into a thumbnail and lets the full surface go, so later paints draw from the
// thumbnail. Pointer events go to the owner, if there is one, with the item index, the position
// and the width it last painted at; presses and releases also go to the controller. Without an
// owner, a drag asks the controller for an object to carry.
symbol *sym(const char *text) { return gensym(text); }

// Takes the pointer by reference and nulls it, so the destructor does nothing for a surface that
// painting has already released.
void release(t_jsurface *&surface) {
    if (surface)
        jgraphics_surface_destroy(surface);
    surface = nullptr;
}

} // namespace

PhotoComponent::PhotoComponent(PhotoGridContentComponent *content, int index, const char *filename, int16_t path)
    : content_(content), index_(index), filename_(filename ? filename : ""), path_(path) {
    if (!filename_.empty())
        surface_ = jgraphics_image_surface_create_from_file(filename_.c_str(), path_);
    if (surface_) {
        // The size is copied out because the surface is destroyed once the thumbnail exists, while
        // the getters must go on answering.
        surfaceWidth_ = jgraphics_image_surface_get_width(surface_);
        surfaceHeight_ = jgraphics_image_surface_get_height(surface_);
    }
}

PhotoComponent::~PhotoComponent() { release(surface_); }

// The owner paints into the view's current context, set only around
// its call, so that it draws as a box paints.
void PhotoComponent::paintByOwner(juce::Graphics &g) {
    const juce::Rectangle<int> clip = g.getClipBounds();
    t_jgraphics *context = jgraphics_create_internal(&g, juce::AffineTransform(), clip.getWidth(), clip.getHeight());
    if (!context)
        return;
    object *owner = content_->getOwner();
    object *view = content_->getView();
    if (method paint = object_getmethod(owner, sym("paintphoto"))) {
        patcherview_set_jgraphics(view, context);
        jgraphics_save(context);
        jgraphics_clip(context, 0, 0, clip.getWidth(), clip.getHeight());
        // A fresh path before and after the call keeps the owner's drawing from joining a path
        // left over in the context; save and restore do the same for its clip and other state.
        jgraphics_new_path(context);
        reinterpret_cast<void (*)(object *, object *, qlong, qlong, double, double)>(paint)(
            owner, view, index_, 0, double(clip.getWidth()), double(clip.getHeight()));
        jgraphics_new_path(context);
        jgraphics_restore(context);
        patcherview_set_jgraphics(view, nullptr);
    }
    jgraphics_destroy(context);
    // Kept for report, which sends it with each pointer event so the owner can relate the position
    // to the width it painted at.
    paintWidth_ = clip.getWidth();
}

void PhotoComponent::paintTile(juce::Graphics &g, bool framed) {
    const int w = getWidth(), h = getHeight();
    // Both tests are needed: after the first scaling surface_ is null even for a tile made from a
    // file, and only the thumbnail tells it from an item the owner paints.
    if (content_->getOwner() && !surface_ && !thumbnail_.isValid()) {
        paintByOwner(g);
        return;
    }
    if (!thumbnail_.isValid()) {
        // Two pixels go to the border, so a tile of 2 or less would give an empty thumbnail. The
        // surface is kept until a paint at a larger size; an 80 x 80 tile then gets a 78 x 78
        // thumbnail drawn at 1, 1.
        if (!surface_ || w <= 2 || h <= 2)
            return;
        thumbnail_ = surface_->image.rescaled(w - 2, h - 2, juce::Graphics::mediumResamplingQuality);
        release(surface_);
    }
    g.drawImage(thumbnail_, 0, 0, thumbnail_.getWidth(), thumbnail_.getHeight(), 1, 1, w - 2, h - 2);
    if (framed && index_ == content_->getSelected()) {
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.drawRect(juce::Rectangle<int>(0, 0, int(w - 1.5), int(h - 1.5)), 3);
    }
}

void PhotoComponent::paint(juce::Graphics &g) { paintTile(g, true); }

void PhotoComponent::report(const char *selector, const juce::MouseEvent &e) {
    object *owner = content_->getOwner();
    if (!owner)
        return;
    qpt at = {double(e.position.x), double(e.position.y)};
    qlong modifiers = qor_modifiers_from_juce_modifier_keys(e.mods, 0);
    // The position and modifiers are passed by address and live only until this call returns.
    qor::results::ask_object(owner, sym(selector), qlong(index_), &at, &paintWidth_, &modifiers);
}

void PhotoComponent::mouseEnter(const juce::MouseEvent &e) {
    report("photomouseenter", e);
    mouseDown_ = false;
    repaint();
}

void PhotoComponent::mouseExit(const juce::MouseEvent &e) {
    report("photomouseexit", e);
    mouseDown_ = false;
    repaint();
}

void PhotoComponent::mouseMove(const juce::MouseEvent &e) {
    report("photomousemove", e);
    mouseDown_ = false;
    repaint();
}

void PhotoComponent::mouseDown(const juce::MouseEvent &e) {
    report("photomousedown", e);
    mouseDown_ = true;
    if (content_->getNumTiles() > 0) {
        // The grid's selection already names this tile when the controller hears of the press.
        content_->select(index_);
        qor::results::ask_object(content_->getController(), sym("mouse"), qlong(index_), qlong(1));
    }
    repaint();
}

void PhotoComponent::mouseUp(const juce::MouseEvent &e) {
    report("photomouseup", e);
    mouseDown_ = false;
    if (content_->getNumTiles() > 0)
        qor::results::ask_object(content_->getController(), sym("mouse"), qlong(index_), qlong(0));
    dragging_ = false;
    repaint();
}

void PhotoComponent::mouseDrag(const juce::MouseEvent &e) {
    if (content_->getOwner()) {
        report("photomousedrag", e);
        return;
    }
    // One press starts at most one drag: dragging_ stays set until mouseUp clears it.
    if (dragging_ || !e.mouseWasDraggedSinceMouseDown())
        return;
    object *dragged = nullptr;
    // dragged stays null if the controller fills in nothing; the description is then empty and no
    // drag starts.
    qor::results::ask_object(content_->getController(), sym("getdrag"), qlong(index_), &dragged);
    juce::String description;
    if (dragged)
        if (_jdrag *drag = jdrag_new()) {
            jdrag_addsource(drag, dragged, nullptr);
            description = juce::String::fromUTF8(jdrag_tostring(drag));
        }
    if (description.isEmpty())
        return;
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    dragging_ = true;
    const int h = std::max(getHeight(), 1);
    juce::Image image(juce::Image::ARGB, h, h, true);
    {
        juce::Graphics g(image);
        paintTile(g, false);
    }
    image.multiplyAllAlphas(0.6f);
    // Places the image's corner relative to the pointer: with the pointer at 10, 12 in the tile it
    // is -10, -12, so the image lies where the tile was.
    const juce::Point<int> offset = -e.getPosition();
    container->startDragging(description, this, juce::ScaledImage(image), true, &offset);
}

juce::String PhotoComponent::getTooltip() { return juce::String::fromUTF8(filename_.c_str()); }

void PhotoComponent::updateTooltipBounds(const juce::String &, juce::Point<int>, juce::Rectangle<int> area,
                                         juce::Rectangle<int> &bounds) {
    const juce::Rectangle<int> tile = getScreenBounds();
    // Centres the tip under the tile: a tile at x 100, 80 wide, puts a tip 40 wide at x 120. The
    // last step moves it back inside the area when it would stick out.
    bounds.setPosition(tile.getX() + tile.getWidth() / 2 - bounds.getWidth() / 2,
                       tile.getBottom() + bounds.getHeight() / 2);
    bounds = bounds.constrainedWithin(area);
}
