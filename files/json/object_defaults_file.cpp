/*
** files/json/object_defaults_file.cpp
** The object defaults that the attribute dirty test compares with: the
** file "transform-defaults.json", found anywhere on the search path and
** read as one dictionary.
*/
#include "files/json/json_file.h"
#include "files/json/object_defaults_file.h"

#include "qor/locatefile.h"
#include "qor/path.h"

namespace qor {

dictionary *object_defaults_read() {
    char found[PATH_FILENAME_MAX];
    int16_t path = 0;
    if (locateanyfile("transform-defaults.json", found, &path) != QERR_NONE)
        return nullptr;
    return json_readdictionary_file(found, path);
}

} // namespace qor
