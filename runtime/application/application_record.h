/*
** runtime/application/application_record.h
** The application object's instance layout and the process-wide values
** its handlers keep, shared by the files of this topic and the tests.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

#include <cstdint>

namespace qor {

struct ApplicationObject {
    object ob;
    void *obex;
    object *activewindow;
    object *activenonfloatingwindow;
    qlong eventinterval;
    symbol *fontpanelfontname;
    double fontpanelfontsize;
    double mixerlatency;
    double mixerramptime;
    double fontpanelfontcolor[4];
    qlong locked;
    char fontpanelfontface;
    char mixerparallel;
    char mixerasyncmode;
    char mixergbitmode;
    char openqorzip;
    char scrollbarmode;
    char arrowkeysscrollpatcher;
    char nativefontpanel;
    char quitting;
    char isruntime;
    char islib;
    symbol *qorurlproxy;
    symbol *packagebuildstate;
    char disablevirtualmidisources;
    char disablevirtualmididestinations;
};

/* The application object bound to "qor", or null before m_obj_init. */
ApplicationObject *application();

/* Answers `message` with one atom to the object bound to `receiver`;
   nothing when the name is unbound. */
void application_answer(symbol *receiver, symbol *message, const atom &value);
/* The same with "int" and one number. */
void application_answer_int(symbol *receiver, qlong value);

/* Each adds one group of the message table to the class. */
void application_addschedulermessages(qorclass *c);
void application_addsystemmessages(qorclass *c);
void application_adddebugmessages(qorclass *c);
void application_addflagmessages(qorclass *c);
void application_adddevicemessages(qorclass *c);
void application_addsearchfilemessages(qorclass *c);
/* "definesubstitution". */
void application_addsubstitutionmessage(qorclass *c);
/* "addobjecttocategory" and "setbadgeforcategory". */
void application_addcataloguemessages(qorclass *c);
void application_adddocumentmessages(qorclass *c);
void application_adddocumentationmessages(qorclass *c);
void application_addignoredmessages(qorclass *c, const char *group);

/* The handlers that live apart from their group's table. */
void application_membench(object *x);
void qor_openqdev(object *x, symbol *s, qlong argc, atom *argv);

/* Marks a method of the class documented (0) or not (1). */
void application_setdocumented(qorclass *c, const char *selector, qlong undocumented);

/* The placeholder class and its one object, and the support information. */
void plivetdummy_initclass();
object *plivetdummy_new();
void qor_initsupportinfo();

} // namespace qor

extern "C" {

/* The class "qor" with its messages and attributes, registered in
   "nobox" (once), and a new instance with its values at creation. */
void qor_initclass(void);
void *qor_new(void);
/* The handlers of "defaultgen" (nothing) and "setoption" (an option
   name and a number; other names are ignored). */
void qor_defaultgen(object *x, symbol *s, qlong argc, atom *argv);
void menu_setoption(object *x, symbol *s, qlong argc, atom *argv);

/* Process-wide values kept for the rest of the system; see the handlers. */
extern uint8_t g_qor_wantpreempt;
extern uint8_t g_qor_lockpreempt;
extern uint8_t g_qor_savepreempt;
extern uint8_t g_qor_flush;
extern uint8_t g_qor_optionsdirty;
extern uint8_t g_qor_notypeinfo;
extern uint8_t g_qor_nostatusitem;
extern int16_t g_qor_defaultpatcherwidth;
extern int16_t g_qor_defaultpatcherheight;
extern double g_qor_importfontscale;
extern uint8_t g_qor_setdlgtofilepath;
extern uint8_t g_qor_autoboxedit_patching;
extern uint8_t g_qor_selecttextonclick_patching;
extern uint8_t g_qor_sort_patcher_dict_on_save;
extern uint8_t g_qor_lowprioritycollectives;
extern uint8_t g_qor_enabledatabase;
extern uint8_t g_qor_cfm_dontaskuseragain;
extern int32_t g_qor_scrollbarwidth;
extern uint8_t g_qor_showstylemap;
extern uint8_t g_qor_mempagealign;
extern struct _hashtab *g_qor_mempagealign_hashtab;
extern qlong g_qor_testing_dialogsuppress;
extern uint8_t g_qorremote_cpost_enable;
extern uint8_t g_qor_dumpxpcolls;
extern uint8_t g_qor_nocloseflag;
extern uint8_t g_qor_collective_exclusive;
extern uint8_t g_qor_noloadbangdisable;
extern uint8_t g_qor_cursorhidden;

} // extern "C"
