/*
** graphics/paint/pattern_shared.cpp
** The shared checkerboard pattern: one process-wide image pattern over an
** 8 x 8 opaque surface whose pixel is white where column and row differ
** in parity and black elsewhere. Drawing start-up makes it, first use
** makes it when start-up has not run, and a quit task frees it.
*/
#include "core/utilities/c_edge.h"
#include "graphics/paint/paint.h"
#include "graphics/paint/pattern_record.h"
#include "graphics/surface/surface_record.h"
#include "qor/legacy.h"

namespace {

t_jpattern *s_shared = nullptr;
bool s_cleanup_installed = false;

constexpr int CHECKER_SIDE = 8;

t_jpattern *make_checkerboard() {
    t_jsurface *surface =
        jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, CHECKER_SIDE, CHECKER_SIDE);
    if (!surface)
        return nullptr;
    const bool painted = qor::edge([&] {
        for (int row = 0; row < CHECKER_SIDE; row++)
            for (int column = 0; column < CHECKER_SIDE; column++)
                surface->image.setPixelAt(
                    column, row, (column ^ row) & 1 ? juce::Colours::white : juce::Colours::black);
    });
    t_jpattern *pattern = painted ? jgraphics_pattern_create_for_surface(surface) : nullptr;
    jgraphics_surface_destroy(surface); // the pattern holds its own reference
    return pattern;
}

void cleanup_task(void *) { jgraphics_cleanup(); }

// A process that ends without its quit tasks (a host, a test) frees the
// pattern as its statics go, before the toolkit counts the images still
// alive: this guard is made after the pattern's first image, so it goes
// first.
struct ReleaseAtExit {
    ~ReleaseAtExit() { jgraphics_cleanup(); }
};

} // namespace

namespace qor {

t_jpattern *shared_pattern() {
    if (!s_shared) {
        s_shared = make_checkerboard();
        static ReleaseAtExit release;
    }
    return s_shared;
}

} // namespace qor

extern "C" {

void jgraphics_init(void) {
    qor::shared_pattern();
    if (!s_cleanup_installed) {
        s_cleanup_installed = true;
        quittask_install(cleanup_task, nullptr);
    }
}

void jgraphics_cleanup(void) {
    t_jpattern *pattern = s_shared;
    s_shared = nullptr;
    jgraphics_pattern_destroy(pattern);
}

} // extern "C"
