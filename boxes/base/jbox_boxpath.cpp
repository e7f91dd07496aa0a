/*
** boxes/base/jbox_boxpath.cpp
** A box's path: the ids of the boxes that hold it, from the top-level
** patcher down, joined by "::", an indexed instance written "id.N".
** Saved parameter and window data keep it as a key, so a path too deep
** or too long answers the empty symbol: a cut path could name another
** box.
*/
#include "boxes/base/box_record.h"

#include "patcher/scripting/patcher_scripting.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <cstdint>
#include <deque>
#include <string>

namespace {

constexpr size_t kMaxIds = 1024;
constexpr size_t kMaxText = 2047;

symbol *sym(const char *text) { return gensym(text); }

symbol *id_of(object *box) {
    symbol *id = box ? reinterpret_cast<jbox *>(box)->b_id : nullptr;
    return id && id->name[0] ? id : nullptr;
}


object *obex_patcher(object *box) {
    void *p = nullptr;
    object_obex_lookup(box, sym("#P"), &p);
    return static_cast<object *>(p);
}

// The associated object's instance number for the patcher; 0 when it is
// no indexed instance.
qlong index_in(object *assoc, object *p) {
    if (!assoc || !zgetfn(assoc, sym("getindex")))
        return 0;
    return qlong(reinterpret_cast<intptr_t>(object_method(assoc, sym("getindex"), p)));
}


struct Level {
    object *holder = nullptr;
    qlong index = 0;
};

Level level_of(object *p) {
    object *assoc = qor::script_owner(p);
    Level l;
    l.index = index_in(assoc, p);
    if (l.index >= 1)
        l.holder = qor::script_obex_box(assoc);
    else if (assoc)
        l.holder = qor::script_owner_box(assoc);
    if (!l.holder)
        l.holder = jpatcher_get_box(p);
    return l;
}

// The ids from the top down; false when there are more than the limit.
bool collect(object *box, std::deque<std::string> *ids) {
    ids->push_front(id_of(box)->name);
    for (object *p = obex_patcher(box); p;) {
        Level l = level_of(p);
        symbol *id = id_of(l.holder);
        if (!id)
            return true;
        if (ids->size() == kMaxIds)
            return false;
        ids->push_front(l.index >= 1 ? std::string(id->name) + "." + std::to_string(l.index)
                                     : std::string(id->name));
        p = obex_patcher(l.holder);
    }
    return true;
}

} // namespace

extern "C" {

symbol *jbox_get_boxpath(object *box) {
    std::deque<std::string> ids;
    if (!box || !id_of(box) || !collect(box, &ids))
        return sym("");
    std::string text;
    for (const std::string &part : ids) {
        text += (text.empty() ? "" : "::") + part;
        if (text.size() > kMaxText)
            return sym("");
    }
    return sym(text.c_str());
}

} // extern "C"
