/*
** graphics/images/image_resources.cpp
** Images and data read from a bundle's resources.
*/
#include "graphics/images/images.h"
#include "platform/files/bundle_resources.h"

#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/sysmem.h"

#include <cstring>
#include <vector>

namespace qor {

// The null tests must come first, since the bundle is dereferenced for the call.
bool resource_read(const _qbundle *bundle, const char *name, const char *const *extensions,
                   size_t count, std::string &bytes) {
    return bundle && name && bundle_resource_read(*bundle, name, extensions, count, bytes);
}

} // namespace qor

extern "C" {

// The result is QERR_NONE whether or not a resource was found. Success shows only in data and
// size, which stay untouched otherwise, so the caller should set them to null and 0 beforehand.
qerr jgraphics_get_resource_data(const t_qbundle *bundle, const char *name, qlong count, atom *argv,
                                 void **data, unsigned long *size) {
    if (!bundle || !name || !data || !size || count < 0 || (count && !argv))
        return QERR_NONE;
    qor::edge(0, [&] {
        std::vector<const char *> extensions;
        // Atoms that yield no named symbol are skipped and the rest keep their order, which is the
        // order they are tried in. The strings still belong to the symbols.
        for (qlong i = 0; i < count; ++i)
            if (symbol *s = atom_getsym(argv + i); s && s->name)
                extensions.push_back(s->name);
        std::string bytes;
        if (!qor::resource_read(bundle, name, extensions.data(), extensions.size(), bytes))
            return 0;
        void *block = sysmem_newptr(qlong(bytes.size()));
        if (!block)
            return 0;
        // The outputs are set only after the copy, so they change together. The block is then the
        // caller's.
        std::memcpy(block, bytes.data(), bytes.size());
        *data = block;
        *size = (unsigned long)bytes.size();
        return 0;
    });
    return QERR_NONE;
}

t_jsurface *jgraphics_image_surface_create_from_resource(const t_qbundle *bundle,
                                                         const char *name) {
    if (!bundle || !name)
        return nullptr;
    return qor::edge(nullptr, [&]() -> t_jsurface * {
        // With both present, the png wins over the jpg.
        static const char *const extensions[] = {"png", "jpg"};
        std::string bytes;
        // An empty resource counts as a missing one, since there is nothing to decode.
        if (!qor::resource_read(bundle, name, extensions, 2, bytes) || bytes.empty())
            return nullptr;
        return jgraphics_image_surface_create_from_filedata(bytes.data(), bytes.size());
    });
}

} // extern "C"
