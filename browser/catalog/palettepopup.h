/*
** browser/catalog/palettepopup.h
** The object palette pop-up "palettepopup": a generated patcher of class
** icons grouped into category tabs, shown below a toolbar button or as a
** window; hovering names a class, releasing on it inserts one in the
** owning view. Also the hide times of commands' pop-ups and the test
** class "webtest".
*/
#pragma once

#include "browser/catalog/palette_layout.h"

#include "qor/dictionary.h"
#include "qor/qelem.h"
#include "qor/types.h"

#include <vector>

struct PaletteCategory {
    symbol *name = nullptr;
    object *label = nullptr, *click = nullptr;
    double x = 0, width = 0;
    std::vector<object *> icons;
};

struct PaletteState {
    dictionary *palette = nullptr; // the caller's, not owned
    object *ownerview = nullptr;
    symbol *command = nullptr;
    object *patcher = nullptr, *view = nullptr;
    object *namecaption = nullptr, *desccaption = nullptr, *divider = nullptr, *underline = nullptr;
    std::vector<PaletteCategory> categories;
    int current = 0;
    int largest = 0;
    qor::catalog::PaletteLayout layout;
    qelem *freer = nullptr;
    object *tofree = nullptr; // the patcher the queue element was set for
};

struct t_palettepopup {
    object ob;
    PaletteState *state;
};

void palettepopup_initclass();
// A new pop-up for the palette dictionary and the view that owns it.
t_palettepopup *palettepopup_new(dictionary *palette, object *ownerview);
// Builds and shows the pop-up: below the command's toolbar button, or as
// a window without a command.
void palettepopup_createwindow(t_palettepopup *x, symbol *command);
// Shows the class's entry of the hovered icon, as "mouseenter" does.
void palettepopup_switchcategory(t_palettepopup *x, int index);
// Inserts an object of the class in the middle of the owner view.
void palettepopup_insert(t_palettepopup *x, symbol *classname);
// The time, in ms, the command's pop-up was last hidden; 0 when never.
void popchecker_hide(symbol *command);
uint32_t popchecker_hidetime(symbol *command);
// The palette dictionary made from the catalogue: the categories holding
// palette entries, at most six, their entries as primary classes. The
// caller frees it.
dictionary *palettepopup_catalogue();
// The toolbar command: opens the palette below its button in the view's
// window, or hides it when it shows.
void palettepopup_toggle(object *view, symbol *command);
// The category the user last switched to, for the run (0: none).
int palettepopup_remembered();
