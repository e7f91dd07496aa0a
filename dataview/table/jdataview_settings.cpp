/*
** dataview/table/jdataview_settings.cpp
** Display settings. Setters that the components must hear notify after
** storing, whether or not the value changed: a component re-reads them.
*/
#include "dataview/table/jdataview_internal.h"

#include "qor/colors.h"
#include "qor/jgraphics.h"
#include "qor/symbol.h"

namespace {

// Stores and reads back the look and behaviour settings of a data view, and tells its components
// about those they must react to. Many setters go through set_colour or set_flag, which write one
// field of the record and then send a named notice; the others write their fields directly. A
// notice carries no value, so a component that hears it has to read the field, which is why the
// store comes first. Setters ignore a null data view, and getters that return a value answer 0 or
// null for it.
void changed(t_jdataview *dv, const char *name) {
    qor::jdataview_notify(dv, gensym(name), nullptr);
}

// Callers pass a null `field` when dv is null, so the test on dv guards both pointers and must
// stay ahead of the store. A null colour leaves the old one in place and sends nothing.
void set_colour(t_jdataview *dv, jrgba *field, const jrgba *color, const char *name) {
    if (!dv || !color)
        return;
    *field = *color;
    changed(dv, name);
}

// How a caller's integer becomes the stored char. With kZeroOrOne any non-zero value is stored as
// 1, so 2 and 256 both give 1; with kLowByte just the bottom eight bits survive, so 2 stays 2
// while 256 becomes 0.
enum FlagForm { kZeroOrOne, kLowByte };

// Stores the flag and, when the components must hear it, tells them.
void set_flag(t_jdataview *dv, char _jdataview::*field, qlong flag, FlagForm form,
              const char *note) {
    if (!dv)
        return;
    // The member pointer picks which char of the record is written, so one function serves every
    // flag setter.
    dv->*field = form == kLowByte ? static_cast<char>(flag & 0xff) : (flag ? 1 : 0);
    if (note)
        changed(dv, note);
}

void get_colour(const jrgba *field, jrgba *color) {
    if (color)
        *color = *field;
}

} // namespace

extern "C" {

void jdataview_setheight(t_jdataview *dv, qlong height) {
    if (!dv)
        return;
    // Kept as a double although the parameter is an integer, so a fractional height cannot be set
    // through this call.
    dv->rowheight = static_cast<double>(height);
    changed(dv, "rowheightchanged");
}

// The cast cuts towards zero: a rowheight of 18.5 would be reported as 18.
qlong jdataview_getheight(t_jdataview *dv) { return dv ? static_cast<qlong>(dv->rowheight) : 0; }

void jdataview_setcolumnheaderheight(t_jdataview *dv, double height) {
    if (!dv)
        return;
    dv->columnheaderheight = height;
    changed(dv, "columnheaderheightchanged");
}

double jdataview_getcolumnheaderheight(t_jdataview *dv) { return dv ? dv->columnheaderheight : 0; }

// Both row colours and the selection colour send the same notice, so a listener cannot tell from
// it which of the three changed and has to read them all.
void jdataview_setrowcolor1(t_jdataview *dv, const jrgba *color) {
    set_colour(dv, dv ? &dv->rowcolor1 : nullptr, color, "rowcolorchanged");
}

void jdataview_setrowcolor2(t_jdataview *dv, const jrgba *color) {
    set_colour(dv, dv ? &dv->rowcolor2 : nullptr, color, "rowcolorchanged");
}

void jdataview_setselectcolor(t_jdataview *dv, const jrgba *color) {
    set_colour(dv, dv ? &dv->selectcolor : nullptr, color, "rowcolorchanged");
}

// Leaves `color` untouched when dv is null, so a caller that may pass null should give it a value
// beforehand.
void jdataview_getselectcolor(t_jdataview *dv, jrgba *color) {
    if (dv)
        get_colour(&dv->selectcolor, color);
}

void jdataview_setborderthickness(t_jdataview *dv, qlong thickness) {
    if (!dv)
        return;
    dv->borderthickness = thickness;
    changed(dv, "borderchanged");
}

qlong jdataview_getborderthickness(t_jdataview *dv) { return dv ? dv->borderthickness : 0; }

void jdataview_setbordercolor(t_jdataview *dv, const jrgba *color) {
    if (!dv || !color)
        return;
    dv->bordercolor = *color;
    // Set before the notice goes out, so a component that calls jdataview_getbordercolor on
    // hearing it already gets 1 and the new colour.
    dv->bordercolorset = 1;
    changed(dv, "borderchanged");
}

// Returns 0 without writing to `color` while bordercolorset is 0, which lets the caller fall back
// to a colour of its own. A null `color` still gets the 1 or 0, so the call also works as a plain
// test.
qlong jdataview_getbordercolor(t_jdataview *dv, jrgba *color) {
    if (!dv || !dv->bordercolorset)
        return 0;
    get_colour(&dv->bordercolor, color);
    return 1;
}

char jdataview_getenabledeletekey(t_jdataview *dv) { return dv ? dv->enabledeletekey : 0; }
qlong jdataview_getinset(t_jdataview *dv) { return dv ? dv->inset : 0; }

// Both insets are stored without a notice, so a caller that needs the components to react at once
// cannot count on this call for it.
void jdataview_setrowinset(t_jdataview *dv, qlong top, qlong bottom) {
    if (!dv)
        return;
    dv->rowinsettop = top;
    dv->rowinsetbottom = bottom;
}

void jdataview_getrowinset(t_jdataview *dv, qlong *top, qlong *bottom) {
    if (!dv)
        return;
    // Either output pointer may be null when the caller wants just one of the two values.
    if (top)
        *top = dv->rowinsettop;
    if (bottom)
        *bottom = dv->rowinsetbottom;
}

void jdataview_setfontname(t_jdataview *dv, symbol *name) {
    // A null name is refused, so the font name can be replaced here but not cleared.
    if (!dv || !name)
        return;
    dv->fontname = name;
    changed(dv, "fontnamechanged");
}

symbol *jdataview_getfontname(t_jdataview *dv) { return dv ? dv->fontname : nullptr; }

void jdataview_setfontsize(t_jdataview *dv, double size) {
    if (!dv)
        return;
    dv->fontsize = size;
    changed(dv, "fontsizechanged");
}

double jdataview_getfontsize(t_jdataview *dv) { return dv ? dv->fontsize : 0; }

void jdataview_getheaderbgcolor(t_jdataview *dv, jrgba *color) {
    if (dv)
        get_colour(&dv->headerbgcolor, color);
}

// Stores silently, unlike the row colour setters.
void jdataview_setheadertextcolor(t_jdataview *dv, const jrgba *color) {
    if (dv && color)
        dv->headertextcolor = *color;
}

void jdataview_getheadertextcolor(t_jdataview *dv, jrgba *color) {
    if (dv)
        get_colour(&dv->headertextcolor, color);
}

// Null is accepted here, unlike in jdataview_setfontname, so the message can be cleared again.
void jdataview_setcolumnheadercluemsg(t_jdataview *dv, symbol *msg) {
    if (dv)
        dv->columnheadercluemsg = msg;
}

// This flag and the three after it (copy, paste, key focus) each send their own notice; the flag
// setters further down pass a null note and only store.
void jdataview_setcanselectmultiple(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::canselectmultiple, flag, kZeroOrOne, "canselectchanged");
}
char jdataview_getcanselectmultiple(t_jdataview *dv) { return dv ? dv->canselectmultiple : 0; }
void jdataview_setcancopy(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::cancopy, flag, kZeroOrOne, "cancopychanged");
}
char jdataview_getcancopy(t_jdataview *dv) { return dv ? dv->cancopy : 0; }
void jdataview_setcanpaste(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::canpaste, flag, kZeroOrOne, "canpastechanged");
}
char jdataview_getcanpaste(t_jdataview *dv) { return dv ? dv->canpaste : 0; }
void jdataview_setkeyfocusable(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::keyfocusable, flag, kZeroOrOne, "keyfocuschanged");
}
char jdataview_getkeyfocusable(t_jdataview *dv) { return dv ? dv->keyfocusable : 0; }
// Stored as kLowByte, so the getter can return values other than 0 and 1: setting 2 reads back as
// 2. Test the result against 0, not against 1.
void jdataview_setcustomselectcolor(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::customselectcolor, flag, kLowByte, nullptr);
}
char jdataview_getcustomselectcolor(t_jdataview *dv) { return dv ? dv->customselectcolor : 0; }
void jdataview_setusegradient(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::usegradient, flag, kZeroOrOne, nullptr);
}
char jdataview_getusegradient(t_jdataview *dv) { return dv ? dv->usegradient : 0; }
void jdataview_setautosizeright(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::autosizeright, flag, kZeroOrOne, nullptr);
}
void jdataview_setautosizebottom(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::autosizebottom, flag, kZeroOrOne, nullptr);
}
void jdataview_setautosizerightcolumn(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::autosizerightcolumn, flag, kZeroOrOne, nullptr);
}
char jdataview_getautosizerightcolumn(t_jdataview *dv) { return dv ? dv->autosizerightcolumn : 0; }
void jdataview_setdragenabled(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::dragenabled, flag, kZeroOrOne, nullptr);
}
char jdataview_getdragenabled(t_jdataview *dv) { return dv ? dv->dragenabled : 0; }
void jdataview_setdrawgrid(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::drawgrid, flag, kLowByte, nullptr);
}
char jdataview_getdrawgrid(t_jdataview *dv) { return dv ? dv->drawgrid : 0; }
void jdataview_setpaintcellseparator(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::paintcellseparator, flag, kLowByte, nullptr);
}
char jdataview_getpaintcellseparator(t_jdataview *dv) { return dv ? dv->paintcellseparator : 0; }
void jdataview_setusesystemfont(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::usesystemfont, flag, kZeroOrOne, nullptr);
}
char jdataview_getusesystemfont(t_jdataview *dv) { return dv ? dv->usesystemfont : 0; }
void jdataview_setusecharheightfont(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::usecharheightfont, flag, kZeroOrOne, nullptr);
}
void jdataview_setheadersolidcolor(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::headersolidcolor, flag, kLowByte, nullptr);
}
char jdataview_getheadersolidcolor(t_jdataview *dv) { return dv ? dv->headersolidcolor : 0; }
void jdataview_setdrawheadertopline(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::drawheadertopline, flag, kLowByte, nullptr);
}
char jdataview_getdrawheadertopline(t_jdataview *dv) { return dv ? dv->drawheadertopline : 0; }
void jdataview_setdrawheaderbottomline(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::drawheaderbottomline, flag, kLowByte, nullptr);
}
char jdataview_getdrawheaderbottomline(t_jdataview *dv) {
    return dv ? dv->drawheaderbottomline : 0;
}
void jdataview_setshowcolumnheadercaptions(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::showcolumnheadercaptions, flag, kLowByte, nullptr);
}
char jdataview_getshowcolumnheadercaptions(t_jdataview *dv) {
    return dv ? dv->showcolumnheadercaptions : 0;
}
void jdataview_setoverridefocus(t_jdataview *dv, qlong flag) {
    set_flag(dv, &_jdataview::overridefocus, flag, kZeroOrOne, nullptr);
}

} // extern "C"

namespace qor {

void jdataview_link_inspector_colours(t_jdataview *dv) {
    // In each pair the first name is the shared colour and the second the data view's own colour
    // tied to it. The loop passes them on in that order, so a new pair must keep it.
    const char *const links[][2] = {
        {"inspector_selectedrow", "selectcolor"},
        {"inspector_background", "rowcolor1"},
        {"refbar_stripe2", "rowcolor2"},
        {"qorwindow_posttext", "headertextcolor"},
        {"inspector_header_background", "headerbgcolor"},
        {"inspector_headerline", "headerlinecolor"},
    };
    for (const auto &link : links)
        jcolor_linkcolor(dv, gensym(link[0]), gensym(link[1]));
}

} // namespace qor
