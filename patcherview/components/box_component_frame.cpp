/*
** patcherview/components/box_component_frame.cpp
** The frame a box component draws round its box: the border, inlets and
** outlets as tabs or discs, and the frame that marks a box in
** presentation; and the checks that redraw the cached background and
** frame only when what they show changed.
*/
#include "patcherview/components/box_component.h"

#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "patcherview/canvas/patcher_component.h"

#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// Draws the edge of a box and decides when its cached layers are stale. paintFrame works out from
// the view's state (locked, presentation, auto-lock, hover, highlight) which parts show, then
// paints the border, the inlets, the outlets and the presentation mark in that order, later parts
// over earlier ones. Border and mark are drawn from 0, 0, so the box's rectangle gives just their
// size. The two IfChanged methods compare new draw parameters with bg_cache_ and frame_cache_ and
// invalidate a layer when a value it depends on differs.
jbox *record(object *box) { return reinterpret_cast<jbox *>(box); }

// The colours of one paint of the frame; the highlighted variants second.
struct IoletColours {
    // background fills the middle of a connected or highlighted inlet or outlet, which turns its
    // coloured shape into a ring. The other two fill unconnected ones whole.
    jrgba unconnected, quiet, background;
    jrgba hot, hot_hilite, cool, cool_hilite, outlet, outlet_hilite;
};

// A colour with a single variant stands for its highlighted one too.
void read_pair(const char *name, jrgba *normal, jrgba *highlighted) {
    jcolor_getcolor(gensym(name), normal, nullptr);
    if (!highlighted)
        return;
    *highlighted = *normal;
    // This call asks for the highlighted variant alone, so the copy made above stands if nothing
    // is written here.
    jcolor_getcolor(gensym(name), nullptr, highlighted);
}

IoletColours read_colours(object *box) {
    IoletColours k{};
    read_pair("patcher_io_unconnected", &k.unconnected, nullptr);
    read_pair("toolbar_background_active", &k.background, nullptr);
    read_pair("patcher_hot_inlet", &k.hot, &k.hot_hilite);
    read_pair("patcher_cool_inlet", &k.cool, &k.cool_hilite);
    read_pair("patcher_outlet", &k.outlet, &k.outlet_hilite);
    jrgba bg{1, 1, 1, 1};
    object_attr_getjrgba(box, gensym("bgcolor"), &bg);
    // quiet comes from the box's own bgcolor, not from a named colour, so that unconnected tabs
    // contrast with the box they sit on.
    jgraphics_jrgba_contrasting(&k.quiet, &bg, 0.21);
    return k;
}

// A half disc in the square: the lower half for an inlet, the upper for
// an outlet, with the separate segment the tab carries.
void tab(t_jgraphics *g, double x, double y, double size, double segment_y, bool outlet) {
    // The side of the square is the diameter: size 7 at x = 10 gives radius 3.5 and a centre at
    // 13.5.
    const double r = size / 2;
    jgraphics_new_path(g);
    if (outlet)
        jgraphics_arc(g, x + r, y + r, r, M_PI, 0);
    else
        jgraphics_arc(g, x + r, y + r, r, 0, M_PI);
    jgraphics_move_to(g, x, segment_y);
    jgraphics_line_to(g, x + size, segment_y);
    jgraphics_fill(g);
}

void disc(t_jgraphics *g, double x, double y, double size) {
    jgraphics_new_path(g);
    jgraphics_ellipse(g, x, y, size, size);
    jgraphics_fill(g);
}

// A fully transparent border counts as none, whatever its size.
bool visible(const t_jboxdrawparams *dp) {
    return dp->d_bordersize > 0 && dp->d_bordercolor.alpha > 0;
}

} // namespace

void BoxComponent::paintFrame(t_jgraphics *g, t_jboxdrawparams *dp) {
    qrect r{};
    if (!g || !dp || !getBoxRect(r))
        return;
    PatcherComponent *canvas = getCanvas();
    const bool locked = canvasLocked();
    const bool presentation = canvas && canvas->getPresentation();
    const bool dil = record(box_)->b_drawframelocked != 0;
    // A locked view hides inlets and outlets unless the box has b_drawframelocked set.
    bool show_io = !(locked && !dil);
    // Under auto-lock an unselected box looks locked, until edit hover, an inspector button or a
    // highlighted inlet or outlet brings them back.
    if (show_io && canvas && canvas->getAutoLockUnselected(this) && !isSelected() &&
        !edit_hover_ && !has_inspector_button_ && hilited_inlet_ < 0)
        show_io = hilited_outlet_ >= 0;
    // Hover swells tabs to discs in paintIolets, so it is ignored while lines or boxes are being
    // dragged and while auto-lock is on.
    bool hover = pointer_over_;
    if (canvas && (canvas->isConnecting() || canvas->isMovingBoxes() ||
                   canvas->getAutoLockUnselected(nullptr)))
        hover = false;
    paintBorder(g, dp, &r);
    const bool hilited = hilited_inlet_ >= 0 || hilited_outlet_ >= 0;
    // A highlight gets through even when show_io is false; paintIolets then draws the highlighted
    // and connected ones and leaves out the rest.
    if (!presentation && (show_io || hilited)) {
        paintIolets(g, r, false, show_io, hover);
        paintIolets(g, r, true, show_io, hover);
    }
    if (!presentation && !locked && !isSelected())
        paintPresentationFrame(g, dp, r);
}

void BoxComponent::paintBorder(t_jgraphics *g, t_jboxdrawparams *dp, qrect *r) {
    if (!visible(dp) || !r)
        return;
    const double b = dp->d_bordersize, c = dp->d_cornersize;
    jgraphics_new_path(g);
    // The path is inset by half the line width to keep the stroke inside the box: with b = 2 and a
    // box of 100 by 20 it runs from 1, 1 at 98 by 18, and the ink ends exactly on the box's edge.
    jgraphics_rectangle_rounded(g, b / 2, b / 2, r->width - b, r->height - b, c, c);
    jgraphics_set_line_width(g, std::fabs(b));
    jgraphics_set_source_jrgba(g, &dp->d_bordercolor);
    jgraphics_stroke(g);
}

void BoxComponent::paintPresentationFrame(t_jgraphics *g, t_jboxdrawparams *dp, qrect r) {
    if (!jbox_get_presentation(box_))
        return;
    jrgba colour{};
    jcolor_getcolor(gensym("presentation_frame"), &colour, nullptr);
    const double c = dp ? dp->d_cornersize : 0;
    jgraphics_new_path(g);
    // Unlike the border, this path lies on the box's edge itself, so half of the 5 unit stroke,
    // 2.5, falls outside the box, within the 7 unit margin of the component.
    jgraphics_rectangle_rounded(g, 0, 0, r.width, r.height, c, c);
    jgraphics_set_line_width(g, 5);
    jgraphics_set_source_jrgba(g, &colour);
    jgraphics_stroke(g);
}

void BoxComponent::paintIolets(t_jgraphics *g, const qrect &, bool outlets, bool show_io,
                               bool hover) {
    const IoletColours k = read_colours(box_);
    const double zoom = getCanvas() ? getCanvas()->getZoomFactor() : 1.0;
    const bool hilited = hilited_inlet_ >= 0 || hilited_outlet_ >= 0;
    const bool full = hover || hilited;
    const bool loud = hover || record(box_)->b_drawframelocked || hilited;
    // inset and shrink go together to keep the inner disc centred: inset 2 with shrink -4 makes 11
    // into 7, inset 1 with shrink -2 makes 7 into 5.
    const double inset = zoom <= 1.5 ? 2 : 1, shrink = zoom <= 1.5 ? -4 : -2;
    const qlong count = outlets ? jbox_numoutlets(box_) : jbox_numinlets(box_);
    const int hilite = outlets ? hilited_outlet_ : hilited_inlet_;
    for (qlong i = 0; i < count; i++) {
        // Declared inside the loop so that cold starts at 0 for each inlet; the assist text itself
        // is not used. Outlets skip the call and stay at 0.
        char text[512] = "", cold = 0;
        if (!outlets)
            assist_getstring(box_, 1, i, text, &cold);
        qrect p{};
        if (jbox_ioplacement(box_, nullptr, i, &p, nullptr, outlets) != QERR_NONE)
            continue;
        const double x = p.x, y = p.y;
        // Tested before the connection, so a highlighted inlet or outlet looks the same whether
        // connected or not. A hilite of -1 matches no index.
        if (i == hilite) {
            const jrgba &c = outlets ? k.outlet_hilite : cold ? k.cool_hilite : k.hot_hilite;
            double sx = x, sy = y + 0.5, size = 7;
            // At low zoom the disc grows about the same centre: 11 wide from x - 2 and 7 wide from
            // x both centre on x + 3.5, and both heights on y + 4.
            if (zoom <= 1.5) {
                sx = x - 2;
                sy = y - 1.5;
                size = 11;
            }
            jgraphics_set_source_jrgba(g, &c);
            disc(g, sx, sy, size);
            jgraphics_set_source_jrgba(g, &k.background);
            disc(g, sx + inset, sy + inset, size + shrink);
        } else if (jbox_io_isconnected(box_, i, outlets)) {
            const jrgba &c = outlets ? k.outlet : cold ? k.cool : k.hot;
            jgraphics_set_source_jrgba(g, &c);
            if (full)
                disc(g, x, y + 0.5, 7);
            else
                tab(g, x, y + 0.5, 7, outlets ? y + 0.5 : y + 3, outlets);
            jgraphics_set_source_jrgba(g, &k.background);
            if (full)
                disc(g, x + 1, y + 1.5, 5);
            else
                tab(g, x + 1, y + 1.5, 5, outlets ? y + 1.5 : y + 1.5 + 2.5, outlets);
        } else if (show_io) {
            jgraphics_set_source_jrgba(g, loud ? &k.unconnected : &k.quiet);
            if (full)
                disc(g, x, y + 0.5, 7);
            else
                tab(g, x, y + 0.5, 7, outlets ? y + 0.5 : y + 3, outlets);
        }
    }
}

void BoxComponent::invalidateBGIfChanged(t_jboxdrawparams *dp) {
    if (jrgba_compare(&dp->d_boxfillcolor, &bg_cache_.d_boxfillcolor) &&
        dp->d_cornersize == bg_cache_.d_cornersize)
        return;
    invalidateLayer(box_component_bglayername());
    bg_cache_.d_boxfillcolor = dp->d_boxfillcolor;
    bg_cache_.d_cornersize = dp->d_cornersize;
}

void BoxComponent::invalidateFrameIfChanged(t_jboxdrawparams *dp) {
    if (jrgba_compare(&dp->d_bordercolor, &frame_cache_.d_bordercolor) &&
        dp->d_bordersize == frame_cache_.d_bordersize &&
        dp->d_cornersize == frame_cache_.d_cornersize)
        return;
    invalidateFrame();
    frame_cache_.d_bordercolor = dp->d_bordercolor;
    frame_cache_.d_bordersize = dp->d_bordersize;
    frame_cache_.d_cornersize = dp->d_cornersize;
}
