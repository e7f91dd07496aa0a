/*
** platform/files/scoped_file_calls.h
** Replacing the file-call table for the length of a scope: the table in
** use while the object lives, the previous one again once it is gone.
*/
#pragma once

#include "platform/files/file_calls.h"

namespace qor {

class ScopedFileCalls {
public:
    explicit ScopedFileCalls(const FileCalls &replacement) : saved_(file_calls()) {
        file_calls() = replacement;
    }
    ~ScopedFileCalls() { file_calls() = saved_; }
    ScopedFileCalls(const ScopedFileCalls &) = delete;
    ScopedFileCalls &operator=(const ScopedFileCalls &) = delete;

private:
    FileCalls saved_;
};

} // namespace qor
