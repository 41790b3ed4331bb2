#!/usr/bin/env bash
# A first-time user's flows through the built standalone program on a private X server, by XTest
# clicks and keys (xdotool): a theme from the themes menu, a master preset saved under a typed name,
# the settings window opened twice and closed, a pad filled through the framework's own file dialog,
# a hotkey learned from MUTE's menu and pressed, a quit with windows open, an interrupt after a start
# in the chosen theme, and a SIGTERM with windows open. Each step is checked on the files written and the pixels on the screen; the quits
# on the exit and the saved state.
# Usage: run-standalone-flows.sh <program> <close-request sender> <layout probe> <output folder>
set -uo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 <program> <close-request sender> <layout probe> <output folder>" >&2
    exit 2
fi

program=$1
sender=$2
probe=$3
outdir=$4

theme=5           # the theme the test chooses (from 0, the first-open theme)
presetName="Warm Room"
hotkey=k

fail() {
    echo "FAIL: $*" >&2
    [ -n "${DISPLAY:-}" ] && command -v import >/dev/null && timeout 10 import -window root "$outdir/flows-failure.png" 2>/dev/null \
        && echo "screen at the failure: $outdir/flows-failure.png" >&2
    exit 1
}

# The program, asked to quit, must be gone within 5 s with exit status 0.
expectCleanExit() {
    local i rc
    for ((i = 0; i < 50; ++i)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program was still running 5 s after $1"
    wait "$pid"
    rc=$?
    pid=
    [ "$rc" -eq 0 ] || fail "the program exited with status $rc after $1"
}

for tool in xauth xwininfo xdotool import sox; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (packages xauth, x11-utils, xdotool, imagemagick, sox)"
done

source "$(dirname "$0")/../common/under-xvfb.sh"
velmor_under_xvfb "-screen 0 1600x1000x24 -nolisten tcp -noreset" "$0" "$program" "$sender" "$probe" "$outdir"

"$sender" --intern-atoms || fail "cannot create the window-manager atoms"

scratch=$(mktemp -d /tmp/velmor-standalone-flows-XXXXXX) || fail "cannot make a temporary folder"
home=$scratch/home
mkdir -p "$home" "$scratch/probe-home" "$scratch/sounds"
settings="$home/.config/Velmor Audio/VELMOR"
shellSettings="$home/.config/VELMOR.settings"
pid=

cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null
        sleep 0.5
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fixture="$scratch/sounds/Door Bell.wav"
sox -n -r 48000 -c 1 -b 16 "$fixture" synth 0.4 sine 660 vol 0.5 || fail "cannot make the fixture sound"

# Where to click, from the editor's own layout, and the margin's colour in the chosen theme.
HOME=$scratch/probe-home "$probe" "$theme" > "$scratch/layout" || fail "the layout probe failed"
at() { awk -v n="$1" '$1 == n { print $2, $3 }' "$scratch/layout"; }
marginColour=$(awk '$1 == "margin" { print $4 }' "$scratch/layout")
read -r marginX marginY <<< "$(at margin)"

# Top-level windows whose name is exactly $1, one id a line.
windowsNamed() {
    timeout 5 xwininfo -root -children 2>/dev/null | awk -v n=" \"$1\": " 'index($0, n) { print $1 }'
}
topLevelWindows() {
    timeout 5 xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }' | sort
}
isViewable() { timeout 5 xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
geometry() {  # x y width height of a window on the screen
    timeout 5 xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                                                   /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
# The colour of one screen pixel as rrggbb.
pixel() {
    timeout 10 import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | awk 'NR == 2 { print tolower(substr($3, 2, 6)) }'
}
# Waits up to $1 s until the command in the remaining arguments succeeds.
waitUntil() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    while ! "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        kill -0 "$pid" 2>/dev/null || fail "the program exited unexpectedly"
        sleep 0.1
    done
}
fileHolds() { [ -f "$1" ] && grep -qF -- "$2" "$1"; }
# The editor's margin shows the chosen theme's background.
marginShows() { shown=$(pixel $((editorX + marginX)) $((editorY + marginY))); [ "$shown" = "$marginColour" ]; }
# Where the editor lies in the main window: the window's bottom 1200 x 720, above its border.
findEditor() {
    read -r winX winY winW winH <<< "$(geometry "$window")"
    border=$(((winW - 1200) / 2))
    editorX=$((winX + border))
    editorY=$((winY + winH - border - 720))
}
shot() { timeout 10 import -window root "$outdir/flows-$1.png" 2>/dev/null && echo "screenshot: $outdir/flows-$1.png"; }

# Clicks at a position of the editor's layout (button 1, or 3 for a right click).
clickAt() {
    read -r x y <<< "$(at "$1")"
    [ -n "$x" ] || fail "the layout has no $1"
    xdotool mousemove --sync $((editorX + x)) $((editorY + y)) click "${2:-1}"
}
focusMain() { xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"; sleep 0.2; }

HOME=$home "$program" &
pid=$!

window=
findMain() { window=$(windowsNamed VELMOR | head -1); [ -n "$window" ] && isViewable "$window"; }
waitUntil 15 findMain || fail "no window named VELMOR was shown"
sleep 1.5
[ ! -e "$settings/theme.settings" ] || fail "the first open wrote theme.settings"

# The shell puts its own title bar (and a notice) above the editor: the editor is the window's
# bottom 1200 x 720, above a border as wide as the one at the sides.
findEditor
echo "window $window at $winX,$winY ${winW}x$winH, editor at $editorX,$editorY"
shot first-open

# 1. A theme from the themes menu: the menu takes arrow keys and Return.
focusMain
clickAt themes
sleep 0.6
for ((i = 0; i <= theme; ++i)); do xdotool key Down; sleep 0.05; done
xdotool key Return
waitUntil 5 fileHolds "$settings/theme.settings" "v2:$theme" || fail "theme.settings does not hold theme $theme"
waitUntil 5 marginShows || fail "the margin shows #$shown, theme $theme's background is #$marginColour"
shot theme
echo "theme $theme chosen, margin #$shown"

# 2. "+" and a typed name: the framework's own name dialog has the text field focused.
focusMain
before=$(topLevelWindows)
clickAt save
newWindows() { comm -13 <(echo "$before") <(topLevelWindows); }
newWindow() { [ -n "$(newWindows)" ]; }
# A bare X server has no window manager to hand a new window the keyboard: the test does.
focusNew() { local w; w=$(newWindows | tail -1); xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w"; sleep 0.3; }
waitUntil 5 newWindow || fail "\"+\" opened no dialog"
sleep 0.5
focusNew
xdotool type --delay 30 "$presetName"
shot save-dialog
xdotool key Return
waitUntil 5 fileHolds "$settings/masterPresets.json" "$presetName" || fail "masterPresets.json does not hold \"$presetName\""
echo "preset \"$presetName\" saved"

# 3. The gear twice: one settings window, closed by a close request.
focusMain
clickAt settings
settingsUp() { [ "$(windowsNamed 'VELMOR Settings' | wc -l)" -ge 1 ]; }
waitUntil 5 settingsUp || fail "the gear opened no \"VELMOR Settings\" window"
sleep 0.3
clickAt settings
sleep 1
count=$(windowsNamed 'VELMOR Settings' | wc -l)
[ "$count" -eq 1 ] || fail "$count \"VELMOR Settings\" windows after the second click, not one"
shot settings
"$sender" "$(windowsNamed 'VELMOR Settings')" || fail "the close request could not be sent"
settingsGone() { ! settingsUp; }
waitUntil 5 settingsGone || fail "the settings window stayed after a close request"
echo "one settings window, closed"

# 4. "Stage", an empty pad, and the fixture's path typed into the framework's file dialog.
focusMain
clickAt stage
sleep 0.5
before=$(topLevelWindows)
clickAt pad1
waitUntil 5 newWindow || fail "the empty pad opened no file dialog"
sleep 0.8
focusNew
shot file-dialog
# The dialog opens with the keyboard nowhere in particular: a user clicks into its "file:" box.
read -r dialogX dialogY _ _ <<< "$(geometry "$(newWindows | tail -1)")"
read -r fileBoxX fileBoxY <<< "$(at fileBox)"
xdotool mousemove --sync $((dialogX + fileBoxX)) $((dialogY + fileBoxY)) click 1
sleep 0.3
xdotool type --delay 10 "$fixture"
xdotool key Return
sleep 0.4
xdotool key Return
waitUntil 5 fileHolds "$settings/soundboard.json" "Door Bell.wav" || fail "soundboard.json does not hold the chosen file"
sleep 0.5
shot stage
echo "pad 1 holds the fixture"

# 5. "Hotkey Learn" from MUTE's menu, a key, then the key twice: MUTE lit, then unlit. A lit MUTE
# is red: its left edge, 3 px inside the button, is red then and dark otherwise.
read -r muteX muteY <<< "$(at mute)"
# Sampled with the pointer away from MUTE.
muteColour() {
    xdotool mousemove --sync $((editorX + 600)) $((editorY + 360))
    sleep 0.3
    pixel $((editorX + muteX - 22)) $((editorY + muteY))
}
isLit() { local c=$1; [ $((16#${c:0:2})) -ge 160 ] && [ $((16#${c:2:2})) -le 120 ] && [ $((16#${c:4:2})) -le 120 ]; }
focusMain
before=$(topLevelWindows)
clickAt mute 3
waitUntil 5 newWindow || fail "a right click on MUTE opened no menu"
sleep 0.5
callOut=$(newWindows | head -1)
read -r boxX boxY _ _ <<< "$(geometry "$callOut")"
read -r learnX learnY <<< "$(at hotkeyLearn)"
xdotool mousemove --sync $((boxX + learnX)) $((boxY + learnY)) click 1
sleep 0.5
focusMain
xdotool key "$hotkey"
waitUntil 5 fileHolds "$settings/hotkeyBindings.json" "global_voice_mute" || fail "hotkeyBindings.json holds no binding for MUTE"
sleep 0.5
unlit=$(muteColour)
! isLit "$unlit" || fail "learning the key also switched MUTE on (#$unlit)"
muteLit() { lit=$(muteColour); isLit "$lit"; }
muteUnlit() { again=$(muteColour); ! isLit "$again"; }
xdotool key "$hotkey"
waitUntil 5 muteLit || fail "MUTE is not drawn lit after its hotkey (#$lit)"
shot mute-lit
xdotool key "$hotkey"
waitUntil 5 muteUnlit || fail "MUTE is still drawn lit after its hotkey again (#$again)"
echo "hotkey learned: MUTE #$unlit -> #$lit -> #$again"

# 6. Quit with the settings window and a call-out open.
focusMain
clickAt settings
waitUntil 5 settingsUp || fail "the gear opened no settings window"
focusMain
before=$(topLevelWindows)
clickAt mute 3
waitUntil 5 newWindow || fail "a right click on MUTE opened no menu"
shot quit
rm -f "$shellSettings"
"$sender" "$window" || fail "the close request could not be sent"
expectCleanExit "the close request"
fileHolds "$shellSettings" filterState || fail "the program quit without saving its state"
echo "quit cleanly with windows open"

# 7. The second start opens in the theme chosen in the first. An interrupt (Ctrl+C in a terminal)
# quits cleanly too, and keeps the state as well.
rm -f "$shellSettings"
HOME=$home "$program" &
pid=$!
waitUntil 15 findMain || fail "no window named VELMOR was shown the second time"
findEditor
waitUntil 5 marginShows || fail "the second start shows #$shown in the margin, not theme $theme's #$marginColour"
shot second-start
echo "the second start opens in theme $theme"
sleep 1
kill -INT "$pid"
expectCleanExit "an interrupt"
fileHolds "$shellSettings" filterState || fail "an interrupt quit the program without saving its state"
echo "an interrupt quits cleanly and keeps the state"

# 8. A SIGTERM (a logout, a service manager, `kill`) quits the same way, with the settings window and a
# call-out open.
rm -f "$shellSettings"
HOME=$home "$program" &
pid=$!
waitUntil 15 findMain || fail "no window named VELMOR was shown the third time"
sleep 1
findEditor
focusMain
clickAt settings
waitUntil 5 settingsUp || fail "the gear opened no settings window after the restart"
focusMain
before=$(topLevelWindows)
clickAt mute 3
waitUntil 5 newWindow || fail "a right click on MUTE opened no menu after the restart"
kill -TERM "$pid"
expectCleanExit "a SIGTERM"
fileHolds "$shellSettings" filterState || fail "a SIGTERM quit the program without saving its state"
echo "a SIGTERM quits cleanly with windows open and keeps the state"
