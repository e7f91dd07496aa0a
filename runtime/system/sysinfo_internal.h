/*
** runtime/system/sysinfo_internal.h
** The packing of a version into decimal digits, apart from where the
** version comes from.
*/
#pragma once

#include "qor/types.h"

namespace qor {

/* Two decimal digits each, major in bits 16 to 23, minor in 8 to 15,
   bug-fix in 0 to 7; 0 for 0.0.0 or a negative number. */
qlong sysinfo_pack_version(qlong major, qlong minor, qlong bugfix);

} // namespace qor
