/* tests/app/read_document.c <document>: what a saved patcher holds, read
   by the program's own reader through the exported interface. One line a
   box, "box <class>" for an object box ("box <first word of its text>")
   and "box <class> <text>" for the others, then "lines <count>". Exit 1
   when the file cannot be read as a patcher. */
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysinfo.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char *slurp(const char *name) {
    FILE *f = fopen(name, "rb");
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *text = size >= 0 ? malloc((size_t)size + 1) : NULL;
    if (text && fread(text, 1, (size_t)size, f) == (size_t)size)
        text[size] = 0;
    else {
        free(text);
        text = NULL;
    }
    fclose(f);
    return text;
}

/* The box's text as one string: a symbol, or the atoms of a list. */
static void text_of(dictionary *box, char *out, size_t room) {
    const char *text = NULL;
    symbol *s = NULL;
    out[0] = 0;
    if (dictionary_getstring(box, gensym("text"), &text) == QERR_NONE && text)
        snprintf(out, room, "%s", text);
    else if (dictionary_getsym(box, gensym("text"), &s) == QERR_NONE && s)
        snprintf(out, room, "%s", s->name);
}

static long count_of(dictionary *patcher, const char *key) {
    object *array = NULL;
    if (dictionary_getatomarray(patcher, gensym(key), &array) != QERR_NONE || !array)
        return 0;
    return (long)atomarray_getsize((atomarray *)array);
}

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    char *text = slurp(argv[1]);
    if (!text)
        return 1;
    /* The layers the reader stands on, as a program starts them. */
    sysinfo_acquire();
    systhread_init();
    mess_init();
    utils_init();
    defer_init();
    obex_init();
    object *reader = jsonreader_new();
    atom value;
    atom_setlong(&value, 0);
    if (!reader || jsonreader_parse(reader, text, &value) != QERR_NONE ||
        atom_gettype(&value) != ATOM_OBJ)
        return 1;
    dictionary *document = (dictionary *)atom_getobj(&value);
    dictionary *patcher = NULL;
    if (dictionary_getdictionary(document, gensym("patcher"), (object **)&patcher) != QERR_NONE ||
        !patcher)
        return 1;
    object *boxes = NULL;
    if (dictionary_getatomarray(patcher, gensym("boxes"), &boxes) == QERR_NONE && boxes) {
        long n = (long)atomarray_getsize((atomarray *)boxes);
        for (long i = 0; i < n; i++) {
            atom a;
            dictionary *wrapper = NULL, *box = NULL;
            if (atomarray_getindex((atomarray *)boxes, i, &a) != QERR_NONE ||
                atom_gettype(&a) != ATOM_OBJ)
                continue;
            wrapper = (dictionary *)atom_getobj(&a);
            if (dictionary_getdictionary(wrapper, gensym("box"), (object **)&box) != QERR_NONE ||
                !box)
                continue;
            symbol *cls = NULL;
            char words[512];
            dictionary_getsym(box, gensym("qorclass"), &cls);
            text_of(box, words, sizeof words);
            if (cls && !strcmp(cls->name, "newobj")) {
                words[strcspn(words, " ")] = 0;
                printf("box %s\n", words);
            } else {
                printf("box %s%s%s\n", cls ? cls->name : "?", words[0] ? " " : "", words);
            }
        }
    }
    printf("lines %ld\n", count_of(patcher, "lines"));
    object_free(document);
    object_free(reader);
    free(text);
    return 0;
}
