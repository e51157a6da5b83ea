# Sourced by the measuring scripts that hold the app to Strawberry, another
# desktop player, playing the same song with its main window open.
#   start_strawberry <song> [command to run it under...]
# starts Strawberry on the song with the caller's HOME and XDG folders
# ($strawberry_pid, for the caller to end), plays it and waits until it
# plays with its window shown; else false, the reason on standard output.
# Needs $work, playerctl, xdotool and bench/desktop-stand-in.sh.
start_strawberry() {
  local song="$1" _
  shift
  strawberry_pid=
  command -v strawberry >/dev/null || { echo "Strawberry is not installed: no comparison"; return 1; }
  "$@" strawberry "$song" >"$work/strawberry.log" 2>&1 &
  strawberry_pid=$!
  for _ in $(seq 100); do playerctl -p strawberry status >/dev/null 2>&1 && break; sleep 0.2; done
  playerctl -p strawberry status >/dev/null 2>&1 ||
    { echo "Strawberry did not answer on the session bus: no comparison"; return 1; }
  sleep 2
  playerctl -p strawberry play 2>/dev/null || true
  for _ in $(seq 50); do status_is strawberry Playing && break; sleep 0.2; done
  status_is strawberry Playing || { echo "Strawberry did not play: no comparison"; return 1; }
  sleep 2
  xdotool search --onlyvisible --class strawberry >/dev/null || { echo "Strawberry showed no window: no comparison"; return 1; }
}
