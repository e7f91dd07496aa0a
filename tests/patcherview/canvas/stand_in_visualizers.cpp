// A stand-in for the audio engine's visualizers: three named visualizers,
// each call recorded for the test that loaded it. It knows nothing of the
// application: the loader binds what it hands over.
#include <cstdint>
#include <cstdio>

extern "C" {

struct StandInRecord {
    long activations;
    long visualizer, first, count; // the last activation
    long paints;
    long paint_first, paint_count, paint_width, paint_height, paint_row;
};

__attribute__((visibility("default"))) StandInRecord qor_test_visualizers_record = {};

static const char *const names[] = {"scope", "meter", "spectrum"};

static void activate(void *, int64_t visualizer, int64_t first, int64_t count) {
    auto &r = qor_test_visualizers_record;
    r.activations++;
    r.visualizer = long(visualizer);
    r.first = long(first);
    r.count = long(count);
}

static void paintchannels(void *, int64_t first, int64_t count, const void *, const void *,
                          int64_t width, int64_t height, int64_t row, int64_t) {
    auto &r = qor_test_visualizers_record;
    r.paints++;
    r.paint_first = long(first);
    r.paint_count = long(count);
    r.paint_width = long(width);
    r.paint_height = long(height);
    r.paint_row = long(row);
}

static void getname(int64_t visualizer, char *name, int64_t size) {
    if (visualizer >= 0 && visualizer < 3)
        std::snprintf(name, size_t(size), "%s", names[visualizer]);
}

// Hands each function to `bind` under its symbol's name and tells how
// many visualizers the engine has.
__attribute__((visibility("default"))) int
qor_test_visualizers_bind(void (*bind)(const char *name, void *thing)) {
    bind("visualizers_activate", reinterpret_cast<void *>(activate));
    bind("visualizers_paintchannels", reinterpret_cast<void *>(paintchannels));
    bind("visualizers_getname", reinterpret_cast<void *>(getname));
    return 3;
}
}
