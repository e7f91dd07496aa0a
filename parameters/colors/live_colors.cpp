/*
** parameters/colors/live_colors.cpp
** The Rira host's 42 default colours by index: their names, their texts
** and the colour each stands for now, the one the host reported for its
** name when it did, else the built-in default.
*/
#include "parameters/colors/host_colors.h"

#include "qor/live.h"
#include "qor/parameter.h"
#include "qor/symbol.h"

#include <cstdio>

using qor::colors::default_of;
using qor::colors::kHostColorCount;
using qor::colors::kHostColors;

namespace {

bool in_table(qlong index) { return index >= 0 && index < kHostColorCount; }

// The defaults as text, made once.
const char *default_text(qlong index) {
    static char texts[kHostColorCount][64];
    static const bool made = [] {
        for (qlong i = 0; i < kHostColorCount; i++) {
            const jrgba c = default_of(i);
            std::snprintf(texts[i], sizeof texts[i], "%0.6f %0.6f %0.6f %0.6f", c.red, c.green,
                          c.blue, c.alpha);
        }
        return true;
    }();
    (void)made;
    return texts[index];
}

} // namespace

extern "C" {

qlong live_default_color_count(void) { return kHostColorCount; }

symbol *live_default_color_symbol(qlong index) {
    return gensym(in_table(index) ? kHostColors[index].name : "");
}

const char *live_default_color_rgbastring(qlong index) {
    return in_table(index) ? default_text(index) : "";
}

jrgba *live_default_color_rgba(jrgba *out, qlong index) {
    if (!out)
        return nullptr;
    *out = jrgba{0, 0, 0, 0};
    if (in_table(index))
        object_parameter_color_get(nullptr, gensym(kHostColors[index].name), out);
    return out;
}

} // extern "C"
