/*
** platform/capture_permission.h
** The operating system's permission to capture audio or video, as one
** table the media-permission checker calls through. This system asks no
** program for it (see README.md): the table's own entries say so. A test
** installs a permission system's answers (ScopedCapturePermission) to
** reach every branch of the checker.
*/
#pragma once

namespace qor {

// A permission system's status for a media type.
enum CaptureStatus : int {
    kCaptureNotDetermined = 0, // never asked
    kCaptureRestricted = 1,
    kCaptureDenied = 2,
    kCaptureAuthorized = 3,
};

// Called once with the user's answer, on whatever thread the system uses.
using CaptureAnswer = void (*)(void *context, bool granted);

// Media types are the checker's names (AVAUTH_MEDIA_AUDIO, qor/avauthchecker.h).
struct CapturePermissionCalls {
    // False when the system asks no program for permission: every query is
    // then granted and a request sends nothing.
    bool (*asks)();
    CaptureStatus (*status)(const char *media_type);
    // Asks the user (the system shows its own dialog the first time).
    void (*request)(const char *media_type, CaptureAnswer answer, void *context);
};

/* The table in use; constant-initialised. */
CapturePermissionCalls &capture_permission_calls();
/* This system's own entries. */
const CapturePermissionCalls &system_capture_permission_calls();

class ScopedCapturePermission {
public:
    explicit ScopedCapturePermission(const CapturePermissionCalls &replacement)
        : saved_(capture_permission_calls()) {
        capture_permission_calls() = replacement;
    }
    ~ScopedCapturePermission() { capture_permission_calls() = saved_; }
    ScopedCapturePermission(const ScopedCapturePermission &) = delete;
    ScopedCapturePermission &operator=(const ScopedCapturePermission &) = delete;

private:
    CapturePermissionCalls saved_;
};

} // namespace qor
