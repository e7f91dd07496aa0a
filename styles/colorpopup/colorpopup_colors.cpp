/*
** styles/colorpopup/colorpopup_colors.cpp
** The colours of a pop-up: read from its owner, shown in its widgets,
** taken from a widget into the owner, and the opacity they carry.
*/
#include "styles/colorpopup/colorpopup.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>

namespace {

symbol *sym(const char *text) { return gensym(text); }

const char *const kMenuSign = "  \xE2\x96\xBE";

// Falls back to "mix with black" when the variation widget is absent or its transform is an empty
// name, so callers can read the result's name without a null test.
symbol *variation(t_colorpopup *x) {
    symbol *s = x->box[CP_VARIATION] ? object_attr_getsym(x->box[CP_VARIATION], sym("transform")) : nullptr;
    return s && *s->name ? s : sym("mix with black");
}

// Fills the 11 atoms of a "colorinfo" message: the colour as red, green, blue, alpha at 0..3 and
// again at 4..7, the variation's name at 8, then an integer 0 and a float 0. The array must have
// room for all 11, since nothing here checks it.
void colorinfo(t_colorpopup *x, const jrgba *c, atom info[11]) {
    for (int twice = 0; twice < 2; twice++) {
        atom_setfloat(info + 4 * twice + 0, c->red);
        atom_setfloat(info + 4 * twice + 1, c->green);
        atom_setfloat(info + 4 * twice + 2, c->blue);
        atom_setfloat(info + 4 * twice + 3, c->alpha);
    }
    atom_setsym(info + 8, variation(x));
    atom_setlong(info + 9, 0);
    atom_setfloat(info + 10, 0.);
}

void send_colorinfo(object *box, atom info[11]) {
    if (box)
        object_method_typed(box, sym("colorinfo"), 11, info, nullptr);
}

jrgba white_for(const char *id) {
    // Starts as opaque white, so the result is defined even if the lookup leaves it untouched.
    jrgba c{1, 1, 1, 1};
    jcolor_getcolor(sym(id), &c, nullptr);
    return c;
}

} // namespace

extern "C" {

void colorpopup_settext(object *box, const char *text) {
    if (!box)
        return;
    atom a;
    atom_setsym(&a, gensym(text ? text : ""));
    object_method_typed(box, sym("set"), 1, &a, nullptr);
}

void colorpopup_getownercolors(t_colorpopup *x) {
    if (!x->owner)
        return;
    // Reduced to exactly 0 or 1, because other code compares with both values. A pop-up without
    // gradient support stays at 0 whatever its owner holds.
    x->filltype = x->gradient ? char(object_attr_getchar(x->owner, sym("filltype")) ? 1 : 0) : 0;
    object_attr_getjrgba(x->owner, sym("color"), &x->color);
    if (x->gradient) {
        object_attr_getjrgba(x->owner, sym("color1"), &x->color1);
        object_attr_getjrgba(x->owner, sym("color2"), &x->color2);
    }
}

// Part 2 keeps colour 2 as the edited colour: the last colour chosen before
// the gradient's geometry, so an open system panel stays where it was.
void colorpopup_editedcolor(const t_colorpopup *x, jrgba *out) {
    if (x->filltype == 0)
        *out = x->color;
    else
        *out = x->editedpart == 0 ? x->color1 : x->color2;
}

// Sends one colour to the widgets and changes neither x's colours nor the owner. The updating flag
// is both tested and set here, so a widget that calls back into this function during the sends
// does not start a second round. Part 2 is the gradient's geometry, which has no colour to show.
void colorpopup_showcolor(t_colorpopup *x, const jrgba *c) {
    if (x->updating || x->editedpart == 2)
        return;
    x->updating = 1;
    atom info[11];
    colorinfo(x, c, info);
    send_colorinfo(x->box[CP_HUE], info);
    send_colorinfo(x->box[CP_SATURATION], info);
    send_colorinfo(x->box[CP_VARIATION], info);
    colorpopup_updateopacity(x, c);
    if (object *grid = x->box[CP_GRID]) {
        atom percent;
        // The grid takes opacity as a percentage, so alpha 0.5 is sent as 50.
        atom_setfloat(&percent, c->alpha * 100.);
        object_method_typed(grid, sym("float"), 1, &percent, nullptr);
        send_colorinfo(grid, info);
    }
    x->updating = 0;
}

void colorpopup_showeditedcolor(t_colorpopup *x) {
    jrgba c;
    colorpopup_editedcolor(x, &c);
    colorpopup_showcolor(x, &c);
}

// Takes a chosen colour into x and then into the owner. In a gradient it goes to colour 1 or 2 by
// the edited part; while part 2 is edited nothing is stored, yet the owner still gets
// "updatecolor".
void colorpopup_updatecolor(t_colorpopup *x, const jrgba *c) {
    char title[320];
    std::snprintf(title, sizeof title, "%s%s", variation(x)->name, kMenuSign);
    colorpopup_settext(x->box[CP_VARIATION_TITLE], title);
    // The old flag is put back at the end instead of being cleared, so a call made during another
    // update does not end that update's protection early.
    const char saved = x->updating;
    x->updating = 1;
    if (x->filltype == 1 && x->editedpart < 2) {
        const bool first = x->editedpart == 0;
        (first ? x->color1 : x->color2) = *c;
        const jrgba lit = white_for("toolbar_active_unique");
        colorpopup_remap(x->box[first ? CP_ICON_COLOR1 : CP_ICON_COLOR2], c, &lit);
        if (x->owner)
            object_attr_setjrgba(x->owner, sym(first ? "color1" : "color2"), c);
    } else if (x->filltype == 0) {
        x->color = *c;
        if (x->owner)
            object_attr_setjrgba(x->owner, sym("color"), c);
    }
    // Sent after the attribute is set, so the owner already holds the new colour when it handles
    // the message.
    if (x->owner)
        object_method(x->owner, sym("updatecolor"), const_cast<jrgba *>(c));
    x->updating = saved;
    colorpopup_updateopacity(x, c);
}

// Works in two directions: with a colour it moves the slider to the colour's alpha, and with null
// it reads the slider instead. Both ways end by writing the percentage text.
void colorpopup_updateopacity(t_colorpopup *x, const jrgba *c) {
    qlong value = 0;
    if (c) {
        // The cast cuts off the fraction: alpha 0.75 gives 75 and 0.999 gives 99.
        value = qlong(c->alpha * 100.);
        if (object *slider = x->box[CP_OPACITY_SLIDER]) {
            atom a;
            atom_setlong(&a, value);
            object_method_typed(slider, sym("set"), 1, &a, nullptr);
        }
    } else if (object *slider = x->box[CP_OPACITY_SLIDER]) {
        qlong n = 0;
        atom *values = nullptr;
        object_method(slider, sym("getvalueof"), &n, &values);
        if (n > 0 && values)
            value = atom_getlong(values);
        // The slider's answer is an array that belongs to this function once returned. With no
        // slider or an empty answer the value stays 0 and the text reads 0%.
        if (values)
            sysmem_freeptr(values);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(value));
    colorpopup_settext(x->box[CP_OPACITY_VALUE], text);
}

} // extern "C"
