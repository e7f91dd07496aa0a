/*
** browser/snippets/snippet_drag.cpp
** A snippet file dragged over a patcher: whether the patcher takes it, by
** the patcher's class name space and the snippet's "type", and the drop,
** which pastes the file's boxes as one undoable edit. The answer for the
** last patcher and file is kept, as a drag asks again at every move; it
** is kept by the patcher's serial (which no other patcher is ever given)
** and the file's modification date, so a new patcher at a freed one's
** address, or a file written between two questions, is asked afresh.
*/
#include "browser/snippets/snippets.h"

#include "core/objects/object_serial.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/dragdrop/dragdrop_hooks.h"

#include "qor/attr.h"
#include "qor/dictionaryfile.h"
#include "qor/jpatchercontroller.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>

namespace qor::snippets {
namespace {

constexpr uint32_t kSnippetType = uint32_t('q') << 24 | uint32_t('S') << 16 |
                                  uint32_t('n') << 8 | uint32_t('p');

struct Answer {
    uint64_t patcher = 0;
    std::string item;
    uint64_t modified = 0;
    qlong wanted = 0;
    bool held = false;
};
Answer s_last;

// The snippet's "type", or empty; false when the file is no snippet.
bool snippet_type(const std::string &item, std::string &type, uint64_t &modified) {
    char name[PATH_CHARS_MAX];
    if (item.empty() || item.size() >= sizeof name)
        return false;
    std::strcpy(name, item.c_str());
    int16_t path = 0;
    uint32_t found = 0;
    if (locatefile_extended(name, &path, &found, &kSnippetType, 1) != QERR_NONE)
        return false;
    path_getfilemoddate(name, path, &modified);
    dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != QERR_NONE || !d)
        return false;
    object *patcher = nullptr, *info = nullptr;
    const bool ok =
        dictionary_getdictionary(d, gensym("patcher"), &patcher) == QERR_NONE && patcher &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(patcher), gensym("snippetinfo"),
                                 &info) == QERR_NONE &&
        info;
    if (ok) {
        symbol *s = nullptr;
        const char *text = nullptr;
        auto *i = reinterpret_cast<dictionary *>(info);
        if (dictionary_getstring(i, gensym("type"), &text) == QERR_NONE && text)
            type = text;
        else if (dictionary_getsym(i, gensym("type"), &s) == QERR_NONE && s)
            type = s->name;
    }
    object_free(d);
    return ok;
}

qlong takes(symbol *space, const std::string &type) {
    if (space == gensym("dsp.yez"))
        return type == "yezaudio";
    if (space == gensym("wug.yez"))
        return type == "yezplivet";
    return type.compare(0, 3, "yez") != 0;
}

// The file's modification date now, without reading it.
uint64_t modified_now(const std::string &item) {
    char name[PATH_CHARS_MAX];
    if (item.size() >= sizeof name)
        return 0;
    std::strcpy(name, item.c_str());
    int16_t path = 0;
    uint32_t found = 0;
    uint64_t date = 0;
    if (locatefile_extended(name, &path, &found, &kSnippetType, 1) == QERR_NONE)
        path_getfilemoddate(name, path, &date);
    return date;
}

} // namespace

} // namespace qor::snippets

using namespace qor::snippets;

extern "C" {

qlong jpatcher_wantsdrag_snippet(object *patcher, object *drag) {
    auto text = qor::dragdrop_hooks().getitemstring;
    const char *item = patcher && drag && text ? text(drag, 0, 0) : nullptr;
    if (!item || !item[0]) {
        s_last = Answer{};
        return 0;
    }
    const uint64_t serial = qor::object_serial(patcher);
    std::string wanted(item);
    if (wanted.size() > 512)
        wanted.resize(512);
    if (s_last.held && s_last.patcher == serial && s_last.item == wanted &&
        s_last.modified == modified_now(wanted))
        return s_last.wanted;
    std::string type;
    uint64_t modified = 0;
    if (!snippet_type(wanted, type, modified)) {
        s_last = Answer{};
        return 0;
    }
    const qlong answer = takes(object_attr_getsym(patcher, gensym("classnamespace")), type);
    s_last = Answer{serial, wanted, modified, answer, true};
    return answer;
}

void jpatcher_snippet_do_drop(object *patcher, object *view, const char *path, double x, double y) {
    object *c = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!c || !path)
        return;
    jpatchercontroller_setpatcherview(c, view);
    {
        qor::EditTransaction edit(c, gensym("drag"));
        jpatchercontroller_pastefileat(c, path, gensym("drag"), x, y);
    }
    jpatchercontroller_setpatcherview(c, nullptr);
}

void jpatcher_snippet_drop(object *patcher, object *drag, qlong index, object *view,
                           const char *path) {
    // Only a full path names a file this drop can be sure of.
    if (!patcher || !path || (!std::strchr(path, '/') && !std::strchr(path, '\\')))
        return;
    double x = 0, y = 0;
    if (auto where = qor::dragdrop_hooks().getlocation)
        where(drag, view, &x, &y);
    char native[PATH_CHARS_MAX];
    if (path_nameconform(path, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE)
        return;
    jpatcher_snippet_do_drop(patcher, view, native, x - 10, y - 10);
}

qlong jpatcher_wantsdrag_url(object *, object *, qlong, char *text) {
    if (text)
        text[0] = 0;
    return 0;
}

void jpatcher_drag_url(object *patcher, object *drag, qlong index) {
    char text[528] = "";
    jpatcher_wantsdrag_url(patcher, drag, index, text);
}

} // extern "C"
