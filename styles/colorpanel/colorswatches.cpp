/*
** styles/colorpanel/colorswatches.cpp
** The user's colour swatches: the default table, reading and writing
** swatch files, and the write at quit.
**
** Swatch file (JSON text, type "JSON"):
**   {"swatches": [{"color": [r, g, b, a]}, ... 56 entries ...]}
** Reading takes at most 56 entries and leaves a slot whose entry has no
** four numbers as it was; writing always writes all 56, as floats.
*/
#include "styles/colorpanel/colorswatches.h"

#include "qor/atom.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

// Keeps one table of swatch colours in memory and moves it to and from dictionaries in the
// preference folder. The first swatches_ensure_loaded call leads through swatches_init and
// swatches_read to swatches_fromdictionary, which overwrites the slots it has good entries for.
// Edits arrive through swatches_set, whose changed flag decides whether swatches_shutdown writes
// anything. Everything works on the single static table, with no locking, so calls have to stay on
// one thread.
constexpr const char *kPrefFile = "swatches.qorswatches";
// Only a fallback for reading; swatches_shutdown writes to the other name.
constexpr const char *kOldPrefFile = "swatches.qorpref";

// Rows are red, green, blue in slot order; fill_defaults adds the alpha. Keep the number of rows
// equal to kSwatchCount: extra rows do not compile, but missing ones would silently become black.
constexpr double kDefaults[qor::kSwatchCount][3] = {
    {0, 0, 0}, {1, 1, 1}, {0.858824, 0.858824, 0.858824}, {0.827451, 0.827451, 0.827451},
    {0.694118, 0.694118, 0.694118}, {0.537255, 0.537255, 0.537255}, {0.360784, 0.360784, 0.360784},
    {0.258824, 0.258824, 0.258824},
    {0.811765, 0.372549, 0.372549}, {0.827451, 0.364706, 0.541176}, {0.592157, 0.278431, 0.486275},
    {0.87451, 0.25098, 0.717647}, {0.929412, 0.360784, 0.866667}, {0.756863, 0.329412, 0.843137},
    {0.145098, 0.07451, 0.376471}, {0.615686, 0.552941, 0.827451},
    {0.403922, 0.109804, 0.701961}, {0.321569, 0.184314, 0.454902}, {0.082353, 0.25098, 0.431373},
    {0.082353, 0.431373, 0.411765}, {0.501961, 0.717647, 0.764706}, {0.047059, 0.913725, 0.913725},
    {0.239216, 0.643137, 0.709804}, {0.678431, 0.819608, 0.819608},
    {0.533333, 0.74902, 0.533333}, {0.545098, 0.85098, 0.592157}, {0.317647, 0.709804, 0.321569},
    {0.478431, 0.709804, 0.317647}, {0.67451, 0.819608, 0.572549}, {0.764706, 0.819608, 0.572549},
    {0.835294, 0.858824, 0.541176}, {0.917647, 0.937255, 0.670588},
    {0.843137, 0.741176, 0.431373}, {0.501961, 0.360784, 0.262745}, {0.415686, 0.239216, 0.109804},
    {0.407843, 0.360784, 0.043137}, {0.470588, 0.113725, 0.545098}, {0.392157, 0.278431, 0.376471},
    {0.584314, 0.403922, 0.533333}, {0.513726, 0.435294, 0.490196},
    {0.419608, 0.435294, 0.521569}, {0.419608, 0.521569, 0.521569}, {0.372549, 0.439216, 0.352941},
    {0.141176, 0.25098, 0.109804}, {0.494118, 0.423529, 0.505882}, {0.929412, 0.584314, 1},
    {0.352941, 0.337255, 0.521569}, {0.945098, 0.913725, 0.407843},
    {1, 0.337255, 0.619608}, {0.211765, 0.066667, 0.12549}, {0.192157, 0.282353, 0.098039},
    {0.211765, 0.133333, 0.066667}, {0.96, 0.44, 0.48}, {0.28, 0.92, 0.64},
    {0.827451, 0.737255, 0.835294}, {0.741176, 0.184314, 0.756863},
};

// The two flags are independent: loaded records that a read was tried, changed that the table was
// edited since the start or the last reset.
struct SwatchTable {
    jrgba colors[qor::kSwatchCount];
    bool changed = false;
    bool loaded = false;
};

// Touches the colours only; swatches_reset clears the flags itself.
void fill_defaults(SwatchTable &t) {
    for (int i = 0; i < qor::kSwatchCount; i++)
        t.colors[i] = {kDefaults[i][0], kDefaults[i][1], kDefaults[i][2], 1};
}

SwatchTable &table() {
    // Built on first use, so the defaults are in place before any file is read and survive a
    // failed read.
    static SwatchTable t = [] {
        SwatchTable fresh;
        fill_defaults(fresh);
        return fresh;
    }();
    return t;
}

// Takes 1.5 to 1 and -0.2 to 0.
double unit(double v) { return std::clamp(v, 0.0, 1.0); }

bool is_number(const atom &a) { return a.a_type == ATOM_LONG || a.a_type == ATOM_FLOAT; }

// An entry that is a dictionary whose "color" starts with four numbers.
bool entry_color(const atom &entry, jrgba *out) {
    // The class name is checked before the cast below, because an object atom may hold something
    // other than a dictionary.
    if (entry.a_type != ATOM_OBJ || !entry.a_w.w_obj ||
        object_classname(entry.a_w.w_obj) != gensym("dictionary"))
        return false;
    auto *d = reinterpret_cast<dictionary *>(entry.a_w.w_obj);
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, gensym("color"), &n, &v) != QERR_NONE || n < 4 || !v)
        return false;
    // Whole numbers count too, so a hand-written [1, 0, 0, 1] reads as opaque red. The output is
    // written only after all four pass.
    if (!is_number(v[0]) || !is_number(v[1]) || !is_number(v[2]) || !is_number(v[3]))
        return false;
    *out = {unit(atom_getfloat(&v[0])), unit(atom_getfloat(&v[1])), unit(atom_getfloat(&v[2])),
            unit(atom_getfloat(&v[3]))};
    return true;
}

// A zero path counts as failure even when the call itself succeeds.
bool preference_folder(qlong create, int16_t *path) {
    return preferences_path(nullptr, create, path) == QERR_NONE && *path;
}

} // namespace

namespace qor {

jrgba swatches_get(int index) {
    if (index < 0 || index >= kSwatchCount)
        return {0, 0, 0, 1};
    return table().colors[index];
}

void swatches_set(int index, const jrgba &c) {
    if (index < 0 || index >= kSwatchCount)
        return;
    table().colors[index] = {unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha)};
    // Set even when the new colour equals the old one.
    table().changed = true;
}

qerr swatches_fromdictionary(dictionary *d) {
    if (!d || !dictionary_entryisatomarray(d, gensym("swatches")))
        return -1;
    qlong n = 0;
    atom *entries = nullptr;
    if (dictionary_getatoms(d, gensym("swatches"), &n, &entries) != QERR_NONE || n < 1 || !entries)
        return -1;
    // A file of 80 entries fills the table from its first 56; a file of 10 leaves slots 10 to 55
    // alone.
    const qlong taken = std::min<qlong>(n, kSwatchCount);
    for (qlong i = 0; i < taken; i++) {
        jrgba c;
        // Stored directly and not through swatches_set, so that loading does not mark the table
        // changed and cause a write at quit.
        if (entry_color(entries[i], &c))
            table().colors[i] = c;
    }
    return QERR_NONE;
}

void swatches_ensure_loaded() {
    if (table().loaded)
        return;
    // Set before the read and whatever its outcome, so a missing file is not looked for again each
    // time a picker asks for its swatches.
    table().loaded = true;
    swatches_init();
}

bool swatches_changed() { return table().changed; }

void swatches_mark_changed() { table().changed = true; }

void swatches_reset() {
    fill_defaults(table());
    // With loaded cleared, the next swatches_ensure_loaded reads the files again.
    table().changed = table().loaded = false;
}

} // namespace qor

extern "C" {

void swatches_init(void) {
    int16_t prefs = 0;
    if (!preference_folder(1, &prefs))
        return;
    // The fallback is also tried when the first file reads but holds no usable "swatches" array.
    if (swatches_read(kPrefFile, prefs) != QERR_NONE)
        swatches_read(kOldPrefFile, prefs);
}

qerr swatches_read(const char *name, int16_t path) {
    if (!name)
        return -1;
    dictionary *d = nullptr;
    // A dictionary handed back along with an error is still released here.
    if (dictionary_read(name, path, &d) != QERR_NONE || !d) {
        if (d)
            object_free(d);
        return -1;
    }
    // The colours are copied by value into the table, so the dictionary can be freed straight
    // after.
    const qerr r = qor::swatches_fromdictionary(d);
    object_free(d);
    return r;
}

qerr swatches_write(const char *name, int16_t path) {
    if (!name)
        return -1;
    dictionary *top = dictionary_new();
    if (!top)
        return QERR_OUTOFMEM;
    atom entries[qor::kSwatchCount];
    for (int i = 0; i < qor::kSwatchCount; i++) {
        const jrgba &c = table().colors[i];
        atom v[4];
        atom_setfloat(&v[0], c.red);
        atom_setfloat(&v[1], c.green);
        atom_setfloat(&v[2], c.blue);
        atom_setfloat(&v[3], c.alpha);
        dictionary *one = dictionary_new();
        if (one)
            dictionary_appendatoms(one, gensym("color"), 4, v);
        atom_setobj(&entries[i], one);
    }
    dictionary_appendatoms(top, gensym("swatches"), qor::kSwatchCount, entries);
    dictionary_write(top, name, path);
    object_free(top);
    return QERR_NONE;
}

void swatches_shutdown(void) {
    int16_t prefs = 0;
    // The flag is tested first, so a run without edits never asks for the preference folder to be
    // created.
    if (!table().changed || !preference_folder(1, &prefs))
        return;
    swatches_write(kPrefFile, prefs);
}

} // extern "C"
