/*
** browser/windows/unistyle.cpp
** "unistyle": made only by the documentation browser's class set-up and
** never freed (the style table holds them for the life of the process).
*/
#include "browser/windows/unistyle.h"

#include "qor/class.h"
#include "qor/object.h"

#include <algorithm>

namespace {

qorclass *style_class() {
    static qorclass *c = class_new("unistyle", nullptr, nullptr, sizeof(UniStyle), nullptr, 0);
    return c;
}

} // namespace

UniStyle *unistyle_new(symbol *kind, double *mirrors) {
    qorclass *c = style_class();
    auto *x = c ? static_cast<UniStyle *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->kind = kind;
    x->mirrors = mirrors;
    if (mirrors)
        std::copy(mirrors, mirrors + 4, x->rect);
    std::fill(x->color, x->color + 4, 1.0);
    return x;
}
