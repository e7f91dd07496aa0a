/*
** files/xml/xmltree_read.cpp
** Reading documents: a file found on the search path or chosen in the
** open dialog, a named file in a folder, or a buffer in memory.
*/
#include "files/xml/xml_hooks.h"
#include "files/xml/xmltree_internal.h"

#include "qor/atom.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstring>

using namespace qor;

extern "C" {

// Loads XML into a document from a file or from memory, with xmltree_document_parse doing the work
// in both cases. A read by name or dialog first settles a file name and a path, then
// xmltree_document_readfile opens the file, empties the document and parses the text. A null
// *holder gets a new document, which stays with the caller even if a later step fails.
qerr xmltree_document_readfile(const char *name, short path, xmltree_document **holder) {
    if (!name || !holder)
        return QERR_GENERIC;
    filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh)
        return QERR_GENERIC;
    if (!*holder)
        *holder = xmltree_document_new();
    xmltree_document *d = *holder;
    if (!d) {
        sysfile_close(fh);
        return QERR_OUTOFMEM;
    }
    d->d_filename = gensym(name);
    d->d_path = path;
    // The old children go only after the file has opened, so a name that cannot be opened leaves
    // the document as it was.
    xmltree_node_removeallchildren(&d->d_node);
    handle text = sysmem_newhandle(0);
    if (!text) {
        sysfile_close(fh);
        object_error(nullptr, "xmltree_document: could not allocate buffer for reading file");
        return QERR_GENERIC;
    }
    // The parser decodes the file's own encoding: only the breaks change.
    sysfile_readtextfile(fh, text, 0, SYSFILE_TEXT_LINEFEEDS | SYSFILE_TEXT_KEEP_ENCODING);
    sysfile_close(fh);
    char full[PATH_CHARS_MAX];
    // Without a full pathname the parser gets the bare name; strncpy does not terminate a name
    // that fills the buffer, hence the explicit zero.
    if (path_topathname(path, name, full) != 0)
        std::strncpy(full, name, sizeof full - 1), full[sizeof full - 1] = 0;
    const qerr r = xmltree_document_parse(d, *text, sysmem_handlesize(text), full);
    sysmem_freehandle(text);
    return r;
}

qerr xmltree_document_read(xmltree_document *d, symbol *, qlong count, atom *args) {
    if (!d)
        return QERR_GENERIC;
    char name[PATH_FILENAME_MAX];
    int16_t path = 0;
    if (count > 0 && args && args[0].a_type == ATOM_SYM && args[0].a_w.w_sym) {
        std::strncpy(name, args[0].a_w.w_sym->name, sizeof name - 1);
        name[sizeof name - 1] = 0;
        uint32_t type = 0;
        // The lookup fills in path, which readfile needs together with the name.
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
            return QERR_GENERIC;
    } else {
        name[0] = 0;
        XmlHooks &hooks = xml_hooks();
        if (!hooks.open_dialog || hooks.open_dialog(name, &path) != 0)
            return QERR_GENERIC;
    }
    // d is not null here, so readfile fills this document and does not create another; passing the
    // address of the local is enough.
    return xmltree_document_readfile(name, path, &d);
}

qerr xmltree_document_read_frombuffer(xmltree_document *d, const char *text, qlong length) {
    return xmltree_document_parse(d, text, length, nullptr);
}

} // extern "C"
