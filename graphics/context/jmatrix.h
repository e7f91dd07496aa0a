/*
** graphics/context/jmatrix.h
** A matrix record as the toolkit transform and back. The toolkit holds
** single precision, so every matrix that passes through it is rounded.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

namespace qor {

inline juce::AffineTransform transform_of(const t_jmatrix &m) {
    return {float(m.xx), float(m.xy), float(m.x0), float(m.yx), float(m.yy), float(m.y0)};
}

inline t_jmatrix jmatrix_of(const juce::AffineTransform &t) {
    return {t.mat00, t.mat10, t.mat01, t.mat11, t.mat02, t.mat12};
}

} // namespace qor
