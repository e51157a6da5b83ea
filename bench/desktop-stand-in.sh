# Sourced by the measuring scripts: a desktop of their own for the programs
# they measure, so that those show a status item in a tray and no window.
# An X server on a display number it picks itself (never a shared one) and
# tray-host-stand-in as the tray host on the current session bus (always
# the private one the measuring script started); with "xembed", trayer as an
# XEmbed tray on that display instead and no StatusNotifier host on the bus,
# so the programs take Qt's XEmbed tray icon.
#   start_desktop <work folder> <bench folder> [sni|xembed]   (sets DISPLAY and QT_QPA_PLATFORM)
#   stop_desktop
#   status_is <player> <status>   playerctl's status of the player on the bus
# Sourcing it also keeps the measured programs on this machine: they honour
# the proxy variables, so their requests to outside hosts go to a loopback
# port nothing listens on (free a moment ago) and fail at once; loopback
# peers stay direct.
refusing_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
export http_proxy="http://127.0.0.1:$refusing_port" https_proxy="http://127.0.0.1:$refusing_port" \
  no_proxy="127.0.0.1,localhost,::1"
status_is() { [ "$(playerctl -p "$1" status 2>/dev/null)" = "$2" ]; }
start_desktop() {
  local work="$1" bench="$2" tray="${3:-sni}"
  Xvfb -displayfd 5 -nolisten tcp -screen 0 1440x900x24 5>"$work/display" 2>"$work/xvfb.log" &
  desktop_x=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; return 1; }
  export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
  # The secret service this bus starts for the measured program keeps its
  # sockets and keyrings in the work folder, not in the user's home.
  mkdir -p "$work/bus-home/run"
  chmod 700 "$work/bus-home/run"
  dbus-update-activation-environment HOME="$work/bus-home" XDG_RUNTIME_DIR="$work/bus-home/run" \
    XDG_DATA_HOME="$work/bus-home/.local/share" XDG_CACHE_HOME="$work/bus-home/.cache"
  if [ "$tray" = xembed ]; then
    trayer --edge top --align right --widthtype request --height 28 --SetDockType true >"$work/trayhost.log" 2>&1 &
    desktop_host=$!
    for _ in $(seq 100); do
      [ -n "$(xwininfo -root -tree 2>/dev/null | grep -i 'panel\|trayer')" ] && return 0
      sleep 0.05
    done
    echo "trayer did not start" >&2
    cat "$work/trayhost.log" >&2
    return 1
  fi
  "$bench/tray-host-stand-in" 2>"$work/trayhost.log" &
  desktop_host=$!
  for _ in $(seq 100); do
    grep -q ready "$work/trayhost.log" && return 0
    sleep 0.05
  done
  echo "the tray host did not start" >&2
  cat "$work/trayhost.log" >&2
  return 1
}

stop_desktop() {
  kill "${desktop_host:-0}" "${desktop_x:-0}" 2>/dev/null || true
  # The app's first use of the desktop portal mounts the document store in
  # the bus's runtime folder; the folder cannot go while it is mounted.
  fusermount -u "$work/bus-home/run/doc" 2>/dev/null || true
}
