#!/bin/sh
# with-window-manager.sh COMMAND...: runs the command's Qt windows on a private X server
# (Xvfb) under the openbox window manager, so that they get real title bars and frames.
# Openbox starts the command once it manages the screen and ends when the command is done.
set -eu
self=$(readlink -f "$0")

# One argument in single quotes, as openbox splits its start-up command like a shell.
quote() {
    printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}

case "${1-}" in
--in-openbox)
    status=$2 folder=$3 out=$4 err=$5
    shift 5
    cd "$folder"
    code=0
    QT_QPA_PLATFORM=xcb "$@" >>"$out" 2>>"$err" || code=$?
    echo "$code" >"$status"
    openbox --exit
    ;;
--on-x-server)
    shift
    status=$(mktemp)
    trap 'rm -f "$status"' EXIT
    # The command runs in this folder and writes where this script writes, not where
    # openbox's messages go.
    exec 3>&1 4>&2
    command="$(quote "$self") --in-openbox $(quote "$status") $(quote "$PWD")"
    command="$command /proc/$$/fd/3 /proc/$$/fd/4"
    for argument in "$@"; do command="$command $(quote "$argument")"; done
    openbox --sm-disable --startup "$command" >/dev/null 2>&1
    code=$(cat "$status")
    exit "${code:-1}"
    ;;
*)
    exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
        "$self" --on-x-server "$@"
    ;;
esac
