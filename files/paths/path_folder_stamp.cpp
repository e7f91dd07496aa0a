/*
** files/paths/path_folder_stamp.cpp
** Folder and file stamps: whether a folder's earlier listing, or what was
** read from a file, still holds, told by one look at the item instead of
** reading it again.
*/
#include "files/paths/path_folder_stamp.h"
#include "files/paths/path_object.h"

#include <sys/stat.h>

namespace qor {
namespace {

bool later(const timespec &a, const timespec &b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

double seconds_between(const timespec &from, const timespec &to) {
    return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) * 1e-9;
}

} // namespace

bool path_folderstamp(int16_t path, FolderStamp &out) {
    PathObject folder;
    struct stat st;
    if (!path_lookupcopy(path, folder) || folder.ref.native.empty() ||
        ::stat(folder.ref.native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    out = FolderStamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
    return true;
}

bool path_filestamp(int16_t path, const char *name, FolderStamp &out) {
    PathObject folder;
    struct stat st;
    if (!name || !path_lookupcopy(path, folder) || folder.ref.native.empty() ||
        ::stat((folder.ref.native + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out = FolderStamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, st.st_size};
    return true;
}

timespec path_listing_began() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// The kernel stamps times from a clock that moves in ticks of a few
// milliseconds; times in whole seconds may come from a file system that
// keeps nothing finer, and are trusted only two seconds on.
bool path_stamp_settled(const FolderStamp &stamp, const timespec &began) {
    const timespec &last = later(stamp.modified, stamp.changed) ? stamp.modified : stamp.changed;
    const double margin = last.tv_nsec ? 0.05 : 2.0;
    return seconds_between(last, began) > margin;
}

bool path_stamp_same(const FolderStamp &a, const FolderStamp &b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
           a.changed.tv_nsec == b.changed.tv_nsec;
}

} // namespace qor
