/*
** styles/colorpopup/colorpopup_palettemenu.cpp
** The pop-up's side of the palettes: the palette shown in the grid, the
** "▼" and "▲" steps, the palette menu, and storing a grid cell.
*/
#include "styles/colorpopup/colorpopup.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdio>

namespace {

symbol *sym(const char *text) { return gensym(text); }

// The cell dictionary at an index of a palette's "usercolors", or null.
dictionary *cell_at(dictionary *palette, qlong cell) {
    object *cells = nullptr;
    if (!palette || dictionary_getatomarray(palette, sym("usercolors"), &cells) != QERR_NONE || !cells)
        return nullptr;
    // The index is checked for being negative before it reaches the array, and an index the array
    // refuses gives null. The atom must then hold an object of class dictionary before it is cast.
    atom a;
    if (cell < 0 || atomarray_getindex(reinterpret_cast<atomarray *>(cells), cell, &a) != QERR_NONE ||
        atom_gettype(&a) != ATOM_OBJ)
        return nullptr;
    auto *d = static_cast<object *>(atom_getobj(&a));
    return d && object_classname(d) == sym("dictionary") ? reinterpret_cast<dictionary *>(d) : nullptr;
}

} // namespace

extern "C" {

qrect colorpopup_menurect(t_colorpopup *x, object *area) {
    // Moves a box's patcher position by the view's origin: a view at 100, 50 and a box at 10, 20
    // give 110, 70 with the box's size. Without a box, or when its rectangle cannot be read, the
    // result is an empty rectangle at the view's corner.
    qrect r{x->viewrect.x, x->viewrect.y, 0, 0};
    qrect box{};
    if (area && jbox_get_patching_rect(area, &box) == QERR_NONE) {
        r.x += box.x;
        r.y += box.y;
        r.width = box.width;
        r.height = box.height;
    }
    return r;
}

// Brings the title and the grid in line with the current palette of the list; call it after each
// change of the current index. If there is no palette at that index, the grid is sent nothing.
void colorpopup_setpalette(t_colorpopup *x) {
    symbol *name = colorpopup_currentpalettename();
    char text[512];
    std::snprintf(text, sizeof text, "%s%s", name ? name->name : "", "  \xE2\x96\xBE");
    colorpopup_settext(x->box[CP_PALETTE_NAME], text);
    dictionary *palette = colorpopup_paletteat(colorpopup_currentpaletteindex());
    if (palette && x->box[CP_GRID])
        object_method(x->box[CP_GRID], sym("palette"), palette);
}

void colorpopup_nextpalette(t_colorpopup *x) {
    const qlong i = colorpopup_currentpaletteindex();
    // Stops at the last palette instead of wrapping round: with 3 palettes, index 2 stays 2. The
    // display is refreshed either way.
    if (i < colorpopup_palettecount() - 1)
        colorpopup_setcurrentpalette(i + 1);
    colorpopup_setpalette(x);
}

void colorpopup_prevpalette(t_colorpopup *x) {
    const qlong i = colorpopup_currentpaletteindex();
    if (i > 0)
        colorpopup_setcurrentpalette(i - 1);
    colorpopup_setpalette(x);
}

// Item numbers carry the meaning: 1 to count are palettes, count + 1 imports and count + 2
// exports. With 5 palettes, 6 is import and 7 is export, and item 3 selects index 2.
void colorpopup_choosepalette(t_colorpopup *x) {
    qlong count = 0;
    symbol **names = nullptr;
    colorpopup_getpalettenames(&count, &names);
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) {
        sysmem_freeptr(names);
        return;
    }
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    symbol *current = colorpopup_currentpalettename();
    for (qlong i = 0; i < count; i++)
        jpopupmenu_additem(menu, int(i + 1), names && names[i] ? names[i]->name : "", nullptr,
                           names && names[i] == current, 0, nullptr);
    jpopupmenu_addseparator(menu);
    jpopupmenu_additem(menu, int(count + 1), str_tr("Import..."), nullptr, 0, 0, nullptr);
    // A read-only palette gets no export item, so count + 2 cannot be picked for it.
    if (!colorpopup_currentpaletteisreadonly()) {
        char item[2048];
        sprintf_tr(item, "Export %s...", current ? current->name : "");
        jpopupmenu_additem(menu, int(count + 2), item, nullptr, 0, 0, nullptr);
    }
    // Nothing below uses the array; the choice is worked out from its number and count alone.
    sysmem_freeptr(names);
    const int chosen = jpopupmenu_popup_belowrect(menu, colorpopup_menurect(x, x->box[CP_PALETTE_CLICK]), 0);
    jpopupmenu_destroy(menu);
    if (chosen >= 1 && chosen <= count) {
        colorpopup_setcurrentpalette(chosen - 1);
        colorpopup_setpalette(x);
    } else if (chosen == count + 1) {
        colorpopup_importpalette();
    } else if (chosen == count + 2) {
        colorpopup_exportpalette();
    }
}

// Copies the grid's colour information for one cell into the current user palette. The grid is
// asked first, and the answer is freed at the end whether or not it could be stored.
void colorpopup_storecolorinuserpalette(t_colorpopup *x, qlong cell) {
    object *grid = x->box[CP_GRID];
    qlong n = 0;
    atom *info = nullptr;
    if (grid)
        object_method(grid, sym("getcolorinfo"), reinterpret_cast<void *>(cell), &n, &info);
    dictionary *palette = colorpopup_paletteat(colorpopup_currentpaletteindex());
    // A read-only palette gives null here, as does an index without a cell dictionary, so neither
    // is written to nor marked as changed.
    dictionary *d = colorpopup_currentpaletteisreadonly() ? nullptr : cell_at(palette, cell);
    if (d) {
        // An empty answer means the cell has no colour, so its entry is removed and no old colour
        // stays behind.
        if (n > 0 && info)
            dictionary_appendatoms(d, sym("colorinfo"), n, info);
        else
            dictionary_deleteentry(d, sym("colorinfo"));
        x->palettes_changed = 1;
    }
    sysmem_freeptr(info);
}

} // extern "C"
