/*
** patcherview/canvas/patcher_content_component.cpp
** What the viewport of a canvas scrolls: the patcher's background, the
** device area and the grid under the boxes, the rubber band and the drop
** frame over them, and the way in for pointer and key events.
*/
#include "patcherview/canvas/patcher_content_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_keyboard_focus_traverser.h"
#include "patcherview/components/patcher_viewport.h"

#include "graphics/color/color_convert.h"
#include "patcher/notify/patcher_viewnotices.h"
#include "styles/colors/jcolor_juce.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int toolkit_tip_delay_ms = 700;

symbol *sym(const char *name) { return gensym(name); }

// A size of the device area, clamped into 0 .. limit; `ok` turns false
// when it had to be.
double device_size(double v, bool &ok) {
    const double limit = PatcherContentComponent::device_area_limit;
    if (std::isnan(v)) {
        ok = false;
        return 0;
    }
    if (v < 0 || v > limit)
        ok = false;
    return std::clamp(v, 0.0, limit);
}

bool device_position_in_range(double v) {
    return std::isfinite(v) && std::fabs(v) <= PatcherContentComponent::device_area_limit;
}

// One side of the grid tile: whole cells over about 512 pixels, or one
// cell when a cell is larger. The error is what rounding the side to
// whole pixels added to the cells' true span.
struct TileSide {
    int pixels;
    double error;
};

TileSide tile_side(double spacing) {
    const double cells = spacing < PatcherContentComponent::grid_tile_span
                             ? std::round(PatcherContentComponent::grid_tile_span / spacing)
                             : 1.0;
    const int pixels = int(std::lround(cells * spacing));
    return {pixels, pixels - cells * spacing};
}

bool grid_spacing_drawable(double spacing) {
    return spacing >= PatcherContentComponent::least_grid_spacing &&
           spacing <= PatcherContentComponent::most_grid_spacing;
}

int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Where a tile starts so that its first cell lies on the canvas origin;
// the tiles before the view position each carried the side's rounding
// error, which is taken back.
int tile_anchor(int origin, double spacing, int view, int side, double error) {
    const double cells = double(origin) / spacing;
    const double phase = (cells - std::floor(cells)) * spacing;
    return int(std::lround(phase)) - int(std::lround(floor_div(view, side) * error));
}

} // namespace

bool PatcherContentComponent::readDeviceArea(object *patcher, DeviceArea &area) {
    bool ok = true;
    area.width = device_size(object_attr_getfloat(patcher, sym("devicewidth")), ok);
    area.height = device_size(object_attr_getfloat(patcher, sym("deviceheight")), ok);
    double open[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher, sym("openrect"), 4, open);
    if (!device_position_in_range(open[0]) || !device_position_in_range(open[1]))
        ok = false;
    area.open_width = device_size(open[2], ok);
    area.open_height = device_size(open[3], ok);
    return ok;
}

PatcherContentComponent::PatcherContentComponent(PatcherComponent *canvas) : canvas_(canvas) {
    setWantsKeyboardFocus(true);
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);
}

PatcherContentComponent::~PatcherContentComponent() { grid_image_ = juce::Image(); }

// The patcher component takes every event as it came here; where it has
// no handler of its own yet, the toolkit's does nothing.
void PatcherContentComponent::mouseMove(const juce::MouseEvent &e) { canvas_->mouseMove(e); }
void PatcherContentComponent::mouseEnter(const juce::MouseEvent &e) { canvas_->mouseEnter(e); }
void PatcherContentComponent::mouseExit(const juce::MouseEvent &e) { canvas_->mouseExit(e); }
void PatcherContentComponent::mouseDown(const juce::MouseEvent &e) { canvas_->mouseDown(e); }
void PatcherContentComponent::mouseDrag(const juce::MouseEvent &e) { canvas_->mouseDrag(e); }
void PatcherContentComponent::mouseUp(const juce::MouseEvent &e) { canvas_->mouseUp(e); }

void PatcherContentComponent::mouseDoubleClick(const juce::MouseEvent &e) {
    canvas_->mouseDoubleClick(e);
}

bool PatcherContentComponent::keyPressed(const juce::KeyPress &key) {
    return canvas_->keyPressedFromContentComponent(key);
}

// The key state belongs to the patcher component; this one never claims it.
bool PatcherContentComponent::keyStateChanged(bool isKeyDown) {
    return canvas_->keyStateChangedFromContentComponent(isKeyDown);
}

void PatcherContentComponent::focusGained(FocusChangeType) {}
void PatcherContentComponent::focusLost(FocusChangeType) {}

juce::String PatcherContentComponent::getTooltip() { return canvas_->getTooltip(); }

int PatcherContentComponent::getDelayBeforeTipAppears() { return toolkit_tip_delay_ms; }

void PatcherContentComponent::updateTooltipBounds(const juce::String &, juce::Point<int>,
                                                  juce::Rectangle<int>, juce::Rectangle<int> &) {}

std::unique_ptr<juce::ComponentTraverser> PatcherContentComponent::createKeyboardFocusTraverser() {
    return std::make_unique<PatcherKeyboardFocusTraverser>(canvas_);
}

std::unique_ptr<juce::ComponentTraverser> PatcherContentComponent::createFocusTraverser() {
    return std::make_unique<PatcherKeyboardFocusTraverser>(canvas_);
}

juce::Colour PatcherContentComponent::editingBackground() const {
    jrgba c{1, 1, 1, 1};
    if (jpatcher_get_editing_bgcolor(canvas_->getPatcher(), &c) != QERR_NONE)
        c = jrgba{1, 1, 1, 1};
    return juce_color_from_jrgba(&c);
}

void PatcherContentComponent::paint(juce::Graphics &g) {
    if (canvas_->getLocked())
        paintLocked(g);
    else
        paintUnlocked(g);
}

// A view shown with no holder of its own (inside a box) draws the colour
// the box asks for in place of the patcher's.
void PatcherContentComponent::paintLocked(juce::Graphics &g) {
    object *patcher = canvas_->getPatcher();
    jrgba c{1, 1, 1, 1};
    if (jpatcher_get_bgcolor(patcher, &c) != QERR_NONE)
        c = jrgba{1, 1, 1, 1};
    object *view = canvas_->getPatcherView();
    object *holder = nullptr;
    if (view)
        object_method(view, sym("getholder"), &holder);
    if (!holder)
        jpatcher_bgcolor_override(patcher, &c);
    g.fillAll(juce_color_from_jrgba(&c));
}

void PatcherContentComponent::paintUnlocked(juce::Graphics &g) {
    juce::Point<int> origin;
    canvas_->canvasToComponentPosition(this, 0, 0, origin.x, origin.y);
    const juce::Colour background = editingBackground();
    const bool presentation = canvas_->getPresentation();
    const bool opens_in_presentation =
        object_attr_getlong(canvas_->getPatcher(), sym("openinpresentation")) != 0;
    const bool with_device = presentation == opens_in_presentation;
    const juce::Rectangle<int> device = with_device ? deviceArea(origin) : getLocalBounds();
    // A device area may reach millions of pixels past this component; the
    // toolkit's rasteriser takes only what lies near it.
    const juce::Rectangle<int> near = getLocalBounds().expanded(2);
    if (with_device) {
        juce::Graphics::ScopedSaveState outside(g);
        g.excludeClipRegion(device.getIntersection(near));
        g.fillAll(background.contrasting(0.05f));
    }
    g.setColour(background);
    g.fillRect(device.getIntersection(near));
    paintGridWithTiledImage(g);
    if (with_device) {
        g.setColour(background.contrasting(0.7f));
        drawOutline(g, {origin.x - 1, origin.y - 1, std::max(0, device.getWidth() + 2),
                        std::max(0, device.getHeight() + 2)});
    }
}

// Each side of the one-pixel outline cut to what lies near this component.
void PatcherContentComponent::drawOutline(juce::Graphics &g, juce::Rectangle<int> r) {
    const juce::Rectangle<int> near = getLocalBounds().expanded(2);
    const juce::Rectangle<int> sides[] = {r.withHeight(1), r.withTop(r.getBottom() - 1),
                                          r.withWidth(1), r.withLeft(r.getRight() - 1)};
    for (const auto &side : sides)
        if (!r.isEmpty())
            g.fillRect(side.getIntersection(near));
}

// A side the patcher leaves at 0 reaches the component's far edge. The
// sizes are clamped again by the zoom so that no zoomed value leaves
// the range of pixels.
juce::Rectangle<int> PatcherContentComponent::deviceArea(juce::Point<int> origin) {
    DeviceArea area;
    readDeviceArea(canvas_->getPatcher(), area);
    const double limit = device_area_limit / std::max(1.0, canvas_->getZoomFactor());
    const double w = std::min(area.width != 0 ? area.width : area.open_width, limit);
    const double h = std::min(area.height != 0 ? area.height : area.open_height, limit);
    juce::Point<int> end(getWidth(), getHeight());
    if (w != 0 || h != 0) {
        juce::Point<int> corner;
        canvas_->canvasToComponentPosition(this, w, h, corner.x, corner.y);
        if (w != 0)
            end.x = corner.x;
        if (h != 0)
            end.y = corner.y;
    }
    return {origin.x, origin.y, std::max(0, end.x - origin.x), std::max(0, end.y - origin.y)};
}

void PatcherContentComponent::paintOverChildren(juce::Graphics &g) {
    if (canvas_->isRubberBandActive()) {
        juce::Colour selection = juce::Colours::lightblue.withAlpha(0.4f);
        jcolor_getjucecolor(sym("box_selection_background"), selection);
        // The band is kept where the pointer went over the patcher
        // component; this component scrolls under it.
        const juce::Rectangle<int> band = getLocalArea(canvas_, canvas_->getRubberBandRect());
        g.setColour(juce::Colours::white);
        g.drawRect(band, 1);
        g.setColour(selection);
        g.fillRect(band);
    }
    if (canvas_->isDragAndDropActive())
        paintDropFrame(g);
}

void PatcherContentComponent::paintDropFrame(juce::Graphics &g) {
    object *view = canvas_->getPatcherView();
    qrect r{0, 0, 0, 0};
    if (!view)
        return;
    object_method(view, sym("getvisiblecanvasrect"), &r);
    for (double v : {r.x, r.y, r.width, r.height})
        if (!std::isfinite(v) || std::fabs(v) > device_area_limit)
            return;
    juce::Point<int> from, to;
    canvas_->canvasToComponentPosition(this, r.x, r.y, from.x, from.y);
    canvas_->canvasToComponentPosition(this, r.x + r.width, r.y + r.height, to.x, to.y);
    g.setColour(juce::Colours::mediumblue.withAlpha(0.25f));
    g.drawRect(juce::Rectangle<int>(from, to), 6);
}

void PatcherContentComponent::paintGridWithTiledImage(juce::Graphics &g) {
    PatcherViewport *viewport = canvas_->getViewport();
    if (!viewport)
        return;
    const int vx = viewport->getViewPositionX(), vy = viewport->getViewPositionY();
    const int vw = viewport->getMaximumVisibleWidth(), vh = viewport->getMaximumVisibleHeight();
    makeGridBrushImageCurrent();
    if (!(grid_x_ > 0 && grid_y_ > 0) || !grid_image_.isValid())
        return;
    juce::Point<int> origin;
    canvas_->canvasToComponentPosition(this, 0, 0, origin.x, origin.y);
    const int ax = tile_anchor(origin.x, grid_x_, vx, grid_image_.getWidth(), error_x_);
    const int ay = tile_anchor(origin.y, grid_y_, vy, grid_image_.getHeight(), error_y_);
    // The tile is blitted where it falls on the visible area: the same
    // pixels as a tiled fill, without a wrap for every pixel.
    const juce::Rectangle<int> visible(vx, vy, vw, vh);
    const int tw = grid_image_.getWidth(), th = grid_image_.getHeight();
    juce::Graphics::ScopedSaveState clipped(g);
    g.reduceClipRegion(visible);
    const int x0 = ax + floor_div(vx - ax, tw) * tw, y0 = ay + floor_div(vy - ay, th) * th;
    for (int y = y0; y < visible.getBottom(); y += th)
        for (int x = x0; x < visible.getRight(); x += tw)
            g.drawImageAt(grid_image_, x, y);
}

// A spacing too fine to see (a zoomed-out view) or too coarse for one
// tile draws no grid rather than a tile of millions of cells.
void PatcherContentComponent::makeGridBrushImageCurrent() {
    const juce::Colour background = editingBackground();
    double gx = 0, gy = 0;
    if (jpatcher_get_gridsize(canvas_->getPatcher(), &gx, &gy) != QERR_NONE || gx == 0 || gy == 0) {
        grid_x_ = grid_y_ = 0;
        return;
    }
    gx *= canvas_->getZoomFactor();
    gy *= canvas_->getZoomFactor();
    if (!grid_spacing_drawable(gx) || !grid_spacing_drawable(gy)) {
        grid_x_ = grid_y_ = 0;
        return;
    }
    object *view = canvas_->getPatcherView();
    const bool lines = view && object_attr_getlong(view, sym("grid")) != 0;
    if (grid_image_.isValid() && gx == grid_x_ && gy == grid_y_ && lines == grid_lines_ &&
        background == grid_colour_)
        return;
    const TileSide across = tile_side(gx), down = tile_side(gy);
    grid_image_ = juce::Image(juce::Image::ARGB, across.pixels, down.pixels, true);
    error_x_ = across.error;
    error_y_ = down.error;
    grid_x_ = gx;
    grid_y_ = gy;
    grid_lines_ = lines;
    grid_colour_ = background;
    drawGridTile(background);
    tiles_made_++;
}

void PatcherContentComponent::drawGridTile(juce::Colour background) {
    const int w = grid_image_.getWidth(), h = grid_image_.getHeight();
    auto at = [](int i, double spacing) { return int(std::lround(i * spacing)); };
    if (!grid_lines_) {
        const juce::Colour dot = background.contrasting(0.2f);
        for (int i = 0; at(i, grid_x_) < w; i++)
            for (int j = 0; at(j, grid_y_) < h; j++)
                grid_image_.setPixelAt(at(i, grid_x_), at(j, grid_y_), dot);
        return;
    }
    juce::Graphics tile(grid_image_);
    tile.setColour(background.contrasting(0.1f));
    for (int i = 0; at(i, grid_x_) < w; i++)
        tile.fillRect(at(i, grid_x_), 0, 1, h);
    for (int j = 0; at(j, grid_y_) < h; j++)
        tile.fillRect(0, at(j, grid_y_), w, 1);
}
