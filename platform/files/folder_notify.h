/*
** platform/files/folder_notify.h
** Notifications of changes inside folders, from inotify, read on one
** helper thread for the whole process. A change only calls the
** subscriber's function on that thread; the subscriber moves the work on.
*/
#pragma once

#include <cstdint>
#include <string>

namespace qor {

/* Called on the helper thread for each change inside the folder (a file
   made, written, closed after writing, given new attributes, removed or
   moved in or out) and when the folder itself goes away. */
using FolderNotifyFn = void (*)(void *context);

/* A subscription to one folder given by its native name: a handle above
   0, or 0 when the folder cannot be watched (errno says why). Several
   subscriptions may watch one folder. */
uint64_t folder_notify_subscribe(const std::string &folder, FolderNotifyFn fn, void *context);

/* Ends a subscription. When it returns, its function is not running and
   will not be called again. Handle 0 and unknown handles are ignored. */
void folder_notify_unsubscribe(uint64_t handle);

/* How many subscriber calls the helper thread has made so far, so a test
   can wait until the system has told of a change. */
uint64_t folder_notify_delivered();

} // namespace qor
