/*
** platform/files/bundle_resources.h
** Bundles: folders of resources (the application's share/qor, or an
** external object's folder) whose files are looked up by name and a list
** of extensions and read whole.
*/
#pragma once

#include <cstddef>
#include <string>

struct _qbundle {
    std::string folder; // native path, no trailing slash
};

namespace qor {

/* A bundle over the native folder; free it with bundle_free. Null for an
   empty name. */
_qbundle *bundle_create(const char *folder);
void bundle_free(_qbundle *bundle);

/* Looks for "<folder>/<name>.<ext>" for each extension in order, then
   "<folder>/<name>", and reads the first regular file found whole into
   `bytes`. False when none is found or it cannot be read; a name that
   is empty or leaves the folder ('/' or "..") is never looked up. */
bool bundle_resource_read(const _qbundle &bundle, const char *name, const char *const *extensions,
                          size_t count, std::string &bytes);

} // namespace qor
