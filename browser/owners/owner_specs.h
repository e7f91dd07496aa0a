/*
** browser/owners/owner_specs.h
** The owner classes of this folder, each a spec that makes its class and
** the key it registers under (browser_categories.cpp registers them).
*/
#pragma once

#include "browser/owners/owner_class.h"

namespace qor::owners {

extern const OwnerClassSpec kKortSpec;      // "browsekort"
extern const OwnerClassSpec kGlimraSpec;    // "browseglimra"
extern const OwnerClassSpec kPluginSpec;    // "browser_plugin"
extern const OwnerClassSpec kYezDspSpec;    // "browseyezdsp"
extern const OwnerClassSpec kYezWugSpec;    // "browseyezwug"
extern const OwnerClassSpec kImageSpec;     // "browser_images"

// The image owner's class start-up: its preference, then its class.
void image_categoryowner_initclass();

} // namespace qor::owners
