/*
** parameters/mapping/parameter_mapping_overlay.cpp
** The mapping overlay's painting and pointer. Painting sorts the canvas's
** boxes into four lists (mappable, switched off, holding a subpatcher's
** view, mapped markers), then draws them in that order with the dimming
** of everything the lists do not cover. A press finds the box under the
** pointer through the views nested in boxes, each nested overlay asked
** in turn, and gives its parameter the learning focus.
**
** Control stands for the other platform's Command key here, so the
** context menu answers the right button alone.
*/
#include "parameters/mapping/parameter_mapping_overlay.h"

#include "parameters/api/parameter_api.h"
#include "parameters/mapping/mapping_facts_stamp.h"
#include "parameters/mapping/parameter_map.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/tabs/patcher_tabs.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/box_component.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

symbol *sym(const char *text) { return gensym(text); }

// The canvas of the view a box shows, found among its children.
PatcherComponent *canvas_inside(juce::Component *c) {
    for (juce::Component *child : c->getChildren()) {
        if (auto *canvas = dynamic_cast<PatcherComponent *>(child))
            return canvas;
        if (PatcherComponent *deeper = canvas_inside(child))
            return deeper;
    }
    return nullptr;
}

juce::Rectangle<int> grown(juce::Rectangle<int> r, int by) {
    return {r.getX() - by, r.getY() - by, std::max(0, r.getWidth() + 2 * by),
            std::max(0, r.getHeight() + 2 * by)};
}

// What of `area` no rectangle of `covered` touches, as rectangles one
// row band at a time: the bands run between the covered rectangles' top
// and bottom edges, each cut into the spans between the rectangles that
// cross it. The renderer fills a rectangle a row at a time and the next
// rectangle after it; the library's own subtraction splits off full
// height columns, and blending hundreds of narrow columns a screen tall
// jumps to another line of the image with every few pixels, at about
// three times the cost of a pixel in a wide row.
std::vector<juce::Rectangle<int>> uncovered_bands(juce::Rectangle<int> area,
                                                  const juce::RectangleList<int> &covered) {
    std::vector<juce::Rectangle<int>> inside;
    std::vector<int> edges{area.getY(), area.getBottom()};
    for (const auto &r : covered) {
        const juce::Rectangle<int> c = r.getIntersection(area);
        if (c.isEmpty())
            continue;
        inside.push_back(c);
        edges.push_back(c.getY());
        edges.push_back(c.getBottom());
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<juce::Rectangle<int>> out;
    std::vector<juce::Range<int>> spans;
    for (size_t i = 0; i + 1 < edges.size(); i++) {
        const int top = edges[i], height = edges[i + 1] - top;
        spans.clear();
        for (const auto &c : inside)
            if (c.getY() <= top && top < c.getBottom())
                spans.push_back({c.getX(), c.getRight()});
        std::sort(spans.begin(), spans.end(), [](juce::Range<int> l, juce::Range<int> r) {
            return l.getStart() < r.getStart();
        });
        int x = area.getX();
        for (const auto &s : spans) {
            if (s.getStart() > x)
                out.push_back({x, top, s.getStart() - x, height});
            x = std::max(x, s.getEnd());
        }
        if (x < area.getRight())
            out.push_back({x, top, area.getRight() - x, height});
    }
    return out;
}

} // namespace

ParameterMappingOverlay::ParameterMappingOverlay(PatcherComponent *canvas)
    : canvas_(canvas), colour_(juce::Colours::red), srctype_(sym("")),
      enabled_(!(canvas && canvas->getPatcher() && jpatcher_is_in_qortilde(canvas->getPatcher()))) {
    setOpaque(false);
    juce::Component::setVisible(false);
}

ParameterMappingOverlay::~ParameterMappingOverlay() {
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
}

void ParameterMappingOverlay::setVisible(bool shouldBeVisible) {
    juce::Component::setVisible(shouldBeVisible && showing_);
}

void ParameterMappingOverlay::enableMapping(bool on, symbol *srctype, const _jrgb *rgb) {
    if (rgb)
        colour_ = juce::Colour::fromFloatRGBA(float(rgb->red), float(rgb->green), float(rgb->blue), 1.0f);
    srctype_ = on && srctype ? srctype : sym("");
    if (canvas_ && canvas_->getPatcher())
        enabled_ = !jpatcher_is_in_qortilde(canvas_->getPatcher());
    updateVisibility(on);
}

void ParameterMappingOverlay::updateVisibility(bool on) {
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    if (on && !showing_) {
        showing_ = true;
        if (PatcherComponent::s_boxfadetime > 0) {
            animator.fadeIn(this, int(PatcherComponent::s_boxfadetime));
        } else {
            setAlpha(1.0f);
            juce::Component::setVisible(true);
        }
    } else if (!on && showing_) {
        animator.fadeOut(this, 0);
        showing_ = false;
        juce::Component::setVisible(false);
    } else {
        repaint();
    }
}

bool ParameterMappingOverlay::enableLearningForBoxComponent(BoxComponent *box) {
    object *patcher = canvas_ ? canvas_->getPatcher() : nullptr;
    symbol *name = box && patcher ? parameter_api_getparamname(patcher, box->getBox()) : nullptr;
    if (!name)
        return false;
    parameter_map_setlearning_forparameter(patcher, name);
    return true;
}

bool ParameterMappingOverlay::isTopView() const {
    object *view = canvas_ ? canvas_->getPatcherView() : nullptr;
    return view && patcherview_get_topview(view) == view;
}

// ---- painting ----

namespace {
constexpr unsigned kMappable = 1, kSwitchedOff = 2, kMapped = 4;
} // namespace

unsigned ParameterMappingOverlay::factsOf(object *patcher, BoxComponent *box) {
    object *jb = box->getBox();
    if (parameter_api_objectismappable(patcher, jb, 0))
        return kMappable | (canvas_->isBoxMapped(box, srctype_) ? kMapped : 0);
    return parameter_api_objectismappable(patcher, jb, 1) ? kSwitchedOff : 0;
}

void ParameterMappingOverlay::paint(juce::Graphics &g) {
    if (!enabled_ || !canvas_)
        return;
    object *patcher = canvas_->getPatcher();
    const double m = BoxComponent::getMargin() * canvas_->getZoomFactor();
    const int mi = int(m);
    const bool presentation = canvas_->getPresentation();
    std::vector<juce::Rectangle<int>> a, b, c, d;
    juce::Rectangle<int> focus;
    // Read before any box is asked: a change while they are asked moves it
    // again, and the next paint asks once more.
    const std::uint64_t stamp = qor::mapping::facts_stamp();
    const int n = canvas_->getNumBoxComponents();
    notes_.resize(size_t(std::max(n, 0)));
    BoxComponent *learnt = canvas_->getLearningFocusBox();
    for (int i = 0; i < n; i++) {
        BoxComponent *box = canvas_->getBoxComponent(i);
        object *jb = box ? box->getBox() : nullptr;
        if (!jb || (presentation && !object_attr_getlong(jb, sym("presentation"))))
            continue;
        juce::Rectangle<int> r = getLocalArea(box, box->getLocalBounds());
        r = {r.getX() + mi, r.getY() + mi, std::max(0, r.getWidth() - 2 * mi),
             std::max(0, r.getHeight() - 2 * mi)};
        Note &note = notes_[size_t(i)];
        if (note.stamp != stamp || note.srctype != srctype_ || note.box.getComponent() != box) {
            note.box = box;
            note.stamp = stamp;
            note.srctype = srctype_;
            note.facts = factsOf(patcher, box);
        }
        if (note.facts & kMappable) {
            if (box == learnt) {
                a.push_back(grown(r, int(m * 0.5)));
                focus = r;
            } else {
                a.push_back(r);
            }
            if (note.facts & kMapped)
                d.push_back({r.getX() + r.getWidth() - 6, r.getY() + 1, 5, 5});
        } else if (note.facts & kSwitchedOff) {
            b.push_back(r);
        } else if (box->doesDisplayPatcherView()) {
            symbol *cls = object_classname(jbox_get_object(jb));
            if (cls != sym("qor~") && cls != sym("qdev~"))
                c.push_back(r);
        }
    }
    const juce::Colour tint = colour_.withMultipliedSaturation(1.5f);
    g.setColour(tint.withAlpha(0.2f));
    for (const auto &r : a)
        g.fillRect(r);
    if (!b.empty()) {
        juce::Path boxes;
        for (const auto &r : b)
            boxes.addRectangle(r);
        juce::Path outline, dashed;
        juce::PathStrokeType(4.0f).createStrokedPath(outline, boxes);
        g.setColour(tint.withAlpha(0.45f));
        g.fillPath(outline);
        const float dash = float(5.0 * canvas_->getZoomFactor());
        const float dashes[4] = {dash, dash, dash, dash};
        juce::PathStrokeType(4.0f).createDashedStroke(dashed, boxes, dashes, 4);
        g.setColour(tint.withAlpha(0.7f));
        g.fillPath(dashed);
    }
    if (focus.getWidth() > 0 && focus.getHeight() > 0) {
        const int q = int(0.25 * m);
        const juce::Rectangle<float> frame = grown(focus, q).toFloat();
        g.setColour(colour_.withMultipliedSaturation(0.6f));
        g.drawRect(frame, float(m * 0.5));
    }
    g.setColour(colour_.darker(0.4f).withAlpha(0.8f));
    for (const auto &r : d)
        g.fillRect(r);
    const bool framed = isTopView();
    const juce::Colour frame = colour_.withMultipliedSaturation(0.5f);
    {
        // Overlapping rectangles are fine here: what is dimmed is what
        // none of them covers.
        juce::RectangleList<int> bright;
        const juce::Rectangle<int> inside = getLocalBounds().reduced(3);
        for (const auto &r : a)
            bright.addWithoutMerging(r.getIntersection(inside));
        for (const auto &r : c)
            bright.addWithoutMerging(r);
        for (const auto &r : b)
            bright.subtract(grown(r, 2));
        // What the bright rectangles leave, filled piece by piece: the
        // same pixels as filling everything with them excluded from the
        // clip, each blended once. An opaque frame hides the edge.
        const juce::Rectangle<int> dimmed =
            framed && frame.isOpaque() ? getLocalBounds().reduced(6) : getLocalBounds();
        g.setColour(juce::Colour(245, 245, 245).withAlpha(0.5f));
        for (const auto &r : uncovered_bands(dimmed, bright))
            g.fillRect(r);
    }
    if (framed) {
        // The sides as whole-pixel rectangles, as stroking the bounds 6
        // wide fills them, without the library's edge table.
        juce::Rectangle<int> rest = getLocalBounds();
        const juce::Rectangle<int> top = rest.removeFromTop(6), bottom = rest.removeFromBottom(6);
        const juce::Rectangle<int> left = rest.removeFromLeft(6), right = rest.removeFromRight(6);
        g.setColour(frame);
        for (const auto &side : {top, bottom, left, right})
            g.fillRect(side);
    }
}

// ---- the pointer ----

ParameterMappingOverlay::Found ParameterMappingOverlay::boxUnderMouse(juce::Point<int> screen) {
    Found found;
    juce::Component *content = canvas_ ? canvas_->getContentComponent() : nullptr;
    if (!content || !content->isShowing())
        return found;
    // The views shown inside boxes first, each asked through its own
    // overlay: the holding box need not take clicks itself.
    for (int i = 0, n = canvas_->getNumBoxComponents(); i < n; i++) {
        BoxComponent *box = canvas_->getBoxComponent(i);
        if (!box || !box->isShowing() || !box->doesDisplayPatcherView() ||
            !box->getScreenBounds().contains(screen))
            continue;
        if (PatcherComponent *inner = canvas_inside(box))
            if (auto *nested = dynamic_cast<ParameterMappingOverlay *>(inner->getMappingOverlayComponent());
                nested && nested != this) {
                found = nested->boxUnderMouse(screen);
                if (found.box)
                    return found;
            }
    }
    bool self = true, children = true;
    getInterceptsMouseClicks(self, children);
    setInterceptsMouseClicks(false, true);
    juce::Component *hit = content->getComponentAt(content->getLocalPoint(nullptr, screen));
    setInterceptsMouseClicks(self, children);
    for (juce::Component *c = hit; c && c != content; c = c->getParentComponent()) {
        // A view shown inside a box answers for its own boxes.
        if (auto *nested = dynamic_cast<ParameterMappingOverlay *>(c); nested && nested != this)
            return nested->boxUnderMouse(screen);
        if (auto *box = dynamic_cast<BoxComponent *>(c); box && box->getCanvas() == canvas_) {
            found.box = box;
            found.view = canvas_->getPatcherView();
            return found;
        }
    }
    return found;
}

void ParameterMappingOverlay::showContextMenu(const Found &found, juce::Point<int> screen) {
    object *menu = jmenu_lookup(sym("boxmappingcontextmenu"));
    if (!menu || !found.view || !found.box)
        return;
    object_attr_setobj(found.view, sym("mapping_ctx_box"), found.box->getBox());
    object_method(found.view, sym("popupmenu"), menu, reinterpret_cast<void *>(intptr_t(screen.x)),
                  reinterpret_cast<void *>(intptr_t(screen.y)));
    object_attr_setobj(found.view, sym("mapping_ctx_box"), nullptr);
}

bool ParameterMappingOverlay::enableBoxUnderMouse(const juce::MouseEvent &e) {
    const Found found = boxUnderMouse(e.getScreenPosition());
    if (!found.box)
        return false;
    ParameterMappingOverlay *owner = this;
    if (PatcherComponent *canvas = found.box->getCanvas(); canvas && canvas != canvas_)
        if (auto *nested = dynamic_cast<ParameterMappingOverlay *>(canvas->getMappingOverlayComponent()))
            owner = nested;
    const juce::ModifierKeys &mods = e.mods;
    if (!mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown())
        return owner->enableLearningForBoxComponent(found.box);
    object *patcher = found.box->getCanvas()->getPatcher();
    object *box = found.box->getBox();
    if (mods.isCommandDown() && parameter_api_objectismappable(patcher, box, 1)) {
        eventcontext_begin(EVENTCONTEXT_MAPPING, EVENTCONTEXT_VARIANT_MAPPING, patcher, nullptr);
        atom on, boxes;
        atom_setlong(&on, 1);
        atom_setobj(&boxes, box);
        if (object *controller = jpatcher_get_controller(patcher))
            jpatchercontroller_setattr(controller, 1, &boxes, sym("parameter_enable"), 0, 1, &on);
        eventcontext_end();
        return owner->enableLearningForBoxComponent(found.box);
    }
    return false;
}

void ParameterMappingOverlay::mouseDown(const juce::MouseEvent &e) {
    if (e.mods.isRightButtonDown()) {
        const Found found = boxUnderMouse(e.getScreenPosition());
        if (found.box)
            showContextMenu(found, e.getScreenPosition());
    } else if (!enableBoxUnderMouse(e)) {
        const Found found = boxUnderMouse(e.getScreenPosition());
        if (found.box)
            showContextMenu(found, e.getScreenPosition());
        else if (canvas_ && canvas_->getPatcher())
            parameter_map_setlearning_forparameter(canvas_->getPatcher(), nullptr);
    }
    repaint();
}
