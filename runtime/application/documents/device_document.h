/*
** runtime/application/documents/device_document.h
** The head of a device document, which "makeqdev" and the patcher's save
** both put before a patcher's bytes, so that a device is packed one way.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>
#include <string>

namespace qor {

/* Kinds of device, as four-character codes. */
constexpr uint32_t kDeviceAudio = 0x61616161;      // "aaaa"
constexpr uint32_t kDeviceMidi = 0x6d6d6d6d;       // "mmmm"
constexpr uint32_t kDeviceInstrument = 0x69696969; // "iiii"
/* A patcher's bytes past this do not fit the 32-bit length of its chunk. */
constexpr qlong kDeviceLargestPatcher = 0xffffffffLL;

/* The chunks before a patcher of `size` bytes: "qdpf" with the kind, "anno"
   with the annotation and its zero byte when one is given (null: none),
   then the "ptch" tag and length; the patcher's bytes follow unchanged. */
std::string device_document_head(uint32_t kind, const char *annotation, uint32_t size);

} // namespace qor
