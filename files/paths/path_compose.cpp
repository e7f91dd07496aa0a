/*
** files/paths/path_compose.cpp
** Names reach the file system in composed form (NFC), so that a name
** typed, read from a document or handed over by another program finds
** the same file however its accents were encoded.
**
** Other programs on this platform may store names decomposed; such an
** item keeps being found under its own spelling when no composed twin
** exists, while new items always get the composed name.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "platform/files/file_calls.h"
#include "qor/charset.h"
#include "qor/sysmem.h"

#include <string>
#include <sys/stat.h>

namespace qor {

std::string path_composed(const std::string &folder, const std::string &name) {
    bool ascii = true;
    for (const char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return name;
    char *block = nullptr;
    qlong size = 0;
    if (!qorstring_conform(name.c_str(), -1, &block, &size) || !block)
        return name; // not UTF-8: the bytes are the name
    const std::string composed = block;
    sysmem_freeptr(block);
    if (composed == name)
        return name;
    struct stat st;
    if (file_calls().lstat((folder + composed).c_str(), &st) != 0 &&
        file_calls().lstat((folder + name).c_str(), &st) == 0)
        return name;
    return composed;
}

} // namespace qor
