/*
** objects/storage/assist_text.h
** The assistance texts of the storage objects: a table of inlet texts and
** one of outlet texts, looked up by the box's request.
*/
#pragma once

#include "qor/types.h"

#include <cstdio>
#include <initializer_list>

namespace qor::objects {

// What the box asks about: an inlet (1) or an outlet (2).
constexpr qlong kAssistInlet = 1;
constexpr qlong kAssistOutlet = 2;

// The buffer the box hands over holds 512 bytes. An inlet or outlet past
// the table's end leaves it as it was.
inline void assist_from(char *s, qlong io, qlong n, std::initializer_list<const char *> inlets,
                        std::initializer_list<const char *> outlets) {
    const auto &texts = io == kAssistInlet ? inlets : outlets;
    if (!s || (io != kAssistInlet && io != kAssistOutlet) || n < 0 || size_t(n) >= texts.size())
        return;
    std::snprintf(s, 512, "%s", texts.begin()[n]);
}

} // namespace qor::objects
