/*
** files/loading/document_internal.h
** What the document loader's files share: the device-document load, the
** "#0".."#9" arguments of windows, and the loader's state for tests and
** for the load bangs.
*/
#pragma once

#include "qor/loader.h"

namespace qor {

/* The "qdev" case of the loader: a device document's patcher, or null. */
object *lowload_qdev(const char *name, int16_t path);

/* The ten symbols "#0" to "#9". */
void crosshatch(atom *args);

/* True while the outermost load runs. */
bool loader_inload();

/* Makes the JSON cache when there is none (true then); frees it. */
bool loader_cache_make();
void loader_cache_free();

/* How many patcher texts were parsed so far in this process. */
qlong loader_parsecount();

} // namespace qor
