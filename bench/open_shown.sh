#!/bin/sh
# Opens FILE in a fresh process of the real program (offscreen platform) and
# ends that process as soon as its document window has painted the picture
# (the "shown" line PIGMORA_TRACE writes): a whole process, from its start to
# the picture on the screen, for a timer from outside to measure beside
# another program's whole process (bench/README.md).
#
#   bench/open_shown.sh PROGRAM FILE
#
# The program's preferences and lock live in a folder of their own, made on
# the first run ($PG_SHOWN_HOME, else under the temporary folder). The status
# is 0 once the picture was shown, 1 when the program ended without showing it.
program=$1
file=$2
home=${PG_SHOWN_HOME:-${TMPDIR:-/tmp}/pg-open-shown-$(id -u)}
[ -d "$home/run" ] || { mkdir -p "$home/run" "$home/config" && chmod 700 "$home/run"; }
[ -p "$home/trace" ] || mkfifo "$home/trace"
HOME=$home XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config QT_QPA_PLATFORM=offscreen PIGMORA_TRACE=1 \
  "$program" "$file" >/dev/null 2>"$home/trace" &
pid=$!
shown=1
while IFS= read -r line; do
  case $line in
    "pigmora: shown "*) kill -KILL "$pid"; shown=0; break ;;
  esac
done <"$home/trace"
wait "$pid" 2>/dev/null
exit $shown
