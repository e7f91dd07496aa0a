/*
** qor/jpopupmenu.h
** Pop-up menus: a transient menu that an object, box, toolbar or window
** builds, styles and shows modally at a point, under or above a rect or
** a box, answering the chosen item's id, 0 when the user dismissed it (so
** item ids start at 1). A menu has one owner and is freed by
** jpopupmenu_destroy. Main thread only: showing runs the menu's loop
** nested in the program's run loop and returns when the menu closes.
*/
#ifndef QOR_JPOPUPMENU_H
#define QOR_JPOPUPMENU_H

#include "qor/jgraphics.h"
#include "qor/menu.h"

QOR_BEGIN_DECLS

typedef struct _jpopupmenu t_jpopupmenu;

/* Told of each item the pointer highlights: the user data, the item's
   text (UTF-8), id, enabled, ticked and separator flags, and the toolkit
   component that shows it. */
typedef void (*t_jpopupmenu_itemcallback)(void *data, const char *text, int itemid, int enabled,
                                          int ticked, int separator, void *component);

QOR_API t_jpopupmenu *jpopupmenu_create(void);
/* Null is ignored. */
QOR_API void jpopupmenu_destroy(t_jpopupmenu *menu);
QOR_API void jpopupmenu_clear(t_jpopupmenu *menu);

/* Style 1: the system font in bold (10.5 points for size 0) and the
   theme's menu colours; style 2: a medium sans-serif face (9.5 for size
   0), colours unchanged. A padding other than 0 sets the item height to
   1.4 times the font's and that padding. Another style posts a warning
   and changes nothing. */
QOR_API void jpopupmenu_setstandardstyle(t_jpopupmenu *menu, qlong style, qlong padding,
                                         double fontsize);
/* A colour whose alpha is exactly 0 leaves its own unchanged. */
QOR_API void jpopupmenu_setcolors(t_jpopupmenu *menu, jrgba text, jrgba bg, jrgba highlightedtext,
                                  jrgba highlightedbg);
QOR_API void jpopupmenu_setheadercolor(t_jpopupmenu *menu, jrgba *color);
/* The font is copied; the caller keeps its own. */
QOR_API void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font);
/* Items narrower than width are widened to it; 0: none. */
QOR_API void jpopupmenu_setfixedwidth(t_jpopupmenu *menu, int width);
/* The em height of the style-1 font at that size (10.5 when 0). */
QOR_API int jpopupmenu_standardstyle_fontheight(double fontsize);

/* color may be null; icon may be null, an empty surface gives no icon. */
QOR_API void jpopupmenu_additem(t_jpopupmenu *menu, int itemid, const char *utf8text, jrgba *color,
                                int checked, int disabled, t_jsurface *icon);
/* iconimage: the toolkit image a surface begins with (juce::Image *),
   icondrawable: a pointer to a toolkit drawable pointer (a copy is
   kept); shortcut: its last character with the command key, none when
   null or empty. */
QOR_API void jpopupmenu_additemwithshortcut(t_jpopupmenu *menu, int itemid, const char *utf8text,
                                            jrgba *color, int checked, int disabled,
                                            void *iconimage, void *icondrawable,
                                            const char *shortcut);
/* A copy of the submenu's items; the caller destroys its submenu. */
QOR_API void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *utf8name,
                                   t_jpopupmenu *submenu, int disabled);
QOR_API void jpopupmenu_addseparator(t_jpopupmenu *menu);
QOR_API void jpopupmenu_addseperator(t_jpopupmenu *menu);
QOR_API void jpopupmenu_addheader(t_jpopupmenu *menu, const char *utf8text);
/* The owner is sent "createitemcomponent" (menu, a pointer to a toolkit
   component pointer, a pointer to a byte: trigger the item when its
   component is clicked); nothing is added when no component comes back.
   The owner keeps the component alive while the menu shows. */
QOR_API void jpopupmenu_addownerdrawitem(t_jpopupmenu *menu, int itemid, object *owner);

/* Installs the one hover callback of all menus, replacing the last. */
QOR_API void jpopupmenu_setitemcallback(t_jpopupmenu_itemcallback function, void *data);

/* Each answers the chosen id, 0 when dismissed; a default item above 0
   is kept in sight. Points and rects are in screen coordinates. Called
   from inside the hover callback, none shows anything: each answers 0. */
QOR_API int jpopupmenu_popup(t_jpopupmenu *menu, qpt screen, int defitem);
QOR_API int jpopupmenu_popup_belowrect(t_jpopupmenu *menu, qrect rect, int defitem);
/* Opens upwards from the rect's top edge. */
QOR_API int jpopupmenu_popup_aboverect(t_jpopupmenu *menu, qrect rect, int defitem);
/* Under the box's rect in the view. */
QOR_API int jpopupmenu_popup_nearbox(t_jpopupmenu *menu, object *box, object *view, int defitem);
/* Above the box's top-left corner, offset to the right by offset. */
QOR_API int jpopupmenu_popup_abovebox(t_jpopupmenu *menu, object *box, object *view, int offset,
                                      int defitem);
/* The menu's right edge at the point and its middle at the point's y;
   alt: items of 1.3 times the font's height and padding 5. */
QOR_API int jpopupmenu_popup_leftofpt(t_jpopupmenu *menu, qpt pt, int defitem, int alt);
/* The menu's left edge at x, its middle at y. */
QOR_API int jpopupmenu_popup_centered(t_jpopupmenu *menu, qpt screen, int defitem);
/* Dismisses every open menu; each answers 0. From inside the hover
   callback, once the callback has returned. */
QOR_API void jpopupmenu_closeall(void);

/* A new menu of a model menu's items (ids: their places in the native
   menu); textcolor and headercolor may be null. */
QOR_API t_jpopupmenu *jpopupmenu_makefromjmenu(t_jmenu *menu, jrgba *textcolor,
                                               jrgba *headercolor);

QOR_END_DECLS

#endif
