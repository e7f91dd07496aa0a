/*
** projects/project/project_internal.h
** What the files of the project folder call of each other: the record's
** look-ups, items, the search path, the document, the project folder and
** opening.
*/
#pragma once

#include "projects/project/project_record.h"

#include "qor/sysmem.h"

#include <functional>
#include <vector>

namespace qor::project {

ProjectRecord *record(void *x);
bool is_project(void *x);
qorclass *project_class();

// Names.
std::string fold(const char *text);
symbol *nfc(symbol *s);
// Whether a name may become the file name of an item.
bool item_name_valid(const char *name);

// Items (project_items.cpp).
void items_init(ProjectRecord *x);
void items_free(ProjectRecord *x);
DataSpec *item_find_exact(ProjectRecord *x, int category, symbol *name);
DataSpec *item_find_anycase(ProjectRecord *x, const char *name, int *category = nullptr);
void item_add(ProjectRecord *x, DataSpec *d);
void item_unlink(ProjectRecord *x, DataSpec *d);
qlong item_count(ProjectRecord *x);

// The search path and the path cache (project_searchpath.cpp).
void slots_free(ProjectRecord *x);
void pathcache_rebuild(ProjectRecord *x);
void pathcache_free(ProjectRecord *x);
void searchpath_addself(ProjectRecord *x);
SearchSlot *searchpath_doadd(ProjectRecord *x, symbol *path, char recursive, qlong index,
                             char enabled, char include, symbol *label, dictionary *entry);
// The folder a document's search-path entry names, or null.
symbol *slot_entry_folder(ProjectRecord *x, dictionary *entry);
qerr doresolvefile(ProjectRecord *x, char *name, int16_t *path, bool collective,
                   uint32_t *type = nullptr);
qerr resolvefile_extended(ProjectRecord *x, char *name, int16_t *path, const uint32_t *typelist,
                          int16_t count);
qerr locatefile_flags(ProjectRecord *x, char *name, int16_t *path, uint32_t *type,
                      const uint32_t *typelist, int16_t count, qlong flags, qlong *local);

// The document (project_document.cpp).
dictionary *serialize(ProjectRecord *x, bool deviceexport);
void deserialize(ProjectRecord *x, dictionary *d);
// A document's search-path entries with the own folder's slot after them
// and the path cache rebuilt, then its contents.
void read_searchpath_and_contents(ProjectRecord *x, dictionary *d);
// Asks for the project file to be written back by a low-priority call.
void changed(ProjectRecord *x);
qerr write_file(ProjectRecord *x);

// The folder (project_object.cpp).
int16_t projectfolder(ProjectRecord *x);
bool has_path(ProjectRecord *x);
bool is_device(ProjectRecord *x);
void foldername(ProjectRecord *x, char *out);

// Opening (project_open.cpp).
void open_actions_later(ProjectRecord *x);
void openlist_add(ProjectRecord *x);
void openlist_remove(ProjectRecord *x);
int16_t default_folder(bool device);
// Deletes each default folder that is empty and forgets both.
void default_folders_cleanup();
int16_t get_devpath(ProjectRecord *x);
void set_devpathtype(ProjectRecord *x, qlong type);
void set_devpath(ProjectRecord *x, symbol *value, bool readd);


// Items, as the project's own functions name them (project_items.cpp).
// Whether a file of that type opens as a patcher.
bool opens_as_document(uint32_t type);
qlong project_itemname_is_unique(ProjectRecord *x, const char *name, DataSpec **found);
// Visits the items, categories in table order, each from last to first:
// the visitor answers 0 to go on, 1 to have the item removed and freed, 2
// to stop (the iteration then answers -1).
qlong project_iterate_specs(ProjectRecord *x, const std::function<int(DataSpec *)> &visit);
DataSpec *project_create_dataspec(ProjectRecord *x, symbol *name, symbol *kind, char explicit_,
                                  char local, char toplevel, int16_t folder);
DataSpec *project_create_dataspec_forfile(ProjectRecord *x, const char *name, int16_t path,
                                          char explicit_, char local, char toplevel);
DataSpec *project_create_dataspec_forjpatcher(ProjectRecord *x, object *patcher);
qerr project_locate_dataspec(ProjectRecord *x, DataSpec *d, char *name, int16_t *path,
                             qlong *local, uint32_t *type = nullptr);
bool project_add_dataspec(ProjectRecord *x, DataSpec *d);
void project_delete_dataspec(ProjectRecord *x, DataSpec *d, bool force);
void project_free_dataspec(ProjectRecord *x, DataSpec *d);
object *project_open_dataspec_vis(ProjectRecord *x, DataSpec *d, bool vis);
int16_t project_getpathforcategory(ProjectRecord *x, int category);
// The flags the view shows for an item: 1 top-level, 2 explicit, 4 local,
// 8 missing, 16 local-changed, 32 marked.
qlong dataspec_flags(const DataSpec *d);
// Frees an item record alone (its parents table and record).
void dataspec_release(DataSpec *d);
// An item's name taken out of every item's parents.
void remove_from_parents(ProjectRecord *x, symbol *name);
// Whether an item is the device patcher's own item.
bool is_own_item(ProjectRecord *x, DataSpec *d);

// The folder filter: whether a subfolder `name` of `folder` is left out
// of searches and organising.
bool folder_filtered(int16_t folder, const char *name, bool deep, ProjectRecord *x);
// Every subfolder below folder that the filter's name checks let pass,
// depth first.
void each_subfolder(int16_t folder, const std::function<void(int16_t)> &fn, int depth);
void project_getsearchpath(ProjectRecord *x, qlong *count, int16_t **paths);

// Contents (project_contents.cpp).
qlong project_add_file(ProjectRecord *x, const char *name, int16_t folder, const char *before,
                       DataSpec **out);
qlong project_addfolder(ProjectRecord *x, int16_t folder);
void project_add_existingfile(ProjectRecord *x);
void project_do_add_newfile(ProjectRecord *x, symbol *category);
qlong project_reorderitem(ProjectRecord *x, symbol *category, symbol *name, qlong index);
qerr project_copylocalfile(ProjectRecord *x, int category, const char *name, int16_t folder,
                           int16_t *out);
// Tells the attached clients of a file: "add", "delete", "modified".
void notify_clients(ProjectRecord *x, const char *message, const char *name, int16_t path);

// A folder's entries in listing order, each with the type the listing
// tells ("fold" for a folder); empty when it cannot be opened.
struct FolderEntry {
    std::string name;
    uint32_t type;
    bool is_folder() const { return type == FOURCC('f', 'o', 'l', 'd'); }
};
std::vector<FolderEntry> folder_entries(int16_t folder);

// Organising and watching (project_organize.cpp).
bool project_do_organize(ProjectRecord *x, int16_t folder, const char *foldername, bool &moved,
                         const char *duplicates, bool full, int depth);
// Whether anything moved.
bool project_organize(ProjectRecord *x, bool full);
void project_organize_setup(ProjectRecord *x, bool full);
void project_filewatchers_start(ProjectRecord *x);
void project_filewatchers_stop(ProjectRecord *x);
void project_filewatchers_free(ProjectRecord *x);
void project_watch_dataspec_forfile(ProjectRecord *x, DataSpec *d, int16_t folder);
void *project_filechanged(ProjectRecord *x, const char *name, void *path);

// Consolidation, snapshots, clones and archives (project_consolidate.cpp,
// project_snapshot.cpp).
qlong project_consolidate_inplace(ProjectRecord *x, bool consolidate);
qlong project_snapshot(ProjectRecord *x);
// The project folder copied under the new name into the destination (0:
// the default projects folder), as a project of its own; null when refused.
object *clone_into(ProjectRecord *x, const char *newname, int16_t destination);
object *unpack_archive(const char *name, int16_t path);

// A device project's snapshot (project_device_snapshot.cpp): whether the
// head of a device document (its first `count` bytes, of a file of
// `filesize`) reaches its "ptch" chunk, every header inside both; the
// frozen device file and its archive written into the folder.
bool device_head_reaches_patcher(const uint8_t *head, size_t count, uint64_t filesize);
qerr project_freezedevice_and_ziptofile(ProjectRecord *x, const char *frozen, int16_t folder,
                                        const char *archive);
qlong project_device_snapshot(ProjectRecord *x);

// The device export (project_export.cpp): whether it can run, and
// running it (0, or -1 after an error).
qlong project_exportqdev_enabled(ProjectRecord *x);
qlong project_do_exportqdev(ProjectRecord *x);

// The view's model (project_viewmodel.cpp): categories travel as their
// name symbols; an unknown one gives -1 or null.
int category_index(const void *reference);
symbol *category_reference(int index);
DataSpec *view_item(ProjectRecord *x, const void *category, symbol *name);
void viewmodel_initclass(qorclass *c);
// The item and header menus (project_item_menu.cpp).
void itemmenu_initclass(qorclass *c);
// The details pane and the window's layout (project_details.cpp): the
// pane describes the item, else the header's category, else is emptied.
std::string details_text(ProjectRecord *x, DataSpec *d);
// At most 4,095 characters, never cut inside a character, entity or tag.
std::string details_cut(std::string text);
void project_setdetails(ProjectRecord *x, DataSpec *d, symbol *header);
void project_resized(ProjectRecord *x);
// Shows the file or folder in the platform's file manager.
void reveal_in_file_manager(int16_t folder, const char *name);
// The project window, which the view folder builds and fills in here:
// null shows none (the project used without an interface).
struct WindowService {
    void (*show)(ProjectRecord *x) = nullptr;
};
WindowService &window_service();
void project_window_show(ProjectRecord *x);
// The window's commands and inspectors (project_commands.cpp).
void commands_initclass(qorclass *c);
// Their names, which the window's view passes on to its owner.
std::vector<const char *> &command_names();
// The global search for a name with the loading patcher's folder skipped.
bool global_locate(const char *name, int16_t *where);
// Whether the project folder's tree holds the name; where it is.
bool tree_holds(ProjectRecord *x, const char *name, int16_t *where);

// The slot messages.
qlong pathslot_getprefsize(ProjectRecord *x);
void pathslot_getname(ProjectRecord *x, qlong row, symbol **out);
void pathslot_setname(ProjectRecord *x, qlong row, symbol *name);
void pathslot_getpath(ProjectRecord *x, qlong row, symbol **out);
void pathslot_setpath(ProjectRecord *x, qlong row, symbol *path);
qlong pathslot_getflags(ProjectRecord *x, qlong row);
void pathslot_setflags(ProjectRecord *x, qlong row, qlong flags);
qlong pathslot_isreadonly(ProjectRecord *x, qlong row);
void pathslot_addslot(ProjectRecord *x, qlong row, symbol *path, qlong flags, symbol *label);
void pathslot_removeslot(ProjectRecord *x, qlong row);
handle pathslot_listpaths(ProjectRecord *x);

} // namespace qor::project

/* The folder filter for callers outside the project: 1 when the folder
   `name` inside `folder` is left out of project walks (the project, or
   null, for its search-path slots; `deep` for the package check). */
extern "C" qlong project_folder_filtered_impl(object *project, int16_t folder, const char *name,
                                              qlong deep);
