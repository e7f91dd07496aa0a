/*
** styles/colorpanel/colorselector.h
** The "colorselector" box: the colour picker with the user's swatches
** inside every view that shows the box, kept in step with its "color"
** attribute (four doubles 0..1, as every colour attribute). A panel object
** given with "setpanel" hears each change as "colorchanged" with a
** jrgba pointer.
*/
#pragma once

#include "qor/jbox.h"
#include "qor/jgraphics.h"

#include <vector>

class ColourSelectorWithSwatches;
class ColorSelectorListener;

struct _colorselector {
    _jbox b;
    ColourSelectorWithSwatches *picker; // the newest view's, or null
    ColorSelectorListener *listener;
    jrgba color;
    object *panel;
    // Every view's picker with its view: the box owns them, as every box
    // that shows a component of its own.
    std::vector<std::pair<object *, ColourSelectorWithSwatches *>> *shown;
};
typedef struct _colorselector t_colorselector;

extern "C" {

/* Once, by the colour panel's class set-up: registers "colorselector" in
   the "box" namespace. */
void colorselector_initclass(void);

} // extern "C"
