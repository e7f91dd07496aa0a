/*
** styles/fontpanel/fontpanel.h
** The one font panel: it follows the active window (its client), shows
** the font of the client's targets and applies the font the user picks
** (reported through the application object's "fontpanelfont..."
** attributes) as one undoable edit; recent and favourite fonts.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/fontpanel.h"

extern "C" {

void fontpanel_initclass(void);
object *fontpanel_new(qlong count, object **targets, object *client);
object *fontpanel_getinstance(void);
void fontpanel_set(object *panel, qlong count, object **targets, object *client);
void fontpanel_show(object *panel);
void fontpanel_hide(object *panel);
void fontpanel_setview(object *panel, object *view, qlong reread);
void fontpanel_checkselection(object *panel);
/* 1 when the value was set on the targets. */
qlong fontpanel_setattr(object *panel, symbol *attr, qlong argc, atom *argv);
void fontpanel_addrecent(symbol *name);
dictionary *fontpanel_getrecent(qlong fixedwidth);
dictionary *fontpanel_getfavorites(void);
void fontpanel_addfavorite(symbol *name);
symbol *fontpanel_enforce_fixedwidth(symbol *name);
void fontpanel_clientwindow_setfontinfo(object *window, symbol *name, qlong face, double size);
void fontpanel_clientwindow_getfontinfo(object *window, symbol **name, double *size, char *face);

} // extern "C"
