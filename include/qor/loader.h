/*
** qor/loader.h
** The loader: external objects loaded from ".wqo" files, their class
** properties and version check; objects created by class name through
** loaded classes, the object-name table, externals and abstractions;
** device documents read chunk by chunk.
*/
#ifndef QOR_LOADER_H
#define QOR_LOADER_H

#include "qor/sysfile.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

struct qorclass;
struct _dictionary;
struct _hashtab;

/* External objects. 0 when the class was loaded, nonzero otherwise (the
   reason is posted). */
QOR_API qerr external_load(const char *filename, int16_t path, symbol *classname);
/* A non-null memory image is refused. 0, the path layer's code when the
   file cannot be named, or -1. */
QOR_API qerr external_bundleload(void *image, const char *filename, const char *classname,
                                 int16_t path);
/* Old code-fragment externals are never loaded: 0, posting the refusal
   while the "disablecfmobjects" flag is on. */
QOR_API qerr external_fragload(const char *filename, int16_t path);
/* The failures remembered until the next low-priority deferred pass. */
QOR_API void external_loadfailset(int16_t path, const char *filename);
QOR_API qlong external_loadfailcheck(int16_t path, const char *filename);
QOR_API void external_loadfailclear(void);
/* 1 when the external (its native full name) may be loaded. */
QOR_API qlong external_bundleload_isvalid(const char *nativepath);
/* Shows the security alert once per burst of refusals. */
QOR_API void external_bundleload_obtrusiveerror(void);

/* Standard error captured around loading an executable. */
QOR_API void install_openredirect(void);
QOR_API void install_closeredirect(void);
QOR_API void install_postredirect(void);

/* Loaded classes found by name without regard to case. */
QOR_API void *auxtable_search(qlong *found, symbol *classname, qlong argc, atom *argv);
QOR_API void *auxtable_checkname(const char *name, qlong argc, atom *argv);
QOR_API symbol *auxtable_checksym(symbol *name);
QOR_API void Install(void);
QOR_API void newobject_reset(void);
/* No longer supported: posts an internal error and answers 0. */
QOR_API qlong force_install(void *unused);

/* Class properties from an external's "Q52ObjectProperties". */
QOR_API symbol *classfilename_getproperty_forfile(symbol *filename, int16_t path, symbol *key);
QOR_API symbol *classfilename_getproperty(symbol *filename, symbol *key);
QOR_API symbol *class_getproperty(struct qorclass *c, symbol *key);
/* 0 when the versions match or the external is not a factory one, 1 when
   it is newer, -1 when older; with warn the difference is posted. */
QOR_API qlong classfilename_verify_version(const char *filename, int16_t path,
                                           const char *classname, qlong warn);

/* Creation by name: loaded classes, the class loader, the name table,
   the search path (externals and abstractions). Null when nothing could
   be made ("No such object" is posted for the box being made). */
QOR_API void *newload(symbol *classname, qlong argc, atom *argv);
QOR_API void *newload_internal(symbol *classname, qlong argc, atom *argv, qlong setclass);
QOR_API void *extload(const char *filename, int16_t path, symbol *classname, qlong argc,
                      atom *argv);
/* The next creation by name takes this folder and type instead of
   searching. */
QOR_API void loader_setpath(uint32_t type, int16_t path);

/* Documents. The result is the object the document made, or null (the
   reason is posted). Windows get the arguments "#0" to "#9". */
QOR_API object *fileload(const char *filename, int16_t path);
QOR_API object *fileload_type(const char *filename, int16_t path, uint32_t type);
/* With reuse, the open window of the file instead of a second copy. */
QOR_API object *fileload_unique(const char *filename, int16_t path, uint32_t type, qlong reuse);
QOR_API object *fileload_extended(const char *filename, int16_t path, uint32_t type, qlong argc,
                                  atom *argv, qlong *flag);
/* Without a window request and without the editor fallback. */
QOR_API object *primload(const char *filename, int16_t path);
QOR_API object *primload_type(const char *filename, int16_t path, uint32_t type);
/* Into a box: "#0" unique, "#1".."#9" the arguments padded with 0. */
QOR_API object *intload(const char *filename, int16_t path, qlong flags, qlong argc, atom *argv,
                        qlong editor);
QOR_API object *intload_type(const char *filename, int16_t path, uint32_t type, qlong flags,
                             qlong argc, atom *argv, qlong editor);
/* The Open command: the open dialog under the key 'qopn', then the chosen
   file opened by its type and shown. */
QOR_API void menuload(void);
QOR_API object *menuload_doload(const char *filename, int16_t path, uint32_t type,
                                uint32_t actual);
/* Documents found by name along the search path. */
QOR_API object *nameload(const char *name, qlong argc, atom *argv, qlong show);
QOR_API object *nameload_unique(const char *name, qlong argc, atom *argv, qlong show,
                                qlong reuse);
QOR_API object *nameload_unique_internal(const char *filename, int16_t path, uint32_t type,
                                         qlong argc, atom *argv, qlong show, qlong reuse);
QOR_API object *stringload(const char *name);
QOR_API object *stringload_unique(const char *name, qlong reuse);
/* The central loader. */
QOR_API object *lowload_type(const char *filename, int16_t path, uint32_t type, qlong argc,
                             atom *argv, qlong editor);
QOR_API void lowload_postload(object *x, qlong nested);
/* Patcher documents from files, text and dictionaries. */
QOR_API qlong jpatcher_dictionaryfile_isjpatcher(const char *filename, int16_t path);
QOR_API object *jpatcher_load(const char *filename, int16_t path, qlong argc, atom *argv);
QOR_API object *jpatcher_load_namespace(const char *filename, int16_t path, qlong argc,
                                        atom *argv, symbol *name_space);
QOR_API object *jpatcher_load_frombuffer(const char *filename, int16_t path, const char *text,
                                         qlong length, qlong argc, atom *argv);
QOR_API object *jpatcher_load_frombuffer_namespace(const char *filename, int16_t path,
                                                   const char *text, qlong length, qlong argc,
                                                   atom *argv, symbol *name_space);
QOR_API object *jpatcher_load_fromdictionary(const char *filename, int16_t path,
                                             struct _dictionary *document, qlong argc,
                                             atom *argv);
QOR_API object *jpatcher_load_fromdictionary_namespace(const char *filename, int16_t path,
                                                       struct _dictionary *document, qlong argc,
                                                       atom *argv, symbol *name_space);
/* A top-level patcher from document text, with its load bangs. */
QOR_API object *lowload_jpatcher_frombuffer(const char *text, qlong length);
/* The same with a prototype table of extension entries that the first
   patcher the load makes takes over; the table stays the caller's, and
   whatever the next patcher would have taken before is given back
   afterwards. A null table loads as lowload_jpatcher_frombuffer does. */
QOR_API object *lowload_jpatcher_frombuffer_withobexprototype(const char *text, qlong length,
                                                              struct _hashtab *prototype);
/* Between these, a document file is read and parsed once. */
QOR_API void jpatcher_bulk_load_begin(void);
QOR_API void jpatcher_bulk_load_end(void);
/* The names being loaded, outermost first. */
QOR_API void loader_startrecursecheck(void);
QOR_API qlong loader_checkrecurse(const char *filename);
QOR_API void loader_collapserecurse(void);

/* Device documents. */
QOR_API object *lowload_jpatcher_fromqdev_data(symbol *filename, const char *data, qlong length,
                                               struct _hashtab *prototype);
/* The loading information of the device document being loaded, or null;
   whether the patcher (or, without one, any) is that device's. */
QOR_API struct _dictionary *fileutils_get_qdev_info(void);
QOR_API qlong fileutils_is_lowload_qdev(object *patcher);
QOR_API qerr loader_loadqdev_tohandle(const char *filename, int16_t path, char ***payload);
/* The next chunk with the tag (any tag when *tag is 0) from the file's
   position: 0 with its tag, length and payload (a new handle), else -1. */
QOR_API qerr loader_loadqdev_nextblock_oftype(filehandle file, uint32_t *tag,
                                              qlong *length, char ***payload);

QOR_END_DECLS

#endif
