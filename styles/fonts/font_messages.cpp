/*
** styles/fonts/font_messages.cpp
** The application object's font-table messages: substitutions, legacy
** font numbers and the table's dump.
*/
#include "styles/fonts/font_tables.h"

#include "core/classes/class_record.h"
#include "qor/class.h"

namespace qor {

void fontinfo_addappmessages(qorclass *c) {
    class_addmethod(c, as_method(fontmap_add), "fontmap", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(fontmap_addgeneric), "genericfontmap", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(fontmap_addsave), "savefontmap", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(fontmap_addsavegeneric), "genericsavefontmap", ATOM_SYM, ATOM_SYM,
                    0);
    class_addmethod(c, as_method(fontinfo_add), "fontinfo", ATOM_LONG, ATOM_SYM, 0);
    class_addmethod(c, as_method(fontinfo_makecode), "fontinfomakecode", ATOM_SYM, 0);
}

} // namespace qor
