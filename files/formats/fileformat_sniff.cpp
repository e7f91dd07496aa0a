/*
** files/formats/fileformat_sniff.cpp
** Telling a file's type: from a package's or a name's suffix through the
** format table, sniffing the contents when the suffix means several types
** or none, the caller's type list setting which types are tried first.
** The file is opened once, at the first sniffer, and read only as far as
** the sniffers ask (at most 256 bytes).
*/
#include "files/formats/fileformat_internal.h"
#include "files/paths/paths_hooks.h"
#include "qor/path.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace qor {
namespace {

struct SniffState {
    const char *name = nullptr;
    int16_t path = 0;
    bool opened = false;
    unsigned char buffer[FILEFORMAT_SNIFF_BYTES] = {};
    qlong count = 0; // bytes in the buffer
    filehandle fh = nullptr;
    qlong length = 0; // the file's
    uint32_t result = 0;
};

// Makes the bytes the sniffer looks at available; false when the file
// cannot be read at all, which ends sniffing.
bool fill(SniffState &state, qlong wanted) {
    if (!state.name)
        return true; // bytes given in memory
    if (!state.opened) {
        state.opened = true;
        if (path_opensysfile(state.name, state.path, &state.fh, PATH_READ_PERM) != QERR_NONE ||
            sysfile_geteof(state.fh, &state.length) != QERR_NONE) {
            return false;
        }
    }
    const qlong target = std::min(wanted, state.length);
    if (target <= state.count)
        return true;
    qlong n = target - state.count;
    if (sysfile_setpos(state.fh, SYSFILE_FROMSTART, state.count) == QERR_NONE &&
        sysfile_read(state.fh, &n, state.buffer + state.count) == QERR_NONE)
        state.count += n;
    return true;
}

// 1 yes, 0 no, -1 stop sniffing.
int try_sniffer(SniffState &state, const Sniffer &sniffer) {
    const qlong wanted = std::min<qlong>(sniffer.length, FILEFORMAT_SNIFF_BYTES);
    if (!fill(state, wanted))
        return -1;
    const qlong count = std::min(state.count, wanted);
    if (!sniffer.fn(state.fh, state.buffer, 0, count, state.length, sniffer.data))
        return 0;
    state.result = sniffer.type;
    return 1;
}

bool run(SniffState &state, const uint32_t *types, int16_t count) {
    const std::vector<Sniffer> *list = fileformat_sniffers();
    if (!list)
        return false;
    if (count <= 0 || !types) {
        for (const Sniffer &sniffer : *list) {
            const int answer = try_sniffer(state, sniffer);
            if (answer != 0)
                return answer > 0;
        }
        return false;
    }
    for (int16_t i = 0; i < count; ++i)
        for (const Sniffer &sniffer : *list) {
            if (sniffer.type != types[i])
                continue;
            const int answer = try_sniffer(state, sniffer);
            if (answer != 0)
                return answer > 0;
        }
    return false;
}

qlong finish(SniffState &state, bool found, uint32_t *type) {
    if (state.fh)
        sysfile_close(state.fh);
    if (found && type)
        *type = state.result;
    return found ? 1 : 0;
}

// The entry's type for a suffix in the table, sniffing when the suffix is
// ambiguous; false when the suffix is not registered.
bool type_of_suffix(const char *name, int16_t path, const char *given, bool sniff, uint32_t *type) {
    char suffix[FILEFORMAT_PKGSUFFIX_MAX];
    std::strncpy(suffix, given, sizeof suffix - 1);
    suffix[sizeof suffix - 1] = 0;
    if (std::strlen(suffix) < FILEFORMAT_SUFFIX_MAX)
        fileformat_isxml_doublesuffix(name, suffix);
    const std::string lower = fileformat_lower(suffix);
    const FormatEntry *first = fileformat_find(lower.c_str());
    if (!first)
        return false;
    *type = first->type;
    if (!sniff || !first->ambiguous)
        return true;
    std::vector<uint32_t> candidates;
    for (const FormatEntry *entry : fileformat_findall(lower.c_str()))
        candidates.push_back(entry->type);
    uint32_t sniffed = 0;
    if (fileformat_sniff(name, path, &sniffed, candidates.data(), int16_t(candidates.size())))
        *type = sniffed;
    return true;
}

} // namespace

uint32_t fileformat_listedtype(const char *name, int16_t path) {
    uint32_t type = 0;
    return fileformat_filetype(name, path, &type, nullptr, 0, 0) ? type : 0;
}

} // namespace qor

using namespace qor;

extern "C" {

qlong fileformat_sniff(const char *name, int16_t path, uint32_t *type, const uint32_t *types,
                       int16_t count) {
    if (!name)
        return 0;
    SniffState state;
    state.name = name;
    state.path = path;
    const bool found = run(state, types, count);
    return finish(state, found, type);
}

qlong fileformat_sniffdata(const void *bytes, qlong length, uint32_t *type, const uint32_t *types,
                           int16_t count) {
    if (!bytes && length > 0)
        return 0;
    SniffState state;
    state.count = std::clamp<qlong>(length, 0, FILEFORMAT_SNIFF_BYTES);
    if (state.count)
        std::memcpy(state.buffer, bytes, size_t(state.count));
    state.length = std::max<qlong>(length, 0);
    const bool found = run(state, types, count);
    return finish(state, found, type);
}

qlong fileformat_filetype_foldertest(const char *name, int16_t path, uint32_t *type,
                                     const uint32_t *types, int16_t count, qlong sniff,
                                     qlong foldertest) {
    if (!fileformat_table() || !name || !type)
        return 0;
    char suffix[FILEFORMAT_PKGSUFFIX_MAX] = "";
    uint32_t fallback = 0;
    bool may_sniff = sniff != 0;
    if (foldertest && fileformat_ispkg(name, path, suffix, &fallback)) {
        may_sniff = false; // a package's contents are a folder's
    } else if (foldertest && path_namesfolder(path, name, 0)) {
        *type = FILETYPE_FOLDER;
        return 1;
    } else {
        fileformat_suffix(name, suffix);
    }
    if (suffix[0] && type_of_suffix(name, path, suffix, may_sniff, type))
        return 1;
    if (!may_sniff) {
        if (!suffix[0])
            return 0;
        *type = fallback;
        return 1;
    }
    return fileformat_sniff(name, path, type, types, count);
}

qlong fileformat_filetype(const char *name, int16_t path, uint32_t *type, const uint32_t *types,
                          int16_t count, qlong sniff) {
    return fileformat_filetype_foldertest(name, path, type, types, count, sniff, 1);
}

qerr getfiletype(const char *name, int16_t path, uint32_t *type) {
    // Positive ids are collective volumes, whose own directory knows its
    // files' types.
    if (path > 0) {
        auto gettype = qor::paths_hooks().collective_gettype;
        return gettype && name && type ? gettype(name, path, type) : qerr(QERR_GENERIC);
    }
    return fileformat_filetype(name, path, type, nullptr, 0, 0) ? QERR_NONE : QERR_GENERIC;
}

} // extern "C"
