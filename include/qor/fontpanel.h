/*
** qor/fontpanel.h
** The font panel's side of a window class: what a window needs so that
** the one font panel follows it while it is active and applies the font
** the user picks to its targets.
*/
#ifndef QOR_FONTPANEL_H
#define QOR_FONTPANEL_H

#include "qor/class.h"

QOR_BEGIN_DECLS

/* Makes c a font panel client window class: the attributes "fonttarget",
   "fontname", "fontface", "fontsize", "fontcolor",
   "fontpanel_isclientwindow" and "fontpanel_isfixedwidth", and the
   messages "showfontpanel" and "hidefontpanel". A null class is
   ignored. */
QOR_API void fontpanel_clientwindow_initclass(qorclass *c);

QOR_END_DECLS

#endif
