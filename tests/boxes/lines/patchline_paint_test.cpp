/*
** tests/boxes/lines/patchline_paint_test.cpp
** Painting lines into an offscreen context: the outlined default look,
** the dot at a free end, the selection highlight, the typed looks with
** their dashes and widths, and painting unchanged lines from the cache.
*/
#include "line_fixture.h"

#include "boxes/base/boxes_hooks.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/jgraphics.h"
#include "qor/message.h"

#include <algorithm>
#include <string>

namespace {

using namespace qor::test;

t_jgraphics *g_context = nullptr;

t_jgraphics *test_context(object *) { return g_context; }

class LinePaint : public LineTest {
protected:
    void SetUp() override {
        LineTest::SetUp();
        saved_ = qor::boxes_hooks().view_jgraphics;
        qor::boxes_hooks().view_jgraphics = test_context;
        fresh_surface();
        // A vertical line: (150.5, 220.5) down to (150.5, 300.5).
        line = make_line();
        qpt under = {141, 300};
        jbox_set_patching_position(to, &under);
        jrgba red = {1, 0, 0, 1};
        jpatchline_set_color(line, &red);
    }
    void TearDown() override {
        jgraphics_destroy(g_context);
        jgraphics_surface_destroy(surface);
        g_context = nullptr;
        qor::boxes_hooks().view_jgraphics = saved_;
        LineTest::TearDown();
    }
    void fresh_surface() {
        if (g_context) {
            jgraphics_destroy(g_context);
            jgraphics_surface_destroy(surface);
        }
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 400, 500);
        g_context = jgraphics_create(surface);
    }
    void paint(qlong selected = 0, object *which = nullptr) {
        object_method(which ? which : line, gensym("paint"), view_,
                      reinterpret_cast<void *>(selected), nullptr);
    }
    jrgba at(int x, int y) {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c;
    }
    // The colours met going down the line's column.
    std::vector<jrgba> column(int x, int from, int to) {
        std::vector<jrgba> out;
        for (int y = from; y < to; y++)
            out.push_back(at(x, y));
        return out;
    }
    static bool near(const jrgba &a, const jrgba &b, double tol = 0.02) {
        return std::abs(a.red - b.red) < tol && std::abs(a.green - b.green) < tol &&
               std::abs(a.blue - b.blue) < tol && std::abs(a.alpha - b.alpha) < tol;
    }
    object *line = nullptr;
    object *view_ = reinterpret_cast<object *>(&view_);
    t_jsurface *surface = nullptr;

private:
    t_jgraphics *(*saved_)(object *) = nullptr;
};

const jrgba kRed = {1, 0, 0, 1};

TEST_F(LinePaint, TheDefaultLookIsAnOutlinedShapeInTheLineColour) {
    paint();
    EXPECT_TRUE(near(at(150, 260), kRed));      // the centre
    EXPECT_FALSE(near(at(149, 260), kRed));     // under the rim: blended
    EXPECT_GT(at(149, 260).alpha, 0.5);
    EXPECT_EQ(at(153, 260).alpha, 0);            // beyond the outline
    EXPECT_EQ(at(150, 303).alpha, 0);            // a plugged line has no end dot

    // Without the outline: a plain stroke one unit wide.
    record(p)->patchline_outline = 0;
    fresh_surface();
    paint();
    EXPECT_TRUE(near(at(150, 260), kRed));
    EXPECT_EQ(at(149, 260).alpha, 0);
    EXPECT_EQ(at(151, 260).alpha, 0);
}

TEST_F(LinePaint, AFreeEndShowsAGreyDotAndASelectedLineItsHighlight) {
    // Held by its source only: it ends at its midpoint.
    object *pending = jpatchline_new(p, from, 0, nullptr, 0);
    ASSERT_NE(pending, nullptr);
    jpatchline_insertsegment(pending, -1, 200.5, 300.5);
    paint(0, pending);
    EXPECT_TRUE(near(at(200, 302), {0.7, 0.7, 0.7, 1}));
    EXPECT_TRUE(near(at(198, 300), {0.7, 0.7, 0.7, 1}));
    EXPECT_EQ(at(200, 305).alpha, 0);

    fresh_surface();
    paint(1);
    const jrgba lit = at(152, 260); // inside the five-unit band only
    EXPECT_NEAR(lit.alpha, 0.35, 0.02);
    EXPECT_NEAR(lit.blue, 0.8, 0.02);
    EXPECT_NEAR(lit.green, 0.2, 0.02);
    // Being edited: no highlight.
    rec(line)->l_editactive = 1;
    fresh_surface();
    paint(1);
    EXPECT_EQ(at(152, 260).alpha, 0);
    EXPECT_TRUE(near(at(150, 260), kRed));
}

TEST_F(LinePaint, SignalDashesFollowTheProbePhase) {
    double d[32];
    struct Row {
        qlong phase;
        double first, last;
    };
    const Row rows[] = {{4, 2, 6}, {20, 2, 6}, {16, 0.08, 7.92}, {8, 4, 4}, {1, 0.5, 7.5}};
    for (const Row &row : rows) {
        jpatchline_signaldashes(row.phase, d);
        EXPECT_DOUBLE_EQ(d[0], row.first) << row.phase;
        EXPECT_DOUBLE_EQ(d[31], row.last) << row.phase;
        EXPECT_TRUE(std::all_of(d + 1, d + 31, [](double v) { return v == 4; }));
    }
}

TEST_F(LinePaint, TypedLooksDashTheirLinesAtTheirWidths) {
    jpatchline_getpath(line);
    auto opaque_colours = [&](int x) {
        std::vector<jrgba> seen;
        for (const jrgba &c : column(x, 230, 290))
            if (c.alpha > 0.99 &&
                std::none_of(seen.begin(), seen.end(), [&](const jrgba &s) { return near(s, c); }))
                seen.push_back(c);
        return seen;
    };
    // Signal: the solid line with dashes of its contrast over it, two wide.
    jpatchline_paint_signal(line, view_, 0, 0);
    auto signal = opaque_colours(150);
    EXPECT_GE(signal.size(), 2u);
    EXPECT_TRUE(std::any_of(signal.begin(), signal.end(), [&](auto &c) { return near(c, kRed); }));
    EXPECT_LT(at(151, 260).alpha, 0.95);
    // Multichannel: one and a half units wider.
    fresh_surface();
    jpatchline_paint_multichannelsignal(line, view_, 0, 0);
    EXPECT_GE(opaque_colours(150).size(), 2u);
    EXPECT_GT(at(151, 260).alpha, 0.99);
    // Matrix: dashes of the colour over its contrast.
    fresh_surface();
    jpatchline_paint_wug_matrix(line, view_, 0, 0);
    auto matrix = opaque_colours(150);
    EXPECT_GE(matrix.size(), 2u);
    EXPECT_TRUE(std::any_of(matrix.begin(), matrix.end(), [&](auto &c) { return near(c, kRed); }));
    // Texture: without a colour of its own, the texture blue.
    rec(line)->l_owncolor = 0;
    fresh_surface();
    jpatchline_paint_wug_gl_texture(line, view_, 0, 0);
    auto texture = opaque_colours(150);
    const jrgba blue = {142 / 255.0, 198 / 255.0, 243 / 255.0, 1};
    EXPECT_TRUE(
        std::any_of(texture.begin(), texture.end(), [&](auto &c) { return near(c, blue); }));
}

TEST_F(LinePaint, UnchangedLinesPaintFromTheCache) {
    std::vector<object *> lines = {line};
    object *src = outlets_box(40, {0, 0, 400, 22});
    object *dst = outlets_box(0, {100, 300, 60, 22});
    for (qlong i = 0; i < 40; i++)
        lines.push_back(jpatchline_new(p, src, i, dst, 0));
    for (object *l : lines)
        ASSERT_NE(l, nullptr);
    auto paint_all = [&] {
        for (object *l : lines)
            object_method(l, gensym("paint"), view_, nullptr, nullptr);
    };
    paint_all();
    const qlong built = jpatchline_pathbuilds();
    paint_all();
    EXPECT_EQ(jpatchline_pathbuilds(), built);
    // A new curve factor, or the curved flag, rebuilds every path.
    record(p)->patchline_curvefactor = 0.4;
    paint_all();
    EXPECT_EQ(jpatchline_pathbuilds(), built + qlong(lines.size()));
    set_curved_quietly(1);
    paint_all();
    paint_all();
    EXPECT_EQ(jpatchline_pathbuilds(), built + 2 * qlong(lines.size()));
    set_curved_quietly(0);
    // A view without a context paints nothing and builds nothing.
    t_jgraphics *kept = g_context;
    g_context = nullptr;
    jpatchline_freepath(line);
    const qlong before = jpatchline_pathbuilds();
    object_method(line, gensym("paint"), view_, nullptr, nullptr);
    EXPECT_EQ(jpatchline_pathbuilds(), before);
    g_context = kept;
}

TEST_F(LinePaint, PulsateIsStoredAndToldToTheViews) {
    std::vector<std::string> log;
    view(p, &log);
    atom one;
    atom_setlong(&one, 5);
    object_method_typed(line, gensym("pulsate"), 1, &one, nullptr);
    EXPECT_EQ(rec(line)->l_pulsate, 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "linenotify pulsate jpatchline"), log.end());
    atom_setlong(&one, 0);
    object_method_typed(line, gensym("pulsate"), 1, &one, nullptr);
    EXPECT_EQ(rec(line)->l_pulsate, 0);
}

} // namespace
