/*
** patcherview/components/box_component_paint.cpp
** How a box component paints its box in one view: a drawing context in
** the box's own canvas units, the background layer, the class's "paint"
** clipped to the box, and over the children the class's
** "paintoverchildren", the selection outline, the frame and the rings of
** drag hover and unlocked use.
*/
#include "patcherview/components/box_component.h"

#include "boxes/layers/box_layer.h"
#include "graphics/context/context_create.h"
#include "patcherview/canvas/patcher_component.h"

#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

namespace {

// Both paint passes follow one course: get the box's rectangle, read its draw parameters, open a
// context with makeContext, draw, and close it with endContext. While a context is open the view
// holds it too, so the two calls must stay paired on each way out. Background and frame go into
// layers when layerReachable allows it, otherwise straight into the context. The selection outline
// keeps its path between paints and rebuilds it when its geometry changes.
jbox *record(object *box) { return reinterpret_cast<jbox *>(box); }

// The class's drawing function of that name: a painter attached to the
// box takes the place of the class's own.
method drawing_function(object *box, symbol *name) {
    // The class is also asked when the attached method object yields no method. The result can
    // still be null, so callers test it before drawing.
    if (method_object *mo = object_getmethod_object(box, name))
        if (method f = method_object_getmethod(mo))
            return f;
    return zgetfn(box, name);
}

void set_source(t_jgraphics *g, const jrgba &c) { jgraphics_set_source_jrgba(g, &c); }

void stroke_rounded(t_jgraphics *g, double x, double y, double w, double h, double radius,
                    double width, const jrgba &colour) {
    jgraphics_new_path(g);
    jgraphics_rectangle_rounded(g, x, y, w, h, radius, radius);
    jgraphics_set_line_width(g, width);
    set_source(g, colour);
    jgraphics_stroke(g);
}

} // namespace

t_jgraphics *BoxComponent::makeContext(juce::Graphics &g, const juce::AffineTransform &t,
                                       const qrect &r) {
    // The screen margin shifts the origin, while the size is in the box's own units with a margin
    // on both sides: a width of 100 and a getMargin() of 4 ask for 108.
    const float m = float(getMarginForScreen());
    const double margins = 2 * getMargin();
    t_jgraphics *jg =
        jgraphics_create_internal(&g, t.translated(m, m), r.width + margins, r.height + margins);
    patcherview_set_jgraphics(getView(), jg);
    return jg;
}

// Null is accepted: both paint passes call this after a failed makeContext so that the view is
// reset. The view lets go of the context before it is destroyed and isn't left holding a dead one.
void BoxComponent::endContext(t_jgraphics *jg) {
    patcherview_set_jgraphics(getView(), nullptr);
    if (jg)
        jgraphics_destroy(jg);
}

namespace {

// Box code draws inside its rectangle and one pixel more, so a border
// stroked on the edge keeps its last row.
void call_clipped(juce::Graphics &g, t_jgraphics *jg, int m, int w, int h, method f, object *box,
                  object *view) {
    jgraphics_save(jg);
    // With a margin of 2 and a component 104 wide, the clip starts at 2 and is 101 wide: the box's
    // 100 and the extra pixel. It is narrowed between save and restore because later drawing, such
    // as the selection outline, reaches outside the box.
    g.reduceClipRegion(m, m, w - 2 * m + 1, h - 2 * m + 1);
    jgraphics_new_path(jg);
    f(box, view);
    jgraphics_new_path(jg);
    jgraphics_restore(jg);
}

} // namespace

void BoxComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    qrect r{};
    if (!getBoxRect(r))
        return;
    object *view = getView();
    const int m = getMarginForScreen();
    t_jboxdrawparams dp{};
    jbox_getdrawparams(record(box_), view, &dp);
    t_jgraphics *jg = makeContext(g, t, r);
    if (!jg) {
        endContext(nullptr);
        return;
    }
    if (record(box_)->b_drawsbackground && dp.d_boxfillcolor.alpha > 0) {
        // A changed background must be marked stale before the layer is started, or the kept image
        // could be painted with the earlier settings.
        invalidateBGIfChanged(&dp);
        symbol *bg = box_component_bglayername();
        const bool layered = layerReachable(bg);
        // The layer is 7 units larger than the box on each side, hence the 14, the shift by 7
        // before drawing and the paint at -7. When no layer context comes back, the drawing is
        // skipped and the layer is painted as it stands.
        t_jgraphics *lg = layered ? jbox_start_layer(box_, view, bg, r.width + 14, r.height + 14)
                                  : jg;
        if (lg) {
            const double b = dp.d_bordersize, c = dp.d_cornersize;
            if (layered)
                jgraphics_translate(lg, 7, 7);
            jgraphics_new_path(lg);
            jgraphics_rectangle_rounded(lg, b / 2, b / 2, r.width - b, r.height - b, c, c);
            set_source(lg, dp.d_boxfillcolor);
            jgraphics_fill(lg);
            if (layered)
                jbox_end_layer(box_, view, bg);
        }
        if (layered)
            jbox_paint_layer(box_, view, bg, -7, -7);
    }
    if (method f = drawing_function(box_, gensym("paint")))
        call_clipped(g, jg, m, getWidth(), getHeight(), f, box_, view);
    endContext(jg);
}

void BoxComponent::paintOverChildren(juce::Graphics &g, const juce::AffineTransform &t) {
    qrect r{};
    if (!getBoxRect(r))
        return;
    object *view = getView();
    const bool locked = canvasLocked();
    t_jboxdrawparams dp{};
    jbox_getdrawparams(record(box_), view, &dp);
    const double c = object_attr_getfloat(box_, gensym("cornersize"));
    t_jgraphics *jg = makeContext(g, t, r);
    if (!jg) {
        endContext(nullptr);
        return;
    }
    if (record(box_)->b_paintoverchildren)
        if (method f = drawing_function(box_, gensym("paintoverchildren")))
            call_clipped(g, jg, getMarginForScreen(), getWidth(), getHeight(), f, box_, view);
    paintSelectionOutline(jg, r, c);
    invalidateFrameIfChanged(&dp);
    symbol *frame = box_component_framelayername();
    // A border with no width or no opacity bypasses the layer and goes to paintFrame directly, as
    // does a frame layer the view can't reach.
    if (dp.d_bordersize > 0 && dp.d_bordercolor.alpha > 0 && layerReachable(frame)) {
        if (t_jgraphics *lg = jbox_start_layer(box_, view, frame, r.width + 14, r.height + 14)) {
            jgraphics_translate(lg, 7, 7);
            paintFrame(lg, &dp);
            jbox_end_layer(box_, view, frame);
        }
        jbox_paint_layer(box_, view, frame, -7, -7);
    } else {
        paintFrame(jg, &dp);
    }
    if (record(box_)->b_draghilite) {
        const juce::Colour blue = juce::Colours::mediumblue;
        // The line is 6 wide and centred 3 inside the edge, so it covers the outer 6 units of the
        // box and nothing beyond.
        stroke_rounded(jg, 3, 3, r.width - 6, r.height - 6, c, 6,
                       {blue.getFloatRed(), blue.getFloatGreen(), blue.getFloatBlue(), 0.25});
    }
    if (!locked) {
        if (getCanvas() && getCanvas()->getCurrentUseBox() == this)
            stroke_rounded(jg, 0, 0, r.width, r.height, c, 7, {0.03, 0.86, 0.24, 0.15});
        const char *annotation = jbox_get_annotation(box_);
        if (annotation && *annotation) {
            const juce::Colour pale = juce::Colours::palegoldenrod;
            jgraphics_set_source_rgba(jg, pale.getFloatRed(), pale.getFloatGreen(),
                                      pale.getFloatBlue(), 0.7);
            jgraphics_new_path(jg);
            jgraphics_rectangle(jg, r.width - 9, 3, 6, 6);
            jgraphics_fill(jg);
        }
    }
    endContext(jg);
}

// Box code reaches a layer through the view, which finds this component
// by its box: a component the canvas has not filed (or has filed another
// for the box) draws straight into the context instead.
bool BoxComponent::layerReachable(symbol *name) {
    _boxlayer *own = getLayer(name, true);
    return own && jbox_get_layer(box_, getView(), name) == own;
}

void BoxComponent::paintSelectionOutline(t_jgraphics *jg, const qrect &r, double c) {
    object *view = getView();
    PatcherComponent *canvas = getCanvas();
    symbol *aware = gensym("selection_aware"), *target = gensym("formatpalette_istarget");
    const bool targeted = view && zgetfn(view, target) && object_method(view, target, box_);
    // A box that answers as selection aware gets no outline here, unless the view reports it as a
    // target.
    const bool suppressed =
        zgetfn(box_, aware) && object_method(box_, aware) && !targeted;
    const bool busy = canvas && (canvas->isMovingBoxes() || canvas->isSizingBoxes());
    const bool alu = canvas && canvas->getAutoLockUnselected(nullptr);
    if (suppressed || busy || isEditing())
        return;
    if (!(isSelected() || (alu && edit_hover_) || (alu && has_inspector_button_)))
        return;
    jrgba colour{};
    jcolor_getcolor(gensym("patcher_box_selection"), &colour, nullptr);
    const bool soft = alu && edit_hover_;
    colour.alpha = soft ? 0.4 : 0.8;
    // The negative s sets both the outward growth and the line width. At -2, a box 100 wide gets a
    // rectangle from -1 to 101 stroked 2 wide, which covers -2 to 0 on the left; at -4 the stroke
    // covers -4 to 0. Either way its inner side meets the box's edge.
    const double s = soft ? -4 : -2;
    const double key[4] = {s, c, r.width, r.height};
    // The key holds only what shapes the path. Colour is left out because it is set again for each
    // stroke.
    if (!outline_path_ || !std::equal(key, key + 4, outline_key_)) {
        if (outline_path_)
            jgraphics_path_destroy(outline_path_);
        jgraphics_new_path(jg);
        if (c != 0)
            jgraphics_rectangle_rounded(jg, s / 2, s / 2, r.width - s, r.height - s, c + 3, c + 3);
        else
            jgraphics_rectangle(jg, s / 2, s / 2, r.width - s, r.height - s);
        outline_path_ = jgraphics_copy_path(jg);
        std::copy(key, key + 4, outline_key_);
    }
    // After a rebuild the context still holds the new path, so it is cleared here to avoid adding
    // the same outline twice.
    jgraphics_new_path(jg);
    if (outline_path_)
        jgraphics_append_path(jg, outline_path_);
    jgraphics_set_line_width(jg, -s);
    set_source(jg, colour);
    jgraphics_stroke(jg);
}
