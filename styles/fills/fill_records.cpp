/*
** styles/fills/fill_records.cpp
** Fill records: written back as fill dictionaries, sampled at a position
** along the gradient, and derived by a transform dictionary.
*/
#include "styles/fills/fills.h"

#include "graphics/color/color_convert.h"
#include "qor/atom.h"
#include "qor/symbol.h"

#include <juce_graphics/juce_graphics.h>

namespace {

// Converts fill records to dictionary entries, samples their colour and alters their colours in
// place. The three exported calls don't depend on one another and work only on the record and
// dictionary they are given, so any locking is left to the caller. Colours are stored as four
// floats, red, green, blue, alpha, and the transform reads its arguments through helpers that tell
// an absent key from one that holds a default.
void put_color(dictionary *d, const char *key, const jrgba &c) {
    atom a[4];
    atom_setfloat(a, c.red);
    atom_setfloat(a + 1, c.green);
    atom_setfloat(a + 2, c.blue);
    atom_setfloat(a + 3, c.alpha);
    dictionary_appendatoms(d, gensym(key), 4, a);
}

void put_point(dictionary *d, const char *key, const qpt &p) {
    atom a[2];
    atom_setfloat(a, p.x);
    atom_setfloat(a + 1, p.y);
    dictionary_appendatoms(d, gensym(key), 2, a);
}

// A colour argument of a transform: one to four numbers, as fills store them.
bool get_color(dictionary *t, const char *key, jrgba *out) {
    // Tested first because the read below supplies a default: without this, an absent key would
    // look like a request to use black.
    if (!dictionary_hasentry(t, gensym(key)))
        return false;
    const jrgba black = {0, 0, 0, 1};
    return dictionary_getdefjrgba(t, gensym(key), out, &black) == QERR_NONE;
}

bool get_float(dictionary *t, const char *key, double *out) {
    // As for colours, an absent key must skip its step, not run it with an amount of 0.
    if (!dictionary_hasentry(t, gensym(key)))
        return false;
    return dictionary_getdeffloat(t, gensym(key), out, 0.0) == QERR_NONE;
}

// Each step applies to the colours the fill paints with.
template <typename Op> void each_color(t_fillspec *spec, Op op) {
    // The colours not in use stay as they were: "color" for a gradient, "color1" and "color2" for
    // a solid fill.
    if (spec->gradient) {
        op(&spec->color1);
        op(&spec->color2);
    } else {
        op(&spec->color);
    }
}

} // namespace

extern "C" {

void fillspec_setdictionary(const t_fillspec *spec, dictionary *d) {
    if (!spec || !d)
        return;
    dictionary_appendsym(d, gensym("type"), gensym(spec->gradient ? "gradient" : "color"));
    put_color(d, "color", spec->color);
    put_color(d, "color1", spec->color1);
    put_color(d, "color2", spec->color2);
    dictionary_appendfloat(d, gensym("angle"), spec->angle);
    dictionary_appendfloat(d, gensym("proportion"), spec->proportion);
    dictionary_appendfloat(d, gensym("autogradient"), spec->autogradient);
    // Without the flag nothing is written for the points, and entries of those names already in d
    // stay.
    if (spec->points) {
        put_point(d, "pt1", spec->pt1);
        put_point(d, "pt2", spec->pt2);
    }
}

void fillspec_getfillcolor_atposition(const t_fillspec *spec, double position, jrgba *out) {
    if (!spec || !out)
        return;
    if (!spec->gradient) {
        *out = spec->color;
        return;
    }
    // The false asks for a linear gradient. Between black and white, position 0.5 gives about mid
    // grey.
    const juce::ColourGradient gradient(
        juce_color_from_jrgba(&spec->color1), (float)spec->pt1.x, (float)spec->pt1.y,
        juce_color_from_jrgba(&spec->color2), (float)spec->pt2.x, (float)spec->pt2.y, false);
    *out = jrgba_from_juce_color(gradient.getColourAtPosition(position));
}

// The steps accumulate: each one starts from the colours the step before it left, so "darker"
// followed by "overlay" lays the other colour over the darkened one. Reordering them changes the
// result.
void fillspec_transform(t_fillspec *spec, dictionary *t) {
    if (!spec || !t)
        return;
    double amount = 0;
    jrgba other;
    if (get_float(t, "darker", &amount))
        each_color(spec, [&](jrgba *c) { jgraphics_jrgba_darker(c, c, amount); });
    if (get_float(t, "brighter", &amount))
        each_color(spec, [&](jrgba *c) { jgraphics_jrgba_brighter(c, c, amount); });
    if (get_float(t, "contrasting", &amount))
        each_color(spec, [&](jrgba *c) { jgraphics_jrgba_contrasting(c, c, amount); });
    if (get_color(t, "contrastwith", &other))
        each_color(spec, [&](jrgba *c) { jgraphics_jrgba_contrastwith(c, c, &other); });
    if (get_color(t, "interpolated", &other)) {
        double proportion = 0.5;
        // This is the transform's own "proportion", not the record's field of that name; when it
        // is absent, 0.5 stays.
        get_float(t, "proportion", &proportion);
        each_color(spec,
                   [&](jrgba *c) { jgraphics_jrgba_interpolate(c, c, &other, proportion); });
    }
    if (get_color(t, "overlay", &other))
        each_color(spec, [&](jrgba *c) { jgraphics_jrgba_overlay(c, c, &other); });
    // Sets the alpha outright instead of scaling it, and being last it overrides the alpha left by
    // the earlier steps.
    if (get_float(t, "withalpha", &amount))
        each_color(spec, [&](jrgba *c) { c->alpha = amount; });
}

} // extern "C"
