/*
** graphics/path/path_handles.cpp
** Path handles: paths with one owner, measured and hit-tested in their
** own coordinates, and read out as element records.
*/
#include "graphics/path/path_record.h"
#include "core/utilities/c_edge.h"
#include "qor/sysmem.h"

// Strokes paths into new outlines, finds lengths and nearest points, and lists path elements. A
// handle made by path_handle holds its own copy of the path and lives until
// jgraphics_path_destroy; stroking returns a further handle, which the caller must destroy too,
// and leaves its source unchanged. No user matrix is applied, and coordinates are narrowed to the
// toolkit's floats. This accessor needs a non-null handle, and its reference lasts only as long as
// the handle.
juce::Path &jgraphics_juce_path_from_path(t_jpath *path) { return path->path; }

namespace qor {

t_jpath *path_handle(const juce::Path &path) { return new _jpath{path}; }

} // namespace qor

namespace {

juce::PathStrokeType::JointStyle joint_of(int32_t join) {
    // Every value other than 0 and 1 falls through to bevelled.
    return join == 0 ? juce::PathStrokeType::mitered
         : join == 1 ? juce::PathStrokeType::curved
                     : juce::PathStrokeType::beveled;
}

juce::PathStrokeType::EndCapStyle cap_of(int32_t cap) {
    // As with joints, the last case takes all remaining values, here as square.
    return cap == 0 ? juce::PathStrokeType::butt
         : cap == 1 ? juce::PathStrokeType::rounded
                    : juce::PathStrokeType::square;
}

void give(double *out, double value) {
    if (out)
        *out = value;
}

// One element record from the toolkit's path iterator.
t_jgraphics_pathelem element_of(const juce::Path::Iterator &it) {
    using I = juce::Path::Iterator;
    // Zeroed first, so a close element, which sets only its type, has zero coordinates.
    t_jgraphics_pathelem e{};
    switch (it.elementType) {
    case I::startNewSubPath:
        e = {it.x1, it.y1, 0, 0, 0, 0, JGRAPHICS_PATH_STARTNEWSUBPATH};
        break;
    case I::lineTo:
        e = {it.x1, it.y1, 0, 0, 0, 0, JGRAPHICS_PATH_LINETO};
        break;
    case I::quadraticTo:
        // The end point is the last pair a kind uses: the first for moves and lines, the second
        // here, the third for cubics. The pairs before it are control points.
        e = {it.x1, it.y1, it.x2, it.y2, 0, 0, JGRAPHICS_PATH_QUADRATICTO};
        break;
    case I::cubicTo:
        e = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3, JGRAPHICS_PATH_CUBICTO};
        break;
    case I::closePath:
        e.type = JGRAPHICS_PATH_CLOSEPATH;
        break;
    }
    return e;
}

} // namespace

extern "C" {

void jgraphics_path_destroy(t_jpath *path) { delete path; }

t_jpath *jgraphics_path_createstroked(t_jpath *path, double thickness, t_jgraphics_line_join join,
                                      t_jgraphics_line_cap cap) {
    if (!path)
        return nullptr;
    return qor::edge(nullptr, [&] {
        const juce::PathStrokeType stroke(float(thickness), joint_of(join), cap_of(cap));
        juce::Path outline;
        // The result is the outline of the stroke's area, meant to be filled rather than stroked
        // again.
        stroke.createStrokedPath(outline, path->path);
        return qor::path_handle(outline);
    });
}

int jgraphics_path_intersectsline(t_jpath *path, double x1, double y1, double x2, double y2) {
    if (!path)
        return 0;
    const juce::Line<float> line{float(x1), float(y1), float(x2), float(y2)};
    // Only the outline counts: a line wholly inside a closed shape does not touch it and answers
    // 0.
    return qor::edge(0, [&] { return path->path.intersectsLine(line, qor::PATH_HIT_TOLERANCE) ? 1 : 0; });
}

double jgraphics_path_getlength(t_jpath *path) {
    if (!path)
        return 0;
    return qor::edge(0.0, [path] { return double(path->path.getLength({}, qor::PATH_MEASURE_TOLERANCE)); });
}

void jgraphics_path_getpointalongpath(t_jpath *path, double distance, double *x, double *y) {
    if (!path)
        return;
    qor::edge([&] {
        // A distance past the path's length gives its end point.
        const juce::Point<float> p =
            path->path.getPointAlongPath(float(distance), {}, qor::PATH_MEASURE_TOLERANCE);
        give(x, p.x);
        give(y, p.y);
    });
}

double jgraphics_path_getnearestpoint(t_jpath *path, double x, double y, double *nx, double *ny) {
    if (!path)
        return 0;
    return qor::edge(0.0, [&] {
        juce::Point<float> nearest;
        // The answer is how far along the path the nearest point lies, not how far it is from (x,
        // y). It can be passed to jgraphics_path_getpointalongpath.
        const float along = path->path.getNearestPoint({float(x), float(y)}, nearest, {},
                                                       qor::PATH_MEASURE_TOLERANCE);
        give(nx, nearest.x);
        give(ny, nearest.y);
        return double(along);
    });
}

qlong jgraphics_path_getpathelems(t_jpath *path, t_jgraphics_pathelem **elems) {
    if (!path || !elems)
        return 0;
    *elems = nullptr;
    qlong count = 0;
    // The first pass only counts, so the array can be allocated at its exact size. The second must
    // walk the same unchanged path to stay within it.
    for (juce::Path::Iterator it(path->path); it.next();)
        ++count;
    if (count == 0)
        return 0;
    // The array passes to the caller, who must free it through sysmem rather than with delete.
    auto *out = static_cast<t_jgraphics_pathelem *>(
        sysmem_newptrclear(count * qlong(sizeof(t_jgraphics_pathelem))));
    // *elems is still null here, so a failed allocation looks to the caller like an empty path.
    if (!out)
        return 0;
    qlong i = 0;
    for (juce::Path::Iterator it(path->path); it.next();)
        out[i++] = element_of(it);
    *elems = out;
    return count;
}

} // extern "C"
