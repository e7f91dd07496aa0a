/*
** midiaudio/audio/avauthchecker.cpp
** The media-capture permission checker: the queries and the request over
** the platform's permission table, the answer delivered to its object on
** the main thread, and the warning shown when audio capture is refused.
** The class "avauthchecker" has no messages: the module is its functions.
*/
#include "qor/avauthchecker.h"

#include "core/classes/class_record.h"
#include "dataview/console/qorwindowcontroller.h"
#include "midiaudio/midiaudio_entries.h"
#include "patcher/notify/patcher_messagebar.h"
#include "platform/capture_permission.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/systhread.h"

#include <cstring>
#include <mutex>

namespace {

bool is_audio(const char *mediatype) { return std::strcmp(mediatype, AVAUTH_MEDIA_AUDIO) == 0; }

void *avauthchecker_new() {
    return object_alloc(static_cast<qorclass *>(class_findbyname(gensym("nobox"), gensym("avauthchecker"))));
}

// Runs on the main thread; withdrawn by the deferral when the object was
// freed before it ran.
void deliver(void *x, symbol *selector, short argc, atom *argv) {
    const qlong granted = argc > 0 ? atom_getlong(argv) : 0;
    object_method(x, selector, reinterpret_cast<void *>(granted));
}

struct Asker {
    object *x;
    symbol *selector;
};

// On whatever thread the system answers.
void answered(void *context, bool granted) {
    auto *asker = static_cast<Asker *>(context);
    if (asker->x) {
        atom a;
        atom_setlong(&a, granted ? 1 : 0);
        defer_low(asker->x, deliver, asker->selector, 1, &a);
    }
    delete asker;
}

void warn_now(void *, symbol *, short, atom *) {
    qorwindowcontroller_showstandalone();
    jpatcher_error_obtrusive(qorwindowcontroller_getstandalonepatcher(), nullptr,
                             "audio capture not authorized", "authorize",
                             "qor:showaudiostatus", gensym("authaudiocapture"));
}

void make_class() {
    qorclass *c = class_new("avauthchecker", qor::as_method(avauthchecker_new), nullptr,
                            sizeof(object), nullptr, 0);
    if (c)
        class_register(gensym("nobox"), c);
}

} // namespace

extern "C" {

void avauthchecker_init() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

qlong avauthchecker_hasauthorizationformediatype(const char *mediatype) {
    if (!mediatype)
        return 0;
    const qor::CapturePermissionCalls &calls = qor::capture_permission_calls();
    return !calls.asks() || calls.status(mediatype) == qor::kCaptureAuthorized;
}

qlong avauthchecker_hasrequestedauthorizationformediatype(const char *mediatype) {
    if (!mediatype)
        return 0;
    const qor::CapturePermissionCalls &calls = qor::capture_permission_calls();
    return !calls.asks() || calls.status(mediatype) != qor::kCaptureNotDetermined;
}

void avauthchecker_requestaccessformediatype(const char *mediatype, object *x) {
    if (!mediatype)
        return;
    const qor::CapturePermissionCalls &calls = qor::capture_permission_calls();
    if (!calls.asks())
        return;
    symbol *selector = gensym(is_audio(mediatype) ? "audiocaptureauth" : "videocaptureauth");
    calls.request(mediatype, answered, new Asker{x, selector});
}

qlong avauthchecker_hasaudioauthorization(void) {
    return avauthchecker_hasauthorizationformediatype(AVAUTH_MEDIA_AUDIO);
}

qlong avauthchecker_hasrequestedaudioauthorization(void) {
    return avauthchecker_hasrequestedauthorizationformediatype(AVAUTH_MEDIA_AUDIO);
}

void avauthchecker_requestaudioauthorization(object *x) {
    avauthchecker_requestaccessformediatype(AVAUTH_MEDIA_AUDIO, x);
}

void avauthchecker_warnaudiocapturedenied(void) {
    // The console and its message bar are the main thread's.
    if (systhread_ismainthread())
        warn_now(nullptr, nullptr, 0, nullptr);
    else
        defer_low(nullptr, warn_now, gensym("idlepriority"), 0, nullptr);
}

} // extern "C"
