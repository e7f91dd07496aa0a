/*
** dataview/console/postrow.cpp
** Making, joining and freeing console rows, the name a row shows for its
** poster, and whether that poster still lives. A row is made on whatever
** thread posted; it reads its poster's class name there and nothing else,
** and is named on the main thread when it is listed.
*/
#include "dataview/console/postrow.h"

#include "core/objects/object_serial.h"
#include "core/posting/post_sink.h"
#include "qor/clock.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

char *copy_text(const char *text, size_t length) {
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<qlong>(length) + 1));
    if (!copy)
        return nullptr;
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// The container class shows as what users call it.
symbol *shown(symbol *name) {
    static symbol *const jpatcher = gensym("jpatcher");
    static symbol *const patcher = gensym("patcher");
    return name == jpatcher ? patcher : name;
}

} // namespace

extern "C" {

Postrow *postrow_new(object *ob, long kind, long flags, const char *text, long value,
                     object *loop) {
    auto *row = static_cast<Postrow *>(sysmem_newptrclear(sizeof(Postrow)));
    if (!row)
        return nullptr;
    row->text = copy_text(text ? text : "", qor::post_linelength(text));
    if (!row->text) {
        sysmem_freeptr(row);
        return nullptr;
    }
    if (ob && !object_isnogood(ob)) {
        row->reference = ob;
        row->serial = qor::object_serial(ob);
        row->classname = object_classname(ob);
    }
    row->kind = static_cast<int8_t>(kind);
    row->flags = static_cast<uint8_t>(flags);
    row->value = value;
    row->loop = loop;
    clock_getftime(&row->time);
    return row;
}

void postrow_free(Postrow *row) {
    if (!row)
        return;
    sysmem_freeptr(row->text);
    sysmem_freeptr(row);
}

void postrow_appendtext(Postrow *row, const Postrow *other) {
    if (!row || !other)
        return;
    const size_t head = std::strlen(row->text), tail = std::strlen(other->text);
    const size_t gap = head ? 1 : 0;
    auto *joined = static_cast<char *>(sysmem_newptr(static_cast<qlong>(head + gap + tail + 1)));
    if (!joined)
        return;
    std::memcpy(joined, row->text, head);
    if (gap)
        joined[head] = ' ';
    std::memcpy(joined + head + gap, other->text, tail + 1);
    sysmem_freeptr(row->text);
    row->text = joined;
}

object *postrow_poster(const Postrow *row) {
    if (!row || !row->reference)
        return nullptr;
    return qor::object_byserial(row->serial) == row->reference ? row->reference : nullptr;
}

symbol *postrow_getname(Postrow *row) {
    if (!row)
        return gensym("");
    if (!row->name) {
        if (object *poster = postrow_poster(row))
            row->name = shown(postrow_refname(poster));
        else
            row->name = row->classname ? shown(row->classname) : gensym("");
    }
    return row->name;
}

symbol *postrow_refname(void *x) {
    if (!x || object_isnogood(x))
        return gensym("");
    symbol *name = nullptr;
    object_method(x, gensym("postname"), &name);
    return name && name != gensym("") ? name : object_classname(x);
}

} // extern "C"
