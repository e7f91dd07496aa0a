/*
** patcher/storage/patcher_save.cpp
** jpatcher_saveto: a patcher written to its file. The document is made
** from the patcher's dictionary and written as JSON text through a
** temporary file put in place in one step, so a failed save leaves the
** old file; the patcher is then named after the file and its saved
** state moves to the top of its undo history, so that it reads clean.
** Its own file watcher rests while it writes its own file. A device, or
** any patcher saved under a device document's name, is packed as a device
** document in memory and written whole the same way: the bytes its
** project builds for a frozen device, else its own document with the
** project inside. A saved patcher may join the search path. Its objects
** hear of the save once it is done.
*/
#include "runtime/application/documents/device_document.h"
#include "files/handles/sysfile_atomic.h"
#include "files/json/json_file.h"
#include "files/paths/paths_hooks.h"
#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_bangs.h"
#include "patcher/document/patcher_document.h"
#include "patcher/patchers/filewatcher_client.h"
#include "patcher/patchers/filewatcher_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_project.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/filewatcher.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// A subpatcher without a file of its own is saved with the document that
// holds it.
object *document_of(object *p) {
    for (object *q = p; q;) {
        jpatcher *x = qor::patcher_record(q);
        if (!x || x->vol || !x->box)
            return q;
        object *parent = jpatcher_getparentpatcher(q);
        if (!parent)
            return q;
        q = parent;
    }
    return p;
}

// The running watcher of the patcher's own file, stopped (it is started
// again by watcher_restart), or null.
filewatchermanager *watcher_rest(jpatcher *x) {
    auto *client = reinterpret_cast<filewatcherclient *>(x->p_filewatcher);
    filewatchermanager *m = client ? client->c_manager : nullptr;
    if (!m || !m->m_started || !m->m_watcher)
        return nullptr;
    filewatcher_stop(m->m_watcher);
    m->m_started = 0;
    return m;
}

void watcher_restart(filewatchermanager *m) {
    if (m && filewatcher_start(m->m_watcher) == QERR_NONE)
        m->m_started = 1;
}

// A device whose files were frozen into it when it was loaded, or when
// it was last saved.
bool frozen_device(object *p, jpatcher *x) {
    void *frozen = nullptr;
    return x->project && jpatcher_filetype(p) == FOURCC('q', 'd', 'e', 'v') &&
           object_obex_lookup(p, gensym("frozen"), &frozen) == QERR_NONE && frozen;
}

// The project builds the frozen device's bytes; a build that leaves
// nothing (what a project builds today) has the patcher's own document
// packed instead.
qerr freeze_device(jpatcher *x, handle *built) {
    post("freezing device...");
    qerr err = QERR_NONE;
    if (zgetfn(x->project, gensym("buildtohandle")))
        err = qerr(reinterpret_cast<intptr_t>(
            object_method(x->project, gensym("buildtohandle"), built, qlong(1), qlong(0))));
    if (err != QERR_NONE || (*built && sysmem_handlesize(*built) <= 0)) {
        if (*built)
            sysmem_freehandle(*built);
        *built = nullptr;
    }
    if (err != QERR_NONE)
        return err;
    post("freeze complete");
    return QERR_NONE;
}

// A device document is asked for by the patcher's type or by the name.
bool device_name(const char *filename) {
    const size_t n = std::strlen(filename);
    if (n < 5)
        return false;
    std::string suffix(filename + n - 5);
    for (char &c : suffix)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return suffix == ".qdev";
}

// "Add Patchers to Search Path on Save": a saved patcher is found by name
// from then on, unless a project (which keeps its own files) is current.
void add_to_searchpath(object *p, const char *filename, int16_t path) {
    if (!preferences_getchar("savesingletons") || jpatcher_filetype(p) == FOURCC('q', 'S', 'n', 'p'))
        return;
    if (auto current = qor::paths_hooks().event_getproject; current && current(nullptr))
        return;
    char full[PATH_CHARS_MAX];
    if (path_topathname(path, filename, full) == QERR_NONE)
        path_addfile(full);
}

// The kind of device the project says it is.
uint32_t device_kind(object *project) {
    if (!project || !zgetfn(project, gensym("getqdevtype")))
        return qor::kDeviceAudio;
    const auto code = uint32_t(reinterpret_cast<uintptr_t>(
        object_method(project, gensym("getqdevtype"))));
    return code == qor::kDeviceMidi || code == qor::kDeviceInstrument ? code : qor::kDeviceAudio;
}

// The device document of the patcher's bytes, with the project's kind and
// its browser text as the annotation, written whole.
qerr write_device(jpatcher *x, const char *filename, int16_t path, const char *bytes,
                  qlong size) {
    if (size <= 0 || size > qor::kDeviceLargestPatcher) {
        error("jpatcher_saveto: %s cannot hold %lld bytes", filename, static_cast<long long>(size));
        return QERR_GENERIC;
    }
    symbol *text = x->project ? object_attr_getsym(x->project, gensym("browsertext")) : nullptr;
    std::string document =
        qor::device_document_head(device_kind(x->project), text && text->name[0] ? text->name : nullptr,
                                  uint32_t(size));
    document.append(bytes, size_t(size));
    return qor::sysfile_writebytes_atomic(filename, path, FOURCC('q', 'd', 'e', 'v'),
                                          document.data(), document.size(), 0);
}

// The patcher's document as JSON text, packed as a device.
qerr write_device_document(jpatcher *x, dictionary *document, const char *filename,
                           int16_t path) {
    handle text = qor::json_dictionarytext(document);
    if (!text)
        return QERR_OUTOFMEM;
    const qerr err = write_device(x, filename, path, *text, qlong(std::strlen(*text)));
    sysmem_freehandle(text);
    return err;
}

// A patcher that owns its project tells it where it now lives.
void tell_project(object *p, jpatcher *x, int16_t path) {
    if (!x->project || !x->p_projectowned)
        return;
    object_attr_setlong(x->project, gensym("pluginvol"), path);
    jpatcher_parentpatcher_changed(p, x->project);
}

bool same_file(jpatcher *x, const char *filename, int16_t path) {
    return x->filename && x->filename->name[0] && x->vol && x->vol == path &&
           std::strcmp(x->filename->name, filename) == 0;
}

} // namespace

extern "C" {

qerr jpatcher_saveto(object *p, object *view, const char *filename, int16_t path, qlong flags) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !filename || !filename[0])
        return QERR_GENERIC;
    x->p_saveview = nullptr;
    if (flags & 1) {
        p = document_of(p);
        x = qor::patcher_record(p);
    } else {
        x->p_saveview = view;
    }
    // A save hook writes the document its own way.
    if (x->saver) {
        handle h = nullptr;
        qlong done = 0;
        object_method(x->saver, gensym("goandsave"), p, &h, &done);
        if (h)
            sysmem_freehandle(h);
        if (done) {
            jpatcher_savebang(p);
            return QERR_NONE;
        }
    }
    const bool save_as = !same_file(x, filename, path);
    const qlong previous_savepath = x->p_savepath;
    x->p_savepath = path;
    handle frozen = nullptr;
    if (frozen_device(p, x)) {
        if (qerr built = freeze_device(x, &frozen); built != QERR_NONE) {
            x->p_savepath = previous_savepath;
            x->p_saveview = nullptr;
            return built;
        }
    }
    const bool device = frozen || jpatcher_filetype(p) == FOURCC('q', 'd', 'e', 'v') ||
                        device_name(filename);
    dictionary *document = frozen ? nullptr : dictionary_new();
    qerr err = frozen     ? qerr(QERR_NONE)
               : document ? jpatcher_appendtodictionary(p, document)
                          : qerr(QERR_OUTOFMEM);
    if (err == QERR_NONE) {
        filewatchermanager *resting = save_as ? nullptr : watcher_rest(x);
        if (frozen)
            err = write_device(x, filename, path, *frozen, sysmem_handlesize(frozen));
        else if (device)
            err = write_device_document(x, document, filename, path);
        else
            err = qor::json_writedictionary_file(document, filename, path);
        watcher_restart(resting);
    }
    x->p_savepath = previous_savepath;
    if (document)
        object_free(reinterpret_cast<object *>(document));
    if (frozen)
        sysmem_freehandle(frozen);
    x->p_saveview = nullptr;
    if (err != QERR_NONE) {
        error("jpatcher_saveto: error %d writing %s", int(err), filename);
        return err;
    }
    add_to_searchpath(p, filename, path);
    x->p_imported = 0;
    // A save-as of a subpatcher keeps the subpatcher's own name and state.
    // The dirty state is the undo history's: the saved state moves to its
    // top, for this patcher and the subpatchers saved with it.
    if (!(save_as && x->box)) {
        jpatcher_filename(p, filename, path);
        jpatchercontroller_documentsaved(p);
        if (auto rewrite = qor::patchers_hooks().snapshotlist_rewriteorigin;
            rewrite && save_as && jpatcher_get_snapshotlist(p))
            rewrite(jpatcher_get_snapshotlist(p), x->name);
    }
    if (!save_as)
        jpatcher_watchfile_ownwrite(p);
    x->p_importedfilename = gensym("");
    tell_project(p, x, path);
    jpatcher_savebang(p);
    return QERR_NONE;
}

} // extern "C"
