/*
** docs/text_window_open.cpp
** The text editor as the document loader's fallback: a file that is no
** document is opened as text in a new text window titled with its name,
** and a binary message buffer that is no document is shown as its text.
** Text windows have no window on screen yet, so nothing closes them: the
** ones opened for the loader are kept for the rest of the run.
*/
#include "docs/text_window_open.h"

#include "docs/text_window.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_kept_lock;
std::vector<object *> *g_kept = nullptr;

void keep(object *window) {
    if (!window)
        return;
    std::lock_guard<std::mutex> hold(g_kept_lock);
    if (!g_kept)
        g_kept = new std::vector<object *>;
    g_kept->push_back(window);
}

std::string handle_text(handle h) {
    const qlong size = h ? sysmem_handlesize(h) : 0;
    if (size <= 0 || !*h)
        return {};
    std::string text(*h, size_t(size));
    // The handle may carry the zero that ends it.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// The file's text as UTF-8, or false when it is not text.
bool read_text(const char *name, int16_t path, std::string &text) {
    filehandle f = nullptr;
    if (path_opensysfile(name, path, &f, PATH_READ_PERM) != QERR_NONE)
        return false;
    handle h = sysmem_newhandle(0);
    const bool ok = h && sysfile_readtextfile(f, h, 0, 0) == QERR_NONE;
    sysfile_close(f);
    if (ok)
        text = handle_text(h);
    if (h)
        sysmem_freehandle(h);
    return ok;
}

object *window_with(const std::string &text, const char *title) {
    object *w = vov_new(nullptr, 0);
    if (!w)
        return nullptr;
    object_method(w, gensym("settext"), text.c_str(), gensym("utf-8"));
    object_attr_setsym(w, gensym("title"), gensym(title ? title : ""));
    return w;
}

} // namespace

extern "C" {

object *vov_openfile(const char *name, int16_t path) {
    if (!name || !name[0])
        return nullptr;
    std::string text;
    if (!read_text(name, path, text)) {
        error("%s: can't open as text", name);
        return nullptr;
    }
    return window_with(text, name);
}

object *vov_binbuf(binbuf *b, const char *title) {
    if (!b)
        return nullptr;
    handle h = sysmem_newhandle(0);
    qlong size = 0;
    std::string text;
    if (h && binbuf_totext(b, h, &size) == QERR_NONE && size > 0 && *h)
        text.assign(*h, size_t(size));
    if (h)
        sysmem_freehandle(h);
    return window_with(text, title);
}

} // extern "C"

namespace qor {

void textwindow_open_kept(const char *name, int16_t path) { keep(vov_openfile(name, path)); }

void textwindow_binbuf_kept(binbuf *b, const char *name) { keep(vov_binbuf(b, name)); }

} // namespace qor
