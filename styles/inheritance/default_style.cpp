/*
** styles/inheritance/default_style.cpp
** The global style's defaults, kept in one dictionary by attribute name.
** A gradient fill is its own dictionary under "bgfillcolor"; a theme
** carries it in flat form, one key per part, since a theme file is read
** by hand as often as by the program.
*/
#include "styles/inheritance/default_style.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// Keeps the values that style attributes fall back to in one dictionary, which defaults() makes on
// first use and style_resetdefault fills from the factory table and the font preferences. Messages
// replace single entries through style_setdefaultvalue; a theme's colours come in through
// style_defaultcolors_fromdictionary and go out through style_defaultcolors_appendtodictionary.
// The gradient is a nested dictionary that new_fill builds whole, so these paths swap the stored
// fill instead of editing it. The shared pointer is read and set without a lock.
dictionary *g_defaults = nullptr;

symbol *sym(const char *name) { return gensym(name); }

// Each name serves as the key on both sides of the copy, so a name added here is written to themes
// but not read back until kReadColours has it too.
constexpr const char *kWrittenColours[] = {
    "bgcolor",        "color",           "elementcolor",  "accentcolor", "selectioncolor",
    "textcolor",      "textcolor_inverse", "patchlinecolor", "clearcolor", "locked_bgcolor",
    "editing_bgcolor", "stripecolor",    "darkcolor",     "lightcolor",
};

// Read back in this order; the dark and light colours are written only.
constexpr const char *kReadColours[] = {
    "bgcolor",          "color",          "elementcolor",   "accentcolor",
    "selectioncolor",   "textcolor",      "textcolor_inverse", "patchlinecolor",
    "clearcolor",       "locked_bgcolor", "stripecolor",    "editing_bgcolor",
};

struct FactoryColour {
    const char *name;
    double rgba[4];
};

// Turns an 8-bit colour component into the 0 to 1 range the atoms carry: 205 becomes about 0.804,
// and 255 becomes 1.
constexpr double n255(double n) { return n / 255.0; }

// style_setfilldefaults looks up "elementcolor" and "bgcolor" here by name and uses the result
// unchecked, so those two rows must stay.
constexpr FactoryColour kFactory[] = {
    {"color", {n255(205), n255(229), n255(232), 1}},
    {"bgcolor", {n255(74), n255(79), n255(77), 1}},
    {"textcolor", {0, 0, 0, 1}},
    {"textcolor_inverse", {n255(235), n255(234), n255(238), 1}},
    {"elementcolor", {n255(96), n255(98), n255(102), 1}},
    {"selectioncolor", {n255(208), n255(219), n255(89), 1}},
    {"accentcolor", {n255(125), n255(127), n255(132), 1}},
    {"patchlinecolor", {0.65, 0.65, 0.65, 0.9}},
    {"clearcolor", {1, 1, 1, 0}},
    {"locked_bgcolor", {0.88, 0.88, 0.86, 1}},
    {"editing_bgcolor", {0.88, 0.88, 0.86, 1}},
    {"darkcolor", {0, 0, 0, 1}},
    {"lightcolor", {n255(235), n255(234), n255(238), 1}},
    {"stripecolor", {n255(79), n255(81), n255(79), 1}},
};

// g_defaults is assigned before the reset runs because style_resetdefault calls back into this
// function; the inner call then finds the pointer set and returns at once instead of recursing.
// When the dictionary can't be made the result is null, and the next call tries again.
dictionary *defaults() {
    if (!g_defaults) {
        g_defaults = dictionary_new();
        if (g_defaults)
            style_resetdefault();
    }
    return g_defaults;
}

// Reads exactly four doubles from rgba without a null check, so the caller must pass a complete
// colour.
void append_rgba(dictionary *d, symbol *key, const double *rgba) {
    atom a[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(a + i, rgba[i]);
    dictionary_appendatoms(d, key, 4, a);
}

// An entry of these atoms; with none, an empty array rather than no entry.
void append_atoms(dictionary *d, symbol *key, qlong count, const atom *atoms) {
    if (count > 0 && atoms)
        dictionary_appendatoms(d, key, count, atoms);
    else if (atomarray *empty = atomarray_new(0, nullptr))
        dictionary_appendatomarray(d, key, reinterpret_cast<object *>(empty));
}

// A theme's value is taken only as plain numbers: an array or dictionary
// inside it belongs to the theme's dictionary and goes when that goes.
bool numbers_only(qlong count, const atom *atoms) {
    for (qlong i = 0; i < count; ++i)
        if (atom_gettype(atoms + i) != ATOM_LONG && atom_gettype(atoms + i) != ATOM_FLOAT)
            return false;
    return count > 0;
}

// Returns 0 for a missing key, an empty value or one with a non-number in it. The atoms pointer
// may still have been set in that case, so callers must go by the count.
qlong theme_numbers(dictionary *d, const char *key, atom **atoms) {
    qlong count = 0;
    if (dictionary_getatoms(d, sym(key), &count, atoms) != QERR_NONE || !numbers_only(count, *atoms))
        return 0;
    return count;
}

// A missing source entry still produces an empty array under to_key, so the target has the key
// either way.
void copy_entry(dictionary *from, symbol *from_key, dictionary *to, symbol *to_key) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (!from || dictionary_getatoms(from, from_key, &count, &atoms) != QERR_NONE)
        count = 0;
    append_atoms(to, to_key, count, atoms);
}

// A gradient fill: its colours, angle and proportion.
dictionary *new_fill(qlong n1, const atom *c1, qlong n2, const atom *c2, double angle,
                     double proportion) {
    dictionary *fill = dictionary_new();
    if (!fill)
        return nullptr;
    // "color" gets the same atoms as "color2", so a reader that wants one plain colour from the
    // fill gets the second gradient colour.
    dictionary_appendsym(fill, sym("type"), sym("gradient"));
    append_atoms(fill, sym("color1"), n1, c1);
    append_atoms(fill, sym("color2"), n2, c2);
    append_atoms(fill, sym("color"), n2, c2);
    dictionary_appendfloat(fill, sym("angle"), angle);
    dictionary_appendfloat(fill, sym("proportion"), proportion);
    return fill;
}

void store_fill(dictionary *fill) {
    if (fill)
        dictionary_appenddictionary(defaults(), sym("bgfillcolor"), reinterpret_cast<object *>(fill));
}

// Gives the stored dictionary itself, with no retain added; a later reset or store_fill may
// replace it, so use it at once and don't keep it.
dictionary *current_fill() {
    object *fill = nullptr;
    dictionary *d = defaults();
    if (!d || dictionary_getdictionary(d, sym("bgfillcolor"), &fill) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(fill);
}

const double *factory_rgba(const char *name) {
    for (const FactoryColour &c : kFactory)
        if (!std::strcmp(c.name, name))
            return c.rgba;
    return nullptr;
}

} // namespace

extern "C" {

// Takes its colours from the factory table, not from the current defaults, so a changed "bgcolor"
// has no effect on the result.
void style_setfilldefaults(dictionary *fill) {
    if (!fill)
        return;
    dictionary_appendsym(fill, sym("type"), sym("gradient"));
    append_rgba(fill, sym("color1"), factory_rgba("elementcolor"));
    append_rgba(fill, sym("color2"), factory_rgba("bgcolor"));
    append_rgba(fill, sym("color"), factory_rgba("bgcolor"));
    dictionary_appendfloat(fill, sym("angle"), 270.);
    dictionary_appendfloat(fill, sym("proportion"), 0.39);
}

void style_resetdefault() {
    dictionary *d = defaults();
    if (!d)
        return;
    // Entries outside the factory set, such as ones added by style_setdefaultvalue, go as well;
    // pointers obtained earlier from the dictionary must not be used after this.
    dictionary_clear(d);
    symbol *font = preferences_getdefaultfontname();
    dictionary_appendsym(d, sym("fontname"), font ? font : sym(""));
    dictionary_appendfloat(d, sym("fontsize"), preferences_getdefaultfontsize());
    dictionary_appendlong(d, sym("fontface"), 0);
    dictionary_appendlong(d, sym("textjustification"), 0);
    dictionary_appendlong(d, sym("centerjust"), 1);
    for (const FactoryColour &c : kFactory)
        append_rgba(d, sym(c.name), c.rgba);
    // The fill's colours are read back from the dictionary, so this must follow the loop that
    // stores the factory colours. Setting "elementcolor" or "bgcolor" later does not rebuild the
    // fill.
    qlong n1 = 0, n2 = 0;
    atom *c1 = nullptr, *c2 = nullptr;
    dictionary_getatoms(d, sym("elementcolor"), &n1, &c1);
    dictionary_getatoms(d, sym("bgcolor"), &n2, &c2);
    store_fill(new_fill(n1, c1, n2, c2, 270., 0.39));
}

void style_setdefaultvalue(symbol *name, qlong argc, atom *argv) {
    dictionary *d = defaults();
    if (!d || !name || !name->name[0] || argc < 0 || (argc > 0 && !argv))
        return;
    // Nine atoms are the least a gradient needs: the symbol at 0, colour 1 at 1 to 4 and colour 2
    // at 5 to 8. With 10 atoms the angle comes from argv[9] and the proportion stays 0.39; with 11
    // the proportion comes from argv[10]. A shorter list is stored as plain atoms, even if it
    // starts with "gradient".
    if (argc > 8 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) == sym("gradient")) {
        const double angle = argc >= 10 ? atom_getfloat(argv + 9) : 270.;
        const double proportion = argc >= 11 ? atom_getfloat(argv + 10) : 0.39;
        dictionary *fill = new_fill(4, argv + 1, 4, argv + 5, angle, proportion);
        if (fill)
            dictionary_appenddictionary(d, name, reinterpret_cast<object *>(fill));
        // Returns even if no fill could be made, which leaves the previous default in place.
        return;
    }
    dictionary_appendatoms(d, name, argc, argv);
}

qerr style_getdefaultvalue(symbol *name, qlong *argc, atom **argv) {
    dictionary *d = defaults();
    if (!argc || !argv)
        return QERR_BADARG;
    *argc = 0;
    *argv = nullptr;
    // The outputs are already zero and null here, so a caller that ignores the error sees an empty
    // value and not stale pointers.
    if (!d || !name || !dictionary_hasentry(d, name))
        return QERR_GENERIC;
    return dictionary_copyatoms(d, name, argc, argv);
}

void style_defaultcolors_appendtodictionary(dictionary *d) {
    dictionary *from = defaults();
    if (!d || !from)
        return;
    for (const char *name : kWrittenColours)
        copy_entry(from, sym(name), d, sym(name));
    dictionary *fill = current_fill();
    if (!fill)
        return;
    // The type is written only if the fill has one, whereas the angle and proportion below are
    // always written, with 270 and 0.39 standing in for absent values.
    symbol *type = nullptr;
    if (dictionary_getsym(fill, sym("type"), &type) == QERR_NONE && type)
        dictionary_appendsym(d, sym("bgfillcolor_type"), type);
    copy_entry(fill, sym("color1"), d, sym("bgfillcolor_color1"));
    copy_entry(fill, sym("color2"), d, sym("bgfillcolor_color2"));
    copy_entry(fill, sym("color"), d, sym("bgfillcolor_color"));
    double value = 0;
    dictionary_getdeffloat(fill, sym("angle"), &value, 270.);
    dictionary_appendfloat(d, sym("bgfillcolor_angle"), value);
    dictionary_getdeffloat(fill, sym("proportion"), &value, 0.39);
    dictionary_appendfloat(d, sym("bgfillcolor_proportion"), value);
}

void style_defaultcolors_fromdictionary(dictionary *d) {
    if (!d || !defaults())
        return;
    for (const char *name : kReadColours) {
        atom *atoms = nullptr;
        // A colour that the theme lacks, or gives as something other than numbers, keeps its
        // present default.
        if (const qlong count = theme_numbers(d, name, &atoms))
            dictionary_appendatoms(defaults(), sym(name), count, atoms);
    }
    atom *c1 = nullptr, *c2 = nullptr;
    const qlong n1 = theme_numbers(d, "bgfillcolor_color1", &c1);
    const qlong n2 = theme_numbers(d, "bgfillcolor_color2", &c2);
    double angle = 270., proportion = 0.39;
    dictionary_getdeffloat(d, sym("bgfillcolor_angle"), &angle, 270.);
    dictionary_getdeffloat(d, sym("bgfillcolor_proportion"), &proportion, 0.39);
    symbol *type = nullptr;
    dictionary_getdefsym(d, sym("bgfillcolor_type"), &type, sym("gradient"));
    // The fill is built anew from the flat keys and not merged with the current one. new_fill sets
    // the type to "gradient" first, and the theme's own type then replaces it.
    dictionary *fill = new_fill(n1, c1, n2, c2, angle, proportion);
    if (fill && type)
        dictionary_appendsym(fill, sym("type"), type);
    store_fill(fill);
}

} // extern "C"

dictionary *qor::style_defaults_dictionary() { return defaults(); }
