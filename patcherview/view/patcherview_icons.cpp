/*
** patcherview/view/patcherview_icons.cpp
** What a view paints over its toolbar icons ("paintovericon"): a badge on
** the console button after posted rows and on the package button when
** updates wait, progress bars while the object database indexes, a
** remote build runs or plug-ins are scanned. A plug-in scan also lends
** the browser command its own caption while it runs.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/view_hooks.h"

#include "core/classes/class_record.h"
#include "styles/colors/jcolor_juce.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace {

// Picks what to paint over a toolbar icon by the symbol of its command, then hands the drawing to
// the badge or the progress bar, both scaled to the icon's size. Percentages come from hooks or
// from objects asked by name, and a negative one means nothing to draw. Painting a plug-in scan
// also changes state: the browser command's caption is swapped while the scan runs and put back by
// a later paint, through a kept caption shared by all views.
symbol *sym(const char *name) { return gensym(name); }

// The browser command's own caption while a plug-in scan shows its text;
// empty when none is kept.
symbol *g_kept_caption = nullptr;

bool understands(object *o, const char *name) { return o && my_object_getmethod(o, sym(name)); }

// The method's pointer-sized result is read as a number. An object that is null or lacks the
// method gives -1, which draws no bar.
qlong ask_percent(object *o, const char *name) {
    return understands(o, name) ? reinterpret_cast<qlong>(object_method(o, sym(name))) : -1;
}

void paint_console(patcherview *x, symbol *command, juce::Graphics &g, int w, int h) {
    if (!x->v_consolehasrows)
        return;
    // Filled in by the call below. A tab that is already active gets no badge, nor does one that
    // is not enabled.
    qlong active = 0;
    const qlong enabled = patcherview_sidebartab_enable(&x->v_ob, command, gensym_tr("Qor"), 0,
                                                        &active, 0, 0);
    if (enabled && !active)
        patcherview_drawbadge(&x->v_ob, command, g, w, h,
                              sym(x->v_consoleerror ? "toolbar_badge" : "toolbar_enabled_off"));
}

void paint_plugin_scan(patcherview *x, symbol *command, juce::Graphics &g, int w, int h) {
    const qor::ViewHooks &hooks = qor::view_hooks();
    object *cmd = hooks.jcommand_lookup ? hooks.jcommand_lookup(command) : nullptr;
    if (!cmd || !hooks.command_caption || !hooks.command_setcaption)
        return;
    object *app = sym("qor")->thing;
    const qlong percent = ask_percent(app, "vstscan_getprogress");
    // From 99 on the scan counts as finished, as does -1 from an application that cannot be asked;
    // both lead to the branch that restores the caption.
    if (percent >= 0 && percent < 99) {
        // Kept only on the first paint of a scan. By the next paint the command already shows the
        // scan's text, and keeping that would lose the real caption.
        if (!g_kept_caption || g_kept_caption == sym(""))
            g_kept_caption = hooks.command_caption(cmd);
        auto *tip = understands(app, "vstscan_gettooltip")
                        ? static_cast<const char *>(object_method(app, sym("vstscan_gettooltip")))
                        : nullptr;
        hooks.command_setcaption(cmd, sym(tip ? tip : ""));
        patcherview_drawprogress(&x->v_ob, command, g, w, h, long(percent), nullptr);
    } else if (g_kept_caption && g_kept_caption != sym("")) {
        hooks.command_setcaption(cmd, g_kept_caption);
        g_kept_caption = sym("");
    }
}

// Runs on each paint of an icon and draws nothing over a disabled one. Symbols are unique per
// name, so commands are compared by pointer; a command not listed is left as it is.
void *paintovericon(patcherview *x, symbol *command, qlong enabled, qlong, juce::Graphics *g,
                    qlong w, qlong h) {
    if (!enabled || !command || !g)
        return nullptr;
    const qor::ViewHooks &hooks = qor::view_hooks();
    const int iw = int(w), ih = int(h);
    auto progress = [&](qlong percent) {
        if (percent >= 0)
            patcherview_drawprogress(&x->v_ob, command, *g, iw, ih, long(percent), nullptr);
    };
    if (command == sym("openqorwindowsidebar"))
        paint_console(x, command, *g, iw, ih);
    else if (command == sym("packagemanager")) {
        if (hooks.packages_have_updates && hooks.packages_have_updates())
            patcherview_drawbadge(&x->v_ob, command, *g, iw, ih, sym("toolbar_enabled_on"));
    } else if (command == sym("omnibrowser"))
        progress(hooks.database_progress ? hooks.database_progress() : -1);
    else if (command == sym("welkremotebuild"))
        progress(ask_percent(x->v_owner, "getremotetargetpercent"));
    else if (command == sym("welkstatus"))
        progress(ask_percent(x->v_owner, "getstatuspercent"));
    else if (command == sym("browser_plugin"))
        paint_plugin_scan(x, command, *g, iw, ih);
    return nullptr;
}

juce::Colour interface_colour(symbol *name) {
    juce::Colour c;
    jcolor_getjucecolor(name, c);
    return c;
}

} // namespace

void patcherview_drawbadge(object *, symbol *, juce::Graphics &g, int w, int h, symbol *colour) {
    // Both sides are taken from the width, which keeps the badge round on an icon that is not
    // square. On a 30 by 30 icon it starts at (18, 3) and is 9.9 across, in the upper right
    // corner.
    const juce::Rectangle<float> circle(0.6f * float(w), 0.1f * float(h), 0.33f * float(w),
                                        0.33f * float(w));
    g.setColour(interface_colour(colour));
    g.fillEllipse(circle);
    g.setColour(interface_colour(sym("toolbar_background_active")));
    g.drawEllipse(circle, 1.0f);
}

// A percent outside 0 to 100 is drawn at the nearer end, so the bar never
// leaves its track.
void patcherview_drawprogress(object *, symbol *, juce::Graphics &g, int w, int h, long percent,
                              symbol *colour) {
    // On a 40 by 40 icon the track starts at (4, 29) and is 32 wide; 25 percent fills 8 of that,
    // and 150 is held at 32.
    const float x = 0.1f * float(w), y = 0.725f * float(h), width = 0.8f * float(w);
    const float done = width * float(std::clamp(percent, 0L, 100L)) / 100.0f;
    juce::Colour bar = juce::Colours::cyan, track = juce::Colours::skyblue;
    // Without a colour the bar is cyan on sky blue; with one, the track is a brighter shade of it.
    if (colour) {
        bar = interface_colour(colour);
        track = bar.brighter(0.4f);
    }
    // The track goes first, since the bar starts at the same corner and is painted over it.
    g.setColour(track.withAlpha(0.8f));
    g.fillRoundedRectangle(x, y, width, 4.0f, 2.0f);
    g.setColour(bar.withAlpha(0.9f));
    g.fillRoundedRectangle(x, y, done, 4.0f, 2.0f);
}

namespace qor {

void patcherview_icons_initclass(qorclass *c) {
    class_addmethod(c, as_method(paintovericon), "paintovericon", ATOM_CANT, 0);
}

} // namespace qor
