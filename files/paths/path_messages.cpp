/*
** files/paths/path_messages.cpp
** The application object's path messages: "sendapppath" tells an object
** bound to a name where the application folder is; "pathtest" shows what
** a name in the default path converts to.
*/
#include "core/classes/class_record.h"
#include "files/formats/fileformat_internal.h"
#include "files/loading/loading_internal.h"
#include "files/paths/path_internal.h"
#include "files/search/locate_internal.h"
#include "files/search/search_internal.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace qor {

void path_sendapppath(object *, symbol *name) {
    if (!name || !name->thing)
        return;
    // One byte more than a full name, for the final separator.
    char full[PATH_CHARS_MAX + 1];
    if (path_topathname(path_getapppath(), "", full) != QERR_NONE)
        return;
    path_finalseparator(full, PATH_STYLE_PROGRAM);
    typedmess(name->thing, gensym(full), 0, nullptr);
}

void path_test(object *, symbol *name) {
    const char *text = name ? name->name : "";
    char full[PATH_CHARS_MAX];
    qerr result = QERR_GENERIC;
    if (text[0] && path_exists(0, text))
        result = path_topathname(0, text, full);
    post("result is %d", int(result));
    if (result == QERR_NONE)
        post("filename is %s and vol is %d", full, 0);
}

void path_addappmessages(qorclass *c) {
    class_addmethod(c, as_method(path_sendapppath), "sendapppath", ATOM_SYM, 0);
    class_addmethod(c, as_method(path_test), "pathtest", ATOM_SYM, 0);
    fileformat_addappmessages(c);
    path_addsearchmessages(c);
    locate_addappmessages(c);
    nametab_addappmessages(c);
    external_addappmessages(c);
    dialog_addappmessages(c);
}

} // namespace qor
