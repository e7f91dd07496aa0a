/*
** browser/categories/operator_owners.h
** The code-generator operator owners "browseyezop_dsp" and
** "browseyezop_wug": the classes of a code-generator language's name
** space, by the categories of the operator dictionary bound to it.
*/
#pragma once

#include "browser/owners/owner_class.h"

namespace qor::owners {

extern const OwnerClassKind kYezOpDspKind; // "browseyezop_dsp", "dsp.yez"
extern const OwnerClassKind kYezOpWugKind; // "browseyezop_wug", "wug.yez"

// Makes both classes and registers them under their keys.
void yezop_categoryowner_initclass();

} // namespace qor::owners
