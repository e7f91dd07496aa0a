/*
** qor/startup.h
** Bringing the application up and down: early start-up (environment,
** locale, safe mode, the subsystems' first initialisers), start-up proper
** (the rest, the start-up folders "init" and "extensions", the timer
** thread), the deferred second phase and shut-down; the packed version,
** the plug-in host options and standalone mode.
*/
#ifndef QOR_STARTUP_H
#define QOR_STARTUP_H

#include "qor/types.h"

QOR_BEGIN_DECLS

QOR_API extern uint8_t g_qor_safemode;   /* 1: safe mode selected at launch */
QOR_API extern uint8_t g_qor_singleplay; /* 1: standalone mode */
QOR_API extern int16_t g_qor_resnum;     /* legacy resource-file number; 0 here */
QOR_API extern qlong g_plug_audiooptions;
QOR_API extern qlong g_plug_midioptions;
QOR_API extern void *g_plug_extraoptions;
/* The command-line arguments joined by blanks (owned), or null. */
QOR_API extern char *g_qorapp_commandline;

QOR_API void qor_early_startup(void);
/* 0 on success; anything else asks the application to quit. */
QOR_API qlong qor_startup(void);
QOR_API void qor_shutdown(void);
/* Once, deferred after start-up: opens documents passed or dropped early. */
QOR_API void qor_startup_phase2(void);

QOR_API void detect_safemode(void);

/* Links the API framework "QorAPI.framework", when the program's own
   frameworks folder or the system-wide one holds it: every function of
   its slot list handed to the framework's setter of that name. Early
   start-up's step before every subsystem; nothing is reported. */
QOR_API void machoglue_init(void);

QOR_API void plug_setoptions(qlong audio, qlong midi, void *extra);
QOR_API void plug_getoptions(qlong *audio, qlong *midi, void **extra);
QOR_API void plug_init(void);
QOR_API void plug_free(void);
QOR_API void juv_init(void);
/* One main-queue pass. */
QOR_API void juv_idle(void);

/* Start-up folders: every file of the folder of that name, subfolders
   included except those named "disabled". */
QOR_API void startup_load(const char *foldername);
/* The subfolder of that name in every package, without recursion. */
QOR_API void startup_load_from_packages(const char *foldername);
QOR_API void startup_doload(int16_t path);
QOR_API void startup_load_one(uint32_t type, const char *name, int16_t path);

/* Standalone mode. */
QOR_API qlong single_check(void);
QOR_API void single_open(void);
QOR_API void single_filename(char *buffer);
QOR_API void single_checkappforfiles(void);

/* Packs major << 8 | minor << 4 | fix (0x4000 more in standalone mode)
   into g_qor_version (qor/legacy.h) and answers it. */
QOR_API int16_t get_qorversion(void);
/* Loads the audio-engine framework and calls its "z_sysinit" with 0. */
QOR_API void ad_load(void);
QOR_API void internals_initclass(void);

/* The box's scripting name in *name and 0; -1 for a null box or result. */
QOR_API qerr patcher_boxname(object *patcher, object *box, symbol **name);
QOR_API void appbuilder_register(void);
QOR_API void appbuilder_keyword(void);
QOR_API void collective_load(void);

QOR_END_DECLS

#endif
