/*
** runtime/application/documents/document_hooks.cpp
** The one table of the document handlers' hooks, empty until the
** folders above fill it.
*/
#include "runtime/application/documents/document_hooks.h"

namespace qor {

namespace {
constinit DocumentHooks hooks{};
} // namespace

DocumentHooks &document_hooks() { return hooks; }

} // namespace qor
