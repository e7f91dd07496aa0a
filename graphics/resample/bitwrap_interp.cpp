/*
** graphics/resample/bitwrap_interp.cpp
** Rescaling a 4-plane pixel buffer in two separable passes: along rows
** into a float buffer, then along columns into the destination. Each
** destination column and row gets its list of contributing source pixels
** and weights once, reused across the whole pass.
*/
#include "graphics/resample/bitwrap.h"

#include "core/utilities/c_edge.h"
#include "qor/post.h"

#include <algorithm>
#include <cmath>

namespace qor {
namespace {

struct Contributor {
    int index;
    float weight;
};

// The contributors of each destination position, stored flat.
struct Contributors {
    std::vector<int> start; // n + 1 offsets into list
    std::vector<Contributor> list;
};

int reflected(int j, int n) {
    if (j < 0)
        j = -j;
    else if (j >= n)
        j = 2 * n - j - 1;
    // A source shorter than the filter's reach reflects past its other
    // edge: stay inside.
    return std::clamp(j, 0, n - 1);
}

void contributors(Contributors &out, int src, int dst, const KernelTable &k) {
    out.start.assign(size_t(dst) + 1, 0);
    out.list.clear();
    if (src == 1) {
        // One source pixel: every destination pixel is a copy of it.
        for (int i = 0; i < dst; ++i) {
            out.start[size_t(i)] = int(out.list.size());
            out.list.push_back({0, 1.0f});
        }
        out.start[size_t(dst)] = int(out.list.size());
        return;
    }
    // The first and last pixels line up; a single destination pixel
    // stands for the middle of the whole source.
    const double scale = dst > 1 ? double(dst - 1) / double(src - 1) : 1.0 / src;
    const double offset = dst > 1 ? 0.0 : (src - 1) / 2.0;
    const bool shrink = scale < 1;
    const double width = shrink ? k.support / scale : k.support;
    for (int i = 0; i < dst; ++i) {
        out.start[size_t(i)] = int(out.list.size());
        const double centre = dst > 1 ? i / scale : offset;
        const int first = int(std::ceil(centre - width));
        const int last = int(std::floor(centre + width));
        for (int j = first; j <= last; ++j) {
            const double weight = shrink ? k.at((centre - j) * scale) * scale : k.at(centre - j);
            if (weight != 0)
                out.list.push_back({reflected(j, src), float(weight)});
        }
    }
    out.start[size_t(dst)] = int(out.list.size());
}

unsigned char to_byte(double s) {
    const double v = std::clamp(s + 0.5, 0.0, 255.0);
    return (unsigned char)(v);
}

void resample(const t_bitwrap &src, const t_bitwrap &dst, const KernelTable &k) {
    Contributors cols, rows;
    contributors(cols, src.width, dst.width, k);
    contributors(rows, src.height, dst.height, k);
    const size_t dw = size_t(dst.width);
    std::vector<float> between(size_t(src.height) * dw * 4);
    for (int y = 0; y < src.height; ++y) {
        const unsigned char *in = src.pixels + ptrdiff_t(y) * src.rowbytes;
        float *out = between.data() + size_t(y) * dw * 4;
        for (size_t x = 0; x < dw; ++x, out += 4) {
            float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (int c = cols.start[x]; c < cols.start[x + 1]; ++c) {
                const Contributor &ct = cols.list[size_t(c)];
                const unsigned char *p = in + size_t(ct.index) * 4;
                s0 += ct.weight * p[0];
                s1 += ct.weight * p[1];
                s2 += ct.weight * p[2];
                s3 += ct.weight * p[3];
            }
            out[0] = s0, out[1] = s1, out[2] = s2, out[3] = s3;
        }
    }
    std::vector<float> sums(dw * 4);
    for (int y = 0; y < dst.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int c = rows.start[size_t(y)]; c < rows.start[size_t(y) + 1]; ++c) {
            const Contributor &ct = rows.list[size_t(c)];
            const float *in = between.data() + size_t(ct.index) * dw * 4;
            for (size_t i = 0; i < dw * 4; ++i)
                sums[i] += ct.weight * in[i];
        }
        unsigned char *out = dst.pixels + ptrdiff_t(y) * dst.rowbytes;
        for (size_t i = 0; i < dw * 4; ++i)
            out[i] = to_byte(sums[i]);
    }
}

bool usable(const t_bitwrap *b) {
    return b->pixels && b->width > 0 && b->height > 0 && b->planes == 4 &&
           std::abs(int64_t(b->rowbytes)) >= int64_t(b->width) * 4;
}

} // namespace
} // namespace qor

extern "C" {

qerr bitwrap_interp(t_bitwrap *src, t_bitwrap *dst, t_bitwrap_filter filter, double support) {
    if (!src || !dst || !filter || !qor::usable(src) || !qor::usable(dst) || src->bits != dst->bits)
        return -1;
    return qor::edge(qerr(-1), [&]() -> qerr {
        const qor::KernelTable *table = qor::kernel_table_of(filter);
        qor::KernelTable own;
        if (!table) {
            // Another filter: tabulated for this call at the caller's support.
            // The seven before bitwrap_init have no table either.
            if (qor::is_builtin_filter(filter) || !(support > 0) || support > 64)
                return -1;
            qor::kernel_table_fill(own, filter, support);
            table = &own;
        }
        qor::resample(*src, *dst, *table);
        return 0;
    });
}

qerr bitwrap_wrap_gworld(void *, t_bitwrap *) {
    bug("bitwrap_wrap_gworld: not yet supported on x64");
    return -1;
}

} // extern "C"
