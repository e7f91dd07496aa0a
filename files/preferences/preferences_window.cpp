/*
** files/preferences/preferences_window.cpp
** The preferences window is the inspector over the application object:
** the answers the inspector asks of it (size, title, clue class, font
** attributes, toolbar, common tab), revealing the preferences folder, and
** the built-in font names.
*/
#include "files/preferences/preferences_internal.h"

#include "core/classes/class_record.h"
#include "files/translation/translation.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

namespace qor {
namespace {

// Fills in the size only; the position stays as the caller set it.
void inspector_rect(object *, qrect *r) {
    if (!r)
        return;
    r->width = 640;
    r->height = 360;
}

void inspector_customize(object *, object *inspector) {
    if (!inspector)
        return;
    object_attr_setlong(inspector, gensym("name_width"), 336);
    object_attr_setlong(inspector, gensym("cluelookupattr"), 1);
}

void inspector_title(object *, symbol **title) {
    if (title)
        *title = gensym_tr("Preferences");
}

// The clues are looked up under this class name, whatever class the application object really has.
void inspector_clueclass(object *, symbol **name) {
    if (name)
        *name = gensym("qor");
}

// Answers with names of attributes, not their values. Each output is optional and is filled on its
// own.
void inspector_fontattr(object *, symbol **name, symbol **size, symbol **face) {
    if (name)
        *name = gensym("default_fontname");
    if (size)
        *size = gensym("default_fontsize");
    if (face)
        *face = gensym("default_fontface");
}

void inspector_toolbarid(object *, symbol **id) {
    if (id)
        *id = gensym("preferenceswindow_group");
}

void inspector_getcommontabname(object *, symbol **name) {
    if (name)
        *name = gensym_tr("Patching");
}

// The selected row (null without one) does not matter here.
qlong command_enable(object *, symbol *command, symbol *) {
    // Comparing pointers is enough, as gensym returns the same symbol for the same text. Other
    // commands are answered with 0.
    return command == gensym("showprefsfolder") ? 1 : 0;
}

// The desktop shows the folder; without a "workspace" class nothing does.
void showprefsfolder(object *) {
    int16_t folder = 0;
    // Without a preferences folder there is nothing to reveal, and the command ends silently.
    if (preferences_path(nullptr, 1, &folder) != QERR_NONE)
        return;
    object *workspace =
        static_cast<object *>(object_new(gensym("nobox"), gensym("workspace")));
    if (!workspace)
        return;
    atom args[2];
    atom_setlong(&args[0], folder);
    atom_setsym(&args[1], gensym(""));
    typedmess(workspace, gensym("revealinfinder"), 2, args);
    // The object was made just for this one message.
    object_free(workspace);
}

} // namespace

// The answers take raw C pointers, so they are registered with ATOM_CANT, which keeps them from
// being called with a list of atoms. Each signature must match what the inspector passes, as no
// types are checked on the way.
void preferences_addinspector(qorclass *c) {
    class_addmethod(c, as_method(inspector_rect), "inspector_rect", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_customize), "inspector_customize", ATOM_CANT, 0);
    // The same function answers both messages, so both get the same column width and clue look-up.
    class_addmethod(c, as_method(inspector_customize), "inspector_editor", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_title), "inspector_title", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_clueclass), "inspector_clueclass", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_fontattr), "inspector_fontattr", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_toolbarid), "inspector_toolbarid", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_getcommontabname), "inspector_getcommontabname",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(command_enable), "command_enable", ATOM_CANT, 0);
    // Takes no arguments and is therefore an ordinary message that can also be sent by name.
    class_addmethod(c, as_method(showprefsfolder), "showprefsfolder", 0);
}

} // namespace qor

extern "C" {

symbol *preferences_getdefaultfontname() {
    // The symbol is looked up at the first call and kept for the later ones.
    static symbol *const name = gensym("Arial");
    return name;
}

double preferences_getdefaultfontsize() { return 12.0; }

symbol *preferences_getsystemfontname() {
    return preferences_getsystemfontname_style(0, 0);
}

// Only exactly 1 switches a style on; other non-zero values count as off. So 1, 1 gives "Lato
// Heavy Italic", while 2, 1 gives "Lato Italic".
symbol *preferences_getsystemfontname_style(qlong bold, qlong italic) {
    static symbol *const regular = gensym("Lato Regular");
    static symbol *const heavy = gensym("Lato Heavy");
    static symbol *const oblique = gensym("Lato Italic");
    static symbol *const heavy_oblique = gensym("Lato Heavy Italic");
    // The combined case must be tested first, or bold alone would catch it and drop the italic.
    if (bold == 1 && italic == 1)
        return heavy_oblique;
    if (bold == 1)
        return heavy;
    if (italic == 1)
        return oblique;
    return regular;
}

} // extern "C"
