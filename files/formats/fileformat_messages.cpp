/*
** files/formats/fileformat_messages.cpp
** The application object's messages for formats and kinds: "fileformat"
** registers a suffix (start-up files send it), "definesniffer" a byte
** signature, "formats" lists the table, "definekind" makes or changes a
** kind, "dumpkinds" lists the kind of every suffix and type.
*/
#include "core/classes/class_record.h"
#include "files/formats/fileformat_internal.h"
#include "files/formats/filekind_internal.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace qor {
namespace {

bool is_symbol(const atom *a) { return atom_gettype(a) == ATOM_SYM; }

bool is_number(const atom *a) {
    return atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT;
}

// suffix type [flags] [description] [kind ...]
void fileformat_message(object *, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || !argv || !is_symbol(argv) || !is_symbol(argv + 1))
        return;
    qlong i = 2;
    int64_t flags = 0;
    if (i < argc && is_number(argv + i))
        flags = atom_getlong(argv + i++);
    symbol *description = nullptr;
    if (i < argc && is_symbol(argv + i))
        description = atom_getsym(argv + i++);
    std::vector<symbol *> kinds;
    for (; i < argc; ++i)
        if (is_symbol(argv + i))
            kinds.push_back(atom_getsym(argv + i));
    fileformat_addmulti(atom_getsym(argv), atom_getsym(argv + 1), flags, description,
                        qlong(kinds.size()), kinds.data());
}

} // namespace

// type byte ...: a number is the byte, a symbol its first character, "*"
// (or anything else) any byte.
void fileformat_definesniffer(object *, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || !is_symbol(argv))
        return;
    uint32_t type = 0;
    fileformat_symtofiletype(atom_getsym(argv), &type);
    const qlong length = argc - 1;
    auto pattern = std::make_unique<uint16_t[]>(size_t(length > 0 ? length : 1));
    for (qlong i = 0; i < length; ++i) {
        const atom *a = argv + 1 + i;
        if (atom_gettype(a) == ATOM_LONG)
            pattern[size_t(i)] = uint16_t(atom_getlong(a) & 0xff);
        else if (is_symbol(a) && std::strcmp(atom_getsym(a)->name, "*") != 0)
            pattern[size_t(i)] = uint8_t(atom_getsym(a)->name[0]);
        else
            pattern[size_t(i)] = 0xFFFF;
    }
    fileformat_installpattern(type, std::move(pattern), std::min<qlong>(length, FILEFORMAT_SNIFF_BYTES));
}

namespace {

void fileformat_formats(object *) { fileformat_printlist(); }

} // namespace

void fileformat_addappmessages(qorclass *c) {
    class_addmethod(c, as_method(fileformat_message), "fileformat", ATOM_GIMME, 0);
    class_addmethod(c, as_method(fileformat_definesniffer), "definesniffer", ATOM_GIMME, 0);
    class_addmethod(c, as_method(fileformat_formats), "formats", 0);
    class_addmethod(c, as_method(filekind_define), "definekind", ATOM_GIMME, 0);
    class_addmethod(c, as_method(filekind_dump), "dumpkinds", 0);
}

} // namespace qor
