/*
** styles/colorpopup/colorpopup_boxes.cpp
** The boxes of the pop-up's patcher and the hidden lines between them.
** Each box is made from a dictionary filled value by value, so a caption
** or a translation holding quotes, "@" or "%" stays one value.
*/
#include "styles/colorpopup/colorpopup_boxes.h"
#include "styles/colorpopup/colorpopup.h"

#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/generated_patcher.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/message.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Lays out the pop-up's widgets at fixed coordinates, shifted down by the layout offset, and keeps
// each in x->box under its role. A box starts in box_dictionary with its class and rectangle, gets
// its options from the caller, and is created by make, which also frees the dictionary. listen
// then attaches the pop-up to the widgets whose notices popup_notify handles, while click areas
// report through their listener attribute. colorpopup_makeboxes runs all this on an existing
// x->patcher and connects the widgets last, since connect finds both ends by role.
symbol *sym(const char *text) { return gensym(text); }

const char *const kMenuSign = "  \xE2\x96\xBE"; // two blanks and U+25BE

struct BoxSpec {
    colorpopup_role role;
    const char *qorclass;
    qrect rect;
};

dictionary *box_dictionary(const char *qorclass, const qrect &r) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, sym("qorclass"), sym(qorclass));
    atom rect[4];
    atom_setfloat(rect + 0, r.x);
    atom_setfloat(rect + 1, r.y);
    atom_setfloat(rect + 2, r.width);
    atom_setfloat(rect + 3, r.height);
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
    return d;
}

// A negative face leaves "fontface" out, so the box keeps its own default.
void add_font(dictionary *d, double size, qlong face = -1) {
    dictionary_appendsym(d, sym("fontname"), sym(systemfontname()));
    dictionary_appendfloat(d, sym("fontsize"), size);
    if (face >= 0)
        dictionary_appendlong(d, sym("fontface"), face);
}

constexpr auto add_floats = qor::generated_put_floats;

// Takes over d and frees it whether or not the box was made. A failed box leaves null in its slot,
// which listen and connect skip; a null d leaves the slot untouched.
object *make(t_colorpopup *x, colorpopup_role role, dictionary *d) {
    if (!d)
        return nullptr;
    object *box = newobject_fromdictionary(x->patcher, d);
    object_free(d);
    x->box[role] = box;
    return box;
}

// Comments take their text colour from the theme, and follow it.
// A comment laid over its click area lets the clicks through to it.
object *comment(t_colorpopup *x, colorpopup_role role, const qrect &r, const char *text, double size,
                qlong face = -1, bool hidden = false, bool clickthrough = false) {
    dictionary *d = box_dictionary("comment", r);
    if (!d)
        return nullptr;
    // The fill mode, angle and blend comments pass null and start without a text.
    if (text)
        dictionary_appendsym(d, sym("text"), sym(text));
    add_font(d, size, face);
    if (hidden)
        dictionary_appendlong(d, sym("hidden"), 1);
    if (clickthrough)
        dictionary_appendlong(d, sym("ignoreclick"), 1);
    object *box = make(x, role, d);
    if (box)
        jcolor_linkcolor(box, sym("toolbar_enabled_off"), sym("textcolor"));
    return box;
}

// With the pop-up as listener, a press or release here calls popup_mousedown or popup_mouseup,
// which tell the areas apart by their slot in x->box.
object *clickscreen(t_colorpopup *x, colorpopup_role role, const qrect &r) {
    object *box = make(x, role, box_dictionary("clickscreen", r));
    if (box)
        object_attr_setobj(box, sym("listener"), x);
    return box;
}

object *icon(t_colorpopup *x, colorpopup_role role, const qrect &r, const char *file, bool toggle) {
    dictionary *d = box_dictionary("svgcolor", r);
    if (!d)
        return nullptr;
    dictionary_appendsym(d, sym("filename"), sym(file));
    dictionary_appendlong(d, sym("draggable"), 0);
    if (toggle)
        dictionary_appendlong(d, sym("togglemode"), 1);
    return make(x, role, d);
}

// Accepts null, so the result of make can be passed straight in. popup_free detaches the boxes
// again through x->box.
void listen(t_colorpopup *x, object *box) {
    if (box)
        object_attach_byptr_register(x, box, sym("box"));
}

// A missing end drops only this line, so one box that failed to build leaves the others wired.
void connect(t_colorpopup *x, colorpopup_role from, qlong outlet, colorpopup_role to) {
    if (x->box[from] && x->box[to])
        jpatcher_connectobj(x->patcher, x->box[from], outlet, x->box[to], 0, 0, 0, 1);
}

// d is the layout offset, 0 to 65, added to each y; L is 1 with the legend and 0 without. The
// lowest row ends at 238 + d, inside the view's height of 247 + d.
void make_widgets(t_colorpopup *x, double d, double L) {
    // Without a legend the strip starts at 30, leaving the left end to the panel icon. Both forms
    // end at x 201.
    dictionary *hue = box_dictionary("sw2", L ? qrect{3, 4 + d, 198, 32} : qrect{30, 4 + d, 171, 32});
    if (hue)
        dictionary_appendfloat(hue, sym("brightness"), 0.90);
    listen(x, make(x, CP_HUE, hue));

    dictionary *sb = box_dictionary("sw3", {3, 38 + d, 198, 54});
    if (sb)
        dictionary_appendlong(sb, sym("linewidth"), 1);
    listen(x, make(x, CP_SATURATION, sb));

    char title[256];
    std::snprintf(title, sizeof title, "mix with black%s", kMenuSign);
    comment(x, CP_VARIATION_TITLE, {3, 94 + d, 122, 14}, title, 12);
    // Same rectangle as the label: the comment shows the text, the click area takes the press. The
    // other labels that can be clicked are paired in the same way, so move both together.
    clickscreen(x, CP_VARIATION_CLICK, {3, 94 + d, 122, 14});

    dictionary *var = box_dictionary("sw4", {3, 114 + d, 198, 30});
    if (var) {
        dictionary_appendlong(var, sym("count"), 5);
        dictionary_appendfloat(var, sym("zod"), 0.6);
        dictionary_appendfloat(var, sym("min"), 0.0);
    }
    listen(x, make(x, CP_VARIATION, var));

    comment(x, CP_OPACITY_LABEL, {3, 143 + d, 38, 14}, "opacity", 12);
    dictionary *slider = box_dictionary("slider", {50, 148 + d, 105, 12});
    if (slider) {
        dictionary_appendlong(slider, sym("thickness"), 25);
        dictionary_appendlong(slider, sym("size"), 101);
        dictionary_appendlong(slider, sym("knobshape"), 3);
        add_floats(slider, "bgcolor", {0, 0, 0, 0});
        add_floats(slider, "knobcolor", {0.6, 0.6, 0.6, 1.});
    }
    listen(x, make(x, CP_OPACITY_SLIDER, slider));
    comment(x, CP_OPACITY_VALUE, {159, 143 + d, 41, 14}, "1", 12);

    char hex[256];
    std::snprintf(hex, sizeof hex, "#%s", kMenuSign);
    comment(x, CP_HEX, {172, 92 + d, 26, 14}, hex, 12);
    clickscreen(x, CP_HEX_CLICK, {172, 92 + d, 26, 14});

    dictionary *grid = box_dictionary("sw5", {3, 164 + d, 198, 58});
    if (grid) {
        dictionary_appendlong(grid, sym("rows"), 3);
        dictionary_appendlong(grid, sym("columns"), 10);
    }
    listen(x, make(x, CP_GRID, grid));

    comment(x, CP_NEXT, {20, 224 + d, 16, 14}, "\xE2\x96\xBC", 12);
    clickscreen(x, CP_NEXT_CLICK, {20, 224 + d, 16, 14});
    comment(x, CP_PREV, {3, 224 + d, 16, 14}, "\xE2\x96\xB2", 12.5);
    clickscreen(x, CP_PREV_CLICK, {3, 224 + d, 16, 14});
    comment(x, CP_PALETTE_NAME, {45, 224 + d, 118, 14}, "menu", 12);
    clickscreen(x, CP_PALETTE_CLICK, {45, 224 + d, 118, 14});
}

// Reads its texts from the owner, so the owner must still be set. A missing caption gives an empty
// comment.
void make_legend(t_colorpopup *x) {
    symbol *caption = object_attr_getsym(x->owner, sym("captiontext"));
    comment(x, CP_CAPTION, {35, 2, 165, 18}, caption ? caption->name : "", 11, 1);
    if (x->box[CP_CAPTION])
        object_attr_setlong(x->box[CP_CAPTION], sym("textjustification"), 1);
    symbol *stylemap = object_attr_getsym(x->owner, sym("stylemapname"));
    // Without a style map name there is no second line, and CP_ATTRNAME is not made.
    if (!stylemap || !*stylemap->name)
        return;
    symbol *attr = object_attr_getsym(x->owner, sym("colorattrname"));
    const char *name = attr ? attr->name : "";
    char text[512];
    // Equal texts share one symbol, so comparing pointers compares names. An attribute "a" mapped
    // to "b" reads "a (b)"; mapped to itself it reads just "a".
    if (attr != stylemap)
        std::snprintf(text, sizeof text, "%s (%s)", name, stylemap->name);
    else
        std::snprintf(text, sizeof text, "%s", name);
    comment(x, CP_ATTRNAME, {35, 20, 165, 18}, text, 11, 1);
    if (x->box[CP_ATTRNAME])
        object_attr_setlong(x->box[CP_ATTRNAME], sym("textjustification"), 1);
}

void make_fill_row(t_colorpopup *x, double d, double L) {
    // Row at 7, or at 46 below the legend. The offset d counts both rows, so with a legend the
    // preview starts at 3 + 65 = 68, just under this row's end at 66.
    const double y = 7 + 39 * L;
    // Here the label is told to ignore clicks, so a press on its text still reaches the click
    // area.
    clickscreen(x, CP_FILLMODE_CLICK, {3, y, 93, 20});
    comment(x, CP_FILLMODE, {3, y, 93, 20}, nullptr, 11, 1, false, true);
    listen(x, icon(x, CP_ICON_COLOR1, {120, y, 16, 16}, "cp_rect_fill_frame.svg", false));
    listen(x, icon(x, CP_ICON_COLOR2, {154, y, 16, 16}, "cp_rect_fill_frame.svg", false));
    listen(x, icon(x, CP_ICON_SETTINGS, {178, y, 17, 17}, "pencil.svg", false));
    dictionary *preview = box_dictionary("filldemo", {3, 3 + d, 198, 198});
    if (preview) {
        // The preview covers the same space as the colour widgets, so it starts hidden, as do the
        // angle and blend texts below it.
        dictionary_appendlong(preview, sym("hidden"), 1);
        dictionary_appendlong(preview, sym("editmode"), 1);
    }
    listen(x, make(x, CP_PREVIEW, preview));
    comment(x, CP_ANGLE, {3, 203 + d, 98, 14}, nullptr, 11, -1, true);
    comment(x, CP_BLEND, {98, 203 + d, 100, 14}, nullptr, 11, -1, true);
}

} // namespace

extern "C" void colorpopup_makeboxes(t_colorpopup *x) {
    // L and G turn the flags into 0 or 1, to be used as factors in the layout sums.
    const double d = colorpopup_layoutoffset(x);
    const double L = x->legend ? 1 : 0;
    const double G = x->gradient ? 1 : 0;
    make_widgets(x, d, L);

    // With a legend the icon stands beside the caption. Without one it stands left of the hue
    // strip, at 14, or at 40 when the fill row pushes the strip down by 26.
    const qrect panel = L ? qrect{7, 16, 16, 16} : qrect{7, 14 + 26 * G, 16, 16};
    if (object *box = icon(x, CP_ICON_PANEL, panel, "rainbow.svg", true)) {
        listen(x, box);
        // Two colours in one list: opaque black in 0 to 3, opaque mid grey in 4 to 7. The loop
        // writes red, green and blue of both, and the alphas follow.
        atom remap[8];
        for (int i = 0; i < 3; i++) {
            atom_setfloat(remap + i, 0.);
            atom_setfloat(remap + 4 + i, 0.5);
        }
        atom_setfloat(remap + 3, 1.);
        atom_setfloat(remap + 7, 1.);
        object_method_typed(box, sym("remap_on"), 8, remap, nullptr);
    }
    if (x->legend)
        make_legend(x);
    if (x->gradient)
        make_fill_row(x, d, L);

    // The lines form loops: the grid feeds hue, saturation, variation and the opacity slider, and
    // the last two lead back to the grid. An edit in one of them thus arrives at the grid, whose
    // notices popup_notify turns into colour updates.
    connect(x, CP_GRID, 0, CP_HUE);
    connect(x, CP_GRID, 0, CP_SATURATION);
    connect(x, CP_GRID, 0, CP_VARIATION);
    connect(x, CP_GRID, 1, CP_OPACITY_SLIDER);
    connect(x, CP_HUE, 0, CP_SATURATION);
    connect(x, CP_SATURATION, 0, CP_VARIATION);
    connect(x, CP_VARIATION, 1, CP_GRID);
    connect(x, CP_OPACITY_SLIDER, 0, CP_GRID);
}
