/*
** tests/include/dataview_client.c
** A table client in plain C, built against the public headers and linked
** with libqor as a plug-in would be: it answers "getcelltext" from an
** array, fills a data view with rows in two sections, sorts them by text
** both ways and copies their text.
*/
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/eventcontext.h"
#include "qor/jdataview.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysinfo.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Drives a data view from a hand-made client, checks what the view reports, and exits with 1 if
   anything failed. Each row reference is an index into this array cast to a pointer, so the view
   holds no text of its own and asks the client for it. Index 0 is kept empty because row 0 would
   be a null pointer, which also ends a row list. */
static const char *const fruit[] = {"", "cherry", "Apple", "banana", "apricot"};

typedef struct {
    object ob;
} client;

static void client_getcelltext(client *x, symbol *colname, t_rowref row, char *text, qlong maxlen) {
    (void)x;
    (void)colname;
    /* The row is used as an index unchecked, so rows given to the view must lie between 1 and 4.
       Longer text is cut to maxlen. */
    snprintf(text, (size_t)maxlen, "%s", fruit[(intptr_t)row]);
}

static int failures = 0;

/* Turns the section's rows into a string of digits, so row numbers must stay below 10. The zeroed
   buffer and the limit of 15 rows keep it terminated. */
static void expect_order(t_jdataview *dv, qlong section, const char *expected) {
    char got[16] = "";
    qlong count = 0;
    t_rowref *rows = jdataview_section_getallrows(dv, jdataview_getnthsection(dv, section), &count);
    for (qlong i = 0; i < count && i < 15; ++i)
        got[i] = (char)('0' + (intptr_t)rows[i]);
    sysmem_freeptr(rows);
    if (strcmp(got, expected) != 0) {
        printf("FAIL: section %ld order %s, expected %s\n", (long)section, got, expected);
        failures++;
    }
}

int main(void) {
    sysinfo_acquire();
    systhread_init();
    mess_init();
    utils_init();
    defer_init();
    obex_init();
    sched_init();
    global_eventnotifier_init();
    eventcontext_startup();

    qorclass *c = class_new("dataview_c_client", NULL, NULL, sizeof(client), NULL, 0);
    class_addmethod(c, (method)client_getcelltext, "getcelltext", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    client *x = (client *)object_alloc(c);

    t_jdataview *dv = jdataview_new();
    if (!dv || !x) {
        printf("FAIL: could not make the data view or its client\n");
        return 1;
    }
    /* The client is handed over as its leading object, before any row needs text. */
    jdataview_setclient(dv, &x->ob);
    jdataview_addcolumn(dv, gensym("fruit"), NULL);
    t_rowref first[] = {(t_rowref)1, (t_rowref)2, (t_rowref)3};
    jdataview_addrows(dv, 3, first);
    t_jdataview_section *more = jdataview_newsection(dv, "more", NULL, NULL, 1, 1);
    jdataview_addrowtosection(dv, more, (t_rowref)4);
    /* Three rows plus the one in the new section make 4 rows in 2 sections. */
    if (jdataview_getnumrows(dv) != 4 || jdataview_numsections(dv) != 2) {
        printf("FAIL: %ld rows in %ld sections\n", (long)jdataview_getnumrows(dv),
               (long)jdataview_numsections(dv));
        failures++;
    }

    /* Ascending gives Apple (2), banana (3), cherry (1), hence "231"; descending reverses it to
       "132". */
    jdataview_sort(dv, gensym("fruit"), 1);
    expect_order(dv, 0, "231");
    jdataview_sort(dv, gensym("fruit"), 0);
    expect_order(dv, 0, "132");
    expect_order(dv, 1, "4");

    /* The null entry ends the list. With a single column the tab never appears, and each row ends
       in a carriage return. */
    t_rowref copied[] = {(t_rowref)2, (t_rowref)4, NULL};
    char *text = NULL;
    jdataview_gettextinrows(dv, copied, "\t", &text);
    if (!text || strcmp(text, "Apple\rapricot\r") != 0) {
        printf("FAIL: row text [%s]\n", text ? text : "(none)");
        failures++;
    }
    sysmem_freeptr(text);

    object_free(dv);
    object_free(x);
    printf("%s\n", failures ? "data view client failed" : "data view client ok");
    return failures ? 1 : 0;
}
