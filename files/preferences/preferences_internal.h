/*
** files/preferences/preferences_internal.h
** What the preference files share: the application object they act on,
** the store operations behind the preference file (also serving the
** other stores under their own top-level key), and the life cycle.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/preferences.h"
#include "qor/sysmem.h"

namespace qor {

constexpr const char *kPreferencesFile = "qorpreferences.qorpref";
constexpr const char *kPreferencesKey = "preferences";

/* The application object, or null before it is made. */
object *preferences_object();

/* preferences_class_define with the attribute's flags apart from the
   definition flags. */
object *preferences_class_definevalue(qorclass *c, const char *name, const char *type,
                                      const char *label, const char *style,
                                      const char *category, qlong attrflags, method getter,
                                      method setter, qlong flags);

/* The methods through which the inspector shows the application object
   as the preferences window. */
void preferences_addinspector(qorclass *c);

/* The value as single precision; not part of the C API. */
float preferences_getfloat(const char *name);

/* Write modes of preferences_savetohandle and preferences_savefile. */
enum PreferencesWriteMode : qlong {
    PREFERENCES_WRITE_ALL = 1,        /* clear: only attributes marked "save" */
    PREFERENCES_WRITE_NONDEFAULT = 2, /* leave out values equal to the class prototype's */
};

/* Sets the object's attributes from the file's dictionary under `key`,
   adding hidden saved generic attributes for names it lacks: 0 with both
   dictionaries handed over (either pointer may be null to free it), else
   -1 and nothing changed. */
qerr preferences_restore(object *x, const char *filename, const char *key, int16_t path,
                         dictionary **readdict, dictionary **subdict);
/* The same from a dictionary already read (it keeps the values, which
   *subdict, when given, points into). */
qerr preferences_restoredictionary(object *x, dictionary *d, const char *key,
                                   dictionary **subdict);
/* The object's attributes as JSON text under `key`; the caller frees the
   handle. Null when it cannot be made. */
handle preferences_savetohandle(object *x, const char *key, qlong mode);
/* Writes that text to the file in the folder, whole or not at all; on
   failure posts "error %d writing %s" and returns the code. */
qerr preferences_savefile(object *x, const char *key, const char *filename, int16_t path,
                          qlong mode);

/* Writes the preference file now and tells the clients. */
void preferences_savenow();

/* Forgets the simple preferences without writing them, so that the next
   simpleprefs_init reads the file again. */
void simpleprefs_free();

/* Whether a key is one that no store keeps any longer. */
bool preferences_isobsolete(symbol *key);

/* The menu of the installation's preference editors ("preference-editors"
   folder, looked for once per run): its documents without suffix, "..."
   added, any named "Audio Status" left out. */
void prefeditors_enumerate(object *menu, object *command);
/* Opens the editor of a chosen item of that menu, at most once. */
void prefeditors_fromcmd(qlong id);
/* Forgets the folder and the items, as before the first listing. */
void prefeditors_reset();

} // namespace qor
