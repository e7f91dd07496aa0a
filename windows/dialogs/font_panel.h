/*
** windows/dialogs/font_panel.h
** The font panel's selection and the changes it reports. The panel's
** window comes later: until then showing it shows nothing and the panel
** is never visible, but the selection is kept from one call to the next,
** and a change (what the window will hand over) is checked and reported on
** the application object "qor" as "fontpanelfontname",
** "fontpanelfontsize" and "fontpanelfontcolor".
** Colours are the drawing layer's jrgba, as its colour attributes use.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

extern "C" {

void cocoa_utils_fontpanel_init(void);
void cocoa_utils_fontpanel_show(qlong show);
qlong cocoa_utils_fontpanel_isvisible(void);
/* An unknown name falls back to the default font name, then to "Lucida
   Grande" (fontconfig substitutes an installed face for it). */
void cocoa_utils_fontpanel_setselection(const char *name, const jrgba *colour, qlong fixedonly,
                                        qlong several, double size);
/* A change from the panel: the new font and size, and a colour when the
   change carries one (null: the font's own). Refused, keeping the
   selection and queuing a refresh of the panel, when fixed-width fonts
   only are accepted and the new one is not; reported either way. Nothing
   before a selection exists. */
void cocoa_utils_fontpanel_handle_change(const char *name, double size, const jrgba *colour);

} // extern "C"

namespace qor {

/* The font the panel shows; an empty name before any selection. */
struct FontPanelSelection {
    const char *name;
    double size;
    jrgba colour;
    bool fixedonly;
    bool several;
};
FontPanelSelection fontpanel_selection();

} // namespace qor
