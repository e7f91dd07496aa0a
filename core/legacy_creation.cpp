/*
** core/legacy_creation.cpp
** The built-in creation list. The legacy class interface that fills it is
** not part of the system yet, so the list holds no class: every lookup
** answers "no entry" and no external is ever being installed.
*/
#include "core/legacy_creation.h"

extern "C" {
object *g_qor_newest = nullptr;
}

namespace qor {
namespace {

// Entry 0 stands where a class list keeps its class entry; it carries no
// mark, so dispatch treats the receiver as an old-style object.
messlist g_creation_list[2] = {};
object g_creation_receiver = {&g_creation_list[1], OBJECT_MAGIC, nullptr, nullptr};

} // namespace

object *legacy_creation_receiver() { return &g_creation_receiver; }

messlist *legacy_creation_entry(symbol *) { return nullptr; }

int16_t legacy_install_path() { return 0; }

} // namespace qor
