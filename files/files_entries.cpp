/*
** files/files_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "files/files_entries.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/classes_hooks.h"
#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "core/text/binbuf_file_hooks.h"
#include "files/class_loader.h"
#include "files/formats/fileformat_internal.h"
#include "files/json/object_defaults_file.h"
#include "files/json/workspace_file.h"
#include "files/loading/loading_internal.h"
#include "files/loading/recent_items.h"
#include "files/paths/path_internal.h"
#include "files/preferences/preferences_internal.h"
#include "files/handles/sysfile_internal.h"
#include "files/toolfile/toolfile_internal.h"
#include "files/translation/translation.h"
#include "qor/loader.h"
#include "qor/nametab.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"
#include "qor/xmltree.h"
#include "runtime/application/application_hooks.h"
#include "runtime/application/interface/interface_hooks.h"
#include "runtime/startup/startup_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "runtime/workspace/workspace_hooks.h"
#include "qor/startup.h"

#include <iterator>

// Least forms until the code they stand for is built.
void recent_save() {}

namespace {

// Each row ties a step's name to the function that carries it out, start-up and shut-down steps
// side by side. The name need not match the function: "qorworkspace_startup" runs
// qor::workspace_file_startup. A step added to this folder needs a row here to be handed over by
// files_install_hooks.
constexpr qor::StartupEntry file_steps[] = {
    {"charset_init", charset_init},
    {"jsonreader_initclass", jsonreader_initclass},
    {"jsonwriter_initclass", jsonwriter_initclass},
    {"fileformat_init", fileformat_init},
    {"fileformat_shutdown", fileformat_shutdown},
    {"path_init", path_init},
    {"translation_init", translation_init},
    {"preferences_preload", preferences_preload},
    {"path_getappfileref", path_getappfileref},
    {"path_initprefs", path_initprefs},
    {"translation_initpaths", translation_initpaths},
    {"simpleprefs_init", simpleprefs_init},
    {"qorpcre_init", qorpcre_init},
    {"fileutils_init", fileutils_init},
    {"fileutils_saveprefs", fileutils_saveprefs},
    {"preferences_startup", preferences_startup},
    {"preferences_shutdown", preferences_shutdown},
    {"syscrypto_init", syscrypto_init},
    {"onecopy_init", onecopy_init},
    {"path_buildcache", path_buildcache},
    {"path_saveprefpaths", path_saveprefpaths},
    {"recent_save", recent_save},
    {"path_deletetempfiles", path_deletetempfiles},
    {"qorworkspace_startup", qor::workspace_file_startup},
};

// Stores this folder's functions in the hook tables that lower folders own, so that they can call
// up into it without naming it. Nothing here does file work beyond capturing the environment; the
// rest is registration, and a pointer left out leaves its hook as the owning table had it.
void files_install_hooks() {
    qor::translation_captureenvironment(); // before start-up sets its own locale
    // The count comes from the array itself, so adding or removing a row needs no change here.
    qor::startup_entries_add(file_steps, std::size(file_steps));
    qor::application_hooks().preferences_qorclass = preferences_qorclass;
    qor::application_hooks().preferences_defaults = preferences_defaults;
    qor::application_hooks().prefeditors_enumerate = qor::prefeditors_enumerate;
    qor::application_hooks().prefeditors_fromcmd = qor::prefeditors_fromcmd;
    // An adapter, since the hook is given the name as a C string while the loader takes a symbol:
    // gensym makes the symbol, and the loader's fourth argument is always passed as null.
    qor::application_hooks().lowload_jpatcher_fromqdev_data = [](const char *name,
                                                                 const char *data, qlong size) {
        return lowload_jpatcher_fromqdev_data(gensym(name), data, size, nullptr);
    };
    qor::interface_hooks().translation_getinterfacepath = translation_getinterfacepath;
    qor::interface_hooks().translation_extraspath = qor::translation_extraspath;
    // Bound by reference so that the assignments below reach the shared table; a plain copy would
    // take the pointers and be lost when the function returns.
    qor::InterfaceHooks &menus = qor::interface_hooks();
    // Recent files, recent projects and examples each supply the same three operations: enumerate,
    // fromcmd and fromname. A change to the signature of one operation therefore touches all three
    // lists.
    menus.recent_enumerate = recent_enumerate;
    menus.recent_fromcmd = recent_fromcmd;
    menus.recent_fromname = recent_fromname;
    menus.recent_project_enumerate = recent_project_enumerate;
    menus.recent_project_fromcmd = recent_project_fromcmd;
    menus.recent_project_fromname = recent_project_fromname;
    menus.examples_enumerate = examples_enumerate;
    menus.examples_fromcmd = examples_fromcmd;
    menus.examples_fromname = examples_fromname;
    qor::StartupHooks &startup = qor::startup_hooks();
    startup.path_tempfolder = path_tempfolder;
    startup.path_addappmessages = qor::path_addappmessages;
    startup.path_sysnameinpath = path_sysnameinpath;
    // Hook and function names differ here: what start-up calls file_type is answered by the format
    // table's fileformat_listedtype.
    startup.file_type = qor::fileformat_listedtype;
    startup.startupfile = startupfile;
    startup.dropload = dropload;
    startup.dropload_markready = dropload_markready;
    startup.translation_getpreferredlanguage = translation_getpreferredlanguage;
    qor::ObexHooks &obex = qor::obex_hooks();
    // These two are not rows of file_steps, because the object system's boot calls them through
    // its own table.
    obex.obfile_init = obfile_init;
    obex.xmltree_init = xmltree_init;
    qor::BinbufFileHooks &binbuf = qor::binbuf_file_hooks();
    binbuf.stream_close = qor::toolfile_close;
    binbuf.file_sync = qor::sysfile_sync;
    qor::classes_hooks().strip_external_suffix = qor::external_stripsuffix;
    // The wrapper returns nothing, so whatever nametab_makealiases may report does not reach the
    // caller of the hook.
    qor::classes_hooks().make_aliases = [](symbol *file) { nametab_makealiases(file); };
    qor::startup_loaders().load_external = qor::external_loadfile;
    qor::attr_defaults_install(qor::object_defaults_read);
    // Writing and ending a session go through this table, while the matching start-up function is
    // reached as the last row of file_steps; the workspace file's entries are thus registered in
    // two places.
    qor::workspace_hooks().write = qor::workspace_file_write;
    qor::workspace_hooks().end_session = qor::workspace_file_endsession;
}

} // namespace

// files_install_hooks sits in an unnamed namespace, so no other file can call it by name; without
// this line none of the registrations above would take place.
QOR_INSTALL_HOOKS(files_install_hooks);
