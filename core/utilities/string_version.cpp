/*
** core/utilities/string_version.cpp
** Comparing two version texts as semantic versions.
*/
#include "qor/semver.h"
#include "qor/utils.h"

extern "C" {

qlong versioncmp(const char *a, const char *b) {
    semver va, vb;
    if (semver_parse(a, &va) != 0 || semver_parse(b, &vb) != 0)
        return 0;
    // Answers from the first version's side: 1 means b is the newer one.
    return -semver_compare(&va, &vb);
}

} // extern "C"
