/*
** core/threads/critical_region.h
** The process-wide critical region, for the scheduler layer.
*/
#pragma once

#include "qor/systhread.h"

namespace qor {

/* The region that null and CRITICAL_GLOBAL stand for. It exists from
   process start; the global scheduler takes it as its timer critical
   region, so entering the global region excludes whole scheduler polls. */
critical critical_global();

} // namespace qor
