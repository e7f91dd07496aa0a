/*
** patcher/patchers/patcher_record.h
** The patcher record: the document object's lists, tables, identity,
** nesting and every setting saved with it. Fields that are attributes
** carry the attribute's name, so that the attribute table reaches them by
** offset. Only patcher/ reads this record; everything else asks through
** the patcher's attributes, methods and C functions.
*/
#pragma once

#include "qor/types.h"

#include <atomic>
#include <cstdint>

struct _linklist;
struct _hashtab;
struct _dictionary;
struct jpatcher_boxids;
struct jpatcher_extra;

/* Font settings of the legacy text form while it is evaluated. */
struct jpatcher_legacystate {
    symbol *fontname;
    int16_t fontnum; /* -1 while unset */
    double fontsize;
};

/* Bits of jpatcher::p_construction. */
enum jpatcher_construction_bit {
    JPATCHER_UNDER_CONSTRUCTION = 1 << 0,
    JPATCHER_TLP_LOADING = 1 << 4,       /* construction runs inside a document load */
    JPATCHER_TLP_LOADING_KNOWN = 1 << 5, /* the bit above has been computed */
};

struct jpatcher {
    object p_ob;

    /* Lists: boxes and lines newest first, views in creation order. */
    struct _linklist *p_boxes;
    struct _linklist *p_lines;
    struct _linklist *p_views;

    object *box;            /* the holding box, null at top level */
    qlong p_loadbangserial; /* serialno() of its last load bang; -1: none */
    object *p_nextloadbang; /* next patcher of the load-bang queue */
    double defrect[4];      /* x, y, width, height */
    symbol *title;
    symbol *name;
    symbol *filename;
    qlong vol;                /* path id of the document's folder; 0: none */
    qlong p_nextboxid;        /* next number of an "obj-%ld" id */
    double locked_bgcolor[4]; /* rgba */
    object *controller;
    object *p_redrawqelem;       /* runs the spooled box redraws */
    object *p_redrawqelem2;      /* the second queue element freed with the first */
    struct _hashtab *p_varnames; /* scripting name -> box */
    struct _dictionary *p_pasterename;
    struct _linklist *p_newobjlog;
    object *p_loadparent;    /* "#P" when this patcher was made */
    object *p_loadparentbox; /* "#B" when this patcher was made */
    object *p_newestobject;
    jpatcher_legacystate *p_legacy;
    qlong p_hidenewobjects;
    struct _linklist *p_pendingvis;
    uint8_t p_freeingboxes; /* the unlink operations do nothing while set */
    char locked;
    char abstraction;
    char cansave;
    char bglocked;
    uint8_t p_beingfreed;
    object *p_owner; /* answers "parentpatcher", hears "pclose" */
    double gridsize[2];
    double inlettargetwidth;
    double inletscaleratio;
    double locked_iocolor[4];
    double unlocked_iocolor[4];
    int32_t boxanimatetime;
    signed char presentation; /* -1 on, 0 off (without a view) */
    char enablehscroll;
    char enablevscroll;
    char openinpresentation;
    char toolbarvisible;
    symbol *toolbarid;
    symbol *fontname;
    double fontsize;
    int32_t fontface;
    symbol *globalpatchername;
    symbol *p_patcherid; /* "pat-%ld" */
    object *collective;
    symbol *defaultfocusbox;
    double editing_bgcolor[4];
    double default_plcolor[4];
    double default_sigplcolor[4];
    double default_matrixplcolor[4];
    double default_multichannelplcolor[4];
    char editedabstraction;
    char gridonopen;
    char gridsnaponopen;
    char importing;
    uint8_t p_imported;
    char save_frozen_text;
    uint8_t p_deferredlineupdate; /* moving a box only marks it */
    double inletinset;
    symbol *p_importedfilename;
    object *p_obtrusiveerrors;
    object *p_saveview;
    double openrect[4];
    qlong fileversion;
    qlong p_tempmark; /* doubled per nested marking */
    struct _linklist *p_dependencies;
    object *p_dependencycompanion;
    double zoomfactor;
    double devicewidth;
    double deviceheight;
    object *p_filewatcher; /* the watcher client of the patcher's file */
    qlong p_savedserial;   /* undo serial at the last save */
    symbol *classnamespace;
    char showrootpatcherontab;
    object *p_tab; /* the tab record ("showontab") */
    char lockededit;
    char statusbarvisible;
    object *project;
    uint8_t p_projectowned;
    char showcpuusage;
    symbol *description;
    symbol *digest;
    symbol *tags;
    object *saver;
    qlong p_savepath;
    char ishelpfile;
    uint8_t p_construction; /* enum jpatcher_construction_bit */
    char newviewdisabled;
    char workspacedisabled;
    struct _dictionary *p_snippetinfo;
    struct _linklist *p_toolbarexclusions;
    struct _linklist *p_toolbaradditions;
    char isolateaudio;
    char lefttoolbarpinned;
    char toptoolbarpinned;
    char righttoolbarpinned;
    char bottomtoolbarpinned;
    char toolbars_unpinned_last_save;
    char tallnewobj;
    symbol *subpatcher_template;
    char objectsnaponopen;
    struct jpatcher_boxids *p_boxids; /* box id -> box, for every linked box */
    object *p_styleoverride;
    char helpsidebarclosed;

    /* The no-edit flag ("noedit", set with every nested patcher). */
    char p_noedit;
    /* Read without a lock by every outlet of the patcher and of every
       patcher nested in it; only the outlet code sets it. */
    std::atomic<uint8_t> p_outletsdisabled;
    /* Patchers nested by naming this one their parent outside a box. */
    struct _linklist *p_adopted;
    /* What does not fit plain words (the message bar, list membership). */
    struct jpatcher_extra *p_extra;

    /* The style colours the style layer registers on the class (rgba), and
       the text justification. */
    double bgcolor[4];
    double bgfillcolor[4];
    double color[4];
    double elementcolor[4];
    double selectioncolor[4];
    double accentcolor[4];
    double stripecolor[4];
    double textcolor[4];
    double textcolor_inverse[4];
    double darkcolor[4];
    double lightcolor[4];
    double patchlinecolor[4];
    double clearcolor[4];
    char textjustification;

    /* The rest of the box look the boxes lay themselves out with (the
       iolet width, spacing ratio and margin are inlettargetwidth,
       inletscaleratio and inletinset above): the iolet value that follows
       the ratio, the iolet marks' heights and vertical centres, and the
       box outline. */
    double ioletvalue;
    double inletheight;
    double inletoffset;
    double outletheight;
    double outletoffset;
    double cornersize;
    double bordersize;
    double bordercolor[4];
    double fillcolor[4];

    /* How the patcher's lines are drawn: outlined (a filled shape with a
       contrasting rim), the rim's contrast and width, the curve factor and
       the line thickness. Set at creation only. */
    char patchline_outline;
    double patchline_contrast;
    double patchline_curvefactor;
    double patchline_thickness;
    double patchline_outlinewidth;

    /* ---- fields added by the patcher attributes (patcher/attributes/) ---- */
    /* ---- end of the attributes' fields ---- */
};

namespace qor {

/* p as a patcher record, or null when p is not a live patcher. */
jpatcher *patcher_record(object *p);

} // namespace qor
