/*
** projects/project/project_device_snapshot.cpp
** The snapshot of a device project: its device document checked to reach
** its patcher chunk, copied as the frozen device file and zipped beside
** it.
**
** Format of a device document's head: chunks of a four-letter tag, a
** little-endian 32-bit length and that many bytes, "qdpf" and "anno"
** before "ptch". Only headers that lie wholly within the first 128 bytes
** and within the file are read, and a chunk must end inside the file
** before the next header is looked for.
*/
#include "projects/project/project_internal.h"

#include "qor/attr.h"
#include "qor/filedialog.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace qor::project {

constexpr size_t kDeviceHead = 128;

bool device_head_reaches_patcher(const uint8_t *head, size_t count, uint64_t filesize) {
    const uint64_t limit = count < kDeviceHead ? count : kDeviceHead;
    uint64_t at = 0;
    while (at + 8 <= limit && at + 8 <= filesize) {
        const uint8_t *h = head + at;
        if (std::memcmp(h, "ptch", 4) == 0)
            return true;
        const uint64_t length = uint64_t(h[4]) | uint64_t(h[5]) << 8 | uint64_t(h[6]) << 16 |
                                uint64_t(h[7]) << 24;
        if (length > filesize - at - 8)
            return false;
        at += 8 + length;
    }
    return false;
}

namespace {

bool device_head_ok(const char *name, int16_t folder) {
    filehandle fh = nullptr;
    if (path_opensysfile(name, folder, &fh, PATH_READ_PERM) != QERR_NONE)
        return false;
    qlong size = 0;
    uint8_t head[kDeviceHead] = {};
    qlong count = qlong(sizeof head);
    bool ok = sysfile_geteof(fh, &size) == QERR_NONE && size > 0;
    if (ok) {
        if (count > size)
            count = size;
        ok = sysfile_read(fh, &count, head) == QERR_NONE &&
             device_head_reaches_patcher(head, size_t(count), uint64_t(size));
    }
    sysfile_close(fh);
    return ok;
}

std::string potential(int16_t folder, const char *name) {
    char full[PATH_CHARS_MAX] = "";
    return path_topotentialname(folder, name, full, 0) == QERR_NONE ? full : "";
}

} // namespace

qerr project_freezedevice_and_ziptofile(ProjectRecord *x, const char *frozen, int16_t folder,
                                        const char *archive) {
    const int16_t vol = is_device(x) && x->owner
                            ? int16_t(object_attr_getlong(x->owner, gensym("vol")))
                            : 0;
    const char *device = x->name->name;
    bool done = vol && frozen && archive && path_exists(vol, device) && device_head_ok(device, vol);
    // The frozen file inside a folder of its own, zipped as the archive's
    // one top folder, and kept beside the archive.
    std::string base = frozen ? frozen : "";
    if (base.size() > 5 && base.compare(base.size() - 5, 5, ".qdev") == 0)
        base.erase(base.size() - 5);
    const int16_t temp = path_tempfolder();
    int16_t holder = 0;
    if (done)
        done = !path_exists(temp, base.c_str()) &&
               path_createfolder(temp, base.c_str(), &holder) == QERR_NONE &&
               path_copyfile(vol, device, holder, frozen) == QERR_NONE;
    if (done) {
        object *zip = static_cast<object *>(object_new(gensym("nobox"), gensym("qorzlib")));
        const std::string source = potential(holder, ""), target = potential(folder, archive);
        done = zip && intptr_t(object_method(zip, gensym("qorzip"), const_cast<char *>(source.c_str()),
                                             const_cast<char *>(target.c_str()))) == 0;
        if (zip)
            object_free(zip);
        if (done && !path_exists(folder, frozen))
            done = path_copyfile(holder, frozen, folder, nullptr) == QERR_NONE;
    }
    if (holder)
        path_deletefolder(temp, base.c_str());
    if (!done) {
        object_error(nullptr, "%s: could not create device project snapshot", device);
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

qlong project_device_snapshot(ProjectRecord *x) {
    std::string device = x->name->name;
    if (device.size() > 5 && device.compare(device.size() - 5, 5, ".qdev") == 0)
        device.erase(device.size() - 5);
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char chosen[PATH_CHARS_MAX];
    std::snprintf(chosen, sizeof chosen, "%s_%4d%02d%02d_%02d%02d%02d%s%s", device.c_str(),
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  ".qdev", ".zip");
    const uint32_t types[1] = {FOURCC('z', 'i', 'p', ' ')};
    dialog_setkey(FOURCC('p', 'Z', 'I', 'P'));
    int16_t folder = 0;
    uint32_t type = types[0];
    if (saveasdialog_extended(chosen, &folder, &type, types, 1) != QERR_NONE)
        return 0;
    std::string archive = chosen;
    std::string frozen = archive;
    if (frozen.size() > 4 && frozen.compare(frozen.size() - 4, 4, ".zip") == 0)
        frozen.erase(frozen.size() - 4);
    if (frozen.size() < 5 || frozen.compare(frozen.size() - 5, 5, ".qdev") != 0)
        frozen += ".qdev";
    project_freezedevice_and_ziptofile(x, frozen.c_str(), folder, archive.c_str());
    return 0;
}

} // namespace qor::project
