/*
** qor/sysmidi.h
** The MIDI layer as drivers and MIDI objects see it: the port record,
** the driver object's leading fields, queuing incoming packets, and the
** port lists' look-ups. A driver is an object class (built in, or an
** external of the "mididrivers" folder) that the layer makes by name;
** it makes its ports in "setup" and queues what arrives on its own
** threads with sysmidi_enqbigpacket.
*/
#ifndef QOR_SYSMIDI_H
#define QOR_SYSMIDI_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Flags of sysmidi_createport. */
enum {
    SYSMIDI_PORT_ENABLED = 1,   /* traffic flows from the start */
    SYSMIDI_PORT_BYMESSAGE = 2, /* made by "createinport"/"createoutport" */
    SYSMIDI_PORT_SAVED = 4      /* its settings go into the preference file */
};

/* A port's parse state, written only while the scheduler delivers. */
typedef struct _midiparsestate {
    qlong kind;    /* bits 4-6 of the running status: 0 note off ... 7 system */
    qlong channel; /* its low four bits plus the port's offset, 0-based */
    qlong insysex; /* inside a system-exclusive message */
    qlong length;  /* bytes of the packet being delivered */
    unsigned char *bytes;
} t_midiparsestate;

typedef struct _midiportinfo {
    symbol *name;
    struct object *driver;
    void *refnum; /* the driver's own handle */
    qlong id;
    int16_t letter; /* 0 none, 1 "a" ... 26 "z" */
    int16_t offset; /* absolute channel = offset + channel */
    char enabled;
    char bymessage;
    char saved;
    char deleted;
    qlong data1;
    qlong flags; /* 4: the setup window shows the row in italics */
    qlong data2;
    t_midiparsestate parse;
    char mappingenabled;
    char isinput;
    char retired; /* removed from its list; packets still held are dropped */
} t_midiportinfo;

/* What every driver object holds after its object header. `send` takes
   1 to 3 bytes, from the scheduler and the main thread alike. */
typedef void (*sysmidi_sendfn)(struct object *driver, t_midiportinfo *port, qlong count,
                               qlong byte1, qlong byte2, qlong byte3);
typedef struct _mididriver {
    struct object ob;
    symbol *name;
    char usable; /* set by "mididriverinfo" when the driver can serve */
    sysmidi_sendfn send;
} t_mididriver;

/* A taken packet's header; bit 7 of flags: stamp on receipt. */
#define SYSMIDI_STAMP_ON_RECEIPT 0x80
typedef struct _midipacketheader {
    t_midiportinfo *port;
    unsigned char flags;
    int64_t length;
    double time; /* scheduler ms */
} t_midipacketheader;

/* Up to 16 bytes inline (block null); longer data in `block`, which the
   taker frees with sysmem_freeptr. */
typedef struct _midipacketdata {
    unsigned char bytes[16];
    unsigned char *block;
} t_midipacketdata;

/* The layer object, null before start and after it is freed. */
QOR_API struct object *sysmidi_getinstance(void);
QOR_API qlong sysmidi_hasdriver(void);
QOR_API qlong sysmidi_usingdriver(void);
QOR_API qlong sysmidi_haspacket(void);

/* Queues one packet; any thread. Refused (nothing queued) for a missing
   layer, a disabled port, or a length outside 1 .. 2^30. */
QOR_API void sysmidi_enqbigpacket(t_midiportinfo *port, const unsigned char *data, qlong length,
                                  qlong stamp_on_receipt, double time);
/* 0 when a packet was taken, -1 when none (or a null record). */
QOR_API qlong sysmidi_rcvpacket(t_midipacketheader *header, t_midipacketdata *data);

QOR_API void sysmidi_sendbytes(t_midiportinfo *port, qlong count, qlong byte1, qlong byte2,
                               qlong byte3);
QOR_API void sysmidi_openports(struct object *requester);

/* Ports. */
QOR_API qlong sysmidi_uniqueid(void);
QOR_API t_midiportinfo *sysmidi_createport(qlong id, void *refnum, symbol *name,
                                           struct object *driver, qlong isinput, qlong flags);
QOR_API void sysmidi_deletemarked(qlong isinput);
QOR_API t_midiportinfo *sysmidi_nametoport(symbol *name, qlong isinput);
QOR_API t_midiportinfo *sysmidi_idtoport(qlong id, qlong isinput);
QOR_API t_midiportinfo *sysmidi_data1toport(qlong data1, qlong isinput);
typedef void (*sysmidi_iteratefn)(t_midiportinfo *port, void *data);
QOR_API void sysmidi_iterate(sysmidi_iteratefn fn, void *data, qlong isinput);
QOR_API symbol *sysmidi_indextoname(qlong index, qlong isinput);
QOR_API qlong sysmidi_numinports(void);
QOR_API qlong sysmidi_numoutports(void);

QOR_API t_midiportinfo *sysmidi_indextoport(qlong index, qlong isinput);
QOR_API qlong sysmidi_porttoindex(t_midiportinfo *port, qlong isinput);
QOR_API t_midiportinfo *sysmidi_abbrevtoport(qlong letter, qlong isinput);
QOR_API t_midiportinfo *sysmidi_offsettoport(qlong offset, qlong isinput);
QOR_API qlong sysmidi_idtooffset(qlong id, qlong isinput);
/* The first port not deleted whose name contains the text. */
QOR_API t_midiportinfo *sysmidi_partialnametoport(const char *text, qlong isinput);
QOR_API qlong sysmidi_inchans(void);
QOR_API qlong sysmidi_outchans(void);
QOR_API qlong sysmidi_parseport(symbol *name, qlong isinput, int16_t *letter, int16_t *found);
QOR_API qlong sysmidi_has_outgoing_mapping(void);
QOR_API void sysmidi_updateobjects(t_midiportinfo *port, qlong isinput);
QOR_API symbol *sysmidi_getportname_decorated(t_midiportinfo *port);
/* The items of a MIDI object's port menu (flags bit 0: a raw object);
   the caller frees *items with sysmem_freeptr. */
QOR_API void sysmidi_listportitems(qlong flags, t_midiportinfo *current, qlong isinput,
                                   qlong *count, symbol ***items);
QOR_API qlong sysmidi_portdialog(qlong flags, t_midiportinfo **port, qlong isinput);
QOR_API qlong sysmidi_inputdialog(qlong flags, t_midiportinfo **port);
QOR_API qlong sysmidi_outputdialog(qlong flags, t_midiportinfo **port);
/* Posts every port of both lists to the console. */
QOR_API void sysmidi_listports(void);

/* The argument parser of every MIDI class: constructor(port id, first
   number, second number, count of numbers, letter, found). */
typedef void *(*getmidiargs_constructor)(qlong portid, qlong n1, qlong n2, qlong count,
                                         qlong letter, qlong found);
QOR_API void *getmidiargs(getmidiargs_constructor constructor, qlong isinput,
                          const char *classname, qlong argc, atom *argv);

/* An incoming channel message offered to parameter mapping: kind 0 note
   off, 1 note on, 3 control change or 6 pitch bend; the channel counted
   across ports (offset + 0 to 15). */
typedef struct _midi_eventnotification {
    unsigned char kind;
    unsigned char data1;
    unsigned char data2;
    qlong channel;
    symbol *portname;
    int16_t portnumber; /* the port's letter, 1 = "a"; 0 none */
} midi_eventnotification;
QOR_API void parameter_map_global_midievent(midi_eventnotification *event);

/* Start-up and shut-down, through the scheduler. */
QOR_API void sysmidi_init(void);
QOR_API void sysmidi_stop(void);

QOR_END_DECLS

#endif
