/*
** styles/styles_hooks.h
** What the styles ask of windows/: the font panel front end (show or
** hide it, whether it shows, the selection it shows) and the platform
** colour panel behind the colour panel hub. windows/ fills the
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

    // The platform colour panel. The object its reports go to ("colorchanged"
    // with a jrgba pointer, "panelclosing"), null to stop them; made once.
    // Null: no panel, nothing is reported.
    void (*colorpanel_init)(object *receiver);
    // Shows the panel in front with the colour, and its opacity control when
    // showalpha is set. Nothing before colorpanel_init. Null: no panel.
    void (*colorpanel_show)(const jrgba *colour, qlong showalpha);
    // Sets the panel's colour without a report coming back; nothing before
    // colorpanel_init or while the panel reports. Null: no panel.
    void (*colorpanel_setcolor)(const jrgba *colour);
};

StylesHooks &styles_hooks();

} // namespace qor
