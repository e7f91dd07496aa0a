/*
** graphics/resample/bitwrap.h
** The kernel tables of the resampler's filters, shared by the filter
** set-up and the two passes.
*/
#pragma once

#include "qor/jgraphics.h"

#include <vector>

namespace qor {

/* Entries per unit of distance in a kernel table. */
constexpr int kBitwrapSamplesPerUnit = 16384;

/* A filter's weights from 0 to its support inclusive. */
struct KernelTable {
    t_bitwrap_filter filter = nullptr;
    double support = 0;
    std::vector<double> weights;
    /* The weight at the distance (nearest entry); 0 from the support on. */
    double at(double distance) const;
};

/* Tabulates the filter from 0 to the support. */
void kernel_table_fill(KernelTable &table, t_bitwrap_filter filter, double support);

/* The table of one of the seven filters, tabulated at its first call
   after bitwrap_init; null for any other filter or before bitwrap_init. */
const KernelTable *kernel_table_of(t_bitwrap_filter filter);
/* One of the seven filters. */
bool is_builtin_filter(t_bitwrap_filter filter);

} // namespace qor
