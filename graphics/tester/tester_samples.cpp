/*
** graphics/tester/tester_samples.cpp
** The 31 drawing samples of "jgraphics_tester", by index. Samples 0 to 19
** draw in the unit square (the context scaled by the size first); the
** rest draw in pixels.
*/
#include "graphics/tester/tester_samples.h"

#include "graphics/paint/paint.h"
#include "qor/symbol.h"
#include "qor/locatefile.h"
#include "qor/post.h"

#include <cmath>
#include <cstring>

namespace qor {
namespace {

// Hands out drawing functions by index: tester_sample looks one up in a table, and the caller runs
// it with a context and a size. Each function builds paths, text or pictures on that context, and
// most leave its transform, line settings or source changed, so a sample should start from a fresh
// state. What lasts between calls is the layout text, set through tester_samples_text before a
// paint, and the scroll picture with its row counter, which tester_samples_release drops.
constexpr double kPi = 3.14159265358979323846;

// Scaling comes first so that later coordinates and line widths are fractions of the box: at 200
// by 100, the point (0.5, 0.5) lands on pixel (100, 50).
void unit(t_jgraphics *g, double w, double h) {
    jgraphics_scale(g, w, h);
    jgraphics_set_line_width(g, 0.04);
}

// The outline path of "snippet_path", shared by the dash sample.
void open_path(t_jgraphics *g) {
    // The relative line ends at (0.5, 0.9) and the curve at (0.5, 0.5). The path stays open and
    // unpainted, so the caller decides whether to close, fill or stroke it.
    jgraphics_move_to(g, 0.5, 0.1);
    jgraphics_line_to(g, 0.9, 0.9);
    jgraphics_rel_line_to(g, -0.4, 0.0);
    jgraphics_curve_to(g, 0.2, 0.9, 0.2, 0.5, 0.5, 0.5);
}

// Both directions share the end angles of 45 and 180 degrees. The plain arc sweeps the 135 degrees
// between them, the negative one the other 225.
void snippet_arc_either(t_jgraphics *g, double w, double h, bool negative) {
    unit(g, w, h);
    const double xc = 0.5, yc = 0.5, r = 0.4, a1 = 45 * kPi / 180, a2 = kPi;
    (negative ? jgraphics_arc_negative : jgraphics_arc)(g, xc, yc, r, a1, a2);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_arc(g, xc, yc, 0.05, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 0.03);
    // One line runs from the arc's start through the centre to its end, showing both radii: from
    // about (0.783, 0.783) by (0.5, 0.5) to (0.1, 0.5).
    jgraphics_move_to(g, xc + r * std::cos(a1), yc + r * std::sin(a1));
    jgraphics_line_to(g, xc, yc);
    jgraphics_line_to(g, xc + r * std::cos(a2), yc + r * std::sin(a2));
    jgraphics_stroke(g);
}

void snippet_arc(t_jgraphics *g, double w, double h) { snippet_arc_either(g, w, h, false); }
void snippet_arc_negative(t_jgraphics *g, double w, double h) {
    snippet_arc_either(g, w, h, true);
}

// Each corner is a curve with both control points on the corner itself, so it bends towards that
// point without reaching it. Here r is the distance from the corner at which the curve begins: the
// first runs from (0.1, 0.4) to (0.4, 0.1), leaving a straight top edge from 0.4 to 0.6.
void snippet_curve_rectangle(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    const double x0 = 0.1, y0 = 0.1, x1 = 0.9, y1 = 0.9, r = 0.3;
    jgraphics_move_to(g, x0, y0 + r);
    jgraphics_curve_to(g, x0, y0, x0, y0, x0 + r, y0);
    jgraphics_line_to(g, x1 - r, y0);
    jgraphics_curve_to(g, x1, y0, x1, y0, x1, y0 + r);
    jgraphics_line_to(g, x1, y1 - r);
    jgraphics_curve_to(g, x1, y1, x1, y1, x1 - r, y1);
    jgraphics_line_to(g, x0 + r, y1);
    jgraphics_curve_to(g, x0, y1, x0, y1, x0, y1 - r);
    jgraphics_close_path(g);
    jgraphics_set_source_rgb(g, 0.5, 0.5, 1);
    // The path has to survive the fill, because the half-transparent outline strokes the same one.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0.5, 0, 0, 0.5);
    jgraphics_stroke(g);
}

void snippet_curve_to(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_curve_to(g, 0.4, 0.9, 0.6, 0.1, 0.9, 0.5);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_set_line_width(g, 0.03);
    // These two lines join each end of the curve to its control point, with the same numbers as
    // the curve above; change them together.
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_line_to(g, 0.4, 0.9);
    jgraphics_move_to(g, 0.6, 0.1);
    jgraphics_line_to(g, 0.9, 0.5);
    jgraphics_stroke(g);
}

// Closing adds the straight edge from the curve's end at (0.5, 0.5) back to the start at (0.5,
// 0.1).
void first_shape(t_jgraphics *g) {
    open_path(g);
    jgraphics_close_path(g);
}

// Expects a finished path on the context and uses it up. The fill keeps the path for the outline,
// and the stroke comes second so that the fill doesn't cover its inner half.
void fill_blue_stroke_black(t_jgraphics *g) {
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_stroke(g);
}

void snippet_fill_and_stroke2(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    first_shape(g);
    // A second closed figure in the same path, a diamond through (0.25, 0.1), (0.45, 0.3), (0.25,
    // 0.5) and (0.05, 0.3), so one fill and one stroke paint both shapes.
    jgraphics_move_to(g, 0.25, 0.1);
    jgraphics_rel_line_to(g, 0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, -0.2);
    jgraphics_close_path(g);
    fill_blue_stroke_black(g);
}

void snippet_fill_and_stroke(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    first_shape(g);
    fill_blue_stroke_black(g);
}

void snippet_gradient(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    t_jpattern *linear = jgraphics_pattern_create_linear(0, 0, 0, 1);
    // Stops go by their offset, not by the order of adding: offset 0 is white at the top, offset 1
    // black at the bottom.
    jgraphics_pattern_add_color_stop_rgba(linear, 1, 0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(linear, 0, 1, 1, 1, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_set_source(g, linear);
    jgraphics_fill(g);
    // Let go only after the fill that reads it; the radial pattern below follows the same order.
    jgraphics_pattern_destroy(linear);
    // Runs from a circle of radius 0.1 at (0.45, 0.4) to one of radius 0.5 at (0.4, 0.4). The
    // off-centre white start puts the highlight up and left on the disc drawn at (0.5, 0.5).
    t_jpattern *radial = jgraphics_pattern_create_radial(0.45, 0.4, 0.1, 0.4, 0.4, 0.5);
    jgraphics_pattern_add_color_stop_rgba(radial, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(radial, 1, 0, 0, 0, 1);
    jgraphics_set_source(g, radial);
    jgraphics_arc(g, 0.5, 0.5, 0.3, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(radial);
}

// The picture of the image samples, found on the search path.
t_jsurface *sample_image() {
    // The lookup gets a writable buffer, and the load below uses the name and path as the lookup
    // left them.
    char name[2048] = "prototypes1.png";
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE) {
        error("can't find prototypes1.png");
        return nullptr;
    }
    // The caller owns the surface and destroys it. Nothing is cached, so each paint of an image
    // sample looks up and loads the file again.
    return jgraphics_image_surface_create_from_file(name, path);
}

void snippet_image(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    t_jsurface *image = sample_image();
    if (!image)
        return;
    const double iw = jgraphics_image_surface_get_width(image);
    const double ih = jgraphics_image_surface_get_height(image);
    // The last transform applies first to a point: the image's middle moves to the origin, its
    // size shrinks to 1 by 1, it turns by 45 degrees and lands in the middle of the box. For a 200
    // by 100 image, pixel (100, 50) goes to (0.5, 0.5), while corner (0, 0) goes to about (0.5,
    // -0.207), outside the box.
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rotate(g, 45 * kPi / 180);
    jgraphics_scale(g, 1 / iw, 1 / ih);
    jgraphics_translate(g, -0.5 * iw, -0.5 * ih);
    jgraphics_set_source_surface(g, image, 0, 0);
    jgraphics_paint(g);
    jgraphics_surface_destroy(image);
}

void snippet_imagepattern(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    t_jsurface *image = sample_image();
    if (!image)
        return;
    const double iw = jgraphics_image_surface_get_width(image);
    const double ih = jgraphics_image_surface_get_height(image);
    t_jpattern *pattern = jgraphics_pattern_create_for_surface(image);
    // The lookups below run past the image's edges, so without repeating only one tile would show.
    jgraphics_pattern_set_extend(pattern, JGRAPHICS_EXTEND_REPEAT);
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rotate(g, kPi / 4);
    // A unit square turned by 45 degrees is as wide as its diagonal, the square root of 2;
    // shrinking by that factor makes it fit the box exactly.
    jgraphics_scale(g, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0));
    jgraphics_translate(g, -0.5, -0.5);
    t_jmatrix m;
    // The pattern matrix leads from drawing coordinates to image pixels, so a larger scale gives
    // smaller tiles: coordinate 1 reads at five image widths, which makes five tiles across and
    // five down.
    jgraphics_matrix_init_scale(&m, iw * 5, ih * 5);
    jgraphics_pattern_set_matrix(pattern, &m);
    jgraphics_set_source(g, pattern);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(pattern);
    jgraphics_surface_destroy(image);
}

void snippet_path(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    open_path(g);
    jgraphics_stroke(g);
}

void snippet_set_line_cap(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.12);
    const t_jgraphics_line_cap caps[] = {JGRAPHICS_LINE_CAP_BUTT, JGRAPHICS_LINE_CAP_ROUND,
                                         JGRAPHICS_LINE_CAP_SQUARE};
    for (int i = 0; i < 3; ++i) {
        // The cap is read when stroking and holds for the whole path, so each line needs its own
        // stroke.
        jgraphics_set_line_cap(g, caps[i]);
        jgraphics_move_to(g, 0.25 * (i + 1), 0.2);
        jgraphics_line_to(g, 0.25 * (i + 1), 0.8);
        jgraphics_stroke(g);
    }
    jgraphics_set_source_rgb(g, 1, 0.2, 0.2);
    jgraphics_set_line_width(g, 0.01);
    // Thin red lines over the same end points show how far each cap reaches past the end. They
    // share all settings, so one stroke serves the three.
    for (int i = 0; i < 3; ++i) {
        jgraphics_move_to(g, 0.25 * (i + 1), 0.2);
        jgraphics_line_to(g, 0.25 * (i + 1), 0.8);
    }
    jgraphics_stroke(g);
}

void snippet_set_line_join(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.16);
    const t_jgraphics_line_join joins[] = {JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_JOIN_BEVEL,
                                           JGRAPHICS_LINE_JOIN_ROUND};
    for (int i = 0; i < 3; ++i) {
        // Each pass draws a chevron 0.3 lower than the last, with its corner at (0.5, 0.13), (0.5,
        // 0.43) and (0.5, 0.73).
        jgraphics_move_to(g, 0.3, 0.33 + 0.3 * i);
        jgraphics_rel_line_to(g, 0.2, -0.2);
        jgraphics_rel_line_to(g, 0.2, 0.2);
        // Setting the join after the path is built is early enough, since it matters only at the
        // stroke.
        jgraphics_set_line_join(g, joins[i]);
        jgraphics_stroke(g);
    }
}

void snippet_dash(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    // Lengths alternate between drawn and skipped, in unit-square measure: 0.2 on, 0.05 off, 0.05
    // on, 0.05 off, repeating every 0.35 along the path.
    const double dashes[] = {0.2, 0.05, 0.05, 0.05};
    jgraphics_set_dash(g, dashes, 4, 0);
    jgraphics_set_line_width(g, 0.05);
    open_path(g);
    jgraphics_stroke(g);
}

void snippet_long_lines(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    const double colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        // The ends lie far outside the box: at a height of 100 pixels the line runs from -5000 to
        // 5000, and only the part from 0 to 1 is in view.
        jgraphics_move_to(g, 0.2 * (i + 1), -50);
        jgraphics_line_to(g, 0.2 * (i + 1), 50);
        jgraphics_set_source_rgb(g, colours[i][0], colours[i][1], colours[i][2]);
        jgraphics_stroke(g);
    }
}

void snippet_multi_segment_caps(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    // Three separate segments gather in one path, and the single stroke still has to put round
    // caps on both ends of each.
    for (int i = 0; i < 3; ++i) {
        jgraphics_move_to(g, 0.2, 0.3 + 0.2 * i);
        jgraphics_line_to(g, 0.8, 0.3 + 0.2 * i);
    }
    jgraphics_set_line_width(g, 0.12);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_stroke(g);
}

void snippet_self_intersect(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    jgraphics_move_to(g, 0.3, 0.3);
    jgraphics_line_to(g, 0.7, 0.3);
    // Goes back over half of the first segment before turning down, so the wide stroke overlaps
    // itself in a T shape.
    jgraphics_line_to(g, 0.5, 0.3);
    jgraphics_line_to(g, 0.5, 0.7);
    jgraphics_set_line_width(g, 0.22);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_line_join(g, JGRAPHICS_LINE_JOIN_ROUND);
    jgraphics_stroke(g);
}

// A square drawn in the unit square's middle.
void middle_square(t_jgraphics *g) {
    // Uses whatever source is current, so the caller picks the colour first.
    jgraphics_rectangle(g, 0.25, 0.25, 0.5, 0.5);
    jgraphics_fill(g);
}

// Leaves the source black again, which the group sample relies on for its square.
void red_background(t_jgraphics *g) {
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
}

void snippet_group(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    red_background(g);
    // Drawing goes to a separate layer until the pop. The square is opaque there, and the alpha
    // applies once to the finished layer: black at 0.5 over red gives (0.5, 0, 0).
    jgraphics_push_group(g);
    middle_square(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint_with_alpha(g, 0.5);
}

// Aims at the same picture as the group sample, but with a surface of its own in place of the
// layer.
void snippet_offscreen(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    red_background(g);
    // Rounded up so that a fractional size still fits, 100.5 giving 101 pixels, and held to at
    // least 1 for the surface.
    const int sw = int(std::ceil(w)), sh = int(std::ceil(h));
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, sw < 1 ? 1 : sw,
                                                   sh < 1 ? 1 : sh);
    t_jgraphics *off = s ? jgraphics_create(s) : nullptr;
    if (off) {
        // Scales by the exact size, not the rounded one, so the square falls on the same pixels as
        // it would when drawn directly.
        jgraphics_scale(off, w, h);
        jgraphics_set_source_rgb(off, 0, 0, 0);
        middle_square(off);
        jgraphics_destroy(off);
        jgraphics_save(g);
        // Undoes the unit scale so that one surface pixel covers one unit of the box; otherwise
        // the picture would be enlarged by the box's size. The restore brings the unit scale back.
        jgraphics_scale(g, 1 / w, 1 / h);
        jgraphics_set_source_surface(g, s, 0, 0);
        jgraphics_paint_with_alpha(g, 0.5);
        jgraphics_restore(g);
    }
    jgraphics_surface_destroy(s);
}

void snippet_doughnut(t_jgraphics *g, double w, double h) {
    // Under the even-odd rule, an area covered twice stays empty. At 150 by 150 the squares
    // overlap from 50 to 100 both ways, which leaves a hole there; from 200 upwards they no longer
    // overlap.
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_rectangle(g, 0, 0, 100, 100);
    jgraphics_rectangle(g, w - 100, h - 100, 100, 100);
    jgraphics_fill(g);
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_WINDING);
}

void fill_path_with_surface(t_jgraphics *g, double w, double h) {
    t_jsurface *hatch = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    if (!hatch)
        return;
    t_jgraphics *hg = jgraphics_create(hatch);
    jgraphics_set_source_rgb(hg, 1, 1, 1);
    jgraphics_paint(hg);
    jgraphics_set_source_rgb(hg, 0.2, 0.4, 0.8);
    jgraphics_set_line_width(hg, 2);
    // The diagonal runs from corner to corner, so that repeated tiles join into continuous
    // stripes.
    jgraphics_move_to(hg, 0, 8);
    jgraphics_line_to(hg, 8, 0);
    jgraphics_stroke(hg);
    // Drawing on the tile ends before the pattern is made from it.
    jgraphics_destroy(hg);
    t_jpattern *p = jgraphics_pattern_create_for_surface(hatch);
    jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_REPEAT);
    jgraphics_rectangle_rounded(g, 10, 10, w - 20, h - 20, 20, 20);
    jgraphics_set_source(g, p);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_set_line_width(g, 2);
    jgraphics_stroke(g);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(hatch);
}

void antialiased_lines(t_jgraphics *g, double w, double h) {
    jgraphics_set_line_width(g, 1);
    for (int i = 0; i < 4; ++i) {
        const double y = 10 + 10 * i + (i % 2 ? 0.5 : 0);
        jgraphics_move_to(g, 10, y);
        jgraphics_line_to(g, w - 10, y);
        const double x = 10 + 10 * i + (i % 2 ? 0.5 : 0);
        jgraphics_move_to(g, x, 50);
        jgraphics_line_to(g, x, h - 10);
    }
    jgraphics_stroke(g);
}

void image_surface_draw(t_jgraphics *g, double w, double h) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 256, 256);
    if (!s)
        return;
    // Red grows to the right and green downwards, each reaching exactly 1 at index 255; blue stays
    // at 0.5.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            jgraphics_image_surface_set_pixel(s, x, y, jrgba{x / 255.0, y / 255.0, 0.5, 1});
    // Stretches the whole picture to the box, so its proportions follow those of the box.
    jgraphics_image_surface_draw(g, s, qrect{0, 0, 256, 256}, qrect{0, 0, w, h});
    jgraphics_surface_destroy(s);
}

// Makes a new font on each call; the caller owns it and has to destroy it.
t_jfont *arial(double size, t_jgraphics_font_weight weight) {
    return jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, weight, size);
}

// The text of the box being painted (the message thread paints one box at
// a time).
const char *g_text = "testing the textlayout stuff";

void textlayout(t_jgraphics *g, double w, double h) {
    // Listed row by row, to match the cell order of the loop below: index 5 is column 2, row 1, so
    // right-aligned and vertically centred.
    const t_jgraphics_text_justification j[9] = {
        t_jgraphics_text_justification(JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_TOP),
        t_jgraphics_text_justification(JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED | JGRAPHICS_TEXT_JUSTIFICATION_TOP),
        t_jgraphics_text_justification(JGRAPHICS_TEXT_JUSTIFICATION_RIGHT | JGRAPHICS_TEXT_JUSTIFICATION_TOP),
        t_jgraphics_text_justification(JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED),
        JGRAPHICS_TEXT_JUSTIFICATION_CENTERED,
        t_jgraphics_text_justification(JGRAPHICS_TEXT_JUSTIFICATION_RIGHT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED),
        t_jgraphics_text_justification(JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM),
        t_jgraphics_text_justification(JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED | JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM),
        t_jgraphics_text_justification(JGRAPHICS_TEXT_JUSTIFICATION_RIGHT | JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM),
    };
    t_jfont *font = arial(16, JGRAPHICS_FONT_WEIGHT_NORMAL);
    t_jtextlayout *layout = jtextlayout_create();
    const double cw = w / 3, ch = h / 3;
    jgraphics_set_line_width(g, 1);
    for (int i = 0; i < 9; ++i) {
        const double x = cw * (i % 3), y = ch * (i / 3);
        // One layout object serves all nine cells, so each has to be drawn before the next set
        // replaces it. The cell frames gather in the path and are stroked after the loop.
        jtextlayout_set(layout, g_text, font, x, y, cw, ch, j[i], t_jgraphics_textlayout_flags(0));
        jtextlayout_draw(layout, g);
        jgraphics_rectangle(g, x, y, cw, ch);
    }
    jgraphics_stroke(g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

// The scroll sample's picture, kept from paint to paint: each paint moves
// it on by a pixel.
t_jsurface *kept = nullptr;
// The row of the newest dot. It outlives a change of size, where the modulo brings it back into
// range: 90 with a new height of 50 becomes 91 % 50 = 41.
int step = 0;

void scroll(t_jgraphics *g, double w, double h) {
    // At least 1 each way, which also keeps the modulo by the height from dividing by zero.
    const int sw = int(w) < 1 ? 1 : int(w), sh = int(h) < 1 ? 1 : int(h);
    // A picture of another size is dropped along with its trail, and a new one starts below.
    if (kept && (jgraphics_image_surface_get_width(kept) != sw ||
                 jgraphics_image_surface_get_height(kept) != sh)) {
        jgraphics_surface_destroy(kept);
        kept = nullptr;
    }
    if (!kept)
        kept = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, sw, sh);
    if (!kept)
        return;
    // The order matters: shift everything left by one pixel, clear the column this frees on the
    // right, then put the new dot there. Clearing after the dot would erase it. Over many paints
    // the dots form a slanting trail that starts again at the top once it passes the last row.
    jgraphics_image_surface_scroll(kept, 0, 0, sw, sh, -1, 0, nullptr);
    step = (step + 1) % sh;
    jgraphics_image_surface_clear(kept, sw - 1, 0, 1, sh);
    jgraphics_image_surface_set_pixel(kept, sw - 1, step, jrgba{0, 0, 0, 1});
    jgraphics_image_surface_draw_fast(g, kept);
}

void showtext(t_jgraphics *g, double, double) {
    jgraphics_select_font_face(g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD);
    jgraphics_set_font_size(g, 8);
    // The point is the start of the text's baseline, so the letter stands above y 13.
    jgraphics_move_to(g, 5, 13);
    jgraphics_show_text(g, "f");
}

void strokeroundedrect(t_jgraphics *g, double w, double h) {
    // Half of the stroke falls on each side of the path, so with the path 50 in from the edges the
    // band covers 25 to 75.
    jgraphics_set_line_width(g, 50);
    jgraphics_rectangle_rounded(g, 50, 50, w - 100, h - 100, 30, 30);
    jgraphics_stroke(g);
}

void textlayouttransformed(t_jgraphics *g, double w, double h) {
    t_jfont *font = arial(16, JGRAPHICS_FONT_WEIGHT_NORMAL);
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, "herding cats", font, 0, 0, w, h / 2,
                    JGRAPHICS_TEXT_JUSTIFICATION_LEFT, t_jgraphics_textlayout_flags(0));
    jtextlayout_draw(layout, g);
    // The layout keeps its position at (0, 0), and only the context moves, so the second copy in
    // the lower half shows whether text follows the transform.
    jgraphics_translate(g, 0, h / 2);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

void ellipsevsoval(t_jgraphics *g, double w, double h) {
    // Halves everything drawn after it, the line width too: at a width of 200 the shapes span 10
    // to 190, which lands on pixels 5 to 95.
    jgraphics_scale(g, 0.5, 0.5);
    jgraphics_set_line_width(g, 2);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_oval(g, 10, 10, w - 20, h - 20);
    jgraphics_stroke(g);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    // Drawn over the red oval with the same rectangle, so red stays visible only where the two
    // curves differ.
    jgraphics_ellipse(g, 10, 10, w - 20, h - 20);
    jgraphics_stroke(g);
}

void gradientmath(t_jgraphics *g, double w, double h) {
    // The axis is in pixels and as long as the box is high, so the grey halfway down should be
    // 0.5.
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
    jgraphics_set_source(g, p);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);
}

// Position is the sample's index, so inserting or reordering entries renumbers the samples for
// callers; the clock has to stay at 17, as the header states. Too many entries fail to compile,
// but too few leave null pointers at the end.
const TesterSample s_paint_methods[kTesterSampleCount] = {
    jgraphics_tester_rectangle, snippet_arc, snippet_arc_negative, snippet_curve_rectangle,
    snippet_curve_to, snippet_fill_and_stroke2, snippet_fill_and_stroke, snippet_gradient,
    snippet_image, snippet_imagepattern, snippet_path, snippet_set_line_cap,
    snippet_set_line_join, snippet_dash, snippet_long_lines, snippet_multi_segment_caps,
    snippet_self_intersect, snippet_clock, snippet_group, snippet_offscreen, snippet_doughnut,
    fill_path_with_surface, antialiased_lines, image_surface_draw, textlayout, scroll,
    showtext, strokeroundedrect, textlayouttransformed, ellipsevsoval, gradientmath,
};

} // namespace

void jgraphics_tester_rectangle(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    // Centred on the box's origin, so only its lower right quarter is in view: two edges that meet
    // in the middle of the box.
    jgraphics_rectangle(g, -0.5, -0.5, 1, 1);
    jgraphics_stroke(g);
}

// A face at ten past ten: the hands stay where a test can find them.
void snippet_clock(t_jgraphics *g, double w, double h) {
    unit(g, w, h);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_arc(g, 0.5, 0.5, 0.4, 0, 2 * kPi);
    jgraphics_set_source_rgb(g, 1, 1, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_stroke(g);
    for (int i = 0; i < 12; ++i) {
        // Steps of 30 degrees, one tick for each hour, running from radius 0.33 to 0.37.
        const double a = i * kPi / 6;
        jgraphics_move_to(g, 0.5 + 0.33 * std::cos(a), 0.5 + 0.33 * std::sin(a));
        jgraphics_line_to(g, 0.5 + 0.37 * std::cos(a), 0.5 + 0.37 * std::sin(a));
    }
    jgraphics_stroke(g);
    // Angle 0 points to three o'clock, so a quarter turn is taken off to count from twelve. The
    // hour hand comes to 305 - 90 = 215 degrees and the minute hand to 60 - 90 = -30, with tips
    // near (0.336, 0.385) and (0.777, 0.34).
    const double hour = (10 + 10 / 60.0) * kPi / 6 - kPi / 2, minute = 10 * kPi / 30 - kPi / 2;
    jgraphics_move_to(g, 0.5, 0.5);
    jgraphics_line_to(g, 0.5 + 0.2 * std::cos(hour), 0.5 + 0.2 * std::sin(hour));
    jgraphics_move_to(g, 0.5, 0.5);
    jgraphics_line_to(g, 0.5 + 0.32 * std::cos(minute), 0.5 + 0.32 * std::sin(minute));
    jgraphics_stroke(g);
}

// Clearing the pointer makes the next scroll paint create a new picture instead of using the
// destroyed one, and its trail starts again from row 0.
void tester_samples_release() {
    jgraphics_surface_destroy(kept);
    kept = nullptr;
    step = 0;
}

// Keeps the pointer, not a copy, so the text has to stay valid for as long as paints may use it.
// Null or empty text brings the default back.
void tester_samples_text(const char *text) {
    g_text = text && text[0] ? text : "testing the textlayout stuff";
}

// Indexes outside the table, such as -1 or 31, give null, so test the result before calling it.
TesterSample tester_sample(long index) {
    return index >= 0 && index < kTesterSampleCount ? s_paint_methods[index] : nullptr;
}

} // namespace qor
