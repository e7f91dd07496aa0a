/*
** patcher/storage/patcher_save.cpp
** jpatcher_saveto: a patcher written to its file. The document is made
** from the patcher's dictionary and written as JSON text through a
** temporary file put in place in one step, so a failed save leaves the
** old file; the patcher is then named after the file and marked clean.
** Its own file watcher rests while it writes its own file.
*/
#include "files/json/json_file.h"
#include "patcher/document/patcher_document.h"
#include "patcher/patchers/filewatcher_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/dictionary.h"
#include "qor/filewatcher.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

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
        if (done)
            return QERR_NONE;
    }
    const bool save_as = !same_file(x, filename, path);
    const qlong previous_savepath = x->p_savepath;
    x->p_savepath = path;
    dictionary *document = dictionary_new();
    qerr err = document ? jpatcher_appendtodictionary(p, document) : QERR_OUTOFMEM;
    if (err == QERR_NONE) {
        filewatchermanager *resting = save_as ? nullptr : watcher_rest(x);
        err = qor::json_writedictionary_file(document, filename, path);
        watcher_restart(resting);
    }
    x->p_savepath = previous_savepath;
    if (document)
        object_free(reinterpret_cast<object *>(document));
    x->p_saveview = nullptr;
    if (err != QERR_NONE) {
        error("jpatcher_saveto: error %d writing %s", int(err), filename);
        return err;
    }
    x->p_imported = 0;
    // A save-as of a subpatcher keeps the subpatcher's own name and state.
    if (!(save_as && x->box)) {
        jpatcher_filename(p, filename, path);
        jpatcher_set_dirty(p, 0);
    }
    x->p_importedfilename = gensym("");
    return QERR_NONE;
}

} // extern "C"
