/*
** dataview/console/qorwindow_rows.cpp
** The console's row list on the main thread: taking rows from the queue in
** chunks, joining rows posted in pieces, the tables of classes, patchers
** and posters of listed rows, deleting and clearing, and the notices that
** tell the views.
*/
#include "dataview/console/qorwindow.h"

#include "core/objects/object_serial.h"
#include "core/posting/post_sink.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

namespace {

// "add" and "clear" carry two zero words.
void tell(qorwindow *x, const char *message) {
    static void *const nothing[2] = {nullptr, nullptr};
    object_notify(x, gensym(message), const_cast<void **>(nothing));
}

// The console hears the patcher's "free", which takes it out of the table.
void record(qorwindow *x, Postrow *row) {
    // A row counts for the tables only while its poster can be found and its class name is known;
    // otherwise it stays in the list without an entry. The count for a class name not yet in the
    // table starts from zero.
    object *poster = postrow_poster(row);
    postrow_getname(row);
    if (!poster || !row->classname)
        return;
    qor::ConsoleState &s = *x->state;
    ++s.classes[row->classname];
    s.objects[row->serial] = poster;
    object *patcher = object_patcher(poster);
    // A patcher with an empty name is not recorded.
    if (!patcher || object_attr_getsym(patcher, gensym("name")) == gensym(""))
        return;
    const uint64_t serial = qor::object_serial(patcher);
    // The second member of what emplace returns is true only when the serial was not yet in the
    // table, so the console attaches once per patcher however many rows its objects post. A serial
    // of 0 is no key.
    if (serial && s.patchers.emplace(serial, patcher).second)
        object_attach_byptr_register(x, patcher, gensym("nobox"));
}

// Takes one row off its class's count and drops the entry when the count reaches zero. It reads
// the row, so it must run before the row is freed.
void unrecord(qorwindow *x, Postrow *row) {
    if (!postrow_poster(row) || !row->classname)
        return;
    auto &classes = x->state->classes;
    auto found = classes.find(row->classname);
    if (found != classes.end() && --found->second <= 0)
        classes.erase(found);
}

// The row joins the list and, from here on, belongs to it.
void list(qorwindow *x, Postrow *row) {
    x->state->rows.push_back(row);
    record(x, row);
}

bool same_poster(const Postrow *a, const Postrow *b) {
    return postrow_poster(a) == postrow_poster(b);
}

} // namespace

extern "C" {

// Takes over the rows handed in: a non-null row ends up listed, pending, or joined to the pending
// row and freed. The pieces "lo" and "ad" with POSTROW_PARTIAL, then "ed" with POSTROW_COMPLETE,
// become one listed row "loaded".
bool qorwindow_addrows(qorwindow *x, Postrow *const *rows, long count) {
    qor::ConsoleState &s = *x->state;
    bool changed = false;
    for (long i = 0; i < count; ++i) {
        Postrow *r = rows[i];
        if (!r)
            continue;
        Postrow *p = s.pending;
        const uint8_t flags = r->flags; // r may be freed by the joining below
        const bool ends =
            (flags & POSTROW_COMPLETE) || (p && (flags & POSTROW_ENDS_OTHER) && !same_poster(r, p));
        if (ends) {
            if (p) {
                postrow_appendtext(p, r);
                postrow_free(r);
                // A flush may have listed the pending row already; listing it again would have it
                // freed twice later.
                if (!p->added)
                    list(x, p);
                s.pending = nullptr;
            } else {
                list(x, r);
            }
            changed = true;
            continue;
        }
        bool kept = false;
        if (flags & POSTROW_PARTIAL) {
            if (p) {
                postrow_appendtext(p, r);
                postrow_free(r);
            } else {
                s.pending = r;
            }
            kept = true;
            changed = true;
        }
        // A flush shows the pending row before it is complete. It stays pending, so later pieces
        // still extend it in the list, and added marks that the list now owns it.
        if ((flags & POSTROW_FLUSH) && s.pending && !s.pending->added) {
            s.pending->added = 1;
            list(x, s.pending);
            changed = true;
        }
        if (!kept)
            postrow_free(r);
    }
    return changed;
}

void qorwindow_streamrows(const std::vector<Postrow *> &rows) {
    if (rows.empty() || qor::post_sink_installed())
        return;
    for (Postrow *row : rows)
        qor::post_stream(row->kind, row->text);
    qor::post_stream_flush();
}

void qorwindow_qfn(qorwindow *x) {
    if (!x)
        return;
    // Cleared before the dequeue, so that a post arriving during the pass can ask for another
    // drain.
    x->state->drain_requested.store(false, std::memory_order_release);
    // Borrowed for the pass: a client that drains again while it hears
    // "add" gets a buffer of its own.
    std::vector<Postrow *> taken;
    taken.swap(x->state->taken);
    taken.clear();
    const long chunk = qorwindow_getdequeuesize();
    if (taken.capacity() < static_cast<size_t>(chunk))
        taken.reserve(static_cast<size_t>(chunk));
    const int count = x->state->queue->dequeue(taken, static_cast<int>(chunk));
    if (count > 0) {
        // Streamed first: addrows may free a row once its text is joined to the pending one.
        qorwindow_streamrows(taken);
        if (qorwindow_addrows(x, taken.data(), static_cast<long>(taken.size())))
            tell(x, "add");
    }
    // A nested pass may have left a buffer of its own here; the larger of the two is kept.
    if (x->state->taken.capacity() < taken.capacity())
        x->state->taken.swap(taken);
    if (count == 0)
        return;
    // The rest waits for another pass. With a chunk of 128, 300 waiting rows take three: 128, 128
    // and 44.
    if (x->state->queue->waiting() > 0)
        qorwindow_qset(x);
}

// Views are told only when the number of rows differs from the last update. The data word is 1, or
// -1 when the error count has changed too; qorwindow_clear sends null.
void qorwindow_pvqfn(qorwindow *x) {
    if (!x)
        return;
    qor::ConsoleState &s = *x->state;
    const long rows = static_cast<long>(s.rows.size());
    if (rows == s.rows_at_update)
        return;
    s.rows_at_update = rows;
    const long errors = s.errors.load();
    long data = 1;
    if (errors != s.errors_at_update) {
        s.errors_at_update = errors;
        data = -1;
    }
    object_notify(x, gensym("qorwindow_updated"), reinterpret_cast<void *>(data));
}

void qorwindow_clear(qorwindow *x) {
    if (!x)
        return;
    qor::ConsoleState &s = *x->state;
    // A pending row that was listed goes with the list.
    if (s.pending && !s.pending->added)
        postrow_free(s.pending);
    // Forgotten before the list is freed, so that no later piece is appended to a freed row.
    s.pending = nullptr;
    for (Postrow *row : s.rows)
        postrow_free(row);
    s.rows.clear();
    s.errors = 0;
    s.rows_at_update = 0;
    s.errors_at_update = 0;
    object_notify(x, gensym("qorwindow_updated"), nullptr);
    tell(x, "clear");
}

void qorwindow_delete(qorwindow *x, const std::vector<Postrow *> &rows) {
    if (!x)
        return;
    qor::ConsoleState &s = *x->state;
    // The set makes the test for one row quick and a pointer given twice harmless. Pointers that
    // are not in the list are passed over, not freed.
    std::unordered_set<Postrow *> gone(rows.begin(), rows.end());
    // The kept rows hold their order at the front; the others gather at the end, where they are
    // freed and then cut off.
    auto keep = std::stable_partition(s.rows.begin(), s.rows.end(),
                                      [&](Postrow *row) { return !gone.count(row); });
    for (auto at = keep; at != s.rows.end(); ++at) {
        unrecord(x, *at);
        // A listed row that is still pending is not extended once deleted.
        if (*at == s.pending)
            s.pending = nullptr;
        postrow_free(*at);
    }
    s.rows.erase(keep, s.rows.end());
    tell(x, "clear");
}

char *qorwindow_gettext(Postrow *const *rows, long count) {
    std::string text;
    for (long i = 0; i < count; ++i) {
        Postrow *row = rows[i];
        if (!row)
            continue;
        symbol *name = postrow_getname(row);
        if (name->name[0]) {
            text += name->name;
            text += ": ";
        }
        text += row->text;
        text += '\n';
    }
    // The extra byte holds the final zero. A row named "foo" with the text "hi" gives "foo: hi\n",
    // 8 characters in a block of 9 bytes. With no rows the block holds an empty string; null means
    // the allocation failed.
    auto *out = static_cast<char *>(sysmem_newptr(static_cast<qlong>(text.size()) + 1));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

} // extern "C"
