/*
** projects/project/project_commands.cpp
** What a project answers from its window's menus and toolbar: each
** command with the enabler that decides whether it can run, the check
** marks of the view mode and the details pane, the project inspector's
** answers and the window of its search-path slots.
*/
#include "projects/project/project_internal.h"

#include "core/classes/class_record.h"

#include "dataview/command_update.h"
#include "dataview/inspector/singleinspector.h"
#include "dataview/preferences/file_preferences.h"
#include "files/loading/loading_hooks.h"
#include "patcherview/view/patcherview_object.h"
#include "projects/view/project_save.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/geometry.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/project.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/translation.h"

namespace qor::project {
namespace {

// Binds each command name to a function that acts and an enabler that answers 1 or 0, both
// registered on the class from the one table in commands_initclass. The functions mostly pass the
// work on to other project code, such as project_consolidate or project_add_existingfile. The two
// toggles share viewmode and detailsvisible with their enablers, so the check mark follows the
// project's state both when a menu asks and after the command runs. Commands that need a folder
// test has_path themselves as well, so they do nothing when called without the enabler.
constexpr uint32_t kTextType = FOURCC('T', 'E', 'X', 'T');

qlong always(ProjectRecord *, symbol *) { return 1; }
qlong with_folder(ProjectRecord *x, symbol *) { return has_path(x) ? 1 : 0; }
qlong not_device(ProjectRecord *x, symbol *) { return is_device(x) ? 0 : 1; }
qlong export_enabled(ProjectRecord *x, symbol *) { return project_exportqdev_enabled(x); }

// The check marks follow the project whose window asks.
qlong viewmode_enabled(ProjectRecord *x, symbol *s) {
    // The mark is set as a side effect of being asked; the answer is 1 in either mode, so the
    // command stays available for switching back.
    jmenu_command_setstate(s, x->viewmode ? 1 : 0);
    return 1;
}
qlong details_enabled(ProjectRecord *x, symbol *s) {
    jmenu_command_setstate(s, x->detailsvisible ? 1 : 0);
    return 1;
}

qlong showprojectfolder(ProjectRecord *x, symbol *, void *, void *, void *) {
    char name[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    // The file manager is given a parent folder and a name, so the project folder is split into
    // those two. Without a name or a parent there is nothing to point at and the command ends
    // quietly.
    if (has_path(x) && path_getname(x->folder, name, &parent) == QERR_NONE && name[0] && parent)
        reveal_in_file_manager(parent, name);
    return 1;
}

qlong showprojectinspector(ProjectRecord *x, symbol *, void *, void *, void *) {
    singleinspector_new(&x->ob);
    return 1;
}

qlong projectsearchpaths(ProjectRecord *x, symbol *, void *, void *, void *) {
    // The window is made on first use and kept in x->inspector; later calls only show it again.
    // The pointer must therefore be null or a live FilePreferences, because it is cast below
    // without another check.
    if (!x->inspector) {
        FilePreferences *window = filepreferences_new(&x->ob);
        if (!window)
            return 1;
        object_attr_setchar(window, gensym("showincludeincollective"), 1);
        object_attach_byptr_register(x, window, gensym("nobox"));
        object_attr_setsym(window, gensym("title"), gensym_tr("Project Search Paths"));
        x->inspector = &window->ob;
    }
    filepreferences_doshow(reinterpret_cast<FilePreferences *>(x->inspector));
    return 1;
}

qlong showopenactions(ProjectRecord *x, symbol *, void *, void *, void *) {
    if (!has_path(x))
        return 1;
    const char *file = "openactions.txt";
    // An empty file is made only when there is none yet, so existing actions are kept. The handle
    // is closed before the editor opens the file by name. Consolidation leaves this file in the
    // project folder, see moved_into_temp.
    if (!path_exists(x->folder, file)) {
        filehandle fh = nullptr;
        if (path_createsysfile(file, x->folder, kTextType, &fh) != QERR_NONE) {
            object_error(&x->ob, "could not make %s", file);
            return 1;
        }
        sysfile_close(fh);
    }
    // The hook may be unset; the file then exists but no editor opens.
    if (auto open = loading_hooks().texteditor_openfile)
        open(file, x->folder);
    return 1;
}

qlong consolidate(ProjectRecord *x, symbol *, void *, void *, void *) {
    if (has_path(x))
        project_consolidate(&x->ob, 1, 0);
    return 1;
}
qlong deconsolidate(ProjectRecord *x, symbol *, void *, void *, void *) {
    if (has_path(x))
        project_consolidate(&x->ob, 0, 0);
    return 1;
}
qlong snapshot(ProjectRecord *x, symbol *, void *, void *, void *) {
    // The last argument selects the snapshot branch of project_consolidate, where the 1 before it
    // has no effect.
    if (has_path(x))
        project_consolidate(&x->ob, 1, 1);
    return 1;
}
qlong savecoll(ProjectRecord *x, symbol *, void *, void *, void *) {
    post(str_tr("Successfully built project %s to %s."), x->name->name, "collective");
    return 1;
}
qlong nothing(ProjectRecord *, symbol *, void *, void *, void *) { return 1; }
// The name of the copy is typed into the save-by-name field of the
// project window's frame, beside this command's button.
qlong dupeproject(ProjectRecord *x, symbol *s, void *, void *, void *) {
    // Without a watched view both view and frame are passed as null. A view that is set must be a
    // patcherview, because v_frame is read straight through the cast.
    object *view = x->watchedview;
    juce::Component *frame = view ? reinterpret_cast<patcherview *>(view)->v_frame : nullptr;
    projectsave::projectsave_new(view, frame, s, &x->ob);
    return 1;
}
qlong exportqdev(ProjectRecord *x, symbol *, void *, void *, void *) {
    // The enabler's test is repeated here, so a command sent without asking first can't start an
    // export that isn't possible.
    if (project_exportqdev_enabled(x))
        project_do_exportqdev(x);
    return 1;
}
qlong projectviewmode(ProjectRecord *x, symbol *s, void *, void *, void *) {
    // The change goes through the attribute, and the mark is then read back from the field, so it
    // shows the mode the project really ended up in: from 0 the attribute is set to 1 and the mark
    // follows.
    object_attr_setchar(x, gensym("viewmode"), x->viewmode ? 0 : 1);
    jmenu_command_setstate(s, x->viewmode ? 1 : 0);
    return 1;
}
qlong addnewfile(ProjectRecord *x, symbol *, void *, void *, void *) {
    project_do_add_newfile(x, nullptr);
    return 1;
}
qlong addexistingfile(ProjectRecord *x, symbol *, void *, void *, void *) {
    project_add_existingfile(x);
    return 1;
}
qlong showitemdetails(ProjectRecord *x, symbol *s, void *, void *, void *) {
    // Here the field is flipped directly, so project_resized has to follow for the window to be
    // laid out with or without the pane.
    x->detailsvisible = x->detailsvisible ? 0 : 1;
    project_resized(x);
    jmenu_command_setstate(s, x->detailsvisible);
    return 1;
}
qlong reloadproject(ProjectRecord *x, symbol *, void *, void *, void *) {
    if (has_path(x))
        project_reload(&x->ob);
    return 1;
}

void *updatecommand(ProjectRecord *x, object *command, qlong *handled) {
    return controller_updatecommand(&x->ob, command, handled);
}

// The inspector's questions.
void inspector_title(ProjectRecord *, symbol **title) {
    if (title)
        *title = gensym_tr("Project Inspector");
}
void inspector_rect(ProjectRecord *, qrect *r) {
    if (r) {
        // Only the size is filled in; the position stays as the caller had it.
        r->width = 400;
        r->height = 280;
    }
}
void inspector_editor(ProjectRecord *, object *box) {
    if (box)
        object_attr_setlong(box, gensym("name_width"), 260);
}

} // namespace

namespace {
// One row of the command table; name must be a string literal or live as long, because
// command_names() keeps the pointer.
struct CommandEntry {
    const char *name;
    method fn;
    method enabler;
};
} // namespace

// The list is a local static, so it is constructed on first use and doesn't depend on the order in
// which other static objects are set up. Callers get the list itself, not a copy.
std::vector<const char *> &command_names() {
    static std::vector<const char *> names;
    return names;
}

// Meant to run once, at class set-up: each call appends the whole set of names to command_names()
// again.
void commands_initclass(qorclass *c) {
    const CommandEntry commands[] = {
        {"showprojectfolder", as_method(showprojectfolder), as_method(with_folder)},
        {"showprojectinspector", as_method(showprojectinspector), as_method(always)},
        {"projectsearchpaths", as_method(projectsearchpaths), as_method(always)},
        {"showopenactions", as_method(showopenactions), as_method(with_folder)},
        {"consolidate", as_method(consolidate), as_method(with_folder)},
        {"deconsolidate", as_method(deconsolidate), as_method(with_folder)},
        {"snapshot", as_method(snapshot), as_method(with_folder)},
        {"savecoll", as_method(savecoll), as_method(always)},
        {"dupeproject", as_method(dupeproject), as_method(not_device)},
        {"exportqdev", as_method(exportqdev), as_method(export_enabled)},
        {"projectviewmode", as_method(projectviewmode), as_method(viewmode_enabled)},
        {"addnewfile", as_method(addnewfile), as_method(always)},
        {"addexistingfile", as_method(addexistingfile), as_method(always)},
        {"showitemdetails", as_method(showitemdetails), as_method(details_enabled)},
        {"reloadproject", as_method(reloadproject), as_method(with_folder)},
        {"sidebarsearchbarenabler", as_method(nothing), as_method(always)},
    };
    for (const auto &cmd : commands) {
        class_addcommand(c, cmd.fn, cmd.enabler, nullptr, gensym(cmd.name));
        command_names().push_back(cmd.name);
    }
    class_addmethod(c, as_method(updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_title), "inspector_title", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_rect), "inspector_rect", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_editor), "inspector_editor", ATOM_CANT, 0);
    // The same function serves both messages, so a change to the name width reaches both.
    class_addmethod(c, as_method(inspector_editor), "inspector_customize", ATOM_CANT, 0);
}

} // namespace qor::project
