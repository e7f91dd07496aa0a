/*
** core/posting/posting_hooks.cpp
** Posting's hook table: empty until the folders above fill it.
*/
#include "core/posting/posting_hooks.h"

namespace qor {
namespace {

constinit PostingHooks g_hooks{};

} // namespace

PostingHooks &posting_hooks() { return g_hooks; }

} // namespace qor
