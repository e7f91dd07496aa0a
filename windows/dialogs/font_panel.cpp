/*
** windows/dialogs/font_panel.cpp
** The font panel's selection, its fallbacks and the report of a change.
*/
#include "windows/dialogs/font_panel.h"
#include "windows/dialogs/jucefontpanel.h"

#include "graphics/text/font_resolver.h"
#include "platform/fonts/font_scan.h"
#include "qor/attr.h"
#include "qor/defer.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "styles/styles_entries.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace {

// Keeps the font last handed to the panel, or accepted from it, in file-wide variables and passes
// it on in both directions. Setting a selection resolves the name to an installed font where it
// can, stores everything and hands it to the panel window. A change is ignored until such a
// selection exists; after that it is stored unless the fixed-width rule refuses it, and the
// attributes of the application object are then set. All of it works on the same static state.
struct SelectedFont {
    std::string name;
    double size = 12;
    jrgba colour{0, 0, 0, 1};
};

bool s_cu_fontpanel_inited = false;
bool s_cu_fixedwidthonly = false;
bool s_cu_several = false;
bool s_cu_has_selection = false;
SelectedFont s_cu_selectedfont;

// Waits for the font scan before reading the installed names. Case is ignored, so "arial" finds
// "Arial".
bool font_exists(const juce::String &name) {
    qor::font_scan_wait();
    return name.isNotEmpty() && juce::Font::findAllTypefaceNames().contains(name, true);
}

// Tries the wanted name, then the preferred default, then a fixed name that is returned without a
// check. A null name counts as empty and goes straight to the defaults.
std::string known_font(const char *name) {
    const juce::String wanted = juce::String::fromUTF8(name ? name : "");
    if (font_exists(wanted))
        return wanted.toStdString();
    symbol *fallback = preferences_getdefaultfontname();
    if (fallback && font_exists(juce::String::fromUTF8(fallback->name)))
        return fallback->name;
    return "Lucida Grande";
}

void refresh_panel(void *, symbol *, short, atom *) { fontpanel_refresh(); }

void report(const jrgba *colour) {
    object *app = gensym("qor")->thing;
    if (!app)
        return;
    object_attr_setsym(app, gensym("fontpanelfontname"), gensym(s_cu_selectedfont.name.c_str()));
    object_attr_setfloat(app, gensym("fontpanelfontsize"), s_cu_selectedfont.size);
    const jrgba &c = colour ? *colour : s_cu_selectedfont.colour;
    double rgba[4] = {c.red, c.green, c.blue, c.alpha};
    object_attr_setdouble_array(app, gensym("fontpanelfontcolor"), 4, rgba);
}

} // namespace

namespace qor {

FontPanelSelection fontpanel_selection() {
    // The name points into the stored string, so it holds only until the next selection or
    // accepted change.
    return {s_cu_has_selection ? s_cu_selectedfont.name.c_str() : "", s_cu_selectedfont.size,
            s_cu_selectedfont.colour, s_cu_fixedwidthonly, s_cu_several};
}

} // namespace qor

extern "C" {

void cocoa_utils_fontpanel_init(void) { s_cu_fontpanel_inited = true; }

// With no system font panel on Linux the application's own window
// stands for it.
void cocoa_utils_fontpanel_show(qlong show) {
    if (!s_cu_fontpanel_inited)
        cocoa_utils_fontpanel_init();
    jucefontpanel_show(show);
}

qlong cocoa_utils_fontpanel_isvisible(void) { return jucefontpanel_isvisible(); }

void cocoa_utils_fontpanel_setselection(const char *name, const jrgba *colour, qlong fixedonly,
                                        qlong several, double size) {
    if (!s_cu_fontpanel_inited)
        cocoa_utils_fontpanel_init();
    s_cu_selectedfont.name = known_font(name);
    s_cu_selectedfont.size = size;
    // A null colour leaves the one from the earlier selection in place.
    if (colour)
        s_cu_selectedfont.colour = *colour;
    s_cu_fixedwidthonly = fixedonly != 0;
    s_cu_several = several != 0;
    s_cu_has_selection = true;
    jucefontpanel_setselection(s_cu_selectedfont.name.c_str(), colour, fixedonly, several, size);
}

void cocoa_utils_fontpanel_handle_change(const char *name, double size, const jrgba *colour) {
    if (!s_cu_has_selection || !name)
        return;
    const bool refused =
        s_cu_fixedwidthonly && !qor::font_is_fixed_width(juce::String::fromUTF8(name));
    if (!refused) {
        s_cu_selectedfont.name = name;
        s_cu_selectedfont.size = size;
        if (colour)
            s_cu_selectedfont.colour = *colour;
    }
    // On a refusal the kept name and size are sent again, and null makes report() add the stored
    // colour, so the application object returns to the old font.
    report(refused ? nullptr : colour);
    if (refused)
        defer_low(nullptr, refresh_panel, nullptr, 0, nullptr);
}

} // extern "C"
