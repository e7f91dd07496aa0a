/*
** platform/ipc/shared_memory.cpp
** POSIX named shared memory: shm_open, ftruncate, mmap. A new object is
** this user's alone (mode 0600, made exclusively after the old one is
** removed), so another local user can neither read nor plant it.
*/
#include "platform/ipc/shared_memory.h"

#include "platform/ipc/ipc_names.h"

#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::platform {

namespace {

int open_object(const std::string &name, size_t size, bool readonly) {
    if (size == 0)
        return shm_open(name.c_str(), readonly ? O_RDONLY : O_RDWR, 0);
    shm_unlink(name.c_str());
    // Setting the size needs write access even when the mapping is read-only.
    int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        shm_unlink(name.c_str());
        return -1;
    }
    return fd;
}

} // namespace

bool shared_memory_map(const char *name, size_t size, bool readonly, SharedMapping &out) {
    const std::string n = ipc_object_name(name);
    int fd = open_object(n, size, readonly);
    if (fd < 0)
        return false;
    if (size == 0) {
        struct stat st{};
        if (fstat(fd, &st) != 0 || st.st_size <= 0) {
            close(fd);
            return false;
        }
        size = static_cast<size_t>(st.st_size);
    }
    const int prot = readonly ? PROT_READ : PROT_READ | PROT_WRITE;
    void *p = mmap(nullptr, size, prot, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        close(fd);
        return false;
    }
    out = SharedMapping{p, size, fd};
    return true;
}

bool shared_memory_unmap(SharedMapping &m) {
    bool ok = munmap(m.address, m.size) == 0;
    ok = close(m.fd) == 0 && ok;
    m = SharedMapping{};
    return ok;
}

} // namespace qor::platform
