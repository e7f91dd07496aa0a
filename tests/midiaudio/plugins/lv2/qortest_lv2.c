/*
** tests/midiaudio/plugins/lv2/qortest_lv2.c
** Two small LV2 plug-ins the wrapper's tests load for real: a stereo gain
** whose two controls are both named "Gain" (the output is the input times
** the first control), and a MIDI echo that sends every event of its atom
** input back out unchanged, byte for byte.
*/
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Exports two descriptors through lv2_descriptor, each with its own instance struct. The host
   creates an instance, connects each port to a buffer and then calls run. Connecting only stores
   the pointer, and run reads or writes through it, so ports must be connected first. Both structs
   come from calloc, so one shared free function serves both. */
#define GAIN_URI "urn:qortest:gain"
#define ECHO_URI "urn:qortest:echo"

typedef struct {
    const float *gain, *gain2;
    const float *in[2];
    float *out[2];
} Gain;

static LV2_Handle gain_new(const LV2_Descriptor *d, double rate, const char *path,
                           const LV2_Feature *const *features) {
    return calloc(1, sizeof(Gain));
}

static void gain_connect(LV2_Handle h, uint32_t port, void *data) {
    Gain *g = (Gain *)h;
    switch (port) {
    case 0: g->gain = (const float *)data; break;
    case 1: g->gain2 = (const float *)data; break;
    case 2: g->in[0] = (const float *)data; break;
    case 3: g->in[1] = (const float *)data; break;
    case 4: g->out[0] = (float *)data; break;
    case 5: g->out[1] = (float *)data; break;
    }
}

static void gain_run(LV2_Handle h, uint32_t frames) {
    Gain *g = (Gain *)h;
    /* Read once per block, so the factor is constant across its frames; an unconnected control
       port leaves the signal at unity. */
    const float k = g->gain ? *g->gain : 1.0f;
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < frames; ++i)
            g->out[c][i] = g->in[c][i] * k;
}

typedef struct {
    const LV2_Atom_Sequence *in;
    LV2_Atom_Sequence *out;
    LV2_URID midi_event, sequence;
} Echo;

static LV2_Handle echo_new(const LV2_Descriptor *d, double rate, const char *path,
                           const LV2_Feature *const *features) {
    const LV2_URID_Map *map = NULL;
    for (int i = 0; features && features[i]; ++i)
        if (!strcmp(features[i]->URI, LV2_URID__map))
            map = (const LV2_URID_Map *)features[i]->data;
    /* Without the host's URI mapping the event types can't be recognised, so instantiation is
       refused. */
    if (!map)
        return NULL;
    Echo *e = (Echo *)calloc(1, sizeof(Echo));
    e->midi_event = map->map(map->handle, LV2_MIDI__MidiEvent);
    e->sequence = map->map(map->handle, LV2_ATOM__Sequence);
    return e;
}

static void echo_connect(LV2_Handle h, uint32_t port, void *data) {
    Echo *e = (Echo *)h;
    if (port == 0)
        e->in = (const LV2_Atom_Sequence *)data;
    else if (port == 1)
        e->out = (LV2_Atom_Sequence *)data;
}

static void echo_run(LV2_Handle h, uint32_t frames) {
    Echo *e = (Echo *)h;
    /* On entry the host has left the output buffer's capacity in atom.size; save it before the
       size is reset below to that of an empty sequence. */
    const uint32_t capacity = e->out->atom.size;
    e->out->atom.type = e->sequence;
    e->out->atom.size = sizeof(LV2_Atom_Sequence_Body);
    e->out->body.unit = 0;
    e->out->body.pad = 0;
    LV2_ATOM_SEQUENCE_FOREACH(e->in, ev) {
        if (ev->body.type != e->midi_event)
            continue;
        /* A 3-byte MIDI message takes 16 + 3 = 19 bytes, padded to 24 so that the next event
           starts on an 8-byte boundary. */
        const uint32_t size = sizeof(LV2_Atom_Event) + ev->body.size;
        const uint32_t padded = lv2_atom_pad_size(size);
        if (e->out->atom.size + padded > capacity)
            break;
        /* atom.size counts the 8-byte sequence body, which the contents pointer has already
           passed, hence the subtraction. The first event lands at offset 0; after a 24-byte one
           the size is 32 and the next lands at 24. */
        LV2_Atom_Event *to = (LV2_Atom_Event *)((char *)LV2_ATOM_CONTENTS(LV2_Atom_Sequence, e->out) +
                                                e->out->atom.size - sizeof(LV2_Atom_Sequence_Body));
        memcpy(to, ev, size);
        e->out->atom.size += padded;
    }
}

static void plugin_free(LV2_Handle h) { free(h); }

static const LV2_Descriptor kDescriptors[] = {
    {GAIN_URI, gain_new, gain_connect, NULL, gain_run, NULL, plugin_free, NULL},
    {ECHO_URI, echo_new, echo_connect, NULL, echo_run, NULL, plugin_free, NULL},
};

/* Hosts count up from 0 until they get NULL, so the bound must match the table's length. */
LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index) {
    return index < 2 ? &kDescriptors[index] : NULL;
}
