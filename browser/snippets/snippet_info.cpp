/*
** browser/snippets/snippet_info.cpp
** The "snippetinfo" of a patcher's boxes: its default name, the kind of
** patcher it belongs to, the classes it uses, its tags, its description
** and its picture. Tags follow a fixed order whatever the order of the
** boxes; "tags" and "description" already there are kept, as the user
** may have written them. A patcher written to its document refreshes its
** information first and tells the file browser after.
*/
#include "browser/snippets/snippet_internal.h"
#include "browser/snippets/snippets.h"

#include "boxes/base/box_record.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/patchers/patcher_object.h"
#include "patcherview/view/patcherview_image.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace qor::snippets {
namespace {

enum Tag { kMidi, kJavascript, kJava, kAudio, kVideo, kOpengl, kQ4l, kYez, kTagCount };
constexpr const char *kTagNames[kTagCount] = {"midi",  "javascript", "java", "audio",
                                              "video", "opengl",     "q4l",  "yez"};

bool starts(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The tags a class gives: tested once for each class met.
void tag_class(object *o, const char *name, bool (&tags)[kTagCount]) {
    if (std::strstr(name, "midi") || zgetfn(o, gensym("inportdeleted")) ||
        zgetfn(o, gensym("outportdeleted")))
        tags[kMidi] = true;
    if (starts(name, "js"))
        tags[kJavascript] = true;
    if (starts(name, "wqj"))
        tags[kJava] = true;
    if (std::strchr(name, '~'))
        tags[kAudio] = true;
    if (starts(name, "wug.gl."))
        tags[kOpengl] = true;
    else if (starts(name, "wug."))
        tags[kVideo] = true;
    if (starts(name, "live."))
        tags[kQ4l] = true;
}

// The boxes of a large patcher lie far apart and the walk reads three
// lines of each (the box's class, its held object, the held object's
// class): asked for some boxes ahead, they come at once instead of one
// wait after the other. The held object of a box is read once its box
// has come.
constexpr qlong kBoxesAhead = 12, kHeldAhead = 6;

void prefetch_ahead(atom *boxes, qlong i, qlong count) {
    if (i + kBoxesAhead < count) {
        const auto *box = static_cast<const char *>(atom_getobj(boxes + i + kBoxesAhead));
        __builtin_prefetch(box);
        __builtin_prefetch(box + offsetof(jbox, b_object));
    }
    if (i + kHeldAhead < count)
        if (auto *box = static_cast<jbox *>(atom_getobj(boxes + i + kHeldAhead)); box && box->b_object)
            __builtin_prefetch(box->b_object);
}

std::string default_name(object *patcher) {
    object *top = jpatcher_get_toppatcher(patcher);
    if (!top)
        top = patcher;
    const char *from = "untitled patcher";
    if (symbol *file = jpatcher_get_filename(top); file && file->name[0])
        from = file->name;
    else if (symbol *name = jpatcher_get_name(top); name && name->name[0])
        from = name->name;
    char text[1024];
    std::snprintf(text, sizeof text, "Untitled Snippet (from %s)", from);
    return text;
}

bool has_text(dictionary *d, const char *key) {
    const char *text = nullptr;
    symbol *s = nullptr;
    if (dictionary_getstring(d, gensym(key), &text) == QERR_NONE && text)
        return true;
    return dictionary_getsym(d, gensym(key), &s) == QERR_NONE && s;
}

std::string picture_of(object *view, qlong count, atom *boxes) {
    if (!view || count <= 0)
        return {};
    t_jsurface *surface =
        patcherview_getexportimagesurface_ex(view, 0, count, boxes, 1, 1, qrect{0, 0, 0, 0});
    if (!surface)
        return {};
    char *text = nullptr;
    unsigned long length = 0;
    jgraphics_write_image_surface_to_base64(surface, 0, &text, &length);
    jgraphics_surface_destroy(surface);
    std::string out = text ? std::string(text, length) : std::string();
    if (text)
        sysmem_freeptr(text);
    return out;
}

std::string make_stock_image() {
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 256, 256);
    if (!surface)
        return {};
    t_jgraphics *g = jgraphics_create(surface);
    jgraphics_set_source_rgba(g, 0.93, 0.93, 0.93, 1);
    jgraphics_rectangle(g, 0, 0, 256, 256);
    jgraphics_fill(g);
    // Three boxes joined by two lines: a snippet without a picture.
    jgraphics_set_source_rgba(g, 0.55, 0.55, 0.58, 1);
    for (const double y : {40.0, 112.0, 184.0})
        jgraphics_rectangle_rounded(g, 64, y, 128, 32, 6, 6);
    jgraphics_fill(g);
    jgraphics_rectangle(g, 92, 72, 3, 40);
    jgraphics_rectangle(g, 92, 144, 3, 40);
    jgraphics_fill(g);
    jgraphics_destroy(g);
    char *text = nullptr;
    unsigned long length = 0;
    jgraphics_write_image_surface_to_base64(surface, 0, &text, &length);
    jgraphics_surface_destroy(surface);
    std::string out = text ? std::string(text, length) : std::string();
    if (text)
        sysmem_freeptr(text);
    return out;
}

} // namespace

const std::string &stock_image() {
    static const std::string image = make_stock_image();
    return image;
}

} // namespace qor::snippets

using namespace qor::snippets;

extern "C" {

qerr jpatcher_getsnippetinfo(object *patcher, object *view, dictionary *info, qlong count,
                             atom *boxes) {
    if (!patcher || !info)
        return QERR_GENERIC;
    if (!view)
        view = jpatcher_get_firstview(patcher);
    atom *owned = nullptr;
    if (count <= 0 || !boxes) {
        count = 0;
        jpatcher_getboxes(patcher, &count, &owned);
        boxes = owned;
    }
    if (!dictionary_hasentry(info, gensym("name")))
        dictionary_appendstring(info, gensym("name"), default_name(patcher).c_str());

    symbol *space = object_attr_getsym(patcher, gensym("classnamespace"));
    const char *kind_tag = nullptr;
    if (!space || space == gensym("box") || !space->name[0]) {
        dictionary_deleteentry(info, gensym("type"));
    } else if (space == gensym("dsp.yez")) {
        dictionary_appendsym(info, gensym("type"), gensym("yezaudio"));
        kind_tag = "yezaudio";
    } else if (space == gensym("wug.yez")) {
        dictionary_appendsym(info, gensym("type"), gensym("yezplivet"));
        kind_tag = "yezplivet";
    } else if (space == gensym("welk")) {
        dictionary_appendsym(info, gensym("type"), gensym("welk"));
        kind_tag = "welk";
    } else {
        object_error(patcher, "unknown class name space %s", space->name);
    }

    bool tags[kTagCount] = {};
    symbol *const yez = gensym("yez");
    std::vector<symbol *> classes;
    std::unordered_set<symbol *> seen;
    for (qlong i = 0; i < count; i++) {
        prefetch_ahead(boxes, i, count);
        auto *box = static_cast<object *>(atom_getobj(boxes + i));
        // The held object straight from the box record: through the
        // "object" attribute each box cost an atom array made and freed.
        object *o = box ? jbox_getobject(box) : nullptr;
        symbol *name = o ? object_classname(o) : nullptr;
        if (!name || !name->name[0])
            continue;
        if (seen.insert(name).second) {
            classes.push_back(name);
            tag_class(o, name->name, tags);
        }
        // An attribute an object may have of its own, asked until one has.
        if (!tags[kYez] && object_attr_get(o, yez))
            tags[kYez] = true;
    }
    std::string objects;
    for (symbol *c : classes)
        objects += (objects.empty() ? "" : ", ") + std::string(c->name);
    dictionary_appendstring(info, gensym("objects"), objects.c_str());

    if (!has_text(info, "tags")) {
        std::string text;
        for (int t = 0; t < kTagCount; t++)
            if (tags[t])
                text += (text.empty() ? "" : ", ") + std::string(kTagNames[t]);
        if (kind_tag)
            text += (text.empty() ? "" : ", ") + std::string(kind_tag);
        dictionary_appendstring(info, gensym("tags"), text.c_str());
    }
    if (!has_text(info, "description")) {
        qrect span{0, 0, 0, 0};
        if (count > 0)
            jpatcher_boxspan(patcher, view, count, boxes, &span);
        char text[256];
        std::snprintf(text, sizeof text, "%d x %d, containing %ld %s", int(span.width),
                      int(span.height), long(count), count == 1 ? "object" : "objects");
        dictionary_appendstring(info, gensym("description"), text);
    }
    std::string image = picture_of(view, count, boxes);
    if (image.empty())
        image = stock_image();
    dictionary_appendstring(info, gensym("image"), image.c_str());
    if (owned)
        sysmem_freeptr(owned);
    return QERR_NONE;
}

} // extern "C"
