/*
** styles/colorpopup/colorpopup.cpp
** The colour pop-up: its class, its life, where it shows, and the router
** of what its widgets, its view and its owner tell it.
*/
#include "styles/colorpopup/colorpopup.h"
#include "styles/colorpopup/colorpopup_boxes.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/generated_patcher.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"
#include "styles/fills/fills.h"
#include "styles/colorpopup/clickscreen.h"

#include <cstring>
#include <mutex>

namespace {

// Runs one colour pop-up from creation to teardown. popup_new reads the owner, offset and flags;
// popup_show then builds the patcher, holder view and boxes, fills them in and tells the owner
// which colour is edited. From there popup_notify sorts incoming messages by kind and sender and
// carries colours between widgets and owner, while the updating and fillchanging marks keep the
// pop-up from answering its own changes. It is freed when another pop-up is shown, on
// clickinscreen, or after its view turns invisible.
qorclass *g_class = nullptr;
std::once_flag g_once;
// Borrowed, not owned: set at the end of popup_show's build, and cleared by popup_free when it
// names the pop-up being freed.
t_colorpopup *g_open = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// Bits of the third creation argument. A value of 9 is 1 + 8, a pop-up with both the legend and
// the fill row.
constexpr qlong kLegend = 1, kFlag2 = 2, kFlag4 = 4, kGradient = 8;

// Returns null unless the first argument is a non-null object, so the pop-up starts with an owner.
// Offset and flags fall back to 0 when left out. No patcher is made until popup_show.
void *popup_new(symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = static_cast<t_colorpopup *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->owner = static_cast<object *>(atom_getobj(argv));
    x->offset = argc > 1 ? atom_getlong(argv + 1) : 0;
    const qlong flags = argc > 2 ? atom_getlong(argv + 2) : 0;
    x->legend = (flags & kLegend) ? 1 : 0;
    x->flag2 = (flags & kFlag2) ? 1 : 0;
    x->flag4 = (flags & kFlag4) ? 1 : 0;
    x->gradient = (flags & kGradient) ? 1 : 0;
    colorpopup_getownercolors(x);
    // The queue element frees the pop-up later, outside the call that asked for it. popup_notify
    // sets it when the view hides.
    x->closer = qelem_new(x, [](void *self) { object_free(self); });
    // Each hears the other: the owner learns the pop-up hides, the pop-up
    // follows the owner's colour.
    object_register_unique(sym("nobox"), symbol_unique(), x);
    object_attach_byptr(x->owner, x);
    object_attach_byptr_register(x, x->owner, sym("box"));
    // The current palette belongs to no single pop-up, so the first one is chosen only when none
    // is current; otherwise a new pop-up opens on the palette used before.
    if (colorpopup_currentpaletteindex() < 0 || !colorpopup_currentpalettename())
        colorpopup_setcurrentpalette(0);
    return x;
}

void forget_view(t_colorpopup *x) { qor::generated_view_free(&x->ob, &x->view); }

// Undoes both popup_new and popup_show. The pointers are tested first, so a pop-up that was never
// shown, or whose owner is already gone, goes through the same steps.
void popup_free(t_colorpopup *x) {
    if (x->closer)
        qelem_free(static_cast<qelem *>(x->closer));
    // popup_notify tests closer before setting it, so a view notice that arrives during the
    // teardown below finds null and not a freed element.
    x->closer = nullptr;
    if (g_open == x)
        g_open = nullptr;
    if (x->palettes_changed)
        colorpopup_saveuserpalettes();
    // Detached before the patcher is freed, so the boxes' end no longer reports to a pop-up that
    // is half torn down. Boxes already freed were nulled by popup_notify.
    for (object *box : x->box)
        if (box)
            object_detach_byptr(x, box);
    if (x->owner) {
        // The owner is told while both attachments still stand; they are undone right after. A
        // null owner means it was freed first.
        object_notify(x->owner, sym("popuphiding"), x);
        object_detach_byptr(x, x->owner);
        object_detach_byptr(x->owner, x);
    }
    forget_view(x);
    // Freed after the view that shows it.
    if (x->patcher)
        object_free(x->patcher);
    x->patcher = nullptr;
    object_unregister(x);
}

// Reads x->viewrect, so colorpopup_viewrect must have run before this.
dictionary *patcher_settings(t_colorpopup *x) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    atom rect[4];
    atom_setfloat(rect + 0, x->viewrect.x);
    atom_setfloat(rect + 1, x->viewrect.y);
    atom_setfloat(rect + 2, x->viewrect.width);
    atom_setfloat(rect + 3, x->viewrect.height);
    dictionary_appendatoms(d, sym("defrect"), 4, rect);
    dictionary_appendsym(d, sym("title"), gensym_tr("Palette"));
    jrgba bg{0.9, 0.9, 0.9, 1.};
    jcolor_getcolor(sym("formatpalette_background"), &bg, nullptr);
    atom c[4];
    atom_setfloat(c + 0, bg.red);
    atom_setfloat(c + 1, bg.green);
    atom_setfloat(c + 2, bg.blue);
    atom_setfloat(c + 3, bg.alpha);
    dictionary_appendatoms(d, sym("bgcolor"), 4, c);
    dictionary_appendatoms(d, sym("locked_bgcolor"), 4, c); // the patcher is shown locked
    dictionary_appendlong(d, sym("presentation"), 0);
    dictionary_appendlong(d, sym("toolbarvisible"), 0);
    dictionary_appendlong(d, sym("noedit"), 1);
    return d;
}

object *make_patcher(t_colorpopup *x) { return qor::generated_locked_patcher_new(patcher_settings(x)); }

// Needs x->ownerview, which popup_show stores before it makes the view. A null result is passed on
// by make_view as it is.
dictionary *holder_options(t_colorpopup *x) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendlong(d, sym("autodismiss"), 0);
    dictionary_appendlong(d, sym("followownerview"), 1);
    dictionary_appendfloat(d, sym("borderthickness"), 0.);
    atom c[4];
    atom_setfloat(c + 0, 0.85);
    atom_setfloat(c + 1, 0.85);
    atom_setfloat(c + 2, 0.85);
    // Alpha 0, so the grey border colour is fully transparent.
    atom_setfloat(c + 3, 0.0);
    dictionary_appendatoms(d, sym("bordercolor"), 4, c);
    dictionary_appendlong(d, sym("animationtime"), 0);
    dictionary_appendlong(d, sym("animationgrowpos"), 1);
    dictionary_appendfloat(d, sym("bordercornersize"), 0.);
    dictionary_appendlong(d, sym("candragbackground"), 0);
    atom owner;
    atom_setobj(&owner, x->ownerview);
    dictionary_appendatoms_flags(d, sym("ownerview"), 1, &owner, 1); // borrowed, never freed with the options
    return d;
}

object *make_view(t_colorpopup *x) {
    dictionary *options = holder_options(x);
    object *view = qor::generated_view_new(x->patcher, "jpopupholder", options, &x->ob);
    // The options serve only to make the view and stay ours, so they are freed here.
    if (options)
        object_free(options);
    return view;
}

// Takes longs and floats in any mix and ignores atoms after the fourth. On failure it returns
// false and leaves r as it was.
bool read_rect(qlong argc, atom *argv, qrect *r) {
    if (argc < 4)
        return false;
    for (qlong i = 0; i < 4; i++)
        if (atom_gettype(argv + i) != ATOM_LONG && atom_gettype(argv + i) != ATOM_FLOAT)
            return false;
    *r = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    return true;
}

// "show" (ignored, owner view, anchor x, y, width, height).
void popup_show(t_colorpopup *x, symbol *, qlong argc, atom *argv) {
    qrect anchor{};
    // The shortest valid message has six atoms: one ignored, the view, then four numbers, so
    // read_rect gets 6 - 2 = 4. The test comes before anything is changed, so a bad message leaves
    // an open pop-up alone.
    if (argc < 6 || atom_gettype(argv + 1) != ATOM_OBJ || !read_rect(argc - 2, argv + 2, &anchor)) {
        object_error(&x->ob, "show: needs an owner view and an anchor rectangle");
        return;
    }
    // Showing one pop-up closes the other. popup_free runs inside this call, so the other owner
    // hears "popuphiding" before the new pop-up is built.
    if (g_open && g_open != x)
        object_free(g_open);
    g_open = nullptr;
    if (x->patcher)
        return;
    x->ownerview = static_cast<object *>(atom_getobj(argv + 1));
    // Comes before make_patcher, whose settings take the rectangle from x->viewrect.
    colorpopup_viewrect(x, &anchor, nullptr, &x->viewrect);
    if (!(x->patcher = make_patcher(x)))
        return;
    x->view = make_view(x);
    // The boxes must exist before the calls below fill them, and the view is made visible only
    // after that, so the pop-up appears already filled in.
    colorpopup_makeboxes(x);
    colorpopup_setpalette(x);
    colorpopup_updatepalette(x);
    colorpopup_updatetoolbar(x);
    colorpopup_updatesettings(x);
    if (x->view) {
        // Attached before the view is shown, so popup_notify hears its "visible" change from the
        // start; it acts only when the value is zero.
        object_attach_byptr_register(x, x->view, sym("nobox"));
        object_attr_setlong(x->view, sym("visible"), 1);
    }
    jrgba edited;
    colorpopup_editedcolor(x, &edited);
    // Sends 0, as the two colour icons do; the panel icon sends 1.
    object_method(x->owner, sym("picker"), reinterpret_cast<void *>(qlong(0)), &edited);
    g_open = x;
}

// Follows a moved anchor. An unreadable rectangle is ignored without an error, and with no view
// only the stored rectangle changes.
void popup_updateviewrect(t_colorpopup *x, symbol *, qlong argc, atom *argv) {
    qrect anchor{};
    if (!read_rect(argc, argv, &anchor))
        return;
    colorpopup_viewrect(x, &anchor, nullptr, &x->viewrect);
    if (x->view) {
        atom r[4];
        atom_setfloat(r + 0, x->viewrect.x);
        atom_setfloat(r + 1, x->viewrect.y);
        atom_setfloat(r + 2, x->viewrect.width);
        atom_setfloat(r + 3, x->viewrect.height);
        object_attr_setvalueof(x->view, sym("rect"), 4, r);
    }
}

// Frees at once and not through the queue, so x is invalid when this returns.
void popup_clickinscreen(t_colorpopup *x) { object_free(x); }

// Empty slots hold null, so a null box must be refused or it would match the first of them. An
// unknown box gives CP_ROLE_COUNT, which falls to the default case of each switch here.
colorpopup_role role_of(t_colorpopup *x, object *box) {
    for (int i = 0; i < CP_ROLE_COUNT; i++)
        if (box && x->box[i] == box)
            return colorpopup_role(i);
    return CP_ROLE_COUNT;
}

// Called directly by the clickscreen's tell, so the parameters must keep the order and types of
// ClickFn. The four choosers act on the press, while the palette arrows wait for the release in
// popup_mouseup.
void popup_mousedown(t_colorpopup *x, object *area, object *, qlong, double, double) {
    switch (role_of(x, area)) {
    case CP_VARIATION_CLICK: colorpopup_choosevariation(x); break;
    case CP_FILLMODE_CLICK: colorpopup_choosecolormode(x); break;
    case CP_HEX_CLICK: colorpopup_choosehexvalue(x); break;
    case CP_PALETTE_CLICK: colorpopup_choosepalette(x); break;
    default: break;
    }
}

void popup_mouseup(t_colorpopup *x, object *area, object *, qlong, double, double) {
    switch (role_of(x, area)) {
    case CP_NEXT_CLICK: colorpopup_nextpalette(x); break;
    case CP_PREV_CLICK: colorpopup_prevpalette(x); break;
    default: break;
    }
}

// A notice without data gives null, which equals none of the attribute names it is compared with.
symbol *changed_attr(void *data) {
    return data ? static_cast<symbol *>(object_method(data, sym("getname"))) : nullptr;
}

// The shown colour of a colour-info list: atoms 5 to 8.
bool shown_color(void *data, jrgba *c) {
    auto *info = static_cast<atom *>(data);
    if (!info)
        return false;
    *c = {atom_getfloat(info + 4), atom_getfloat(info + 5), atom_getfloat(info + 6), atom_getfloat(info + 7)};
    return true;
}

// Part 0 or 1 is a colour and 2 the gradient settings. It is stored first, ahead of the three
// refreshes.
void select_part(t_colorpopup *x, char part) {
    x->editedpart = part;
    colorpopup_updatetoolbar(x);
    colorpopup_updatepalette(x);
    colorpopup_updatesettings(x);
}

// "pickercolor" is a new colour for the edited part, so it is taken over and shown. "color" only
// refreshes the opacity, from the colour the pop-up already holds.
void from_owner(t_colorpopup *x, symbol *msg, void *data) {
    if (msg == sym("attr_modified")) {
        symbol *name = changed_attr(data);
        jrgba c;
        if (name == sym("pickercolor") && object_attr_getjrgba(x->owner, name, &c) == QERR_NONE) {
            colorpopup_updatecolor(x, &c);
            colorpopup_showeditedcolor(x);
        } else if (name == sym("color")) {
            jrgba edited;
            colorpopup_editedcolor(x, &edited);
            colorpopup_updateopacity(x, &edited);
        }
    }
}

// Passes the preview's fill on to the owner, then its edited colour. If the fill cannot be read,
// only the angle and proportion texts are refreshed.
void from_preview(t_colorpopup *x) {
    object *preview = x->box[CP_PREVIEW];
    // Stays set across both calls to the owner, so a "colorchanged" they cause is ignored by
    // popup_notify and the pop-up does not reload in mid-change.
    x->fillchanging = 1;
    t_fillspec fill{};
    if (object_attr_getfillspec(preview, sym("bgcolor"), &fill) == QERR_NONE) {
        object_method(x->owner, sym("set"), &fill, reinterpret_cast<void *>(qlong(1)));
        jrgba edited;
        colorpopup_editedcolor(x, &edited);
        // Also makes the grid case in popup_notify ignore colours reported during this call.
        x->updating = 1;
        object_method(x->owner, sym("updatecolor"), &edited);
        x->updating = 0;
    }
    x->fillchanging = 0;
    colorpopup_updateangle(x, object_attr_getfloat(preview, sym("angle")));
    colorpopup_updateproportion(x, object_attr_getfloat(preview, sym("proportion")));
}

// The order of the tests matters: "free" comes first so that no dead pointer is kept, then the
// view, then messages taken from whichever sender, then the owner, and last the boxes by role.
void *popup_notify(t_colorpopup *x, symbol *, symbol *msg, void *sender, void *data) {
    // The view, owner or a box slot may be null, and a null sender would compare equal to it.
    if (!sender)
        return nullptr;
    if (msg == sym("free")) {
        // With the owner nulled, popup_free skips its notice and both detachments.
        if (sender == x->owner)
            x->owner = nullptr;
        for (object *&box : x->box)
            if (box == sender)
                box = nullptr;
        if (sender == x->view)
            x->view = nullptr;
        return nullptr;
    }
    if (sender == x->view) {
        // The value is read back because the same notice also comes when popup_show turns the view
        // visible.
        if (msg == sym("attr_modified") && changed_attr(data) == sym("visible") &&
            !object_attr_getlong(x->view, sym("visible"))) {
            // Freed once the view's notice is over: the view and the
            // patcher go with the pop-up.
            if (x->closer)
                qelem_set(static_cast<qelem *>(x->closer));
        }
        return nullptr;
    }
    if (msg == sym("colorchanged")) {
        // While either mark is set, the change is one the pop-up is itself sending out, and needs
        // no reload.
        if (x->updating || x->fillchanging)
            return nullptr;
        colorpopup_getownercolors(x);
        colorpopup_updatetoolbar(x);
        colorpopup_updatesettings(x);
        colorpopup_showeditedcolor(x);
        return nullptr;
    }
    // Whichever widget sends these, the start and end of a drag become the begin and end of one
    // transaction on the owner.
    if (msg == sym("drag_start") || msg == sym("slider_mousedown")) {
        object_method(x->owner, sym("colornotify"), sym("colorwell_begintransaction"));
        return nullptr;
    }
    if (msg == sym("drag_end") || msg == sym("slider_mouseup")) {
        object_method(x->owner, sym("colornotify"), sym("colorwell_endtransaction"));
        return nullptr;
    }
    if (sender == x->owner) {
        from_owner(x, msg, data);
        return nullptr;
    }
    jrgba c;
    switch (role_of(x, static_cast<object *>(sender))) {
    case CP_ICON_PANEL:
        if (msg == sym("mouseup")) {
            colorpopup_editedcolor(x, &c);
            object_method(x->owner, sym("picker"), reinterpret_cast<void *>(qlong(1)), &c);
        }
        break;
    case CP_ICON_COLOR1:
    case CP_ICON_COLOR2:
        if (msg == sym("mouseup")) {
            // The part is switched before the edited colour is read, so the owner gets the colour
            // of the icon just pressed.
            select_part(x, role_of(x, static_cast<object *>(sender)) == CP_ICON_COLOR1 ? 0 : 1);
            colorpopup_editedcolor(x, &c);
            object_method(x->owner, sym("picker"), reinterpret_cast<void *>(qlong(0)), &c);
        }
        break;
    case CP_ICON_SETTINGS:
        if (msg == sym("mouseup"))
            select_part(x, 2);
        break;
    case CP_PREVIEW:
        if (msg == sym("fill_dictionary_changed"))
            from_preview(x);
        break;
    case CP_OPACITY_SLIDER:
        if (msg == sym("modified"))
            colorpopup_updateopacity(x, nullptr);
        break;
    case CP_GRID:
        // Colours go on to the owner's side only when they are not echoes. For "colorstored" data
        // is no pointer but a plain integer, so it must not be read as a colour list.
        if ((msg == sym("colorchosen") || msg == sym("coloredited")) && !x->updating && shown_color(data, &c))
            colorpopup_updatecolor(x, &c);
        else if (msg == sym("colorstored"))
            colorpopup_storecolorinuserpalette(x, qlong(reinterpret_cast<intptr_t>(data)));
        break;
    case CP_VARIATION:
        if (msg == sym("coloredited") && shown_color(data, &c)) {
            colorpopup_showcolor(x, &c); // shown only: the owner keeps its colour
        }
        break;
    default: break;
    }
    return nullptr;
}

void make_class() {
    qorclass *c = class_new("colorpopup", qor::as_method(popup_new), qor::as_method(popup_free),
                            sizeof(t_colorpopup), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(popup_show), "show", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(popup_updateviewrect), "updateviewrect", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(popup_clickinscreen), "clickinscreen", 0);
    class_addmethod(c, qor::as_method(popup_mousedown), "clickscreen_mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(popup_mouseup), "clickscreen_mouseup", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(popup_notify), "notify", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    // popup_new allocates from this pointer.
    g_class = c;
    colorpopup_initpalettes();
}

} // namespace

extern "C" {

void colorpopup_initclass(void) {
    std::call_once(g_once, [] {
        // The pop-up's click areas are boxes of this class, so it is registered before a pop-up
        // can be made.
        clickscreen_initclass();
        make_class();
    });
}

t_colorpopup *colorpopup_current(void) { return g_open; }

// Legend alone gives 39, the fill row alone 26, both 65. The widgets move down by this much and
// the view grows by the same.
double colorpopup_layoutoffset(const t_colorpopup *x) {
    return 39. * (x->legend ? 1 : 0) + 26. * (x->gradient ? 1 : 0);
}

// Centres the 204-wide view under the anchor. With an anchor at 500, 300 sized 40 by 20, offset 4
// and a legend only, x is 500 + 20 - 102 = 418, y is 324 and the height 286.
void colorpopup_viewrect(const t_colorpopup *x, const qrect *anchor, const qrect *work, qrect *out) {
    qrect r{anchor->x + anchor->width / 2 - 102, anchor->y + anchor->height + double(x->offset), 204,
            247 + colorpopup_layoutoffset(x)};
    qrect area{};
    if (work) {
        area = *work;
    } else {
        qpt corner{anchor->x, anchor->y};
        jmonitor_getdisplayrect_forpoint(&corner, 1, &area);
    }
    // Only x is adjusted; y follows the anchor. In an area from 0 to 1920, a left edge of 1800
    // would end at 2004 and is moved to 1716. An area of zero width leaves the rectangle as
    // computed.
    if (area.width > 0) {
        if (r.x < area.x)
            r.x = area.x;
        else if (r.x + r.width > area.x + area.width)
            r.x = area.x + area.width - r.width;
    }
    *out = r;
}

} // extern "C"
