/*
** patcherview/view/view_hooks.cpp
** The one table of the views' hooks, empty until the folders above fill
** it.
*/
#include "patcherview/view/view_hooks.h"

namespace qor {

namespace {
constinit ViewHooks hooks{};
} // namespace

ViewHooks &view_hooks() { return hooks; }

} // namespace qor
