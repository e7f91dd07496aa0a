// Contexts, their saved states, the clip and groups.
#include "context_fixture.h"
#include "graphics/context/context_create.h"
#include "graphics/paint/pattern_record.h"
#include "graphics/surface/surface_record.h"

#include <algorithm>
#include <cmath>

namespace {

using qor::test::ContextOnImage;

// Checks how a drawing context keeps its state: what save and restore bring back, who holds
// references to surfaces and sources, how a clip becomes whole pixels, and how a group takes over
// the drawing until a pop hands back its surface or a pattern. The tests use the public calls and
// then look into the state record, the reference counts and the JUCE graphics object behind the
// surface. Saves and group pushes share one stack, so they are undone last in, first out. What a
// pop returns belongs to the test, which destroys it.
double extent_left(t_jgraphics *g) {
    double x1 = 0;
    jgraphics_fill_extents(g, &x1, nullptr, nullptr, nullptr);
    return x1;
}

TEST_F(ContextOnImage, RestoreWithNothingSavedChangesNothing) {
    jgraphics_set_line_width(g_, 3);
    jgraphics_translate(g_, 5, 0);
    // With nothing saved, a restore must not fall back to defaults: the width stays 3 and the
    // origin still maps to x = 5.
    jgraphics_restore(g_);
    EXPECT_EQ(jgraphics_get_line_width(g_), 3);
    double x = 0, y = 0;
    jgraphics_user_to_device(g_, &x, &y);
    EXPECT_EQ(x, 5);
}

TEST_F(ContextOnImage, RestoreBringsTheStateBackButKeepsThePath) {
    const double dashes[] = {4, 2};
    jgraphics_save(g_);
    jgraphics_set_line_width(g_, 5);
    jgraphics_set_line_cap(g_, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_line_join(g_, JGRAPHICS_LINE_JOIN_BEVEL);
    jgraphics_set_fill_rule(g_, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_set_dash(g_, dashes, 2, 1);
    jgraphics_scale(g_, 2, 2);
    // Points are transformed as they are added, so restoring the matrix cannot move them. A path
    // kept in user coordinates would give 3 instead of 6 at the end.
    jgraphics_rectangle(g_, 3, 3, 4, 4); // in the path at (6, 6)
    // Shows that the dashes did reach the current state; otherwise finding none after the restore
    // would prove nothing.
    EXPECT_EQ(g_->state->dash_count, 2);
    jgraphics_restore(g_);

    // Nothing was changed before the save, so these are the defaults of a new context.
    EXPECT_EQ(jgraphics_get_line_width(g_), 1.0);
    EXPECT_EQ(jgraphics_get_line_cap(g_), JGRAPHICS_LINE_CAP_BUTT);
    EXPECT_EQ(jgraphics_get_line_join(g_), JGRAPHICS_LINE_JOIN_MITER);
    EXPECT_EQ(jgraphics_get_fill_rule(g_), JGRAPHICS_FILL_RULE_WINDING);
    EXPECT_EQ(g_->state->dash_count, 0);
    EXPECT_TRUE(g_->state->dashes.empty());
    EXPECT_EQ(extent_left(g_), 6); // the path, in identity user space now
}

TEST_F(ContextOnImage, NestedSavesUnwindInOrder) {
    // Each save comes before the new width is set, so the saved states hold 1, 2 and 3, while 4 is
    // only ever the current width.
    for (double w : {2.0, 3.0, 4.0}) {
        jgraphics_save(g_);
        jgraphics_set_line_width(g_, w);
    }
    for (double w : {3.0, 2.0, 1.0}) {
        jgraphics_restore(g_);
        EXPECT_EQ(jgraphics_get_line_width(g_), w);
    }
    jgraphics_restore(g_); // one too many: nothing
    EXPECT_EQ(jgraphics_get_line_width(g_), 1.0);
}

TEST_F(ContextOnImage, UnknownCapsAndJoinsAreKept) {
    // Numbers outside the enumerations are stored as given rather than replaced by a default.
    jgraphics_set_line_cap(g_, t_jgraphics_line_cap(7));
    jgraphics_set_line_join(g_, t_jgraphics_line_join(9));
    EXPECT_EQ(int(jgraphics_get_line_cap(g_)), 7);
    EXPECT_EQ(int(jgraphics_get_line_join(g_)), 9);
}

TEST_F(ContextOnImage, DashesAreSinglePrecisionCopies) {
    double dashes[] = {0.1, 3};
    jgraphics_set_dash(g_, dashes, 2, 5);
    dashes[0] = 9; // the caller's array is not kept
    ASSERT_EQ(g_->state->dashes.size(), 2u);
    // 0.1f differs from the double 0.1, so this holds only if the value was narrowed when it was
    // stored.
    EXPECT_EQ(g_->state->dashes[0], 0.1f);
    EXPECT_EQ(g_->state->dash_offset, 5);
    jgraphics_set_dash(g_, nullptr, 0, 0);
    EXPECT_EQ(g_->state->dash_count, 0);
}

TEST_F(ContextOnImage, EachSavedStateHoldsTheSurface) {
    jgraphics_save(g_);
    jgraphics_save(g_);
    EXPECT_EQ(surface_->references, 5); // ours, the context's, three states
    jgraphics_restore(g_);
    EXPECT_EQ(surface_->references, 4);
    jgraphics_destroy(g_); // frees the saved one too
    // Keeps TearDown from destroying the context a second time. The one reference left on the
    // surface is the fixture's, which TearDown releases.
    g_ = nullptr;
    EXPECT_EQ(surface_->references, 1);
}

TEST_F(ContextOnImage, ReferencesKeepTheContext) {
    EXPECT_EQ(jgraphics_reference(g_), g_);
    // The extra reference makes the count 2, so this call only lowers it to 1; the destroy in
    // TearDown is the one that ends the context.
    jgraphics_destroy(g_);
    EXPECT_EQ(g_->references, 1);
    EXPECT_EQ(jgraphics_get_target(g_), surface_);
    EXPECT_EQ(jgraphics_get_group_target(g_), surface_);
    jgraphics_destroy(nullptr);
}

TEST(Context, WithoutSurfaceDrawsOnAPrivateOnePixelImage) {
    t_jgraphics *g = jgraphics_create(nullptr);
    ASSERT_NE(g, nullptr);
    // The pointer is borrowed: the count of 2 checked below includes nothing for this call, so the
    // test must not destroy the surface itself.
    t_jsurface *target = jgraphics_get_target(g);
    EXPECT_EQ(jgraphics_image_surface_get_width(target), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(target), 1);
    EXPECT_EQ(target->references, 2); // the context and its state
    jgraphics_destroy(g);             // frees it: the leak check would say
}

TEST(Context, TheFirstContextGivesAnImageItsGraphics) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    EXPECT_EQ(s->graphics, nullptr);
    t_jgraphics *a = jgraphics_create(s);
    juce::Graphics *made = s->graphics;
    EXPECT_NE(made, nullptr);
    t_jgraphics *b = jgraphics_create_zoomed(s, 2);
    // A second context uses the graphics object that the first one made, even at another zoom.
    EXPECT_EQ(s->graphics, made);
    jgraphics_destroy(a);
    jgraphics_destroy(b);
    jgraphics_surface_destroy(s);
}

TEST(Context, AroundALentGraphicsObjectItNeverDeletesIt) {
    juce::Image image(juce::Image::ARGB, 30, 20, true);
    juce::Graphics lent(image);
    t_jgraphics *g = jgraphics_create_internal(&lent, juce::AffineTransform::scale(2), 15, 10);
    t_jsurface *s = jgraphics_get_target(g);
    EXPECT_EQ(s->graphics, &lent);
    // Zero marks the graphics as the caller's, so they outlive the context. With no image behind
    // this surface its pixel width reads 0, while the logical size holds the 15 by 10 passed in.
    EXPECT_EQ(s->owns_graphics, 0);
    EXPECT_EQ(s->logical_width, 15);
    EXPECT_EQ(s->logical_height, 10);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 0);
    jgraphics_save(g);
    jgraphics_clip(g, 0, 0, 5, 5);
    // The 5 by 5 clip goes through the base scale of 2 and becomes 10 by 10 on the lent object.
    EXPECT_EQ(lent.getClipBounds(), juce::Rectangle<int>(0, 0, 10, 10));
    jgraphics_restore(g);
    EXPECT_EQ(lent.getClipBounds(), juce::Rectangle<int>(0, 0, 30, 20));
    jgraphics_destroy(g);
    lent.fillAll(juce::Colours::red); // still ours, still alive
}

TEST(Context, SavesLeftOpenAreUnwoundFromALentGraphicsObject) {
    juce::Image image(juce::Image::ARGB, 30, 20, true);
    juce::Graphics lent(image);
    t_jgraphics *g = jgraphics_create_internal(&lent, {}, 30, 20);
    jgraphics_save(g);
    jgraphics_clip(g, 0, 0, 5, 5);
    jgraphics_push_group(g); // a save on the lent object too
    // Destroying the context with a save and a group still open has to undo both on the lent
    // object, which otherwise would keep the 5 by 5 clip.
    jgraphics_destroy(g);
    // The next box painted with this object is not clipped by this one.
    EXPECT_EQ(lent.getClipBounds(), juce::Rectangle<int>(0, 0, 30, 20));
}

// The clip: the two corners mapped through the user matrix and the zoom,
// each truncated towards zero.
struct ClipCase {
    const char *name;
    // The translation is applied to the context before the scale, so a user x lands at x * sx +
    // tx, and the zoom multiplies that.
    double zoom, tx, ty, sx, sy;
    double x, y, w, h;
};

class ContextClip : public ContextOnImage, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ContextClip, IsTheRectBetweenTheTruncatedCorners) {
    const ClipCase &c = GetParam();
    // Replaces the context from SetUp with one at the zoom of this case.
    make(40, 30, c.zoom);
    jgraphics_translate(g_, c.tx, c.ty);
    jgraphics_scale(g_, c.sx, c.sy);
    jgraphics_clip(g_, c.x, c.y, c.w, c.h);
    // Beyond the image only the side matters.
    const auto held = [](double v) { return int(std::trunc(std::clamp(v, -1e6, 1e6))); };
    // For UnderUserMatrix the first corner is (1 * 1.5 + 2.5, 1 * 2 + 1.25) = (4, 3.25), held as
    // (4, 3), and the second is (11.5, 9.25), held as (11, 9).
    const auto corner = [&](double x, double y) {
        return juce::Point<int>(held((x * c.sx + c.tx) * c.zoom), held((y * c.sy + c.ty) * c.zoom));
    };
    const auto a = corner(c.x, c.y), b = corner(c.x + c.w, c.y + c.h);
    // The size is the difference of the truncated corners, not the truncated size. In Fractions x
    // runs from 1.7 to 5.6, so from 1 to 5: a width of 4, where truncating 3.9 would give 3. The
    // intersection is needed because the clip never reaches beyond the image.
    const auto expected = juce::Rectangle<int>(a.x, a.y, b.x - a.x, b.y - a.y)
                              .getIntersection(juce::Rectangle<int>(0, 0, 40, 30));
    EXPECT_EQ(surface_->graphics->getClipBounds(), expected);
}

// NegativeTruncatesUp goes from -1 to 2 and keeps (0, 0, 2, 2) on the image. FarBeyondTheImage is
// limited to a million either way before the conversion to int, which would be undefined for 1e20;
// what remains is (0, 5, 40, 25).
INSTANTIATE_TEST_SUITE_P(
    Cases, ContextClip,
    ::testing::Values(ClipCase{"Whole", 1, 0, 0, 1, 1, 2, 3, 10, 5},
                      ClipCase{"Fractions", 1, 0, 0, 1, 1, 1.7, 2.2, 3.9, 4.9},
                      ClipCase{"NegativeTruncatesUp", 1, 0, 0, 1, 1, -1.5, -1.5, 4, 4},
                      ClipCase{"Zoomed", 2, 0, 0, 1, 1, 0.3, 0.3, 2, 2},
                      ClipCase{"UnderUserMatrix", 1, 2.5, 1.25, 1.5, 2, 1, 1, 5, 3},
                      ClipCase{"FarBeyondTheImage", 1, 0, 0, 1, 1, -1e20, 5, 2e20, 1e12}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, TheClipIsSavedAndRestored) {
    jgraphics_save(g_);
    jgraphics_clip(g_, 5, 5, 10, 10);
    jgraphics_save(g_);
    jgraphics_clip(g_, 0, 0, 8, 8);
    // A new clip narrows the one in force: 5 to 15 cut with 0 to 8 leaves 5 to 8 on both axes.
    EXPECT_EQ(surface_->graphics->getClipBounds(), juce::Rectangle<int>(5, 5, 3, 3));
    jgraphics_restore(g_);
    EXPECT_EQ(surface_->graphics->getClipBounds(), juce::Rectangle<int>(5, 5, 10, 10));
    jgraphics_restore(g_);
    EXPECT_EQ(surface_->graphics->getClipBounds(), juce::Rectangle<int>(0, 0, 40, 30));
}

// Groups: a surface the size of the target's pixels, closed by a pop.
TEST_F(ContextOnImage, AGroupOnAnImageTakesTheImageSize) {
    make(40, 30, 2); // zoomed: the image is already in pixels
    jgraphics_push_group(g_);
    t_jsurface *group = jgraphics_get_group_target(g_);
    EXPECT_NE(group, surface_);
    // Applying the zoom again would make the group 80 by 60.
    EXPECT_EQ(jgraphics_image_surface_get_width(group), 40);
    EXPECT_EQ(jgraphics_image_surface_get_height(group), 30);
    EXPECT_EQ(jgraphics_get_target(g_), surface_);
    t_jsurface *popped = jgraphics_pop_group_surface(g_);
    EXPECT_EQ(popped, group);
    // The pop gives up the context's hold on the group, so the destroy below frees it.
    EXPECT_EQ(popped->references, 1); // ours alone
    EXPECT_EQ(jgraphics_get_group_target(g_), surface_);
    jgraphics_surface_destroy(popped);
}

struct GroupSize {
    const char *name;
    // Takes the logical width and height to the pixels of the lent object.
    juce::AffineTransform base;
    double width, height;
    int expected_width, expected_height;
};

class GroupAroundLentGraphics : public ::testing::TestWithParam<GroupSize> {};

TEST_P(GroupAroundLentGraphics, TakesTheLogicalSizeThroughTheBaseTransform) {
    const GroupSize &c = GetParam();
    // No case expects 64, so a group sized from the image instead of the logical size would fail.
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    juce::Graphics lent(image);
    t_jgraphics *g = jgraphics_create_internal(&lent, c.base, c.width, c.height);
    jgraphics_push_group(g);
    t_jsurface *group = jgraphics_get_group_target(g);
    EXPECT_EQ(jgraphics_image_surface_get_width(group), c.expected_width);
    EXPECT_EQ(jgraphics_image_surface_get_height(group), c.expected_height);
    t_jsurface *popped = jgraphics_pop_group_surface(g);
    jgraphics_surface_destroy(popped);
    jgraphics_destroy(g);
}

// The scaled size is rounded with halves going up and then held between 1 and the largest side.
// 12.25 * 2 is 24.5 and gives 25; 5 and 3 halved are 2.5 and 1.5 and give 3 and 2; 0.2 rounds to 0
// and is raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GroupAroundLentGraphics,
    ::testing::Values(GroupSize{"Plain", {}, 24, 10, 24, 10},
                      GroupSize{"Zoomed", juce::AffineTransform::scale(2), 12.25, 5, 25, 10},
                      GroupSize{"HalfRoundsUp", juce::AffineTransform::scale(0.5f), 5, 3, 3, 2},
                      GroupSize{"AtLeastOne", {}, 0.2, 0, 1, 1},
                      GroupSize{"AtMostTheLargestSurface", {}, 1e9, 3, JGRAPHICS_SURFACE_SIDE_MAX, 3}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, DrawingInAGroupStaysInTheGroupUntilPopped) {
    jgraphics_set_line_width(g_, 4);
    jgraphics_push_group(g_);
    jgraphics_set_line_width(g_, 9);
    t_jsurface *group = jgraphics_get_group_target(g_);
    // Fills through the group's own graphics object rather than the context, which shows that the
    // group and the target have separate pixels.
    group->graphics->fillAll(juce::Colours::white);
    t_jsurface *popped = jgraphics_pop_group_surface(g_);
    EXPECT_EQ(jgraphics_get_line_width(g_), 4); // the push saved the state
    jrgba pixel;
    jgraphics_image_surface_get_pixel(surface_, 3, 3, &pixel);
    EXPECT_EQ(pixel.alpha, 0); // the target is untouched
    jgraphics_image_surface_get_pixel(popped, 3, 3, &pixel);
    EXPECT_EQ(pixel.alpha, 1);
    jgraphics_surface_destroy(popped);
}

TEST_F(ContextOnImage, PopsWithoutAGroupAnswerNothing) {
    EXPECT_EQ(jgraphics_pop_group_surface(g_), nullptr);
    jgraphics_save(g_);
    jgraphics_set_line_width(g_, 3);
    // The top of the stack is now a plain save, which the pop must tell from a group and leave for
    // the restore below.
    EXPECT_EQ(jgraphics_pop_group_surface(g_), nullptr);
    EXPECT_EQ(jgraphics_get_line_width(g_), 3); // the save was not popped
    jgraphics_restore(g_);
}

} // namespace

namespace {

using qor::test::ContextOnImage;

TEST_F(ContextOnImage, APoppedGroupIsAPatternUnderTheUserMatrix) {
    jgraphics_push_group(g_);
    t_jsurface *group = jgraphics_get_group_target(g_);
    jgraphics_translate(g_, 5, 0); // dropped with the group's state
    jgraphics_scale(g_, 3, 3);
    t_jpattern *pattern = jgraphics_pop_group(g_);
    ASSERT_NE(pattern, nullptr);
    // The cast relies on the pop returning an image pattern, whose surface is the group itself and
    // not a copy.
    EXPECT_EQ(static_cast<qor::PatternImage *>(pattern)->surface, group);
    EXPECT_EQ(group->references, 1); // the pattern's alone
    t_jmatrix m;
    jgraphics_pattern_get_matrix(pattern, &m);
    EXPECT_EQ(m.xx, 1); // the matrix in force after the pop
    EXPECT_EQ(m.x0, 0);
    jgraphics_pattern_destroy(pattern);

    // This scale is set before the push, so it is part of the state that the pop brings back and
    // the pattern gets 2. The scale of 3 above was set inside the group and was lost.
    jgraphics_scale(g_, 2, 2);
    jgraphics_push_group(g_);
    pattern = jgraphics_pop_group(g_);
    jgraphics_pattern_get_matrix(pattern, &m);
    EXPECT_EQ(m.xx, 2);
    EXPECT_EQ(m.yy, 2);
    jgraphics_pattern_destroy(pattern);
    EXPECT_EQ(jgraphics_pop_group(g_), nullptr); // nothing open
}

TEST_F(ContextOnImage, EverySavedStateHoldsItsSource) {
    t_jpattern *source = g_->state->source;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(jgraphics_pattern_get_type(source), JGRAPHICS_PATTERN_TYPE_SOLID);
    EXPECT_EQ(source->references, 1);
    jgraphics_save(g_);
    jgraphics_save(g_);
    // A save shares the source and raises its count instead of copying it: one current state and
    // two saved ones make 3.
    EXPECT_EQ(source->references, 3);
    jgraphics_restore(g_);
    EXPECT_EQ(source->references, 2);
    EXPECT_EQ(g_->state->source, source);
}

} // namespace
