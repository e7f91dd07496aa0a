/*
** qor/preferences.h
** The preferences folder, where every per-user settings file lives, and
** the preferences: attributes of the application object "qor" defined at
** run time by name, kept in "qorpreferences.qorpref" there.
*/
#ifndef QOR_PREFERENCES_H
#define QOR_PREFERENCES_H

#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/types.h"

struct _dictionary;

QOR_BEGIN_DECLS

/* The path id of the preferences folder into *path: the folder "Settings"
   in the application's folder in the maker's folder in Application
   Support, for a null or empty name; for another name, the folder of that
   name in Application Support. With `create` set, missing folders are
   made. 0, or the error of the look-up or creation that failed. */
QOR_API qerr preferences_path(const char *name, qlong create, int16_t *path);
/* The path id of the subfolder `name` of the folder: 0, else -1 when it
   is missing, or (with `create`) the error of making it. */
QOR_API qerr preferences_subpath(const char *name, int16_t folder, qlong create, int16_t *path);

/* Text preference files: messages to the application object, one a line,
   that run again when the file is read. Open a buffer, add lines (types
   as binbuf_vinsert: 'l' long, 'f' float, 's' symbol, 'o' object) and
   close it into a file of the preferences folder. */
QOR_API binbuf *textpreferences_open(void);
/* "qor" and the message. */
QOR_API void textpreferences_add(binbuf *b, const char *types, ...);
/* "qor setoption" and the message. */
QOR_API void textpreferences_addoption(binbuf *b, const char *types, ...);
/* The message as it is: its first atom names its receiver. */
QOR_API void textpreferences_addraw(binbuf *b, const char *types, ...);
/* "qor", the rectangle's name and its four edges. */
QOR_API void textpreferences_addrect(binbuf *b, const char *name, qlong left, qlong top,
                                     qlong right, qlong bottom);
/* Writes the buffer's text to the file whole (the old file stays when
   that fails) and frees the buffer: 0, or the error. */
QOR_API qerr textpreferences_close(binbuf *b, const char *filename, int16_t path);
/* Runs the file's messages when `folder` is 0 (the preferences folder),
   else does nothing and answers 0. A missing file answers its error, or
   -1 with a bug report when `flags` are set. */
QOR_API qerr textpreferences_read(const char *filename, int16_t folder, qlong flags);
/* No longer supported: reports a bug and answers -1. */
QOR_API qerr textpreferences_default(const char *filename, ...);

/* The dictionary of small remembered values, "qorsimplepreferences.json";
   it is written once after each burst of stores. Never freed by callers. */
QOR_API struct _dictionary *simpleprefs_dictionary(void);

/* Definition flags, the last argument of every define call. */
enum {
    PREFERENCES_FLAG_INVISIBLE = 1, /* hidden from the preferences window */
    PREFERENCES_FLAG_DONTSAVE = 2   /* never written to the preference file */
};

/* Defines the preference `name` on the application object's class, with
   its label, style and category (any may be null), and returns the
   attribute. A preference restored from the file before its definition
   keeps its value: a given setter is called with it, then installed. */
QOR_API object *preferences_define(const char *name, const char *type, const char *label,
                                   const char *style, const char *category, qlong attrflags,
                                   method getter, method setter, qlong flags);
/* A "char" preference that reads and writes the byte at `flag`, telling
   notifier(attribute, value) after each change; a value restored before
   the definition is handed to the byte. */
QOR_API object *preferences_defineoption(const char *name, const char *label,
                                         const char *category, char *flag, method notifier,
                                         qlong flags);
/* The same on another class while it is being registered; `reserved` is
   ignored and `flags` serve as attribute and definition flags. */
QOR_API object *preferences_class_define(qorclass *c, const char *name, const char *type,
                                         const char *label, const char *style,
                                         const char *category, qlong reserved, method getter,
                                         method setter, qlong flags);
QOR_API object *preferences_class_defineoption(qorclass *c, const char *name, const char *label,
                                               const char *category, char *flag,
                                               method notifier, qlong flags);
/* The application object's class, or null before it exists. */
QOR_API qorclass *preferences_class(void);

/* Values by name, on the application object. */
QOR_API symbol *preferences_getsym(const char *name);
QOR_API qlong preferences_getlong(const char *name);
QOR_API int8_t preferences_getchar(const char *name);
QOR_API qerr preferences_setsym(const char *name, symbol *value);
QOR_API qerr preferences_setlong(const char *name, qlong value);
QOR_API qerr preferences_setchar(const char *name, int8_t value);
/* The caller frees atoms it receives. */
QOR_API qerr preferences_getatoms(const char *name, qlong *argc, atom **argv);
QOR_API qerr preferences_setatoms(const char *name, qlong argc, atom *argv);

/* The value the key had in the preference file read at start-up: 0, else
   -1 (no file read, or no such key). */
QOR_API qerr preferences_getatomforkey(const char *key, atom *value);

/* A JSON file of the preferences folder read into a new dictionary (the
   caller frees it), and a dictionary written there whole; 0 or an error. */
QOR_API qerr preferences_readdictionary(const char *filename, struct _dictionary **d);
QOR_API qerr preferences_writedictionary(struct _dictionary *d, const char *filename);

/* The built-in font names and size. The system font's style: bold and
   italic count only when exactly 1. */
QOR_API symbol *preferences_getdefaultfontname(void);
QOR_API double preferences_getdefaultfontsize(void);
QOR_API symbol *preferences_getsystemfontname(void);
QOR_API symbol *preferences_getsystemfontname_style(qlong bold, qlong italic);

/* A function told client(1, folder) after the start-up restore and
   client(2, folder) after each save of the preference file. */
typedef void (*preferences_client)(qlong code, int16_t path);
QOR_API void preferences_addclient(preferences_client client);

QOR_END_DECLS

#endif
