// The user matrix and the matrix records: order of composition, inverses,
// single precision.
#include "context_fixture.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

using qor::test::ContextOnImage;

// Checks the transform calls on two kinds of holder: a drawing context's user matrix and
// free-standing t_jmatrix records. The two compose in opposite directions, since a context step
// goes in front of the steps already made while a record step goes behind them. The parameterised
// context test feeds a list of steps forwards to the context, then walks the same list backwards
// with plain arithmetic to get the expected point. Rotations and inversions are compared within a
// tolerance, because the fields are rounded to single precision.
constexpr double pi = 3.14159265358979323846;

// A step of the user matrix, as the context call and as the plain map of
// a point it stands for.
struct Step {
    std::function<void(t_jgraphics *)> call;
    std::function<void(double &, double &)> map;
};

// Both lambdas capture by copy, because they run from the test body long after this function has
// returned.
Step translate(double tx, double ty) {
    return {[=](t_jgraphics *g) { jgraphics_translate(g, tx, ty); },
            [=](double &x, double &y) { x += tx, y += ty; }};
}
Step scale(double sx, double sy) {
    return {[=](t_jgraphics *g) { jgraphics_scale(g, sx, sy); },
            [=](double &x, double &y) { x *= sx, y *= sy; }};
}
Step rotate(double a) {
    return {[=](t_jgraphics *g) { jgraphics_rotate(g, a); },
            [=](double &x, double &y) {
                // Both results need the old x, so the new one waits in nx until y is done. A
                // quarter turn takes (1, 2) to (-2, 1).
                const double nx = x * std::cos(a) - y * std::sin(a);
                y = x * std::sin(a) + y * std::cos(a);
                x = nx;
            }};
}

struct Composition {
    const char *name;
    std::vector<Step> steps;
    // The starting point in user coordinates, mapped to the device and back.
    double x, y;
};

class UserMatrix : public ContextOnImage, public ::testing::WithParamInterface<Composition> {};

// The step called last meets the point first.
TEST_P(UserMatrix, TheLatestStepMeetsThePointFirstAndTheInverseUndoesIt) {
    const Composition &c = GetParam();
    for (const Step &s : c.steps)
        s.call(g_);
    double ex = c.x, ey = c.y;
    // For TranslateThenScale the backward walk doubles (1, 1) to (2, 2) and then adds 10, giving
    // (12, 2). A forward walk would give (22, 2).
    for (auto it = c.steps.rbegin(); it != c.steps.rend(); ++it)
        it->map(ex, ey);
    double x = c.x, y = c.y;
    jgraphics_user_to_device(g_, &x, &y);
    EXPECT_NEAR(x, ex, 1e-4);
    EXPECT_NEAR(y, ey, 1e-4);
    // x and y still hold the device point here, so the inverse has to lead back to the start.
    jgraphics_device_to_user(g_, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-4);
    EXPECT_NEAR(y, c.y, 1e-4);
    // The matrix read back maps the point the same way.
    t_jmatrix m;
    jgraphics_get_matrix(g_, &m);
    EXPECT_NEAR(m.xx * c.x + m.xy * c.y + m.x0, ex, 1e-4);
    EXPECT_NEAR(m.yx * c.x + m.yy * c.y + m.y0, ey, 1e-4);
}

// The first two rows hold the same steps in opposite orders from the same point, so a reversed
// composition cannot pass: they expect (12, 2) and (22, 2).
INSTANTIATE_TEST_SUITE_P(
    Compositions, UserMatrix,
    ::testing::Values(Composition{"TranslateThenScale", {translate(10, 0), scale(2, 2)}, 1, 1},
                      Composition{"ScaleThenTranslate", {scale(2, 2), translate(10, 0)}, 1, 1},
                      Composition{"ScaleOnly", {scale(2, 2)}, 3, 4},
                      Composition{"RotateThenTranslate", {rotate(pi / 2), translate(5, 7)}, 1, 2},
                      Composition{"TranslateRotateScale",
                                  {translate(3, -4), rotate(pi / 6), scale(2, 0.5)},
                                  -2,
                                  5}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, TranslateThenScaleMapsOneOneToTwelveTwo) {
    jgraphics_translate(g_, 10, 0);
    jgraphics_scale(g_, 2, 2);
    double x = 1, y = 1;
    jgraphics_user_to_device(g_, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 2);
}

TEST_F(ContextOnImage, SetTransformAndIdentityReplaceOrPrecedeTheMatrix) {
    jgraphics_translate(g_, 10, 20);
    t_jmatrix doubling;
    jgraphics_matrix_init_scale(&doubling, 2, 2);
    jgraphics_transform(g_, &doubling); // doubling first, then the translation
    double x = 1, y = 1;
    jgraphics_user_to_device(g_, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 22);
    jgraphics_device_to_user(g_, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);

    // Setting discards the earlier translation; had it survived, x would come out as 12 again.
    jgraphics_set_matrix(g_, &doubling);
    x = 1, y = 1;
    jgraphics_user_to_device(g_, &x, &y);
    EXPECT_EQ(x, 2);
    jgraphics_identity_matrix(g_);
    x = 1, y = 1;
    jgraphics_user_to_device(g_, &x, &y);
    jgraphics_device_to_user(g_, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

TEST_F(ContextOnImage, TheZoomIsNotPartOfTheUserMatrix) {
    make(20, 20, 3);
    jgraphics_translate(g_, 1, 1);
    double x = 1, y = 1;
    // With the zoom of 3 counted in, the point would land on (6, 6).
    jgraphics_user_to_device(g_, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);
}

// Matrix records: the step named by the call comes after the matrix.
TEST(MatrixRecord, AStepAppliesAfterTheMatrix) {
    t_jmatrix m;
    jgraphics_matrix_init_scale(&m, 2, 3);
    jgraphics_matrix_translate(&m, 1, 1);
    double x = 1, y = 1;
    jgraphics_matrix_transform_point(&m, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    // The same kinds of step in the other order: 1 is added first, so (1, 1) becomes (2, 2) and
    // then (4, 6).
    jgraphics_matrix_init_translate(&m, 1, 1);
    jgraphics_matrix_scale(&m, 2, 3);
    x = 1, y = 1;
    jgraphics_matrix_transform_point(&m, &x, &y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 6);

    // The origin moves to (1, 0) and is then turned to (0, 1). Turned first, it would stay put and
    // end at (1, 0).
    jgraphics_matrix_init_translate(&m, 1, 0);
    jgraphics_matrix_rotate(&m, pi / 2);
    x = 0, y = 0;
    jgraphics_matrix_transform_point(&m, &x, &y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
}

TEST(MatrixRecord, MultiplyIsAFollowedByB) {
    t_jmatrix a, b, r;
    jgraphics_matrix_init_translate(&a, 10, 0);
    jgraphics_matrix_init_scale(&b, 2, 2);
    // The result goes to the first argument. Here (1 + 10) * 2 = 22, while b followed by a would
    // give 12.
    jgraphics_matrix_multiply(&r, &a, &b);
    double x = 1, y = 1;
    jgraphics_matrix_transform_point(&r, &x, &y);
    EXPECT_EQ(x, 22);
    EXPECT_EQ(y, 2);
}

TEST(MatrixRecord, RotationAndItsFields) {
    t_jmatrix m;
    jgraphics_matrix_init_rotate(&m, pi / 2);
    EXPECT_NEAR(m.xx, 0, 1e-7);
    EXPECT_NEAR(m.yx, 1, 1e-7);
    EXPECT_NEAR(m.xy, -1, 1e-7);
    EXPECT_NEAR(m.yy, 0, 1e-7);
    double x = 1, y = 0;
    jgraphics_matrix_transform_point(&m, &x, &y);
    EXPECT_NEAR(x, 0, 1e-7);
    EXPECT_NEAR(y, 1, 1e-7);
}

TEST(MatrixRecord, FieldsKeepTheirOrderAndSinglePrecision) {
    t_jmatrix m;
    // The values run down the columns, xx and yx before xy and yy, with the offsets last.
    jgraphics_matrix_init(&m, 0.1, 2, 3, 4, 5, 6);
    EXPECT_EQ(m.xx, double(0.1f)); // rounded to single precision
    EXPECT_EQ(m.yx, 2);
    EXPECT_EQ(m.xy, 3);
    EXPECT_EQ(m.yy, 4);
    EXPECT_EQ(m.x0, 5);
    EXPECT_EQ(m.y0, 6);
    jgraphics_matrix_init_identity(&m);
    EXPECT_EQ(m.xx, 1);
    EXPECT_EQ(m.yy, 1);
    EXPECT_EQ(m.xy + m.yx + m.x0 + m.y0, 0);
}

struct Inversion {
    const char *name;
    t_jmatrix m;
    bool invertible;
};

class MatrixInvert : public ::testing::TestWithParam<Inversion> {};

TEST_P(MatrixInvert, InvertsOrLeavesASingularMatrixAlone) {
    // Inversion works in place, so the test needs a copy beside the constant parameter.
    t_jmatrix m = GetParam().m;
    jgraphics_matrix_invert(&m);
    if (!GetParam().invertible) {
        const t_jmatrix &o = GetParam().m;
        EXPECT_EQ(m.xx, o.xx);
        EXPECT_EQ(m.yx, o.yx);
        EXPECT_EQ(m.xy, o.xy);
        EXPECT_EQ(m.yy, o.yy);
        EXPECT_EQ(m.x0, o.x0);
        EXPECT_EQ(m.y0, o.y0);
        return;
    }
    t_jmatrix r;
    // A matrix followed by its inverse must leave a point where it was.
    jgraphics_matrix_multiply(&r, &GetParam().m, &m);
    double x = 3, y = -7;
    jgraphics_matrix_transform_point(&r, &x, &y);
    EXPECT_NEAR(x, 3, 1e-4);
    EXPECT_NEAR(y, -7, 1e-4);
}

// RankOne has no zero entry, yet 1 * 4 - 2 * 2 = 0 makes it singular. Shear has the determinant 1
// * 3 - 0.5 * 2 = 2.
INSTANTIATE_TEST_SUITE_P(Matrices, MatrixInvert,
                         ::testing::Values(Inversion{"AllZero", {0, 0, 0, 0, 0, 0}, false},
                                           Inversion{"RankOne", {1, 2, 2, 4, 5, 6}, false},
                                           Inversion{"ScaleAndShift", {2, 0, 0, 4, 5, 6}, true},
                                           Inversion{"Shear", {1, 0.5, 2, 3, -1, 1}, true}),
                         [](const auto &test) { return std::string(test.param.name); });

} // namespace
