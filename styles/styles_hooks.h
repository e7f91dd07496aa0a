/*
** styles/styles_hooks.h
** What the styles ask of windows/: the font panel front end (show or
** hide it, whether it shows, the selection it shows). windows/ fills the
** table when the library is loaded; an empty slot does what its comment
** says.
*/
#pragma once

#include "qor/jgraphics.h"

namespace qor {

struct StylesHooks {
    // Shows (1) or hides (0) the font panel window. Null: no window.
    void (*fontpanel_show)(qlong show);
    // 1 while the font panel window shows. Null: it never does.
    qlong (*fontpanel_isvisible)();
    // The font the panel shows: name, colour, fixed-width only, the mixed
    // flags (1 name, 2 face, 4 size) and the size. Null: nothing shown.
    void (*fontpanel_setselection)(const char *name, const jrgba *colour, qlong fixedonly,
                                   qlong mixed, double size);
};

StylesHooks &styles_hooks();

} // namespace qor
