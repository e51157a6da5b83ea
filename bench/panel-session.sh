# Sourced by the measuring scripts that play a local file in the app with its
# player panel open: a home of its own per program, the measured song, the
# settings past set-up, the launch, the status item's click and the pin.
# Needs $work (the script's temporary folder) and $app; bench/desktop-stand-in.sh
# must be sourced and started first.
#   use_home <name>                   HOME, the XDG folders and the runtime folder under $work/<name>
#   make_song <seconds>               $song: a FLAC with a title long enough to scroll, and a folder cover
#   write_settings                    local files, past set-up, the seek bar shown; the layout from
#                                     LARKSPIN_BENCH_LAYOUT, the display from LARKSPIN_BENCH_DISPLAY
#   launch_playing                    starts the app (log in $work/app.log, $pid) and its song
#   click_status_item                 the tray's Activate call on the newest status item
#   open_and_pin_panel                click, wait for the panel's frames, pin it, move the pointer away
#   wait_for <command>...             up to 10 s
#   frames                            the panel's frame count so far (LARKSPIN_REPORT_PANEL_FRAMES)

# The runtime folder too: the app's single-instance socket lives there, and
# without one of its own a second copy measured on the machine at the same
# time (another script, another engineer's) would hand over to the first
# and exit.
use_home() {
  export HOME="$work/$1" XDG_DATA_HOME="$work/$1/.local/share" XDG_CONFIG_HOME="$work/$1/.config"
  export XDG_CACHE_HOME="$work/$1/.cache" XDG_STATE_HOME="$work/$1/.local/state" XDG_RUNTIME_DIR="$work/$1/.run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

make_song() {
  mkdir -p "$work/music"
  sox -n -r 44100 -c 2 "$work/tone.wav" synth "$1" sine 440 vol 0.1
  song="$work/music/01 measured.flac"
  ffmpeg -loglevel error -y -i "$work/tone.wav" -metadata title="A Measured Song With A Title Long Enough To Scroll" \
    -metadata artist="Bench Artist" -metadata album="Bench Album" "$song"
  ffmpeg -loglevel error -y -f lavfi -i color=c=orange:s=300x300 -frames:v 1 "$work/music/cover.png"
  rm -f "$work/tone.wav"
}

# Local files selected, with the music folder as the stored folder
# reference, past the first-run card, with the seek bar shown; the song in
# the menu bar unless LARKSPIN_BENCH_DISPLAY says "notch".
write_settings() {
  mkdir -p "$XDG_DATA_HOME/Larkspin"
  python3 - "$work/music" "$XDG_DATA_HOME/Larkspin/settings.json" <<'EOF'
import base64, json, os, sys
folder, target = sys.argv[1], sys.argv[2]
st = os.stat(folder)
ref = json.dumps({"path": folder, "device": str(st.st_dev), "inode": str(st.st_ino)}, separators=(",", ":"))
settings = {"playbackSource": "local_files", "localFilesEnabled": True, "setupCompleted": True, "showMiniSeekbar": True,
            "localFilesFolderBookmark": base64.b64encode(ref.encode()).decode(),
            "playerLayout": os.environ.get("LARKSPIN_BENCH_LAYOUT", "compact"),
            "nowPlayingDisplay": os.environ.get("LARKSPIN_BENCH_DISPLAY", "menuBar")}
open(target, "w").write(json.dumps(settings))
EOF
}

wait_for() {
  for _ in $(seq 50); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
frames() { { grep -so "panel frames: [0-9]*" "$work/app.log" || echo "panel frames: 0"; } | tail -1 | awk '{print $3}'; }

# Starts the app and the song. LARKSPIN_BENCH_DATE starts the app's clock
# there under faketime's library itself, not its wrapper, which would stay
# the measured process while the app runs as its child.
launch_playing() {
  local at=()
  if [ -n "${LARKSPIN_BENCH_DATE:-}" ]; then
    at=(env LD_PRELOAD="$(dpkg -L libfaketime | grep '/libfaketimeMT.so.1$')" FAKETIME="@$LARKSPIN_BENCH_DATE")
  fi
  LARKSPIN_REPORT_PANEL_FRAMES=1 "${at[@]}" "$app" >"$work/app.log" 2>&1 &
  pid=$!
  wait_for playerctl -p larkspin status >/dev/null 2>&1 || { echo "the app did not answer"; cat "$work/app.log"; exit 1; }
  sleep 2
  playerctl -p larkspin play
  wait_for status_is larkspin Playing || { echo "playback did not start"; cat "$work/app.log"; exit 1; }
  sleep 3
}

# A click on the status item, as the tray host sends it.
click_status_item() {
  local item
  item=$(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -o "'[^']*'" | tail -1 | tr -d "'")
  gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate 10 10 >/dev/null
}

# Pinned, so that it stays up with no window manager to keep the app
# active: the pointer over the panel shows the pin at the title row's end.
# Leaves the panel's geometry in $x, $y, $w and $h.
open_and_pin_panel() {
  click_status_item
  wait_for grep -q "panel frames:" "$work/app.log" || { echo "the panel did not open"; cat "$work/app.log"; exit 1; }
  sleep 1
  local panel
  panel=$(xdotool search --onlyvisible --class larkspin | head -1)
  eval "$(xdotool getwindowgeometry --shell "$panel")"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  xdotool mousemove $((x + w / 2)) $((y + h / 2)); sleep 0.5
  xdotool mousemove $((x + w - 22)) $((y + 21)); sleep 0.7
  xdotool click 1; sleep 0.5
  xdotool mousemove 10 $((y + h + 200))
  sleep 3
}
