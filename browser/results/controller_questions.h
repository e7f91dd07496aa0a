/*
** browser/results/controller_questions.h
** Asking a result view's controller: a selector with word-size
** arguments, sent only when the object answers it, so a controller that
** leaves a question out shows nothing for it rather than an error per
** painted row.
*/
#pragma once

#include "qor/message.h"

#include <cstdint>
#include <type_traits>

namespace qor::results {

template <typename T> void *word(T value) {
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return (void *)(value);
    else
        return reinterpret_cast<void *>(intptr_t(value));
}

template <typename... Args> bool ask_object(object *o, symbol *selector, Args... args) {
    if (!o || !selector || !object_getmethod(o, selector))
        return false;
    object_method(o, selector, word(args)...);
    return true;
}

} // namespace qor::results
