/*
** styles/colors/jcolor_theme_list.cpp
** The theme list and the "colortheme" preference. Choosing a theme only
** records its name: the colours change through "loadtheme", so that a
** preference file read at start-up never overrides what the user loaded.
*/
#include "styles/colors/jcolor_theme_list.h"

#include "runtime/startup/startup_hooks.h"
#include "styles/colors/jcolor_theme.h"
#include "styles/colors/themecolor.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// Builds the list of theme files at start-up and keeps the name of the current theme.
// jcolor_initthemes empties the list, fills it from the interfaces folder and then from each
// package folder through the same scan, makes "default" current and loads its file. It defines the
// preference last, because the choices offered there are made from the names found by then. The
// list and the current name are shared by the scan, the preference's getter and setter and the
// accessors at the end.
constexpr qlong kStyleDefaults = 2;

std::vector<qor::ThemeRecord> &themes() {
    static auto *list = new std::vector<qor::ThemeRecord>; // until exit
    return *list;
}

symbol *s_jcolor_curtheme = nullptr;

// Folder 0 and a folder without "themes" both come out as 0, which the scan takes as nothing to
// list.
int16_t themes_folder(int16_t folder) {
    int16_t themes = 0;
    return folder && path_getpath(folder, "themes", &themes) == QERR_NONE ? themes : 0;
}

// Cuts at the last dot only: "dark.blue.qortheme" becomes "dark.blue", and a name without a dot is
// kept whole.
symbol *theme_name(const char *file) {
    const char *dot = std::strrchr(file, '.');
    return gensym(std::string(file, dot ? size_t(dot - file) : std::strlen(file)).c_str());
}

void package_themes() {
    auto subfolders = qor::startup_hooks().packages_getsubfolders;
    qlong count = 0;
    short *paths = nullptr;
    if (subfolders)
        subfolders("interfaces", &count, &paths);
    for (qlong i = 0; paths && i < count; ++i)
        jcolor_initthemes_impl(paths[i]);
    // The array of folder ids is freed here; it is still null when no hook is installed.
    sysmem_freeptr(paths);
}

} // namespace

extern "C" {

void jcolor_initthemes(int16_t interfaces_path) {
    themecolor_initclass();
    themes().clear();
    // Looked up apart from the scan, because loading the default theme needs the "themes" folder
    // itself and not its parent.
    const int16_t installed = themes_folder(interfaces_path);
    jcolor_initthemes_impl(interfaces_path);
    package_themes();
    s_jcolor_curtheme = gensym("default");
    jcolor_loadtheme("default.qortheme", installed, kStyleDefaults);
    jcolor_theme_initpreferences();
}

void jcolor_initthemes_impl(int16_t folder_path) {
    const int16_t folder = themes_folder(folder_path);
    t_folder_iterator *it = folder ? path_openfolder(folder) : nullptr;
    if (!it)
        return;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(it, &type, name, 0))
        if (std::strstr(name, ".qortheme"))
            themes().push_back({theme_name(name), folder, gensym(name)});
    path_closefolder(it);
}

char *jcolor_theme_getenumstring(char **out) {
    if (out)
        *out = nullptr;
    if (themes().empty())
        return nullptr;
    std::string joined;
    // The blank goes before every name but the first, so "default" and "dark" give "default dark"
    // with nothing trailing.
    for (const qor::ThemeRecord &theme : themes())
        joined += (joined.empty() ? "" : " ") + std::string(theme.name->name);
    // One byte more than the text, for the closing zero that the copy below includes.
    auto *text = static_cast<char *>(sysmem_newptr(qlong(joined.size() + 1)));
    if (!text)
        return nullptr;
    std::memcpy(text, joined.c_str(), joined.size() + 1);
    if (out)
        *out = text;
    return text;
}

qerr jcolor_attr_gettheme(void *, object *, qlong *argc, atom **argv) {
    if (!argc || !argv || atom_alloc(argc, argv, nullptr) != QERR_NONE)
        return QERR_OUTOFMEM;
    // Before start-up, or after jcolor_themes_clear, no theme is current and the answer is
    // "default".
    atom_setsym(*argv, s_jcolor_curtheme ? s_jcolor_curtheme : gensym("default"));
    *argc = 1;
    return QERR_NONE;
}

qerr jcolor_attr_settheme(void *, object *, qlong argc, atom *argv) {
    // Anything but a symbol leaves the current name as it was and still returns no error.
    if (argc >= 1 && argv && atom_gettype(argv) == ATOM_SYM)
        s_jcolor_curtheme = atom_getsym(argv);
    return QERR_NONE;
}

void jcolor_theme_initpreferences() {
    object *attr = preferences_define("colortheme", "symbol", "Color Theme", nullptr, "Interface", 0,
                                      qor::as_method(jcolor_attr_gettheme),
                                      qor::as_method(jcolor_attr_settheme), 0);
    qorclass *c = preferences_class();
    if (!attr || !c)
        return;
    symbol *name = gensym("colortheme");
    class_attr_addattr_parse(c, name, gensym("basic"), gensym("long"), 0, "1");
    class_attr_addattr_parse(c, name, gensym("style"), gensym("symbol"), 0, "enum");
    // With no themes found the preference gets no "enumvals" at all. The joined string is needed
    // only while it is parsed.
    if (char *names = jcolor_theme_getenumstring(nullptr)) {
        class_attr_addattr_parse(c, name, gensym("enumvals"), gensym("atom"), 0, names);
        sysmem_freeptr(names);
    }
}

} // extern "C"

namespace qor {

const std::vector<ThemeRecord> &jcolor_themes() { return themes(); }

void jcolor_themes_clear() {
    themes().clear();
    s_jcolor_curtheme = nullptr;
}

} // namespace qor
