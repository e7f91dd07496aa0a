/*
** boxes/base/fresh_box_flag.cpp
** The fresh-box flag: the object box sets it (with "#B" bound to itself)
** just before it makes its object from its text; the allocation of that
** object reads and clears it to learn which box holds it. Boxes are made on
** the main thread, where patchers load.
*/
#include "boxes/boxes_entries.h"

#include <atomic>

namespace qor {

static std::atomic<bool> freshbox{false};

void freshbox_set(bool fresh) { freshbox.store(fresh, std::memory_order_relaxed); }

bool freshbox_take() { return freshbox.exchange(false, std::memory_order_relaxed); }

} // namespace qor
