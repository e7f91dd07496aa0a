/*
** styles/colorpopup/colorpopup.h
** The colour pop-up "colorpopup" (namespace "nobox"): a generated, locked
** patcher of colour widgets shown in a pop-up holder view under a colour
** well. Made with (owner, vertical offset, flags): flag 1 a legend with
** the owner's caption, 8 a fill attribute (solid colour or gradient).
** Colours are jrgba records, fills t_fillspec records, offsets and flags
** longs, as the colour well exchanges them.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/object.h"
#include "styles/colorpopup/colorpopup_palettes.h"

#include <cstddef>

extern "C" {

/* The boxes the pop-up keeps, by role. */
enum colorpopup_role {
    CP_ICON_PANEL,
    CP_HUE,
    CP_SATURATION,
    CP_VARIATION_TITLE,
    CP_VARIATION_CLICK,
    CP_VARIATION,
    CP_OPACITY_LABEL,
    CP_OPACITY_SLIDER,
    CP_OPACITY_VALUE,
    CP_HEX,
    CP_HEX_CLICK,
    CP_GRID,
    CP_NEXT,
    CP_NEXT_CLICK,
    CP_PREV,
    CP_PREV_CLICK,
    CP_PALETTE_NAME,
    CP_PALETTE_CLICK,
    CP_CAPTION,
    CP_ATTRNAME,
    CP_FILLMODE_CLICK,
    CP_FILLMODE,
    CP_ICON_COLOR1,
    CP_ICON_COLOR2,
    CP_ICON_SETTINGS,
    CP_PREVIEW,
    CP_ANGLE,
    CP_BLEND,
    CP_ROLE_COUNT
};

struct _colorpopup {
    object ob;
    object *patcher;   // owned
    object *view;      // the pop-up holder view showing the patcher
    object *owner;     // the colour well
    object *ownerview; // the view the pop-up follows
    object *box[CP_ROLE_COUNT];
    jrgba color;  // the owner's "color"
    jrgba color1; // "color1" and "color2": gradient-capable pop-ups only
    jrgba color2;
    char filltype;   // 0 solid, 1 gradient
    char editedpart; // 0 colour 1, 1 colour 2, 2 gradient settings
    char gradient;   // flag 8
    char legend;     // flag 1
    char flag2;
    char flag4;
    char updating;         // set while colours are pushed out: their echoes are ignored
    char palettes_changed; // a colour was stored into a user palette
    char fillchanging;     // set while the preview's change reaches the owner
    qlong offset;          // pixels below the anchor
    qrect viewrect;        // where the view stands, in screen pixels
    void *closer;          // frees the pop-up after its view hid, outside the view's notice
};

void colorpopup_initclass(void);

/* The open pop-up, or null. */
t_colorpopup *colorpopup_current(void);
/* The view rectangle for an anchor in screen coordinates, kept inside the
   work area (the display's when work is null). */
void colorpopup_viewrect(const t_colorpopup *x, const qrect *anchor, const qrect *work, qrect *out);
/* d of the layout: 39 with the legend plus 26 when gradient-capable. */
double colorpopup_layoutoffset(const t_colorpopup *x);

/* Taking and showing colours. */
void colorpopup_getownercolors(t_colorpopup *x);
void colorpopup_editedcolor(const t_colorpopup *x, jrgba *out);
void colorpopup_showeditedcolor(t_colorpopup *x);
void colorpopup_showcolor(t_colorpopup *x, const jrgba *color);
void colorpopup_updatecolor(t_colorpopup *x, const jrgba *color);
void colorpopup_updateopacity(t_colorpopup *x, const jrgba *color);
void colorpopup_settext(object *box, const char *text);

/* Fill modes and menus. */
void colorpopup_choosevariation(t_colorpopup *x);
void colorpopup_choosecolormode(t_colorpopup *x);
void colorpopup_choosehexvalue(t_colorpopup *x);
void colorpopup_setfilltype(t_colorpopup *x, char filltype);
void colorpopup_updatetoolbar(t_colorpopup *x);
void colorpopup_updatepalette(t_colorpopup *x);
void colorpopup_updatesettings(t_colorpopup *x);
void colorpopup_updateangle(t_colorpopup *x, double angle);
void colorpopup_updateproportion(t_colorpopup *x, double proportion);
void colorpopup_remap(object *icon, const jrgba *black, const jrgba *white);
/* The edited colour as "%.3f %.3f %.3f %.3f" into the caller's buffer. */
char *colorpopup_floatstring(const t_colorpopup *x, char *buffer, size_t size);
/* "FF8000": six upper-case digits, no alpha, no number sign. */
char *colorpopup_hexstring(const jrgba *color, char out[9]);
void colorpopup_setcolorfromclipboard(t_colorpopup *x);
/* The clipboard text as a colour: 1 when it reads as one. */
int colorpopup_parsecolortext(const char *text, size_t length, jrgba *out);

/* Palette side: a menu's position below a click area, in screen pixels. */
qrect colorpopup_menurect(t_colorpopup *x, object *clickarea);

} // extern "C"
