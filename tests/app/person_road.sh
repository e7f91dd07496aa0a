#!/usr/bin/env bash
# tests/app/person_road.sh <qor> <resources> <hand> <reader> <wm> <scenario>
# The main road of the program as a person takes it, with keys and the
# pointer only, under a window manager ("openbox") or none ("bare"):
#   new_close     Ctrl+N opens "Untitled1", Ctrl+W closes it.
#   place         the object-box key, a class name and Return make an
#                 object box; the message-box key and "hello" a message
#                 box; a drag from the message box's outlet to the object
#                 box's inlet a patch line: each drawn where it was made.
#   save_reopen   the comment key and a typed text make a comment beside
#                 them; Ctrl+S and a typed name save the patcher: the
#                 program's own reader finds the three boxes and the line
#                 in the file;
#                 started again, Ctrl+O and the name bring back the same
#                 picture once Ctrl+E unlocks it.
#   lock_click    Ctrl+E locks; a click on the message box sends "hello"
#                 to the box that posts it: the console shows it.
#   undo_delete   Ctrl+Z undoes the last edit and Ctrl+Shift+Z redoes it;
#                 Delete removes a selected box.
#   undo_typing   the object-box key and a typed text, then Ctrl+Z twice
#                 while the text is still open: the editor's own undo,
#                 then the document's takes the box away; Ctrl+Shift+Z
#                 brings it back.
#   context       a right click on the canvas shows the context menu; a
#                 drag over both boxes selects both.
set -uo pipefail
program=$1 resources=$2 hand=$3 reader=$4 wm=$5 scenario=$6

here=$(dirname "$0")
. "$here/x_session.sh"
. "$here/person.sh"
person_session 1280x1024x24 "$wm"

# The class typed into the object box: one that posts what it receives.
class=print

# Places on the canvas, from the patcher window's corner: below its menu
# bar and toolbar, apart enough that neither box covers the other.
message_at=(80 140)
object_at=(80 260)
comment_at=(300 140)
# The part of the canvas that holds both boxes and the line, and nothing
# of the toolbars, whose icons change with what may be undone or saved.
boxes_region="$((message_at[0] - 10)) $((message_at[1] - 10)) 200 $((object_at[1] - message_at[1] + 40))"
# Two pictures of it are the same when fewer pixels than this differ: the
# line alone is some 250, the marks of the inlet and outlet it ends at
# some 50 (they are drawn lit while a line is being made).
same_below=100

new_patcher() {
  person_start
  await_window "Qor Console"
  focus_window "Qor Console" 200 300
  "$hand" key ctrl+n >/dev/null
  await_window "Untitled1"
  read -r pw ph px py <<<"$(geometry Untitled1)"
}

# at <dx> <dy>: the screen point of a place in the patcher window.
at() { echo "$((px + $1)),$((py + $2))"; }

two_boxes_and_a_line() {
  new_patcher
  make_box n "$class" "${object_at[@]}"
  make_box m hello "${message_at[@]}"
  # A box stands with its corner at the pointer; its inlets and outlets
  # are drawn inside its edge, the leftmost 7 to 13 pixels from its left:
  # the message box's outlet at its bottom (22 down), the object box's
  # inlet at its top.
  dump Untitled1 "$work/unlinked.xwd"
  "$hand" drag "$(at $((message_at[0] + 10)) $((message_at[1] + 21))):$(at $((object_at[0] + 10)) $((object_at[1] + 5)))" \
    wait 300 click "$(at 400 500)" wait 300 >/dev/null
  line_drawn() {
    dump Untitled1 "$work/linked.xwd" &&
      [ "$(pixels changed "$work/unlinked.xwd" "$work/linked.xwd" "${message_at[0]}" $((message_at[1] + 25)) 20 $((object_at[1] - message_at[1] - 35)))" -gt 20 ]
  }
  await "no patch line was drawn between the boxes" line_drawn
}

# The file dialogs take a while to come up on a loaded machine, and keys
# typed before they are mapped go to the patcher instead: each is awaited.
save_as() {
  "$hand" key ctrl+s >/dev/null
  await_window Save
  await_focus Save
  # The save dialog has the keys with its name field: a whole path goes in.
  "$hand" wait 300 key ctrl+a type "$1" wait 200 key Return >/dev/null
  await "Ctrl+S and a name wrote no \"$1\"" test -s "$1"
}

case $scenario in
  new_close)
    new_patcher
    echo "Ctrl+N opened Untitled1"
    focus_window Untitled1 200 200
    "$hand" key ctrl+w >/dev/null
    await_gone Untitled1
    echo "Ctrl+W closed it"
    ;;
  place)
    two_boxes_and_a_line
    echo "an object box, a message box and a line between them were drawn"
    ;;
  save_reopen)
    two_boxes_and_a_line
    make_box c "a note" "${comment_at[@]}"
    saved="$work/road.qorpat"
    save_as "$saved"
    contents=$("$reader" "$saved") || fail "the program's reader could not read the saved file"
    echo "$contents" | grep -qx "box $class" || fail "no $class box in the saved file: $contents"
    echo "$contents" | grep -qx "box message hello" || fail "no message box in the saved file: $contents"
    echo "$contents" | grep -qx "box comment a note" || fail "no typed comment in the saved file: $contents"
    echo "$contents" | grep -qx "lines 1" || fail "not one line in the saved file: $contents"
    echo "saved: $(echo "$contents" | tr '\n' ';')"
    await_window road
    dump road "$work/saved.xwd"
    person_quit
    new_patcher
    "$hand" key ctrl+o >/dev/null
    await_window Open
    await_focus Open
    "$hand" wait 300 key ctrl+a type "$saved" wait 200 key Return >/dev/null
    await_window road
    # A document opens locked, without the editing grid the saved picture
    # was taken with: Ctrl+E unlocks it.
    focus_window road 300 400
    "$hand" key ctrl+e wait 300 >/dev/null
    same_picture() {
      dump road "$work/reopened.xwd" &&
        [ "$(pixels changed "$work/saved.xwd" "$work/reopened.xwd" $boxes_region)" -lt "$same_below" ] &&
        [ "$(pixels changed "$work/saved.xwd" "$work/reopened.xwd" $((comment_at[0] - 10)) $((comment_at[1] - 10)) 120 40)" -lt "$same_below" ]
    }
    await "the reopened patcher does not show what was saved" same_picture
    echo "Ctrl+O brought back the same picture"
    ;;
  lock_click)
    two_boxes_and_a_line
    # Locking hides the editing grid. A click before the lock has come
    # through (on a loaded machine it can take longer than any fixed wait)
    # would select the box instead of sending its message.
    dump Untitled1 "$work/unlocked.xwd"
    "$hand" key ctrl+e >/dev/null
    grid_gone() {
      dump Untitled1 "$work/locked.xwd" &&
        [ "$(pixels changed "$work/unlocked.xwd" "$work/locked.xwd" $((comment_at[0])) $((object_at[1])) 120 60)" -gt 10 ]
    }
    await "the patcher does not lock at Ctrl+E" grid_gone
    "$hand" click "$(at $((message_at[0] + 15)) $((message_at[1] + 8)))" >/dev/null
    posted() { console_text | grep -q "hello"; }
    await "the console does not show \"hello\" after a click on the locked message box" posted
    echo "the locked message box sent hello"
    ;;
  undo_delete)
    two_boxes_and_a_line
    "$hand" key ctrl+z wait 500 >/dev/null
    dump Untitled1 "$work/undone.xwd"
    [ "$(pixels changed "$work/unlinked.xwd" "$work/undone.xwd" $boxes_region)" -lt "$same_below" ] ||
      fail "Ctrl+Z did not take the line away"
    "$hand" key ctrl+shift+z wait 500 >/dev/null
    dump Untitled1 "$work/redone.xwd"
    [ "$(pixels changed "$work/linked.xwd" "$work/redone.xwd" $boxes_region)" -lt "$same_below" ] ||
      fail "Ctrl+Shift+Z did not bring the line back"
    "$hand" click "$(at $((object_at[0] + 30)) $((object_at[1] + 8)))" wait 300 key Delete wait 500 >/dev/null
    deleted() {
      dump Untitled1 "$work/deleted.xwd" &&
        [ "$(pixels changed "$work/redone.xwd" "$work/deleted.xwd" "$((object_at[0] - 5))" "$((object_at[1] - 5))" 120 30)" -gt 60 ]
    }
    await "Delete did not remove the selected box" deleted
    echo "undo, redo and Delete changed the picture as they must"
    ;;
  undo_typing)
    new_patcher
    box_region="$((object_at[0] - 10)) $((object_at[1] - 10)) 140 40"
    "$hand" move "$(at "${object_at[@]}")" wait 200 click "$(at "${object_at[@]}")" wait 300 >/dev/null
    dump Untitled1 "$work/empty.xwd"
    "$hand" key n wait 300 type "metro 100" wait 300 >/dev/null
    typed() { dump Untitled1 "$work/typed.xwd" &&
      [ "$(pixels changed "$work/empty.xwd" "$work/typed.xwd" $box_region)" -gt 40 ]; }
    await "no box was drawn for the typed text" typed
    "$hand" key ctrl+z wait 300 key ctrl+z wait 500 >/dev/null
    undone() { dump Untitled1 "$work/undone.xwd" &&
      [ "$(pixels changed "$work/empty.xwd" "$work/undone.xwd" $box_region)" -lt 20 ]; }
    await "Ctrl+Z twice while typing did not take the box away" undone
    "$hand" key ctrl+shift+z wait 500 >/dev/null
    redone() { dump Untitled1 "$work/redone.xwd" &&
      [ "$(pixels changed "$work/empty.xwd" "$work/redone.xwd" $box_region)" -gt 40 ]; }
    await "Ctrl+Shift+Z did not bring the box back" redone
    echo "undo while typing took the box away and redo brought it back"
    ;;
  context)
    two_boxes_and_a_line
    "$hand" rightclick "$(at 500 500)" wait 800 >/dev/null
    await "a right click on the canvas showed no menu" shown menu
    "$hand" key Escape wait 300 >/dev/null
    await_gone menu
    dump Untitled1 "$work/unselected.xwd"
    "$hand" drag "$(at 40 100):$(at 300 320)" wait 500 >/dev/null
    dump Untitled1 "$work/selected.xwd"
    for box in message_at object_at; do
      eval "bx=\${$box[0]} by=\${$box[1]}"
      [ "$(pixels changed "$work/unselected.xwd" "$work/selected.xwd" "$((bx - 4))" "$((by - 4))" 120 30)" -gt 20 ] ||
        fail "the box at $bx,$by is not drawn selected after the drag"
    done
    echo "the context menu showed and a drag selected both boxes"
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac
exit 0
