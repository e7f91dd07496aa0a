/*
** browser/owners/owner_kinds.h
** The owner classes of this folder, each a kind record that makes its class and
** the key it registers under (browser_categories.cpp registers them).
*/
#pragma once

#include "browser/owners/owner_class.h"

namespace qor::owners {

extern const OwnerClassKind kKortKind;      // "browsekort"
extern const OwnerClassKind kGlimraKind;    // "browseglimra"
extern const OwnerClassKind kPluginKind;    // "browser_plugin"
extern const OwnerClassKind kYezDspKind;    // "browseyezdsp"
extern const OwnerClassKind kYezWugKind;    // "browseyezwug"
extern const OwnerClassKind kImageKind;     // "browser_images"
extern const OwnerClassKind kSnippetKind;   // "browser_snippet"
extern const OwnerClassKind kCollectionsKind; // "browsecollections"

// The image owner's class start-up: its preference, then its class.
void image_categoryowner_initclass();

} // namespace qor::owners
