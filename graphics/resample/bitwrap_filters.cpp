/*
** graphics/resample/bitwrap_filters.cpp
** The seven reconstruction filters of the resampler, their supports, and
** their kernel tables: made ready at start-up, each tabulated at its
** first use (start-up scales no image, and tabulating all seven there was
** one of its costliest steps), freed at shut-down.
*/
#include "graphics/resample/bitwrap.h"
#include "graphics/graphics_entries.h"

#include "core/utilities/c_edge.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>

namespace qor {
namespace {

// Keeps the seven filters with their supports and builds a weight table for each on demand.
// bitwrap_init allocates empty slots in s_tables; kernel_table_of then matches a filter by
// address, fills its slot once through kernel_table_fill and returns a pointer that stays valid
// until bitwrap_quit. Without slots it answers null. KernelTable::at reads the weights back by
// distance.
struct Kernel {
    t_bitwrap_filter filter;
    double support;
};

// The position here is also the slot in s_tables, and each support must reach the point where its
// filter becomes 0.
const Kernel kKernels[] = {{bitwrap_box_filter, 0.5},     {bitwrap_triangle_filter, 1.0},
                           {bitwrap_filter_filter, 1.0},  {bitwrap_bell_filter, 1.5},
                           {bitwrap_bspline_filter, 2.0}, {bitwrap_mitchell_filter, 2.0},
                           {bitwrap_lanczos3_filter, 3.0}};
constexpr size_t kKernelCount = std::size(kKernels);

struct LazyTable {
    KernelTable table;
    std::once_flag filled;
};

std::unique_ptr<LazyTable[]> s_tables;

double sinc(double x) {
    if (x == 0)
        return 1;
    x *= M_PI;
    return std::sin(x) / x;
}

} // namespace

// The table holds distances from 0 up, so the sign is dropped: -0.25 reads entry 4096.
double KernelTable::at(double distance) const {
    const double a = std::fabs(distance);
    if (a >= support)
        return 0;
    const size_t i = size_t(a * kBitwrapSamplesPerUnit + 0.5);
    // A support that is no multiple of 1/16384 can round past the end: with support x 16384 = 10.7
    // there are 11 entries, yet 10.6 rounds to 11.
    return i < weights.size() ? weights[i] : 0;
}

void kernel_table_fill(KernelTable &table, t_bitwrap_filter filter, double support) {
    table.filter = filter;
    table.support = support;
    // The extra entry holds the support itself: 0.5 gives 8193 entries, 0 to 8192.
    const size_t n = size_t(support * kBitwrapSamplesPerUnit) + 1;
    table.weights.resize(n);
    for (size_t i = 0; i < n; ++i)
        table.weights[i] = filter(double(i) / kBitwrapSamplesPerUnit);
}

bool is_builtin_filter(t_bitwrap_filter filter) {
    for (const Kernel &k : kKernels)
        if (k.filter == filter)
            return true;
    return false;
}

const KernelTable *kernel_table_of(t_bitwrap_filter filter) {
    if (!s_tables)
        return nullptr;
    for (size_t i = 0; i < kKernelCount; ++i)
        if (kKernels[i].filter == filter) {
            LazyTable &lazy = s_tables[i];
            // Out of memory leaves the table unfilled, to be tried again.
            return edge(nullptr, [&]() -> const KernelTable * {
                std::call_once(lazy.filled,
                               [&] { kernel_table_fill(lazy.table, filter, kKernels[i].support); });
                return &lazy.table;
            });
        }
    return nullptr;
}

} // namespace qor

extern "C" {

double bitwrap_box_filter(double x) { return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0; }

double bitwrap_triangle_filter(double x) {
    const double a = std::fabs(x);
    return a < 1 ? 1 - a : 0;
}

double bitwrap_filter_filter(double x) {
    const double a = std::fabs(x);
    return a < 1 ? (2 * a - 3) * a * a + 1 : 0;
}

double bitwrap_bell_filter(double x) {
    const double a = std::fabs(x);
    if (a < 0.5)
        return 0.75 - a * a;
    if (a < 1.5)
        return 0.5 * (a - 1.5) * (a - 1.5);
    return 0;
}

// The pieces meet at 1/6 for distance 1, and neighbours at distances 1, 0, 1 weigh 1/6 + 2/3 + 1/6
// = 1.
double bitwrap_bspline_filter(double x) {
    const double a = std::fabs(x);
    if (a < 1)
        return 0.5 * a * a * a - a * a + 2.0 / 3.0;
    if (a < 2) {
        const double t = 2 - a;
        return t * t * t / 6;
    }
    return 0;
}

// Weights between 1 and 2 are negative, about -0.035 at 1.5, so sums can leave the byte range and
// need clamping.
double bitwrap_mitchell_filter(double x) {
    const double a = std::fabs(x);
    if (a < 1)
        return (7 * a * a * a - 12 * a * a + 16.0 / 3.0) / 6;
    if (a < 2)
        return (-(7.0 / 3.0) * a * a * a + 12 * a * a - 20 * a + 32.0 / 3.0) / 6;
    return 0;
}

double bitwrap_lanczos3_filter(double x) {
    const double a = std::fabs(x);
    return a < 3 ? qor::sinc(x) * qor::sinc(x / 3) : 0;
}

t_bitwrap_filter bitwrap_filter_default(t_bitwrap *, t_bitwrap *) {
    return bitwrap_mitchell_filter;
}

void bitwrap_init() {
    // A repeated call keeps the filled tables and the pointers already given out.
    if (qor::s_tables)
        return;
    qor::edge(0, [] {
        qor::s_tables = std::make_unique<qor::LazyTable[]>(qor::kKernelCount);
        return 0;
    });
}

void bitwrap_quit() { qor::s_tables.reset(); }

} // extern "C"
