/*
** windows/menus/jmenu_process.cpp
** Carrying out a chosen command: finding its receiver for the window,
** the message a toggle, a plain or an enumerated command sends, inside a
** user-interface event context, and the window it is carried out for.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"

#include "qor/atom.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace {

object *s_targetwind = nullptr;

object *receiver_of(t_jcommand *command, object *window) {
    symbol *target = command->c_target;
    if (target == gensym("window"))
        return window;
    if (target == gensym("owner") && window) {
        return static_cast<object *>(object_method(window, gensym("getassoc")));
    }
    return target->thing;
}

void send(object *receiver, symbol *selector, qlong argc, atom *argv) {
    atom answer = {};
    object_method_typed(receiver, selector, argc, argv, &answer);
}

qlong item_process(t_jcommand *command, t_jmenuitem *item, qlong id, object *window) {
    object *receiver = receiver_of(command, window);
    if (!receiver)
        return -1;
    s_targetwind = window;
    atom argv[3];
    if (command->c_flags & JCOMMAND_TOGGLE) {
        // The receiver sets the check mark itself once it has switched. A
        // toggle in no menu (a toolbar button's) reads the command's own
        // state, so that its button still switches.
        qlong checked = command->c_state != 0;
        if (item)
            jmenuitem_getcheck(item, &checked);
        atom_setlong(argv, checked ? 0 : 1);
        send(receiver, command->c_name, 1, argv);
        if (!(command->c_flags & JCOMMAND_NOOPTIONSDIRTY))
            if (object *app = gensym("qor")->thing)
                send(app, gensym("optionsdirty"), 0, nullptr);
    } else if (!command->c_enummsg->name[0]) {
        symbol *selector = command->c_name;
        if (item && item->i_parent && command->c_invmsg->name[0] &&
            item->i_text == command->c_invlabel)
            selector = command->c_invmsg;
        atom_setlong(argv, id);
        send(receiver, selector, 1, argv);
    } else {
        atom_setsym(argv, item && item->i_parent ? item->i_text : gensym(""));
        atom_setlong(argv + 1, id);
        atom_setlong(argv + 2, item ? item->i_value : 0);
        send(receiver, command->c_name, 3, argv);
    }
    s_targetwind = nullptr;
    return 0;
}

} // namespace

extern "C" {

char s_jmenu_inprocess = 0;

qlong jmenu_process(qlong id, object *window) {
    t_jcommand *command = jcommand_fromid(id);
    if (!command)
        return -1;
    eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_COMMAND, window, nullptr);
    const char inprocess = s_jmenu_inprocess;
    s_jmenu_inprocess = 1;
    const qlong result = jmenu_command_process(command, id, window);
    s_jmenu_inprocess = inprocess;
    eventcontext_end();
    return result;
}

qlong jmenu_command_process(t_jcommand *command, qlong id, object *window) {
    if (!command)
        return -1;
    return item_process(command, jmenuitem_fromid(id), id, window);
}

object *jmenu_gettargetwind() { return s_targetwind; }

void jmenu_settargetwind(object *window) { s_targetwind = window; }

void jmenu_cleartargetwind(object *window) {
    if (s_targetwind == window)
        s_targetwind = nullptr;
}

} // extern "C"
