/*
** styles/colorpopup/colorpopup_fillmodes.cpp
** The pop-up's fill modes: the fill-mode row and its menu, the variation
** menu, the palette boxes hidden while a gradient's geometry is edited,
** and the gradient settings in the fill preview.
*/
#include "styles/colorpopup/colorpopup.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"
#include "styles/fills/fills.h"

#include <cstdio>
#include <initializer_list>

namespace {

symbol *sym(const char *text) { return gensym(text); }

const char *const kMenuSign = "  \xE2\x96\xBE";

jrgba theme(const char *id) {
    jrgba c{0.5, 0.5, 0.5, 1};
    jcolor_getcolor(sym(id), &c, nullptr);
    return c;
}

t_jpopupmenu *standard_menu() {
    t_jpopupmenu *menu = jpopupmenu_create();
    if (menu)
        jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    return menu;
}

// Takes over the menu and destroys it once the choice is made, so callers must not touch it
// afterwards. They act only on numbers they gave to items and treat other results as no choice.
int show_below(t_colorpopup *x, t_jpopupmenu *menu, colorpopup_role area) {
    const int chosen = jpopupmenu_popup_belowrect(menu, colorpopup_menurect(x, x->box[area]), 0);
    jpopupmenu_destroy(menu);
    return chosen;
}

void set_hidden(t_colorpopup *x, colorpopup_role role, bool hidden) {
    if (x->box[role])
        jbox_set_hidden(x->box[role], hidden ? 1 : 0);
}

// These boxes are hidden and shown together by colorpopup_updatepalette. A new palette widget has
// to be listed here, or it stays visible while the gradient's geometry is edited.
constexpr colorpopup_role kPaletteBoxes[] = {
    CP_HUE,         CP_SATURATION,     CP_VARIATION_TITLE, CP_VARIATION_CLICK, CP_VARIATION,
    CP_HEX,         CP_HEX_CLICK,      CP_OPACITY_SLIDER,  CP_OPACITY_VALUE,   CP_OPACITY_LABEL,
    CP_GRID,        CP_PALETTE_NAME,   CP_NEXT,            CP_PREV,            CP_PALETTE_CLICK,
    CP_NEXT_CLICK,  CP_PREV_CLICK,
};

// Both tests are needed: colorpopup_setfilltype leaves editedpart alone, so it can still be 2
// after a return to a plain colour, when the palette must be visible again.
bool editing_geometry(const t_colorpopup *x) { return x->filltype == 1 && x->editedpart == 2; }

} // namespace

extern "C" {

// Recolours an icon by sending "clear" and then one "remap_off" for black and, if given, one for
// white. A null white sends no remap for white.
void colorpopup_remap(object *icon, const jrgba *black, const jrgba *white) {
    if (!icon || !black)
        return;
    object_method_typed(icon, sym("clear"), 0, nullptr, nullptr);
    // Atoms 0..3 are the source, an opaque grey with all three channels equal to from; atoms 4..7
    // are the colour that replaces it, alpha included.
    auto remap = [icon](double from, const jrgba *to) {
        atom a[8];
        for (int i = 0; i < 3; i++)
            atom_setfloat(a + i, from);
        atom_setfloat(a + 3, 1.);
        atom_setfloat(a + 4, to->red);
        atom_setfloat(a + 5, to->green);
        atom_setfloat(a + 6, to->blue);
        atom_setfloat(a + 7, to->alpha);
        object_method_typed(icon, sym("remap_off"), 8, a, nullptr);
    };
    remap(0., black);
    if (white)
        remap(1., white);
}

void colorpopup_updatetoolbar(t_colorpopup *x) {
    if (!x->gradient)
        return;
    char text[256];
    std::snprintf(text, sizeof text, "%s%s", str_tr(x->filltype ? "Gradient" : "Color Fill"), kMenuSign);
    colorpopup_settext(x->box[CP_FILLMODE], text);
    const bool shown = x->filltype == 1;
    for (colorpopup_role role : {CP_ICON_COLOR1, CP_ICON_COLOR2, CP_ICON_SETTINGS})
        set_hidden(x, role, !shown);
    // The icons were just hidden, so their colours need no work until a gradient is chosen again.
    if (!shown)
        return;
    const jrgba lit = theme("toolbar_active_unique");
    const jrgba off = theme("toolbar_enabled_off");
    const jrgba bg = theme("formatpalette_background");
    // On the two colour icons black becomes the gradient's own colour and white shows whether that
    // part is edited. The settings icon below is the other way round: its black carries the state
    // and its white takes the palette background.
    colorpopup_remap(x->box[CP_ICON_COLOR1], &x->color1, x->editedpart == 0 ? &lit : &off);
    colorpopup_remap(x->box[CP_ICON_COLOR2], &x->color2, x->editedpart == 1 ? &lit : &off);
    colorpopup_remap(x->box[CP_ICON_SETTINGS], x->editedpart == 2 ? &lit : &off, &bg);
    for (colorpopup_role role : {CP_ICON_COLOR1, CP_ICON_COLOR2, CP_ICON_SETTINGS})
        if (x->box[role])
            jbox_redraw(reinterpret_cast<jbox *>(x->box[role]));
}

void colorpopup_updatepalette(t_colorpopup *x) {
    const bool hidden = editing_geometry(x);
    for (colorpopup_role role : kPaletteBoxes)
        set_hidden(x, role, hidden);
    // Refreshes the widgets from the edited colour, in case it changed while they were hidden.
    // When part 2 is edited the call returns without sending anything.
    colorpopup_showeditedcolor(x);
}

void colorpopup_updateangle(t_colorpopup *x, double angle) {
    char text[64];
    // One decimal and a degree sign in UTF-8: 45 reads "Angle: 45.0°".
    std::snprintf(text, sizeof text, "Angle: %.1f%s", angle, "\xC2\xB0");
    colorpopup_settext(x->box[CP_ANGLE], text);
}

// The proportion is a fraction shown as a percentage: 0.25 gives 25.0%.
void colorpopup_updateproportion(t_colorpopup *x, double proportion) {
    char text[2048];
    // The translation is a format of the program's own; its one number is
    // checked by the translation layer.
    sprintf_tr(text, "Blend Point: %.1f%%", proportion * 100.);
    colorpopup_settext(x->box[CP_BLEND], text);
}

// Shows or hides the preview and its two texts, then fills them from the owner. The boxes are
// switched before the early return, so leaving geometry editing hides them even without an owner.
void colorpopup_updatesettings(t_colorpopup *x) {
    if (!x->gradient)
        return;
    const bool shown = editing_geometry(x);
    for (colorpopup_role role : {CP_PREVIEW, CP_ANGLE, CP_BLEND})
        set_hidden(x, role, !shown);
    object *preview = x->box[CP_PREVIEW];
    if (!shown || !x->owner)
        return;
    // Zeroed first, so any field the owner does not fill in reads as 0.
    t_fillspec fill{};
    object_method(x->owner, sym("get"), &fill);
    if (preview) {
        // A temporary carrier for the fill: it passes the settings to the preview's "bgcolor"
        // attribute and is released here, so ownership is not handed over.
        if (dictionary *d = dictionary_new()) {
            fillspec_setdictionary(&fill, d);
            atom a;
            atom_setobj(&a, d);
            object_attr_setvalueof(preview, sym("bgcolor"), 1, &a);
            object_free(d);
        }
    }
    // Read back from the preview only after its "bgcolor" is set, so the texts agree with what the
    // preview holds. Without a preview the owner's own values are used.
    colorpopup_updateangle(x, preview ? object_attr_getfloat(preview, sym("angle")) : fill.angle);
    colorpopup_updateproportion(x, preview ? object_attr_getfloat(preview, sym("proportion")) : fill.proportion);
}

// The new type must be in x first, because the three updates and the edited colour below all
// depend on it. Any value other than 0 counts as a gradient.
void colorpopup_setfilltype(t_colorpopup *x, char filltype) {
    x->filltype = filltype ? 1 : 0;
    if (x->owner)
        object_attr_setchar(x->owner, sym("filltype"), x->filltype);
    colorpopup_updatetoolbar(x);
    colorpopup_updatepalette(x);
    colorpopup_updatesettings(x);
    jrgba edited;
    colorpopup_editedcolor(x, &edited);
    if (x->owner) {
        // While the owner reacts, the flag makes colorpopup_showcolor return at once; the widgets
        // were already brought up to date above.
        x->updating = 1;
        object_method(x->owner, sym("updatecolor"), &edited);
        x->updating = 0;
    }
}

void colorpopup_choosecolormode(t_colorpopup *x) {
    t_jpopupmenu *menu = standard_menu();
    if (!menu)
        return;
    jpopupmenu_additem(menu, 1, str_tr("Color Fill"), nullptr, x->filltype == 0, 0, nullptr);
    jpopupmenu_additem(menu, 2, str_tr("Gradient"), nullptr, x->filltype == 1, 0, nullptr);
    const int chosen = show_below(x, menu, CP_FILLMODE_CLICK);
    // Item numbers are the fill type plus one: 1 gives 0, a plain colour, and 2 gives 1, a
    // gradient. A dismissed menu changes nothing.
    if (chosen == 1 || chosen == 2)
        colorpopup_setfilltype(x, char(chosen - 1));
}

// Offers the transforms the variation widget reports and sets the chosen one on it, then renames
// the title. The array of names is this function's to free, on the early return as well as at the
// end.
void colorpopup_choosevariation(t_colorpopup *x) {
    object *widget = x->box[CP_VARIATION];
    if (!widget)
        return;
    qlong count = 0;
    symbol **names = nullptr;
    object_method(widget, sym("gettransforms"), &count, &names);
    if (count <= 0 || !names) {
        sysmem_freeptr(names);
        return;
    }
    t_jpopupmenu *menu = standard_menu();
    symbol *current = object_attr_getsym(widget, sym("transform"));
    // Items are numbered from 1, which leaves 0 to mean no choice. A null name still takes up an
    // item, so numbers keep matching the array; choosing it is ignored below.
    for (qlong i = 0; menu && i < count; i++)
        jpopupmenu_additem(menu, int(i + 1), names[i] ? names[i]->name : "", nullptr, names[i] == current, 0,
                           nullptr);
    // Without a menu the choice is 0, so control still reaches the release of the names.
    const int chosen = menu ? show_below(x, menu, CP_VARIATION_CLICK) : 0;
    if (chosen >= 1 && chosen <= count && names[chosen - 1]) {
        object_attr_setsym(widget, sym("transform"), names[chosen - 1]);
        char title[320];
        std::snprintf(title, sizeof title, "%s%s", names[chosen - 1]->name, kMenuSign);
        colorpopup_settext(x->box[CP_VARIATION_TITLE], title);
    }
    sysmem_freeptr(names);
}

} // extern "C"
