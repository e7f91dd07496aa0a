/*
** styles/styles_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "styles/styles_entries.h"

#include "boxes/base/boxes_hooks.h"
#include "core/classes/classes_hooks.h"
#include "core/hooks/install.h"
#include "patcher/patchers/patchers_hooks.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/startup/startup_hooks.h"
#include "styles/colorpanel/colorpanel.h"
#include "styles/colorpanel/colorswatches.h"
#include "styles/colorpopup/colorpopup_palettes.h"
#include "styles/colorpopup/colorpopup.h"
#include "styles/colors/box_colors.h"
#include "styles/colors/coloreditor.h"
#include "styles/colors/jcolor.h"
#include "styles/colors/jcolor_theme.h"
#include "styles/colors/jcolor_theme_list.h"
#include "styles/defaults/default_changes.h"
#include "styles/defaults/defaults_store.h"
#include "patcher/attributes/attributes_hooks.h"
#include "styles/fonts/font_tables.h"
#include "styles/inheritance/class_styles.h"
#include "styles/inheritance/default_style.h"
#include "styles/inheritance/named_styles.h"
#include "styles/inheritance/patcher_styles.h"
#include "styles/styles_hooks.h"
#include "runtime/events/eventpump.h"
#include "styles/library/style_library.h"

#include <iterator>

namespace {

// Connects this folder to code below it that cannot call it directly. The start-up entries pair
// names with functions, and the installer puts function pointers into the hook tables of other
// folders, which call through those slots later. Where a slot's signature matches, the function
// goes in as it is; where it differs, a small lambda without captures converts the arguments.
// Installing runs none of the style functions, it only stores their addresses.
constexpr qor::StartupEntry style_steps[] = {
    {"fontinfo_init", fontinfo_init},
    {"fontmap_init", fontmap_init},
    {"boxcolor_init", boxcolor_init},
    {"defaults_startup", defaults_startup},
    {"defaults_shutdown", defaults_shutdown},
    {"swatches_shutdown", swatches_shutdown},
    {"fontpanel_shutdown", fontpanel_shutdown},
    {"colorpopup_freepalettes", colorpopup_freepalettes},
};

// Each hooks function returns a reference to a shared table, so the assignments here change what
// other folders see. The local names must stay references: a copy would be filled and then thrown
// away.
void styles_install_hooks() {
    qor::startup_entries_add(style_steps, std::size(style_steps));
    qor::startup_hooks().fontinfo_addappmessages = qor::fontinfo_addappmessages;
    qor::ClassesHooks &classes = qor::classes_hooks();
    classes.register_default = defaults_register;
    classes.is_style_attr = attribute_isstyleattr;
    // The box's style state is set up before the dictionary's attributes are processed against it,
    // so the two calls must keep this order.
    qor::boxes_hooks().style_init = [](object *box, dictionary *d) {
        object_style_init(box);
        object_attr_style_process(box, d);
    };
    // Yields 1 only for a style attribute that is inherited at the moment; for any other attribute
    // the second question is not asked.
    qor::boxes_hooks().style_attr_inherited = [](object *box, symbol *attr) -> qlong {
        return object_attr_isstyleattr(box, attr) && object_attr_getinherited(box, attr);
    };
    qor::PatchersHooks &patchers = qor::patchers_hooks();
    patchers.style_initclass = style_initclass;
    patchers.colorpanel_initclass = colorpanel_initclass;
    patchers.colorpopup_initclass = colorpopup_initclass;
    patchers.attr_isstyleattr = object_attr_isstyleattr;
    patchers.attr_getinherited = object_attr_getinherited;
    patchers.attr_setinherited = object_attr_setinherited;
    patchers.class_style_init = jpatcher_class_style_init;
    patchers.initstyle = jpatcher_initstyle;
    patchers.jpatcher_stylecolors_appendtodictionary = jpatcher_stylecolors_appendtodictionary;
    patchers.jpatcher_stylecolors_fromdictionary = jpatcher_stylecolors_fromdictionary;
    patchers.defaults_instance = defaults_getinstance;
    patchers.defaults_setdefaultvalue = defaults_setdefaultvalue;
    qor::pump_hooks().refresh_font_panel = fontpanel_refresh;
    patchers.defaults_transaction_apply = defaults_update_transaction_object_apply;
    patchers.defaults_patcher_freed = qor::patcher_defaults_forget;
    // The slot reports ownership through a char, the store through a qlong. The local variable is
    // needed because writing the wider type through the caller's char pointer would overwrite the
    // bytes beside it. A caller passing null gets the value but no word on whether to free it.
    qor::attributes_hooks().defaults_attr_getvalueof = [](object *x, symbol *name, qlong *argc,
                                                          atom **argv, char *mustfree) -> qerr {
        qlong owned = 0;
        const qerr err = defaults_attr_getvalueof(x, name, argc, argv, &owned);
        if (mustfree)
            *mustfree = char(owned);
        return err;
    };
    patchers.style_attrchanged = jpatcher_style_attrchanged;
    // This slot takes the function that merges a saved dictionary into a patcher, not the
    // library's style_merge, which copies a library style for an object and has different
    // arguments.
    patchers.style_merge = style_mergetopatcher;
    patchers.style_applydifferences = style_applydifferences;
    patchers.styles_appendtodictionary = qor::named_styles_appendtodictionary;
    patchers.fontinfo_getnumber = fontinfo_getnumber;
    patchers.fontinfo_getname = fontinfo_getname;
    patchers.fontinfo_getsize = fontinfo_getsize;
    patchers.fontmap_getmapping = fontmap_getmapping;
    patchers.font_heightratio = qor::font_heightratio;
    qor::DocumentHooks &documents = qor::document_hooks();
    // An array parameter is just a pointer in C++, so the caller must supply three components;
    // they are repacked in the order red, green, blue.
    documents.boxcolor_set = [](qlong slot, const uint16_t rgb[3]) {
        const t_boxcolor color = {rgb[0], rgb[1], rgb[2]};
        boxcolor_setcolor(slot, &color, 0);
    };
    documents.boxcolor_get = [](qlong slot, uint16_t rgb[3]) {
        // Starts as black, so the caller gets defined components even if the lookup writes
        // nothing. The null object asks for the slot's colour without reference to a box.
        t_boxcolor color = {0, 0, 0};
        box_getcolor(nullptr, slot, &color);
        rgb[0] = color.red, rgb[1] = color.green, rgb[2] = color.blue;
    };
    documents.boxcolor_save = boxcolor_saveprefs;
    // The four components are passed as the first of the two colours jcolor_setcolor takes; the
    // second is given as null.
    documents.jcolor_setcolor = [](symbol *id, const double rgba[4]) {
        const jrgba on = {rgba[0], rgba[1], rgba[2], rgba[3]};
        jcolor_setcolor(id, &on, nullptr);
    };
    documents.style_setdefaultvalue = style_setdefaultvalue;
    documents.style_resetdefault = style_resetdefault;
    documents.jcolor_savetheme = jcolor_savetheme;
    documents.jcolor_loadtheme = jcolor_loadtheme;
    // The editor's attributes are the colours present when it is made:
    // it waits until the themes have filled the table.
    documents.jcolor_initthemes = [](int16_t interfaces) {
        jcolor_initthemes(interfaces);
        coloreditor_initclass();
    };
}

} // namespace

namespace qor {

StylesHooks &styles_hooks() {
    // The table is initialised at compile time with every slot null. It can therefore be filled or
    // read while other static objects are still being constructed, in whatever order that happens,
    // and a slot nobody has filled can be tested against null.
    static constinit StylesHooks hooks{};
    return hooks;
}

} // namespace qor

// Registers the installer to run at load time, before callers use the slots. It has to stay at
// file level, outside the namespaces above.
QOR_INSTALL_HOOKS(styles_install_hooks);
