# Sourced by the measuring scripts: a process's CPU time and wake-ups, read
# from /proc.
#   cpu_ms <pid>                 CPU ms the process has spent (0 once it is gone)
#   child_ms <pid>               CPU ms of the children it reaped
#   switches <pid> [name]        "<thread id> <context switches>" per thread
#                                (only the threads whose name starts so)
#   wakeups_since <pid> <file> [name]
#                                wake-ups since the switches saved in <file>
hz=$(getconf CLK_TCK)

cpu_ms() { awk -v hz="$hz" '{printf "%d", ($14 + $15) * 1000 / hz}' "/proc/$1/stat" 2>/dev/null || echo 0; }
child_ms() { awk -v hz="$hz" '{printf "%d", ($16 + $17) * 1000 / hz}' "/proc/$1/stat"; }
switches() {
  [ -d "/proc/$1" ] || return 0
  local task
  for task in /proc/"$1"/task/*; do
    if [ -n "${2:-}" ]; then
      case "$(cat "$task/comm" 2>/dev/null)" in "$2"*) ;; *) continue ;; esac
    fi
    awk -v tid="${task##*/}" '/^(voluntary|nonvoluntary)_ctxt_switches/ {n += $2} END {print tid, n}' "$task/status" 2>/dev/null
  done
}
# The wake-ups since the switches in file $2 of the threads alive now: a thread
# that ended in between takes its count with it (a sum over the threads would
# drop by it, below zero even), one started since counts whole.
wakeups_since() {
  switches "$1" "${3:-}" | awk 'NR == FNR {before[$1] = $2; next} {n += $2 - before[$1]} END {print n + 0}' "$2" -
}
