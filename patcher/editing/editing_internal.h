/*
** patcher/editing/editing_internal.h
** What the box-making files share: the loading scope every box is made
** in, the class namespace, and the bookkeeping of a box just made.
*/
#pragma once

#include "patcher/patchers/patcher_record.h"

#include <cstdint>

namespace qor {

/* Binds "#P" to the patcher and makes its folder the default path (the
   application folder, when asked, for a patcher with no file and no
   loading parent); both come back at the end of the scope. */
class LoadingScope {
public:
    LoadingScope(jpatcher *x, bool app_folder_without_path);
    ~LoadingScope();
    LoadingScope(const LoadingScope &) = delete;
    LoadingScope &operator=(const LoadingScope &) = delete;

private:
    symbol *pound_p_;
    object *previous_;
    int16_t path_;
};

/* The patcher's class namespace; "box" when it has none. */
symbol *box_namespace(jpatcher *x);
/* The newest object, the new-object log, the hide-new-objects flag. */
void box_made(jpatcher *x, object *box);

} // namespace qor
