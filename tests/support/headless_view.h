/*
** tests/support/headless_view.h
** The view the headless tests make: a patcher view with no window, as a
** box shows one, so no test opens a window it did not ask for.
*/
#pragma once

#include "patcherview/view/patcherview_object.h"

namespace qor::test {

inline object *headless_view(object *patcher) { return qor::patcherview_make(patcher, nullptr, 1); }

} // namespace qor::test
