/*
** objects/widgets/svg_button_component.cpp
** Painting, pulsing and the mouse of the SVG button.
*/
#include "objects/widgets/svg_button_component.h"
#include "objects/widgets/svgcolor_record.h"

#include "graphics/color/color_convert.h"

#include "qor/jdrag.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>

using namespace qor::svgcolor;

namespace {

// Shows a box's drawing in the colours its tables give and turns the mouse into notifications and
// drags. A paint asks chosenTable for a table, copyFor for the drawing recoloured by it, and then
// blits a pixel image of that copy, fading it while the pulse runs. Both caches are indexed by
// table and are emptied together in remapsChanged, which a new file, a reload or edited colour
// pairs must reach. The mouse handlers change only the pointer flags and the on state, which steer
// the next choice of table.
const juce::Drawable *drawing_of(symbol *filename) {
    if (!filename || !filename->name[0])
        return nullptr;
    return static_cast<const juce::Drawable *>(jsvg_load_drawable(filename, nullptr));
}

void apply(DrawableRemapper &remapper, const RemapTable &t) {
    for (qlong i = 0; i < t.count; i++)
        remapper.setMapColor(juce_color_from_jrgba(&t.from[i]), juce_color_from_jrgba(&t.to[i]));
}

} // namespace

SvgButtonComponent::SvgButtonComponent(t_svgcolor *box, object *view, symbol *filename)
    : box_(box), view_(view), filename_(filename) {
    setFilename(filename);
}

// The members go before the Timer base does, so the timer is stopped while timerCallback still has
// a whole object to work on.
SvgButtonComponent::~SvgButtonComponent() { stopTimer(); }

bool SvgButtonComponent::hasDrawing() const { return drawing_of(filename_) != nullptr; }

void SvgButtonComponent::setFilename(symbol *filename) {
    filename_ = filename;
    const juce::Drawable *d = drawing_of(filename);
    // A remapper is first made only from a drawing that loaded; after that the same one is kept
    // and pointed at each new drawing.
    if (d && !remapper_)
        remapper_ = std::make_unique<DrawableRemapper>(d);
    else if (remapper_)
        remapper_->setDrawable(d);
    remapsChanged();
}

void SvgButtonComponent::reload() {
    if (!hasDrawing())
        return;
    // The remapper was built on the drawing being dropped, so it goes too, and setFilename makes
    // another on the freshly loaded one.
    jsvg_uncache_drawable(filename_);
    remapper_.reset();
    setFilename(filename_);
}

void SvgButtonComponent::remapsChanged() {
    for (auto &c : copies_)
        c.reset();
    // Emptying the main image is enough: paint finds it invalid, renders it again and clears the
    // faded images with it.
    for (auto &r : rendered_)
        r.image = {};
    repaint();
}

void SvgButtonComponent::setState(int state) {
    if (state == state_)
        return;
    state_ = state;
    repaint();
}

void SvgButtonComponent::setKeepAspect(bool keep) {
    if (keep == keepAspect_)
        return;
    keepAspect_ = keep;
    repaint();
}

void SvgButtonComponent::setDrawContentArea(bool draw) {
    drawContentArea_ = draw;
    repaint();
}

void SvgButtonComponent::setPulsating(bool on) {
    // Starting and stopping both go back to full opacity, so a stopped pulse never leaves the
    // button half faded.
    alpha_ = 1.0f;
    alphaStep_ = 0.05f;
    if (on)
        startTimer(50);
    else
        stopTimer();
    repaint();
}

// Each tick moves the opacity by 0.05 and turns round at either end: ten ticks from 1.0 down to
// 0.5 and ten back up, about a second for the whole cycle at 50 ms a tick.
void SvgButtonComponent::timerCallback() {
    alpha_ -= alphaStep_;
    if (alpha_ <= 0.5f || alpha_ >= 1.0f)
        alphaStep_ = -alphaStep_;
    repaint();
}

int SvgButtonComponent::chosenTable() const {
    qlong counts[kTables];
    // Without a box every table counts as empty, and the choice then falls to kOff.
    for (int i = 0; i < kTables; i++)
        counts[i] = box_ ? box_->tables[i].count : 0;
    return choose_table(down_, over_, state_ != 0, counts);
}

// The global pairs, then the state table's over them; kept until the
// tables or the drawing change.
const juce::Drawable *SvgButtonComponent::copyFor(int table) {
    const int slot = std::clamp(table, 0, kTables - 1);
    if (copies_[size_t(slot)])
        return copies_[size_t(slot)].get();
    const juce::Drawable *d = drawing_of(filename_);
    if (!d || !box_)
        return nullptr;
    // The drawing may have failed to load when the file was set and load now, in which case there
    // is no remapper yet.
    if (!remapper_)
        remapper_ = std::make_unique<DrawableRemapper>(d);
    remapper_->setDrawable(d);
    // One remapper serves all the tables, so the pairs left from the last copy built must go
    // before this table's are added.
    remapper_->clear();
    apply(*remapper_, box_->tables[kGlobal]);
    if (table > 0)
        apply(*remapper_, box_->tables[table]);
    copies_[size_t(slot)] = remapper_->createRemappedCopy();
    return copies_[size_t(slot)].get();
}

// A drawing that was named and cannot be read still shows where the
// button is: a block in the colour the tables give the icons' black. A
// button with no file named shows nothing.
void SvgButtonComponent::paintWithoutDrawing(juce::Graphics &g, int table) {
    if (!box_ || !filename_ || !filename_->name[0])
        return;
    const juce::Colour black = juce::Colours::black;
    juce::Colour shown = black;
    // The last match wins, so the state table overrides the global one: black to grey globally and
    // black to white here fills white. Colours are compared after conversion to juce::Colour, and
    // the source must be opaque black.
    for (int t : {int(kGlobal), table}) {
        const RemapTable &r = box_->tables[std::clamp(t, 0, kTables - 1)];
        for (qlong i = 0; i < r.count; i++)
            if (juce_color_from_jrgba(&r.from[i]) == black)
                shown = juce_color_from_jrgba(&r.to[i]);
    }
    g.fillAll(shown);
}

void SvgButtonComponent::paint(juce::Graphics &g) {
    const int table = chosenTable();
    const juce::Drawable *copy = copyFor(table);
    if (!copy) {
        paintWithoutDrawing(g, table);
        return;
    }
    auto *composite = dynamic_cast<const juce::DrawableComposite *>(copy);
    const bool contentArea = drawContentArea_ && composite;
    const juce::Rectangle<float> source =
        contentArea ? composite->getContentArea() : copy->getDrawableBounds();
    if (source.isEmpty())
        return;
    const float b = box_ ? float(box_->bordersize) : 0.0f;
    // The border is taken off all four sides; one that eats the whole box leaves an empty target,
    // and nothing is drawn.
    juce::Rectangle<float> target(b, b, float(getWidth()) - 2 * b, float(getHeight()) - 2 * b);
    if (keepAspect_) {
        // The square keeps the target's top left corner: a 200 by 100 box with a border of 10
        // gives 180 by 80, cut to 80 by 80 at (10, 10). The placement below keeps the drawing's
        // proportions with or without this cut.
        const float side = std::min(target.getWidth(), target.getHeight());
        target.setSize(side, side);
    }
    if (target.isEmpty())
        return;
    const juce::AffineTransform fit =
        juce::RectanglePlacement(juce::RectanglePlacement::centred).getTransformToFit(source, target);
    if (contentArea) {
        juce::Graphics::ScopedSaveState saved(g);
        g.addTransform(fit);
        // The transform is already in force, so the clip is given in the drawing's own
        // coordinates. This path draws directly and bypasses the pixel images.
        g.reduceClipRegion(source.getSmallestIntegerContainer());
        copy->draw(g, alpha_);
        return;
    }
    // The fitted copy is kept as pixels per state table: a pulse's tick
    // only blends them at its opacity, where drawing the copy at an
    // opacity below one would paint it through a layer of its own.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    Rendered &r = rendered_[size_t(std::clamp(table, 0, kTables - 1))];
    const juce::Rectangle<int> size = getLocalBounds();
    // Anything that moves or resizes the pixels must be compared here, or a stale image would be
    // shown; the border and the aspect setting are covered by the target.
    if (!r.image.isValid() || r.size != size || r.scale != scale || r.target != target) {
        r.image = juce::Image(juce::Image::ARGB, std::max(1, juce::roundToInt(size.getWidth() * scale)),
                              std::max(1, juce::roundToInt(size.getHeight() * scale)), true);
        juce::Graphics offscreen(r.image);
        copy->draw(offscreen, 1.0f, fit.scaled(scale));
        r.size = size;
        r.scale = scale;
        r.target = target;
        // The faded images were made from the old pixels.
        for (auto &f : r.faded)
            f = {};
    }
    // The pulse's opacities lie on steps of 0.05: each step's faded copy
    // is made once, so a tick draws as cheaply as a plain repaint.
    const juce::Image *shown = &r.image;
    float opacity = alpha_;
    // At an opacity of 0.85 the step is 0.15 * 20 = 3, and the image kept for it is faded to 1 -
    // 0.15. An opacity off these steps is blended by the graphics context instead.
    const int step = juce::roundToInt((1.0f - alpha_) * 20.0f);
    if (alpha_ < 1.0f && step > 0 && step < int(r.faded.size()) &&
        std::abs(1.0f - 0.05f * float(step) - alpha_) < 1e-3f) {
        juce::Image &f = r.faded[size_t(step)];
        if (!f.isValid()) {
            // Images share their pixels when assigned, so without a real copy the fade would eat
            // into the unfaded image.
            f = r.image.createCopy();
            f.multiplyAllAlphas(1.0f - 0.05f * float(step));
        }
        shown = &f;
        opacity = 1.0f;
    }
    g.setOpacity(opacity);
    if (scale == 1.0f)
        g.drawImageAt(*shown, 0, 0);
    else
        g.drawImageTransformed(*shown, juce::AffineTransform::scale(1.0f / scale));
}

void SvgButtonComponent::notify(const char *what) {
    if (box_)
        object_notify(box_, gensym(what), nullptr);
}

void SvgButtonComponent::mouseEnter(const juce::MouseEvent &) {
    over_ = true;
    notify("mouseenter");
    repaint();
}

void SvgButtonComponent::mouseExit(const juce::MouseEvent &) {
    over_ = false;
    repaint();
    notify("mouseleave");
}

void SvgButtonComponent::mouseDown(const juce::MouseEvent &) {
    down_ = true;
    repaint();
    notify("mousedown");
}

void SvgButtonComponent::mouseUp(const juce::MouseEvent &e) {
    down_ = false;
    // The release may come outside the button, so the pointer flag is worked out from the
    // position.
    over_ = getLocalBounds().contains(e.getPosition());
    if (toggle_)
        state_ = state_ ? 0 : 1;
    repaint();
    // A release that ends a drag sends no "mouseup", though the toggle above has already flipped.
    if (!e.mouseWasDraggedSinceMouseDown())
        notify("mouseup");
}

void SvgButtonComponent::mouseDrag(const juce::MouseEvent &e) {
    // While the button is held the drag events keep coming here even from outside, so this is
    // where leaving and coming back are noticed.
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over != over_) {
        over_ = over;
        repaint();
    }
    if (!e.mouseWasDraggedSinceMouseDown() || !box_ || !box_->draggable)
        return;
    juce::DragAndDropContainer *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Drag events go on arriving after the drag has begun; this keeps it from being started twice.
    if (!container || container->isDragAndDropActive())
        return;
    struct _jdrag *drag = jdrag_new();
    if (!drag)
        return;
    jdrag_addsource(drag, &box_->b.b_ob, nullptr);
    const juce::String description(jdrag_tostring(drag));
    if (description.isEmpty())
        return;
    juce::Image image(juce::Image::ARGB, std::max(1, getWidth()), std::max(1, getHeight()), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(83, 88, 95));
        paintEntireComponent(g, false);
    }
    image.multiplyAllAlphas(0.8f);
    // The image's corner relative to the pointer: grabbed at (12, 8) it lies at (-12, -8), so the
    // picture stays where it was under the pointer.
    const juce::Point<int> offset = -e.getPosition();
    container->startDragging(description, this, juce::ScaledImage(image), true, &offset);
}

juce::String SvgButtonComponent::getTooltip() {
    if (auto *client = dynamic_cast<juce::TooltipClient *>(getParentComponent()))
        return client->getTooltip();
    return {};
}
