/*
** styles/colorpopup/colorpopup_palettes.cpp
** The process-wide palette list the pop-up's grid shows: the user
** palettes kept in the plain preferences, the palette files of the
** "palettes" folders, then the built-in palettes; the current palette,
** storing a cell, and palette files exported and imported by the user.
*/
#include "styles/colorpopup/colorpopup_palettes.h"
#include "styles/colorpopup/colorpopup_palettefiles.h"

#include "patcher/prototypes/prototypes_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionaryfile.h"
#include "qor/filedialog.h"
#include "qor/fileformat.h"
#include "qor/live.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/startup.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace qor {
namespace {

// Has to spell the same four characters as the "wqPL" symbol that colorpopup_initpalettes
// registers for ".qorpalette"; both file dialogs offer this as their single type.
constexpr uint32_t kPaletteType = FOURCC('w', 'q', 'P', 'L');
// The grid shows 3 rows of 10 cells.
constexpr qlong kCells = 30;
// Used just when fresh palettes are made. A stored list may hold another number, because
// colorpopup_adduserpalettes walks the count found in the dictionary.
constexpr qlong kUserPalettes = 3;
// The built-in colours split at a full grid: indices 0 to 29 fill the first palette, and the
// remaining 42 - 30 = 12, indices 30 to 41, go to the second.
constexpr qlong kHostColorsFirst = 30;
constexpr qlong kHostColorsAll = 42;

// One row of the list. The owned flag decides who frees the palette: colorpopup_freepalettes frees
// owned ones itself, while the others go away with the dictionary they sit in.
struct Entry {
    dictionary *palette;
    bool owned;
};

struct PaletteList {
    std::vector<Entry> entries;
    dictionary *user = nullptr; // {"palettes": [palette, ...]}; the user entries borrow from it
    qlong current = 0;
    // Looked up once, when the palette is chosen, so a label changed later does not show here
    // until colorpopup_setcurrentpalette runs again.
    symbol *current_name = nullptr;
    // Set by colorpopup_initpalettes and cleared by colorpopup_freepalettes, so the list can be
    // built again after it has been freed.
    bool built = false;
};

// Never destroyed: a list torn down at exit would leave the palettes it
// holds unreachable before the leak check and report them as lost.
PaletteList &list() {
    static PaletteList *l = new PaletteList;
    return *l;
}

// A user-colour palette of empty cells.
dictionary *new_userpalette(symbol *label) {
    dictionary *palette = dictionary_new();
    if (!palette)
        return nullptr;
    atom cells[kCells];
    // Each cell needs a dictionary of its own, even while empty: colorpopup_store writes into it
    // and gives up on a cell that is not a dictionary.
    for (atom &cell : cells)
        atom_setobj(&cell, dictionary_new());
    dictionary_appendsym(palette, gensym("label"), label);
    dictionary_appendatoms(palette, gensym("usercolors"), kCells, cells);
    return palette;
}

// Gives the same shape as the stored preference, so colorpopup_adduserpalettes can treat a fresh
// set and a stored one alike.
dictionary *new_user_palettes() {
    dictionary *user = dictionary_new();
    if (!user)
        return nullptr;
    atom palettes[kUserPalettes];
    for (qlong i = 0; i < kUserPalettes; ++i) {
        char label[64];
        // Labels count from one: i = 0 gives "user palette 1".
        std::snprintf(label, sizeof label, "user palette %ld", long(i + 1));
        atom_setobj(palettes + i, new_userpalette(gensym(label)));
    }
    dictionary_appendatoms(user, gensym("palettes"), kUserPalettes, palettes);
    return user;
}

// How many palettes the "palettes" entry holds as dictionaries.
qlong usable_palettes(dictionary *user) {
    qlong count = 0, usable = 0;
    atom *palettes = nullptr;
    // A missing or unreadable entry leaves the count at zero. A list of one dictionary and one
    // number counts as 1, which is enough for the stored set to be kept.
    if (user && dictionary_getatoms(user, gensym("palettes"), &count, &palettes) == QERR_NONE)
        for (qlong i = 0; i < count; ++i)
            usable += atom_dictionary(palettes[i]) ? 1 : 0;
    return usable;
}

// A copy of the stored user palettes, or null when the preference has none.
dictionary *stored_user_palettes() {
    // The result is a clone, so cells stored during the run leave the preferences alone until
    // colorpopup_saveuserpalettes is called. The caller owns it.
    dictionary *prefs = simpleprefs_dictionary();
    if (!prefs || !dictionary_hasentry(prefs, gensym("userpalettes")))
        return nullptr;
    object *found = nullptr;
    if (dictionary_getdictionary(prefs, gensym("userpalettes"), &found) == QERR_NONE && found &&
        usable_palettes(reinterpret_cast<dictionary *>(found)) > 0)
        return dictionary_clone(reinterpret_cast<dictionary *>(found));
    // Reached only when the entry exists but is of no use; a preference that was never written
    // returns null above without a message.
    error("colorpopup: the \"userpalettes\" preference holds no palettes; three empty user "
          "palettes replace it");
    return nullptr;
}

// Builds a read-only palette from the default colours first to first + count - 1. These palettes
// keep flat numbers under "colors" and have no "usercolors", so colorpopup_store leaves them
// alone.
dictionary *colour_palette(symbol *label, qlong first, qlong count) {
    dictionary *palette = dictionary_new();
    if (!palette)
        return nullptr;
    // Four floats a colour, in red, green, blue, alpha order: 30 colours take 120 atoms, and the
    // colour at i = 2 fills atoms 8 to 11.
    std::vector<atom> colors(size_t(count * 4));
    for (qlong i = 0; i < count; ++i) {
        jrgba c;
        live_default_color_rgba(&c, first + i);
        const double rgba[4] = {c.red, c.green, c.blue, c.alpha};
        for (qlong k = 0; k < 4; ++k)
            atom_setfloat(&colors[size_t(i * 4 + k)], rgba[k]);
    }
    dictionary_appendsym(palette, gensym("label"), label);
    dictionary_appendatoms(palette, gensym("colors"), count * 4, colors.data());
    // Counts colours, not atoms: 12 for a palette whose "colors" entry has 48 numbers.
    dictionary_appendlong(palette, gensym("count"), count);
    dictionary_appendlong(palette, gensym("readonly"), 1);
    return palette;
}

// Borrowed from the list, and null while the list is empty, since the index then points at
// nothing.
dictionary *current_palette() { return colorpopup_paletteat(list().current); }

// The name without its last suffix: "warm.qorpalette" labels "warm".
symbol *without_suffix(const char *name) {
    // Only the last dot counts, so "a.b.qorpalette" gives "a.b". A name whose only dot comes first
    // is kept whole, as cutting it would leave an empty label.
    const char *dot = std::strrchr(name, '.');
    if (!dot || dot == name)
        return gensym(name);
    return gensym(std::string(name, size_t(dot - name)).c_str());
}

} // namespace

// Takes over an owned palette whatever happens: it ends up in the list or is freed here, so
// callers must not free it afterwards. Null is accepted so that a failed builder's result can be
// passed straight in.
void palettes_append(dictionary *palette, bool owned) {
    if (!palette)
        return;
    try {
        // The exception is caught here because the callers are C functions, which must not let one
        // through.
        list().entries.push_back({palette, owned});
    } catch (const std::bad_alloc &) {
        error("colorpopup: out of memory adding a palette");
        if (owned)
            object_free(palette);
    }
}

} // namespace qor

using namespace qor;

extern "C" {

// The order of the steps fixes the indices: user palettes first, then folder files, then the
// built-in ones. A second call does nothing until colorpopup_freepalettes has run.
void colorpopup_initpalettes(void) {
    PaletteList &l = list();
    if (l.built)
        return;
    // Set before the work starts, so a call arriving while the list is being filled returns at
    // once instead of adding everything twice.
    l.built = true;
    // A program that ends without the shut-down steps still lets its
    // palettes go; after the steps this finds nothing left to free.
    static bool freed_at_exit = std::atexit([] { colorpopup_freepalettes(); }) == 0;
    (void)freed_at_exit;
    // Import and export dialogs offer palette files by this type.
    fileformat_add(gensym(".qorpalette"), gensym("wqPL"), 0, gensym("Qor palette"), nullptr);
    colorpopup_adduserpalettes();
    int16_t *folders = nullptr;
    qlong count = 0;
    // Without the hook, or in safe mode, the count stays 0 and no folder is read; the user and
    // built-in palettes are still added.
    if (auto make = prototypes_hooks().createsubpathlist; make && !g_qor_safemode)
        count = make("palettes", 1, &folders);
    for (qlong i = 0; i < count; ++i)
        colorpopup_readpalettesfromfolder(folders[i]);
    if (folders)
        sysmem_freeptr(folders);
    colorpopup_createdefaultpalettes();
    // Must come after the palettes are in, because an index outside the list is ignored.
    colorpopup_setcurrentpalette(0);
}

void colorpopup_adduserpalettes(void) {
    PaletteList &l = list();
    // The user dictionary doubles as the guard: once it exists, another call would list the same
    // palettes twice.
    if (l.user)
        return;
    l.user = stored_user_palettes();
    if (!l.user) {
        l.user = new_user_palettes();
        // Writes the fresh set out at once, so the next start finds a usable preference.
        colorpopup_saveuserpalettes();
    }
    qlong count = 0;
    atom *palettes = nullptr;
    if (!l.user || dictionary_getatoms(l.user, gensym("palettes"), &count, &palettes) != QERR_NONE)
        return;
    // Items that are not dictionaries are passed over. The rest are added as borrowed, because
    // freeing l.user frees them too.
    for (qlong i = 0; i < count; ++i)
        if (dictionary *palette = atom_dictionary(palettes[i]))
            palettes_append(palette, false);
}

void colorpopup_createdefaultpalettes(void) {
    palettes_append(colour_palette(gensym_tr("Rira Colors 1"), 0, kHostColorsFirst), true);
    palettes_append(colour_palette(gensym_tr("Rira Colors 2"), kHostColorsFirst,
                                   kHostColorsAll - kHostColorsFirst),
                    true);
    // Starts as empty user cells because colorpopup_setstylecolors fills "usercolors". The
    // read-only mark does not hinder that, since colorpopup_store does not look at it.
    dictionary *style = new_userpalette(gensym("Style Colors"));
    if (!style)
        return;
    dictionary_appendlong(style, gensym("readonly"), 1);
    colorpopup_setstylecolors(reinterpret_cast<object *>(style_getglobal()), style);
    palettes_append(style, true);
}

qlong colorpopup_palettecount(void) { return qlong(list().entries.size()); }

dictionary *colorpopup_paletteat(qlong index) {
    const PaletteList &l = list();
    // The negative test has to come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= qlong(l.entries.size()))
        return nullptr;
    return l.entries[size_t(index)].palette;
}

// Tries the label, then the file name, and falls back to the empty symbol, so callers get a symbol
// even for an index outside the list.
symbol *colorpopup_palettename(qlong index) {
    dictionary *palette = colorpopup_paletteat(index);
    symbol *name = nullptr;
    if (palette && dictionary_getsym(palette, gensym("label"), &name) == QERR_NONE && name)
        return name;
    if (palette && dictionary_getsym(palette, gensym("filename"), &name) == QERR_NONE && name)
        return name;
    return gensym("");
}

void colorpopup_getpalettenames(qlong *count, symbol ***names) {
    if (!count || !names)
        return;
    // The outputs are cleared first and set again only once the array is filled, so an empty list
    // or a failed allocation leaves a zero count and a null pointer.
    const qlong n = colorpopup_palettecount();
    *count = 0;
    *names = nullptr;
    if (n == 0)
        return;
    auto *all = static_cast<symbol **>(sysmem_newptr(n * qlong(sizeof(symbol *))));
    if (!all)
        return;
    for (qlong i = 0; i < n; ++i)
        all[i] = colorpopup_palettename(i);
    *count = n;
    *names = all;
}

qlong colorpopup_currentpaletteindex(void) { return list().current; }

symbol *colorpopup_currentpalettename(void) {
    symbol *name = list().current_name;
    return name ? name : gensym("");
}

void colorpopup_setcurrentpalette(qlong index) {
    // A bad index keeps the earlier choice, so index and name stay a matching pair.
    if (!colorpopup_paletteat(index))
        return;
    list().current = index;
    list().current_name = colorpopup_palettename(index);
}

// Without a current palette there is nothing to store into or export:
// that answers read-only too.
qlong colorpopup_currentpaletteisreadonly(void) {
    dictionary *palette = current_palette();
    if (!palette)
        return 1;
    // User palettes are made without a "readonly" entry, so zero, meaning writable, is the
    // starting answer.
    qlong readonly = 0;
    dictionary_getlong(palette, gensym("readonly"), &readonly);
    return readonly;
}

// Changes the palette in memory only; keeping it takes a later colorpopup_saveuserpalettes. A bad
// index, or a palette without "usercolors", is ignored without a message.
void colorpopup_store(dictionary *palette, qlong index, const jrgba *color) {
    qlong count = 0;
    atom *cells = nullptr;
    if (!palette || !color || index < 0 ||
        dictionary_getatoms(palette, gensym("usercolors"), &count, &cells) != QERR_NONE ||
        index >= count || !cells)
        return;
    dictionary *cell = atom_dictionary(cells[index]);
    if (!cell)
        return;
    // Layout of "colorinfo": atoms 0 to 3 hold the colour, 4 to 7 the same colour again, then a
    // symbol, an integer and a float. Green, at i = 1, lands in atoms 1 and 5.
    atom info[11];
    const double rgba[4] = {color->red, color->green, color->blue, color->alpha};
    for (int i = 0; i < 4; ++i) {
        atom_setfloat(info + i, rgba[i]);
        atom_setfloat(info + 4 + i, rgba[i]);
    }
    atom_setsym(info + 8, gensym("mix with black"));
    atom_setlong(info + 9, 0);
    atom_setfloat(info + 10, 0.0);
    dictionary_appendatoms(cell, gensym("colorinfo"), 11, info);
}

// Copies the rgba attributes of an object into the palette's cells, in the order the attribute
// names are listed. Cells beyond the last colour found keep what they had.
void colorpopup_setstylecolors(object *o, dictionary *palette) {
    qlong cells = 0;
    atom *ignored = nullptr;
    if (!o || !palette ||
        dictionary_getatoms(palette, gensym("usercolors"), &cells, &ignored) != QERR_NONE)
        return;
    // The global style gives all its rgba attributes; another object gives only those that take
    // part in styles.
    const bool global = o == reinterpret_cast<object *>(style_getglobal());
    qlong count = 0;
    symbol **names = nullptr;
    object_attr_getnames(o, &count, &names);
    qlong cell = 0;
    for (qlong i = 0; i < count && cell < cells; ++i) {
        if (object_attr_attr_getsym(o, names[i], gensym("style")) != gensym("rgba"))
            continue;
        if (!global && !object_attr_isstyleattr(o, names[i]))
            continue;
        jrgba color;
        if (object_attr_getjrgba(o, names[i], &color) != QERR_NONE)
            continue;
        // The cell advances only for a colour that was read, so skipped attributes leave no gaps:
        // if attributes 0, 3 and 5 qualify, they fill cells 0, 1 and 2.
        colorpopup_store(palette, cell++, &color);
    }
    if (names)
        sysmem_freeptr(names);
}

void colorpopup_importpalette(void) {
    char name[PATH_FILENAME_MAX] = "";
    int16_t path = 0;
    uint32_t type = 0;
    const uint32_t types[1] = {kPaletteType};
    // Cancelling the dialog ends here too, with the list unchanged.
    if (open_dialog(name, &path, &type, types, 1) != QERR_NONE)
        return;
    colorpopup_readuserpalette(name, path);
}

void colorpopup_exportpalette(void) {
    dictionary *palette = current_palette();
    if (!palette || colorpopup_currentpaletteisreadonly())
        return;
    char name[PATH_FILENAME_MAX];
    std::snprintf(name, sizeof name, "%s", str_tr("untitled"));
    int16_t path = 0;
    uint32_t type = kPaletteType;
    const uint32_t types[1] = {kPaletteType};
    if (saveasdialog_extended(name, &path, &type, types, 1) != QERR_NONE || !name[0])
        return;
    // Works on a clone because the label is about to change; relabelling the palette itself would
    // rename it in the list.
    dictionary *copy = dictionary_clone(palette);
    if (!copy) {
        error("colorpopup: out of memory exporting the palette %s", name);
        return;
    }
    // The exported label follows the chosen file name, not the name the palette has in the pop-up.
    dictionary_appendsym(copy, gensym("label"), without_suffix(name));
    dictionary_write(copy, name, path);
    object_free(copy);
}

void colorpopup_saveuserpalettes(void) {
    dictionary *prefs = simpleprefs_dictionary();
    if (!list().user || !prefs)
        return;
    // The preferences get a clone of their own, so l.user can go on changing and be freed without
    // touching them. The clone is not freed here.
    if (dictionary *copy = dictionary_clone(list().user))
        dictionary_appenddictionary(prefs, gensym("userpalettes"), reinterpret_cast<object *>(copy));
}

void colorpopup_freepalettes(void) {
    PaletteList &l = list();
    // Owned palettes go first, then the entries are cleared, and l.user is freed last, so no entry
    // is left pointing into a freed dictionary.
    for (const Entry &e : l.entries)
        if (e.owned)
            object_free(e.palette);
    l.entries.clear();
    if (l.user)
        object_free(l.user);
    l.user = nullptr;
    // Back to the starting state, which makes a second call, such as the one at exit, harmless.
    l.current = 0;
    l.current_name = nullptr;
    l.built = false;
}

} // extern "C"
