/*
** qor/textfield.h
** The text-field accessors: what other subsystems and external objects
** read and set of the text field of a box. Each reads or writes one named
** attribute through the attribute layer, so a set runs that attribute's
** own setter and its "attr_modified" notification, and adds none of its
** own. A getter of something the field lacks answers 0, null or the empty
** symbol; a setter answers the attribute layer's error. Flags are one
** byte, 0 or 1.
*/
#ifndef QOR_TEXTFIELD_H
#define QOR_TEXTFIELD_H

#include "qor/geometry.h"

QOR_BEGIN_DECLS

/* The object of the box that owns the field. */
QOR_API object *textfield_get_owner(object *field);
QOR_API qerr textfield_get_textcolor(object *field, jrgba *color);
QOR_API qerr textfield_set_textcolor(object *field, const jrgba *color);
/* The box text field paints no background of its own: these answer the
   attribute layer's error for it and serve fields that have one. */
QOR_API qerr textfield_get_bgcolor(object *field, jrgba *color);
QOR_API qerr textfield_set_bgcolor(object *field, const jrgba *color);
/* Any out argument may be null; -1 unless the field holds four margins
   (the out arguments are then left as they were), or for a null field. */
QOR_API qerr textfield_get_textmargins(object *field, double *left, double *top, double *right,
                                       double *bottom);
QOR_API qerr textfield_set_textmargins(object *field, double left, double top, double right,
                                       double bottom);
QOR_API char textfield_get_editonclick(object *field);
QOR_API qerr textfield_set_editonclick(object *field, char flag);
QOR_API char textfield_get_selectallonedit(object *field);
QOR_API qerr textfield_set_selectallonedit(object *field, char flag);
QOR_API char textfield_get_noactivate(object *field);
QOR_API qerr textfield_set_noactivate(object *field, char flag);
QOR_API char textfield_get_readonly(object *field);
QOR_API qerr textfield_set_readonly(object *field, char flag);
QOR_API char textfield_get_wordwrap(object *field);
QOR_API qerr textfield_set_wordwrap(object *field, char flag);
QOR_API char textfield_get_useellipsis(object *field);
QOR_API qerr textfield_set_useellipsis(object *field, char flag);
QOR_API char textfield_get_autoscroll(object *field);
QOR_API qerr textfield_set_autoscroll(object *field, char flag);
QOR_API char textfield_get_wantsreturn(object *field);
QOR_API qerr textfield_set_wantsreturn(object *field, char flag);
QOR_API char textfield_get_wantstab(object *field);
QOR_API qerr textfield_set_wantstab(object *field, char flag);
QOR_API char textfield_get_underline(object *field);
QOR_API qerr textfield_set_underline(object *field, char flag);
/* The toolkit's justification bits: 1 left, 2 right, 4 centred; 16
   bottom, 32 vertically centred. */
QOR_API char textfield_get_justification(object *field);
QOR_API qerr textfield_set_justification(object *field, char justification);
QOR_API char textfield_get_autofixwidth(object *field);
QOR_API qerr textfield_set_autofixwidth(object *field, char flag);
/* The text shown while the field is empty. */
QOR_API symbol *textfield_get_emptytext(object *field);
QOR_API qerr textfield_set_emptytext(object *field, symbol *text);

QOR_END_DECLS

#endif
