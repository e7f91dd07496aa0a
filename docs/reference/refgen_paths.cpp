/*
** docs/reference/refgen_paths.cpp
** The folders the reference-page generator reads its sources from,
** writes its pages to and keeps its tests in, as the application object
** was last told them.
*/
#include "docs/reference/refpage.h"

namespace {

qor::RefgenPaths s_paths{};

} // namespace

namespace qor {

RefgenPaths refgen_paths() { return s_paths; }

} // namespace qor

extern "C" {

void object_refpage_setsourcepath(symbol *s) { s_paths.source = s; }
void object_refpage_setdestinationpath(symbol *s) { s_paths.destination = s; }
void object_refpage_settestpath(symbol *s) { s_paths.test = s; }

} // extern "C"
