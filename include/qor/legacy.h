/*
** qor/legacy.h
** The older class interface, in which a class is described step by step
** and then installed; the quit-task list; the older names of inlets,
** outlets and time; patcher queries, class categories, keyboard and mouse
** state, entry points of earlier interfaces kept for compatibility, and
** the retired image functions, which answer fixed values.
*/
#ifndef QOR_LEGACY_H
#define QOR_LEGACY_H

#include "qor/class.h"
#include "qor/inout.h"
#include "qor/systhread.h"

QOR_BEGIN_DECLS

/* A class definition being described; the newest one is worked on. */
typedef struct install_record install_record;

/* Class definition. A holder is the class's own variable: once the class
   is installed it points at the class's message list, whose first entry
   names the class record. */

QOR_API void c_setup(messlist *constructor, symbol *classname, int16_t path, symbol *filename);
/* Constructor argument types follow size and menufn, ended by 0 (at most
   six are kept). A menu function is refused: nothing is installed. */
QOR_API void setup(messlist **holder, method newfn, method freefn, qlong size, method menufn,
                   int type, ...);
QOR_API void c_new(symbol *name, method freefn, qlong size, qlong shortheader, qlong noinlet);
/* Argument types follow the selector, ended by 0 (at most seven). */
QOR_API void addmess(method fn, const char *selector, int type, ...);
QOR_API void c_addmess(method fn, symbol *selector, int type, ...);
QOR_API void addbang(method fn);
QOR_API void addint(method fn);
QOR_API void addfloat(method fn);
/* "in1".."in9" with one long; n outside 1-9 is refused and 1 used. */
QOR_API void addinx(method fn, qlong n);
/* "ft1".."ft9" with one float, likewise. */
QOR_API void addftx(method fn, qlong n);
QOR_API void alias(const char *name);
/* Adds the file name as an alias when, without its suffix, it differs
   from the class name. */
QOR_API void check_alias(symbol *filename, symbol *classname);
QOR_API void class_setname(symbol *classname, symbol *filename);
QOR_API void class_noinlet(messlist *holder);
QOR_API void class_setnoinlet(qorclass *c);
/* The folder of the definition being described; 0 without one. */
QOR_API int16_t install_loadingpath(void);
/* Room for one more entry of the record; null when memory runs out. */
QOR_API messlist *install_add(install_record *x);
QOR_API void install_free(install_record *x);
/* Builds and registers the newest definition and drops it. */
QOR_API void *c_install(messlist **holder);
QOR_API qerr box_class_register(qorclass *c);

/* Instances */

/* Installs the holder's class on first use (through setupfn), then makes
   an instance of it. */
QOR_API void *obj_new(messlist **holder, method setupfn);
QOR_API void *box_obj_new(messlist **holder, method setupfn);
QOR_API void *c_newobject(messlist *holder);
QOR_API void *newobject(messlist *holder);
/* Creates through the built-in creation list. */
QOR_API void *newinstance(symbol *classname, qlong argc, atom *argv);

/* Freeing (freeobject and within_freeobject are in qor/object.h) */

/* Enters the region that freeing the object holds: for box objects their
   scheduler's timer critical region, which is returned; else null. */
QOR_API critical freeobject_lock_enter(void *x);

/* Quit tasks: run last-installed first at shut-down. */

typedef void (*quittask_fn)(void *arg);
QOR_API void quittask_install(quittask_fn fn, void *arg);
QOR_API void quittask_remove(quittask_fn fn);
QOR_API void quittask_remove2(quittask_fn fn, void *arg);
QOR_API void quittask_exec(void);

/* Inlets and outlets by their older names */

QOR_API inlet *inlet_new(void *x, const char *selector);
QOR_API inlet *inlet4(void *x, void *target, const char *selector, const char *methodname);
QOR_API inlet *intin(void *x, qlong n);
QOR_API inlet *floatin(void *x, qlong n);
QOR_API outlet *outlet_new(void *x, const char *type);
QOR_API outlet *bangout(void *x);
QOR_API outlet *intout(void *x);
QOR_API outlet *floatout(void *x);
QOR_API outlet *listout(void *x);
/* Sends the atoms as int, float, a bare selector, a list or a message,
   whichever they make; nothing for no atoms. The send's result, else 0. */
QOR_API qlong outlet_atoms(outlet *x, qlong argc, atom *argv);

/* Other older entry points */

QOR_API void stdinletinfo(object *x, void *b, qlong n, char *t);
QOR_API void assist_string(void);
QOR_API qlong lockout_set(qlong on);
QOR_API void evnum_incr(void);
/* The serial number of the current event context, 0 outside one. */
QOR_API qlong evnum_get(void);
/* The default path id. */
QOR_API int16_t defvolume(void);
QOR_API void wind_noworrymove(int16_t on);
/* The program's packed version (major in bits 8-11, minor 4-7, revision
   0-3); the start-up sets it. */
QOR_API extern int16_t g_qor_version;
QOR_API int16_t qorversion(void);

/* Patcher queries */

QOR_API qlong ispatcher(void *x);
QOR_API qlong isnewex(void *x);
QOR_API qlong isbpatcher(void *x);
QOR_API qlong newex_knows(void *box, symbol *selector);
QOR_API void *object_subpatcher(void *x, qlong *index, void *arg);
typedef qlong (*patcher_eachfn)(object *patcher, void *arg);
QOR_API qlong patcher_eachdo(patcher_eachfn fn, void *arg);
QOR_API qlong patcher_doeachdo(object *window, void *context);
QOR_API object *vpatcher_new(qlong left, qlong top, qlong right, qlong bottom);

/* Class categories */

QOR_API void finder_addclass(void);
QOR_API qlong finder_symaddclass(void *x, symbol *category, symbol *classname);
/* A new array of the category names in order (null when there are none). */
QOR_API void finder_getcategories(qlong *count, symbol ***names);
/* A new array of the category's class names in order; the count, 0 when
   the category holds none (the array is then left alone). */
QOR_API qlong finder_getclasses(symbol *category, qlong *count, symbol ***names);
QOR_API void finder_test(void);

/* Keyboard and mouse state */

QOR_API qlong CmdPeriodDown(void);
QOR_API qlong OptionKeyDown(void);
QOR_API qlong ShiftKeyDown(void);
QOR_API qlong CmdKeyDown(void);
QOR_API qlong CtrlKeyDown(void);
QOR_API qlong AnyKeyDown(void);
/* command 0x100, shift 0x200, caps lock 0x400, option 0x800, control 0x1000 */
QOR_API uint16_t CurrentOptionKeysDown(void);
QOR_API qlong IsKeyDown(qlong keycode);
QOR_API qlong IsLeftMouseButtonDown(void);
/* The tick count, never the same value twice. */
QOR_API uint64_t UniqueTickCount(void);
/* Horizontal coordinate in the high 16 bits, vertical in the low. */
QOR_API void movecursor(int32_t position);

/* Entries of earlier interfaces: they report that they are gone */

QOR_API void wind_setcursor(qlong kind);
QOR_API void plug_setloopfun(void);
QOR_API void CopyFromGWorld(void);
QOR_API void GWorldFromPict(void);
QOR_API void drawstr(void);
QOR_API void *ed_new(void);
QOR_API void ed_settext(void);
QOR_API void ed_vis(void);
QOR_API void qorupdatechecker_init(void);
QOR_API void qorupdatechecker_startcheck(void);
QOR_API void *qorupdatechecker_new(void);
QOR_API qlong qor_cef_shutdown(void);
QOR_API void cweb_getproxyurlfromfile(void);

/* The retired image functions. None does any work: each posts
   "<name>: unsupported in this version" through bug on every call and
   answers the fixed value noted, without reading, writing or freeing
   anything passed in. Their parameters are those of the interface they
   stood for, in this interface's own types: a file by name and path id
   (as qor/path.h), rectangles as qor/qd.h's Rect, matrices as
   qor/jgraphics.h's t_jmatrix, data as a handle, the settings record as
   an opaque pointer; no call ever makes one. The other results are
   64-bit. */

struct Rect;
struct _jmatrix;
typedef struct qti_extra qti_extra;

/* -1. */
QOR_API qlong qtimage_open(const char *filename, int16_t path, void **image, qti_extra *extra);
QOR_API qlong qtimage_getrect(const char *filename, int16_t path, struct Rect *rect,
                              qti_extra *extra);
/* Null. */
QOR_API qti_extra *qti_extra_new(void);
/* Frees nothing. */
QOR_API void qti_extra_free(qti_extra *extra);
/* -1. */
QOR_API qlong qti_extra_matrix_get(qti_extra *extra, struct _jmatrix *matrix);
QOR_API qlong qti_extra_matrix_set(qti_extra *extra, const struct _jmatrix *matrix);
QOR_API qlong qti_extra_pixelformat_get(qti_extra *extra, qlong *pixelformat);
QOR_API qlong qti_extra_pixelformat_set(qti_extra *extra, qlong pixelformat);
QOR_API qlong qti_extra_rect_get(qti_extra *extra, struct Rect *rect);
QOR_API qlong qti_extra_rect_set(qti_extra *extra, const struct Rect *rect);
QOR_API qlong qti_extra_scalemode_get(qti_extra *extra, qlong *scalemode);
QOR_API qlong qti_extra_scalemode_set(qti_extra *extra, qlong scalemode);
QOR_API qlong qti_extra_time_get(qti_extra *extra, double *time);
QOR_API qlong qti_extra_time_set(qti_extra *extra, double time);
/* 0: no flags. */
QOR_API qlong qti_extra_flags_get(qti_extra *extra);
QOR_API qlong qti_extra_flags_set(qti_extra *extra, qlong flags);
/* -1: no temporary file is written. */
QOR_API qlong handle2tempfile(handle data, char *filename, int16_t *path);

QOR_END_DECLS

#endif
