/*
** runtime/application/documents/workspace_reveal.cpp
** The class "workspace" that documents, the preferences window and the
** file browser make by name to show a file or folder in the desktop's
** file manager: "revealinfinder" with a path id and a file name (empty
** for the folder itself); and "open" with a path id, a file name and the
** external editor to open the file in.
*/
#include "runtime/application/application_record.h"
#include "runtime/application/documents/document_messages.h"
#include "core/classes/class_record.h"
#include "platform/processes/editor_launch.h"
#include "platform/files/file_manager.h"
#include "platform/processes/url_launcher.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <string>

namespace {

qorclass *s_reveal_class = nullptr;

void *reveal_new() { return object_alloc(s_reveal_class); }

// The native name of a file in a folder, or of the folder ("/home/me/x",
// the root form: the absolute form keeps the volume name, which no other
// program reads); "" when the path id or the name is not one the path
// layer knows.
std::string native_name(int16_t path, const char *name) {
    char program[PATH_CHARS_MAX];
    char native[PATH_CHARS_MAX];
    if (path_topathname(path, name, program) != QERR_NONE ||
        path_nameconform(program, native, PATH_STYLE_NATIVE, PATH_TYPE_ROOT) != QERR_NONE)
        return "";
    return native;
}

void revealinfinder(object *x, qlong path, symbol *name) {
    const char *file = name ? name->name : "";
    const std::string native = native_name(static_cast<int16_t>(path), file);
    if (native.empty()) {
        object_error(x, "revealinfinder: no file %s in folder %ld", file, static_cast<long>(path));
        return;
    }
    if (file[0])
        qor::platform::file_manager_reveal(native);
    else
        qor::platform::folder_launch(native);
}

const char *editor_failure(qor::platform::EditorResult result) {
    switch (result) {
    case qor::platform::EDITOR_BAD_NAME:
        return "is neither a program name nor a full path";
    case qor::platform::EDITOR_BAD_FILE:
        return "cannot be given this file";
    default:
        return "could not be started";
    }
}

// The editor's name comes from a preference and may have been written by
// anyone who could edit that file: it is started directly, never through
// a shell, and a name that is not a plain program name or a full path is
// refused.
void open_in_editor(object *x, qlong path, symbol *name, symbol *editor) {
    const char *file = name ? name->name : "";
    const char *program = editor ? editor->name : "";
    const std::string native = file[0] ? native_name(static_cast<int16_t>(path), file) : "";
    if (native.empty()) {
        object_error(x, "open: no file %s in folder %ld", file, static_cast<long>(path));
        return;
    }
    const qor::platform::EditorResult result = qor::platform::editor_launch(program, native);
    if (result != qor::platform::EDITOR_STARTED)
        object_error(x, "open: the external editor \"%s\" %s", program, editor_failure(result));
}

// A "workspace" object is made for each request, as every caller does.
void send_reveal(int16_t path, const char *name) {
    object *ws = static_cast<object *>(object_new(gensym("nobox"), gensym("workspace")));
    if (!ws)
        return;
    atom args[2];
    atom_setlong(args, path);
    atom_setsym(args + 1, gensym(name));
    typedmess(ws, gensym("revealinfinder"), 2, args);
    object_free(ws);
}

} // namespace

namespace qor {

void qor_reveal(object *x, symbol *file) {
    if (!file)
        return;
    char name[PATH_CHARS_MAX];
    strncpy_zero(name, file->name, PATH_CHARS_MAX);
    int16_t path = 0;
    uint32_t type = 0;
    char full[PATH_CHARS_MAX];
    char leaf[PATH_CHARS_MAX];
    if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE ||
        path_topathname(path, name, full) != QERR_NONE ||
        path_frompathname(full, &path, leaf) != QERR_NONE) {
        object_warn(x, "Could not locate file at path %s", file->name);
        return;
    }
    send_reveal(path, leaf);
}

void qor_reveal_resources(object *, symbol *, qlong, atom *) {
    const int16_t support = path_getsupportpath();
    char full[PATH_CHARS_MAX];
    char leaf[PATH_CHARS_MAX];
    int16_t parent = 0;
    if (!support || path_topathname(support, "", full) != QERR_NONE)
        return;
    // The support folder's own name in the folder above it.
    std::string text = full;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    const size_t slash = text.find_last_of('/');
    if (slash == std::string::npos || slash + 1 >= text.size())
        return;
    const std::string above = text.substr(0, slash);
    strncpy_zero(leaf, text.c_str() + slash + 1, PATH_CHARS_MAX);
    if (path_frompathname(above.c_str(), &parent, nullptr) != QERR_NONE || !parent)
        return;
    send_reveal(parent, leaf);
}

void workspace_reveal_initclass() {
    if (s_reveal_class)
        return;
    qorclass *c =
        class_new("workspace", as_method(reveal_new), nullptr, sizeof(object), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(revealinfinder), "revealinfinder", ATOM_LONG, ATOM_SYM, 0);
    class_addmethod(c, as_method(open_in_editor), "open", ATOM_LONG, ATOM_SYM, ATOM_DEFSYM, 0);
    class_register(gensym("nobox"), c);
    s_reveal_class = c;
}

} // namespace qor
