/*
** apilink/legacy_image.cpp
** The retired image functions: still exported so that an external object
** that calls one gets a defined answer and a console line, but none does
** any work. Their arguments are never looked at: what an old caller hands
** in may be anything, and only a function that touches nothing is safe
** with all of it.
*/
#include "qor/legacy.h"
#include "qor/post.h"

namespace {

// Every call says so again: a caller in a loop is a caller to find.
qlong unsupported(const char *name, qlong result) {
    bug("%s: unsupported in this version", name);
    return result;
}

} // namespace

extern "C" {

qlong qtimage_open(const char *, int16_t, void **, qti_extra *) {
    return unsupported(__func__, -1);
}

qlong qtimage_getrect(const char *, int16_t, struct Rect *, qti_extra *) {
    return unsupported(__func__, -1);
}

qti_extra *qti_extra_new(void) {
    unsupported(__func__, 0);
    return nullptr;
}

void qti_extra_free(qti_extra *) { unsupported(__func__, 0); }

qlong qti_extra_matrix_get(qti_extra *, struct _jmatrix *) { return unsupported(__func__, -1); }

qlong qti_extra_matrix_set(qti_extra *, const struct _jmatrix *) {
    return unsupported(__func__, -1);
}

qlong qti_extra_pixelformat_get(qti_extra *, qlong *) { return unsupported(__func__, -1); }

qlong qti_extra_pixelformat_set(qti_extra *, qlong) { return unsupported(__func__, -1); }

qlong qti_extra_rect_get(qti_extra *, struct Rect *) { return unsupported(__func__, -1); }

qlong qti_extra_rect_set(qti_extra *, const struct Rect *) { return unsupported(__func__, -1); }

qlong qti_extra_scalemode_get(qti_extra *, qlong *) { return unsupported(__func__, -1); }

qlong qti_extra_scalemode_set(qti_extra *, qlong) { return unsupported(__func__, -1); }

qlong qti_extra_time_get(qti_extra *, double *) { return unsupported(__func__, -1); }

qlong qti_extra_time_set(qti_extra *, double) { return unsupported(__func__, -1); }

qlong qti_extra_flags_get(qti_extra *) { return unsupported(__func__, 0); }

qlong qti_extra_flags_set(qti_extra *, qlong) { return unsupported(__func__, 0); }

qlong handle2tempfile(handle, char *, int16_t *) { return unsupported(__func__, -1); }

} // extern "C"
