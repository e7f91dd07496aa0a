/*
** styles/colorpopup/colorpopup_palettes_provisional.cpp
** A stand-in for the palette list until the real list replaces this file:
** three empty user palettes of 30 cells, nothing read, nothing saved.
*/
#include "styles/colorpopup/colorpopup_palettes.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <vector>

namespace {

// Kept for the whole run, as the real list is.
std::vector<dictionary *> &palettes() {
    static auto *list = new std::vector<dictionary *>;
    return *list;
}

// Minus one means no palette is chosen yet; colorpopup_paletteat answers null for it.
qlong g_current = -1;
symbol *g_currentname = nullptr;

// Gives a palette the entries the pop-up expects: a "label" symbol and 30 "usercolors" cells, each
// an empty dictionary of its own.
dictionary *user_palette(int number) {
    dictionary *d = dictionary_new();
    char label[64];
    std::snprintf(label, sizeof label, "user palette %d", number);
    dictionary_appendsym(d, gensym("label"), gensym(label));
    atom cells[30];
    for (atom &a : cells)
        atom_setobj(&a, dictionary_new());
    dictionary_appendatoms(d, gensym("usercolors"), 30, cells);
    return d;
}

} // namespace

extern "C" {

void colorpopup_initpalettes(void) {
    // An empty list serves as the not-yet-built flag, so the palettes can be made again after
    // colorpopup_freepalettes.
    if (palettes().empty())
        colorpopup_adduserpalettes();
}

void colorpopup_adduserpalettes(void) {
    // Appends three more on each call; the guard against doubling sits in colorpopup_initpalettes.
    for (int i = 1; i <= 3; i++)
        palettes().push_back(user_palette(i));
}

void colorpopup_readpalettesfromfolder(int16_t) {}
void colorpopup_readpalette(const char *, int16_t) {}
void colorpopup_readuserpalette(const char *, int16_t) {}
void colorpopup_createdefaultpalettes(void) {}

symbol *colorpopup_palettename(qlong index) {
    symbol *s = nullptr;
    // An index outside the list leaves the symbol null, which turns into the empty symbol below.
    if (dictionary *d = colorpopup_paletteat(index))
        dictionary_getsym(d, gensym("label"), &s);
    return s ? s : gensym("");
}

void colorpopup_getpalettenames(qlong *count, symbol ***names) {
    *count = qlong(palettes().size());
    *names = static_cast<symbol **>(sysmem_newptr(qlong(sizeof(symbol *)) * (*count ? *count : 1)));
    // The loop tests the pointer as well as the index, so a failed allocation is not written to.
    for (qlong i = 0; *names && i < *count; i++)
        (*names)[i] = colorpopup_palettename(i);
}

qlong colorpopup_currentpaletteisreadonly(void) { return 0; }

void colorpopup_store(dictionary *, qlong, const jrgba *) {}
void colorpopup_setstylecolors(object *, dictionary *) {}
void colorpopup_importpalette(void) {}
void colorpopup_exportpalette(void) {}

qlong colorpopup_palettecount(void) { return qlong(palettes().size()); }

dictionary *colorpopup_paletteat(qlong index) {
    return index >= 0 && index < qlong(palettes().size()) ? palettes()[size_t(index)] : nullptr;
}

qlong colorpopup_currentpaletteindex(void) { return g_current; }
// Null until colorpopup_setcurrentpalette has accepted an index.
symbol *colorpopup_currentpalettename(void) { return g_currentname; }

void colorpopup_setcurrentpalette(qlong index) {
    // A bad index leaves the earlier index and name in place, so the two stay a pair.
    if (index < 0 || index >= qlong(palettes().size()))
        return;
    g_current = index;
    g_currentname = colorpopup_palettename(index);
}

void colorpopup_saveuserpalettes(void) {}

void colorpopup_freepalettes(void) {
    // The list owns its palettes outright, so each is freed before the pointers are dropped. The
    // current choice is reset with them, because its index would point at nothing.
    for (dictionary *d : palettes())
        object_free(d);
    palettes().clear();
    g_current = -1;
    g_currentname = nullptr;
}

} // extern "C"
