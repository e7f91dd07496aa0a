/*
** patcher/attributes/value_dictionary.cpp
** Colours, rectangles and points as dictionary entries: stored as float
** atoms, read back whole or not at all.
*/
#include "qor/atom.h"
#include "qor/geometry.h"

namespace {

// Symbols, objects and separators fail this test, which keeps them from being converted to a
// number by atom_getfloat.
bool is_number(const atom &a) { return a.a_type == ATOM_LONG || a.a_type == ATOM_FLOAT; }

// The first count values of the entry when it holds at least that many
// numbers: 0; the lookup's error for a missing key; -1 otherwise.
qerr read_numbers(dictionary *d, symbol *key, qlong count, double *values) {
    qlong argc = 0;
    atom *argv = nullptr;
    const qerr err = dictionary_getatoms(d, key, &argc, &argv);
    if (err != QERR_NONE)
        return err;
    // Longer entries pass: with count 4, an entry of six numbers yields its first four.
    if (argc < count || !argv)
        return QERR_GENERIC;
    // All atoms are checked before the first is copied, so an entry such as 10 20 foo 40 fails
    // without leaving half a rectangle in values.
    for (qlong i = 0; i < count; i++)
        if (!is_number(argv[i]))
            return QERR_GENERIC;
    for (qlong i = 0; i < count; i++)
        values[i] = atom_getfloat(argv + i);
    return QERR_NONE;
}

// The count may be at most 4, the size of the local array; the callers pass 4 for a rectangle and
// 2 for a point.
qerr append_numbers(dictionary *d, symbol *key, qlong count, const double *values) {
    atom argv[4];
    for (qlong i = 0; i < count; i++)
        atom_setfloat(argv + i, values[i]);
    return dictionary_appendatoms(d, key, count, argv);
}

} // namespace

extern "C" {

qerr dictionary_appendjrgba(dictionary *d, symbol *key, const jrgba *color) {
    if (!d || !key || !color)
        return QERR_GENERIC;
    atom argv[4];
    jrgbatoatoms(color, argv);
    return dictionary_appendatoms(d, key, 4, argv);
}

// The default applies only when the lookup fails, and the lookup's error is still returned, so the
// caller can tell a default from a stored colour. With a null default the colour stays as it was.
qerr dictionary_getdefjrgba(dictionary *d, symbol *key, jrgba *color, const jrgba *def) {
    if (!color)
        return QERR_GENERIC;
    qlong argc = 0;
    atom *argv = nullptr;
    // A null dictionary or key skips the lookup and counts as a missing entry, so the default
    // still applies.
    const qerr err = d && key ? dictionary_getatoms(d, key, &argc, &argv) : qerr(QERR_GENERIC);
    if (err != QERR_NONE) {
        if (def)
            *color = *def;
        return err;
    }
    // A found entry is read leniently: the atoms 0.2 0.4 give red 0.2, green 0.4, blue 0 and alpha
    // 1, not the default.
    return atomstojrgba(argc, argv, color);
}

qerr dictionary_appendtrect(dictionary *d, symbol *key, const qrect *rect) {
    if (!d || !key || !rect)
        return QERR_GENERIC;
    const double v[4] = {rect->x, rect->y, rect->width, rect->height};
    return append_numbers(d, key, 4, v);
}

qerr dictionary_gettrect(dictionary *d, symbol *key, qrect *rect) {
    if (!d || !key || !rect)
        return QERR_GENERIC;
    double v[4];
    // The rectangle is written only on success, so a caller may preset it with a fallback.
    const qerr err = read_numbers(d, key, 4, v);
    if (err == QERR_NONE)
        *rect = {v[0], v[1], v[2], v[3]};
    return err;
}

qerr dictionary_appendtpt(dictionary *d, symbol *key, const qpt *pt) {
    if (!d || !key || !pt)
        return QERR_GENERIC;
    const double v[2] = {pt->x, pt->y};
    return append_numbers(d, key, 2, v);
}

qerr dictionary_gettpt(dictionary *d, symbol *key, qpt *pt) {
    if (!d || !key || !pt)
        return QERR_GENERIC;
    double v[2];
    // A missing key returns the lookup's error, while an entry that is too short or not numeric
    // returns QERR_GENERIC.
    const qerr err = read_numbers(d, key, 2, v);
    if (err == QERR_NONE)
        *pt = {v[0], v[1]};
    return err;
}

} // extern "C"
