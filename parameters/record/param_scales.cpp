/*
** parameters/record/param_scales.cpp
** A numeric parameter's three scales (real, linear, normalized), clipping
** and stepping. A range whose ends meet has no width to divide by: every
** scale then answers the minimum (normalized 0), and a value that is not
** a number clips to the minimum, so neither reaches the owner as NaN.
*/
#include "parameters/record/param_object.h"

#include <cmath>

namespace {

double clip(double v, double lo, double hi) {
    if (std::isnan(v) || v < lo)
        return lo;
    return v > hi ? hi : v;
}

bool flat(double lo, double hi) { return !(hi - lo != 0.0) || !std::isfinite(hi - lo); }

// Position from lo to hi raised to the power, kept inside lo..hi even for
// exponents that send it off (zero, negative, not a number).
double shape(double v, double lo, double hi, double power) {
    const double c = clip(v, lo, hi);
    if (power == 1.0)
        return c;
    if (flat(lo, hi))
        return lo;
    return clip(lo + (hi - lo) * std::pow((c - lo) / (hi - lo), power), lo, hi);
}

} // namespace

extern "C" {

double param_round(double v) { return std::trunc(v < 0 ? v - 0.5 : v + 0.5); }

double param_object_parameter_do_mmin_get(param_object *x) {
    return x->type == PARAM_TYPE_ENUM ? 0.0 : x->mmin;
}

double param_object_parameter_do_mmax_get(param_object *x) {
    return x->type == PARAM_TYPE_ENUM ? static_cast<double>(x->item_count - 1) : x->mmax;
}

double param_object_linear2real(param_object *x, double linear) {
    return shape(linear, param_object_parameter_do_mmin_get(x),
                 param_object_parameter_do_mmax_get(x), x->exponent);
}

double param_object_real2linear(param_object *x, double real) {
    return shape(real, param_object_parameter_do_mmin_get(x),
                 param_object_parameter_do_mmax_get(x), 1.0 / x->exponent);
}

double param_object_distance2real(param_object *x, double distance) {
    const double lo = param_object_parameter_do_mmin_get(x);
    const double hi = param_object_parameter_do_mmax_get(x);
    const double real = param_object_linear2real(x, lo + (hi - lo) * clip(distance, 0.0, 1.0));
    return x->type == PARAM_TYPE_INT || x->type == PARAM_TYPE_ENUM ? param_round(real) : real;
}

double param_object_linear2distance(param_object *x, double linear) {
    const double lo = param_object_parameter_do_mmin_get(x);
    const double hi = param_object_parameter_do_mmax_get(x);
    if (flat(lo, hi))
        return 0.0;
    return (clip(linear, lo, hi) - lo) / (hi - lo);
}

double param_object_real2distance(param_object *x, double real) {
    return param_object_linear2distance(x, param_object_real2linear(x, real));
}

double param_object_clip_and_step(param_object *x, double value) {
    if (!param_type_is_numeric(x->type))
        return value;
    if (x->type == PARAM_TYPE_ENUM)
        return clip(value, 0.0, static_cast<double>(x->item_count - 1));
    const double lo = x->mmin, hi = x->mmax;
    const double c = clip(value, lo, hi);
    if (x->steps <= 1 || flat(lo, hi))
        return c;
    const double step = (hi - lo) / static_cast<double>(x->steps - 1);
    return lo + step * param_round((c - lo) / step);
}

} // extern "C"
