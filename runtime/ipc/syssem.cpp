/*
** runtime/ipc/syssem.cpp
** Named semaphores of the C interface over the platform's POSIX ones.
*/
#include "platform/ipc/named_semaphore.h"
#include "qor/syssem.h"

#include <cerrno>
#include <climits>

namespace {

// Offers POSIX named semaphores through opaque handles. A handle is the sem_t pointer itself,
// recast, so there is no record of its own to free. Creating and opening both end in answer, which
// stores the handle only on success; the handle then serves waiting and posting until syssem_close
// gives it up.
syssem to_handle(sem_t *s) { return reinterpret_cast<syssem>(s); }
sem_t *native(syssem s) { return reinterpret_cast<sem_t *>(s); }

qerr answer(sem_t *s, syssem *semaphore) {
    if (!s)
        return QERR_GENERIC;
    *semaphore = to_handle(s);
    return QERR_NONE;
}

} // namespace

// The range check comes before the cast to unsigned, where -1 would turn into 4294967295.
qerr syssem_create(syssem *semaphore, const char *name, qlong flags, qlong value) {
    if (!semaphore || !name || value < 0 || value > INT_MAX)
        return QERR_GENERIC;
    return answer(qor::platform::semaphore_create(name, static_cast<unsigned>(value)), semaphore);
}

// When create is 0, value plays no part.
qerr syssem_new(syssem *semaphore, const char *name, qlong create, qlong value) {
    if (create)
        return syssem_create(semaphore, name, 0, value);
    return syssem_open(semaphore, name);
}

qerr syssem_open(syssem *semaphore, const char *name) {
    if (!semaphore || !name)
        return QERR_GENERIC;
    return answer(qor::platform::semaphore_open(name), semaphore);
}

qerr syssem_close(syssem semaphore) {
    // Closing a null handle counts as success, unlike the other calls.
    if (!semaphore)
        return QERR_NONE;
    return sem_close(native(semaphore)) == 0 ? QERR_NONE : QERR_GENERIC;
}

qerr syssem_wait(syssem semaphore) {
    if (!semaphore)
        return QERR_GENERIC;
    int r;
    // A signal handler can interrupt the wait without the semaphore having been taken, so only
    // EINTR repeats it.
    while ((r = sem_wait(native(semaphore))) != 0 && errno == EINTR) {
    }
    return r == 0 ? QERR_NONE : QERR_GENERIC;
}

// A semaphore at zero and a real error give the same QERR_GENERIC.
qerr syssem_trywait(syssem semaphore) {
    if (!semaphore)
        return QERR_GENERIC;
    return sem_trywait(native(semaphore)) == 0 ? QERR_NONE : QERR_GENERIC;
}

qerr syssem_post(syssem semaphore) {
    if (!semaphore)
        return QERR_GENERIC;
    return sem_post(native(semaphore)) == 0 ? QERR_NONE : QERR_GENERIC;
}
