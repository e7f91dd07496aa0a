/*
** core/posting/posting_hooks.h
** What posting asks of the window layer: the modal alert. Left empty, the
** alert goes to the standard error stream. What posting asks of the
** patcher (the patcher of a box, its message bar) is in
** core/objects/patcher_hooks.h.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct PostingHooks {
    // Shows a modal alert, as a sheet on the view's window when a view is
    // given; second and third button may be null (no button). Answers 1
    // for the first button, 3 for the second, 2 for the third. Null: the
    // alert goes to the standard error stream and is answered with its
    // first enabled button.
    qlong (*advise)(void *view, const char *message, const char *explanation, const char *first,
                    const char *second, const char *third, qlong first_enabled,
                    qlong second_enabled, qlong third_enabled);
};

PostingHooks &posting_hooks();

} // namespace qor
