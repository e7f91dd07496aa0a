/*
** runtime/application/documents/device_document_write.cpp
** "makeqdev": packs a patcher file as a device document beside it. The
** document is a run of chunks (a four-letter tag, a little-endian 32-bit
** length, the bytes): "qdpf" with the device kind, an optional "anno"
** with a text, and "ptch" with the patcher file's bytes unchanged.
*/
#include "runtime/application/documents/device_document.h"
#include "runtime/application/application_hooks.h"
#include "runtime/application/application_record.h"
#include "core/classes/class_record.h"
#include "core/text/binbuf_file_hooks.h"
#include "qor/atom.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t fourcc(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
}

constexpr uint32_t kAudio = qor::kDeviceAudio, kMidi = qor::kDeviceMidi,
                   kInstrument = qor::kDeviceInstrument;
constexpr uint32_t kDocumentType = fourcc("qdev");
constexpr uint32_t kSourceTypes[] = {fourcc("JSON"), fourcc("qorb"), fourcc("TEXT")};
constexpr int16_t kSourceTypeCount = 3;
// The length field holds 32 bits and the source is read in one go.
constexpr qlong kLargestSource = qor::kDeviceLargestPatcher;

// The kind a word names; 0 when the word is no kind word. The empty
// symbol counts as one and leaves the kind to the default.
bool kind_of(symbol *word, uint32_t &kind) {
    static symbol *const audio = gensym("audio"), *const a = gensym("a");
    static symbol *const midi = gensym("midi"), *const m = gensym("m");
    static symbol *const instrument = gensym("instrument"), *const i = gensym("i");
    if (word == gensym(""))
        return true;
    if (word == audio || word == a)
        kind = kAudio;
    else if (word == midi || word == m)
        kind = kMidi;
    else if (word == instrument || word == i)
        kind = kInstrument;
    else
        return false;
    return true;
}

void put_tag(std::string &out, uint32_t tag) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(tag >> shift);
}

void put_length(std::string &out, uint32_t n) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>(n >> shift);
}

// "device.v2.json" gives "device.v2.qdev"; a name without a dot gains
// the suffix.
std::string output_name(const char *source) {
    std::string name = source;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name + ".qdev";
}

// Written beside the target and renamed over it, so that a failed write
// leaves the old document (or none), never a cut one.
qerr write_whole(const std::string &name, int16_t path, const char *bytes, qlong size) {
    const std::string temp = "." + name + ".partial";
    filehandle fh = nullptr;
    qerr err = path_createsysfile(temp.c_str(), path, kDocumentType, &fh);
    if (err != QERR_NONE) {
        object_error(nullptr, "Could not open %s for writing", name.c_str());
        return err;
    }
    qlong count = size;
    err = sysfile_write(fh, &count, bytes);
    if (err == QERR_NONE && count != size)
        err = QERR_GENERIC;
    if (err == QERR_NONE)
        if (auto sync = qor::binbuf_file_hooks().file_sync)
            err = sync(fh);
    const qerr closed = sysfile_close(fh);
    if (err == QERR_NONE)
        err = closed;
    if (err == QERR_NONE)
        err = path_overwritefile(temp.c_str(), path, name.c_str(), kDocumentType);
    if (err != QERR_NONE) {
        path_deletefile(temp.c_str(), path);
        object_error(nullptr, "Could not write %s", name.c_str());
    }
    return err;
}

struct Source {
    char name[PATH_CHARS_MAX] = "";
    int16_t path = 0;
    uint32_t kind = 0;
};

// The kind and source a message names; false when no source is chosen.
bool read_arguments(qlong argc, atom *argv, Source &src) {
    bool kindword = false;
    if (argc >= 1)
        kindword = kind_of(atom_getsym(argv), src.kind);
    if (argc == 2) {
        symbol *file = atom_getsym(kindword ? argv + 1 : argv);
        if (file->name[0]) {
            strncpy_zero(src.name, file->name, sizeof src.name);
            uint32_t type = 0;
            locatefile_extended(src.name, &src.path, &type, kSourceTypes, kSourceTypeCount);
        }
    } else if (argc >= 3) {
        strncpy_zero(src.name, atom_getsym(argv + 1)->name, sizeof src.name);
        src.path = static_cast<int16_t>(atom_getlong(argv + 2));
    }
    if (!src.kind)
        src.kind = kAudio;
    if (src.name[0])
        return true;
    auto dialog = qor::application_hooks().open_dialog;
    uint32_t type = 0;
    return dialog &&
           dialog(src.name, &src.path, &type, kSourceTypes, kSourceTypeCount) == QERR_NONE &&
           src.name[0];
}

// The whole document in one block, or null (nothing to write or no room).
char *build_document(filehandle fh, const Source &src, const symbol *annotation, qlong &total) {
    qlong size = 0;
    if (sysfile_geteof(fh, &size) != QERR_NONE || size <= 0)
        return nullptr;
    if (size > kLargestSource) {
        object_error(nullptr, "makeqdev: %s is too large for a device document", src.name);
        return nullptr;
    }
    const std::string head = qor::device_document_head(
        src.kind, annotation ? annotation->name : nullptr, static_cast<uint32_t>(size));
    total = qlong(head.size()) + size;
    auto *block = static_cast<char *>(sysmem_newptrclear(total));
    if (!block)
        return nullptr;
    std::memcpy(block, head.data(), head.size());
    char *at = block + head.size();
    qlong count = size;
    if (sysfile_read(fh, &count, at) != QERR_NONE || count != size) {
        sysmem_freeptr(block);
        return nullptr;
    }
    return block;
}

void qor_makeqdev(qor::ApplicationObject *, symbol *, qlong argc, atom *argv) {
    Source src;
    if (!read_arguments(argc, argv, src))
        return;
    filehandle fh = nullptr;
    if (path_opensysfile(src.name, src.path, &fh, PATH_READ_PERM) != QERR_NONE)
        return;
    symbol *annotation = argc >= 4 ? atom_getsym(argv + 3) : nullptr;
    qlong total = 0;
    char *block = build_document(fh, src, annotation, total);
    sysfile_close(fh);
    if (!block)
        return;
    write_whole(output_name(src.name), src.path, block, total);
    sysmem_freeptr(block);
}

} // namespace

namespace qor {

std::string device_document_head(uint32_t kind, const char *annotation, uint32_t size) {
    std::string head;
    put_tag(head, fourcc("qdpf"));
    put_length(head, 4);
    put_tag(head, kind);
    if (annotation) {
        const size_t n = std::strlen(annotation) + 1;
        put_tag(head, fourcc("anno"));
        put_length(head, static_cast<uint32_t>(n));
        head.append(annotation, n);
    }
    put_tag(head, fourcc("ptch"));
    put_length(head, size);
    return head;
}

void application_adddevicemessages(qorclass *c) {
    class_addmethod(c, as_method(qor_makeqdev), "makeqdev", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_openqdev), "openqdev", ATOM_GIMME, 0);
    application_setdocumented(c, "makeqdev", 1);
    application_setdocumented(c, "openqdev", 1);
}

} // namespace qor
