/*
** runtime/application/application_supportinfo.cpp
** The support information a user copies into a report: the program's
** version, platform words and the system's version, kept in a dictionary
** bound to "#qor:supportinfo".
*/
#include "runtime/application/application_record.h"
#include "runtime/application/application_version.h"
#include "qor/dictionary.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysinfo.h"

namespace qor {

// The keyed platform words stay those older documents and scripts test
// for; the version line names the platform this build really runs on.
void qor_initsupportinfo() {
    symbol *name = gensym("#qor:supportinfo");
    if (name->thing)
        return;
    dictionary *d = dictionary_new();
    if (!d)
        return;
    char version[520];
    application_versionline(version, sizeof version);
    dictionary_appendsym(d, gensym("version"), gensym(version));
    dictionary_appendsym(d, gensym("platform"), gensym("mac"));
    dictionary_appendsym(d, gensym("arch"), gensym("x64"));
    const char *os = sysinfo_getosversionstring();
    dictionary_appendsym(d, gensym("osversion"), gensym(os ? os : ""));
    name->thing = reinterpret_cast<object *>(d);
}

} // namespace qor
