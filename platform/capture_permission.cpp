/*
** platform/capture_permission.cpp
** The capture-permission table, filled with this system's answers: a
** desktop program outside a sandbox reads the sound card and the camera
** as the files permit, with no per-program permission to ask for.
*/
#include "platform/capture_permission.h"

namespace qor {
namespace {

bool system_asks() { return false; }
CaptureStatus system_status(const char *) { return kCaptureAuthorized; }
void system_request(const char *, CaptureAnswer, void *) {}

constexpr CapturePermissionCalls kSystem = {system_asks, system_status, system_request};
constinit CapturePermissionCalls g_calls = kSystem;

} // namespace

CapturePermissionCalls &capture_permission_calls() { return g_calls; }

const CapturePermissionCalls &system_capture_permission_calls() { return kSystem; }

} // namespace qor
