/*
** windows/dialogs/jucefontpanel.h
** The application's own font panel: one "jucefontpanel" object (no-box
** namespace) owning a FontPanelComponent in a floating "Fonts" window.
** The font panel service shows it and hands it the targets' font;
** the user's choice comes back as the application object's
** "fontpanelfontname" and "fontpanelfontsize". Colours are jrgba, sizes
** doubles in points, flags qlong, as the service's calls give them.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

extern "C" {

typedef struct _jucefontpanel t_jucefontpanel;

void jucefontpanel_initclass(void);
t_jucefontpanel *jucefontpanel_new(void);
void jucefontpanel_free(t_jucefontpanel *panel);
/* The one panel, made on the first call and freed at quit. */
t_jucefontpanel *jucefontpanel_getinstance(void);
void jucefontpanel_show(qlong flag);
qlong jucefontpanel_isvisible(void);
/* The mixed flags (1 family, 2 style, 4 size) leave that column empty.
   The colour is not shown. */
void jucefontpanel_setselection(const char *name, const jrgba *colour, qlong fixedwidth,
                                qlong mixed, double size);

} // extern "C"

namespace qor {
class FontPanelComponent;
/* The panel's component, null before the panel is made. */
FontPanelComponent *jucefontpanel_component();
} // namespace qor
