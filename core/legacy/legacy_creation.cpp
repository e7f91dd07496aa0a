/*
** core/legacy/legacy_creation.cpp
** The built-in creation list, made once from the rows the standard
** objects supply (legacy_creation.h). The list is read from any thread
** that makes objects, so it is built whole before anyone sees it and never
** changes after.
*/
#include "core/legacy/legacy_creation.h"

#include "core/legacy/legacy_install.h"
#include "qor/symbol.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
object *g_qor_newest = nullptr;
}

namespace qor {
namespace {

// Entry 0 stands where a class list keeps its class entry; it carries no
// mark, so dispatch treats the receiver as an old-style object. The last
// entry is the null that ends every list.
messlist g_empty[2] = {};
object g_receiver = {&g_empty[1], OBJECT_MAGIC, nullptr, nullptr};
std::vector<messlist> *g_built_list = nullptr; // never freed (below)
std::atomic<bool> g_built{false};
std::mutex g_building;

void build() {
    std::lock_guard<std::mutex> hold(g_building);
    if (g_built.load(std::memory_order_relaxed))
        return;
    const CreationRows &source = legacy_creation_rows();
    if (!source.rows)
        return; // nothing supplies rows (yet): ask again next time
    // Never freed: a list handed out stays valid for the whole run.
    auto *list = new std::vector<messlist>(source.count + 2);
    for (size_t i = 0; i < source.count; i++) {
        messlist &m = (*list)[i + 1];
        m.m_sym = gensym(source.rows[i].name);
        m.m_fun = source.rows[i].constructor;
        std::memcpy(m.m_type, source.rows[i].types, sizeof m.m_type);
    }
    g_built_list = list;
    g_receiver.o_messlist = &(*list)[1];
    g_built.store(true, std::memory_order_release);
}

void ensure_built() {
    if (!g_built.load(std::memory_order_acquire))
        build();
}

} // namespace

CreationRows &legacy_creation_rows() {
    static CreationRows rows{};
    return rows;
}

object *legacy_creation_receiver() {
    ensure_built();
    return &g_receiver;
}

messlist *legacy_creation_entry(symbol *classname) {
    if (!classname)
        return nullptr;
    ensure_built();
    for (messlist *m = g_receiver.o_messlist; m->m_sym; ++m)
        if (m->m_sym == classname)
            return m;
    return nullptr;
}

int16_t legacy_install_path() { return install_loadingpath(); }

} // namespace qor
