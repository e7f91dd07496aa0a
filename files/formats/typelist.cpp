/*
** files/formats/typelist.cpp
** The standard type lists the dialogs and loaders ask for by flag bits,
** and whether a type is on a list (any type, when the list is empty).
*/
#include "qor/fileformat.h"

#include <iterator>

namespace {

constexpr uint32_t kExternalTypes[] = {FOURCC('i', 'L', 'a', 'X')};
constexpr uint32_t kDocumentTypes[] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('q', 'o', 'r', 'b'),
                                       FOURCC('T', 'E', 'X', 'T'), FOURCC('Y', 'e', 'z', 'X'),
                                       FOURCC('q', 'P', 'r', 'j'), FOURCC('q', 'Z', 'i', 'p'),
                                       FOURCC('q', 'L', 's', 'n'), FOURCC('q', 'P', 'a', 'k')};
constexpr uint32_t kCollectiveTypes[] = {FOURCC('w', 'q', '@', 'c')};
constexpr uint32_t kDeviceTypes[] = {FOURCC('q', 'd', 'e', 'v')};
constexpr uint32_t kSnapshotTypes[] = {FOURCC('w', 'q', '@', 's')};
constexpr uint32_t kGeneratedTypes[] = {FOURCC('y', 'D', 'S', 'P'), FOURCC('y', 'W', 'U', 'G')};
constexpr uint32_t kSnippetTypes[] = {FOURCC('q', 'S', 'n', 'p')};

struct TypeGroup {
    qlong flag;
    const uint32_t *types;
    size_t count;
};

// Externals come first whatever the flags' order, as the dialogs list them.
constexpr TypeGroup kGroups[] = {
    {TYPELIST_EXTERNALS, kExternalTypes, std::size(kExternalTypes)},
    {TYPELIST_DOCUMENTS, kDocumentTypes, std::size(kDocumentTypes)},
    {TYPELIST_COLLECTIVES, kCollectiveTypes, std::size(kCollectiveTypes)},
    {TYPELIST_DEVICES, kDeviceTypes, std::size(kDeviceTypes)},
    {TYPELIST_SNAPSHOTS, kSnapshotTypes, std::size(kSnapshotTypes)},
    {TYPELIST_GENPATCHERS, kGeneratedTypes, std::size(kGeneratedTypes)},
    {TYPELIST_SNIPPETS, kSnippetTypes, std::size(kSnippetTypes)},
};
static_assert(1 + 8 + 1 + 1 + 1 + 2 + 1 == TYPELIST_MAX, "every list fits");

} // namespace

extern "C" {

void typelist_make(uint32_t *types, qlong flags, int16_t *count) {
    int16_t n = 0;
    for (const TypeGroup &group : kGroups)
        if (flags & group.flag)
            for (size_t i = 0; i < group.count; ++i, ++n)
                if (types)
                    types[n] = group.types[i];
    if (count)
        *count = n;
}

qlong typelist_included(uint32_t type, const uint32_t *types, int16_t count) {
    if (count <= 0)
        return 1;
    if (!types)
        return 0;
    for (int16_t i = 0; i < count; ++i)
        if (types[i] == type)
            return 1;
    return 0;
}

} // extern "C"
