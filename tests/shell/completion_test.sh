#!/usr/bin/env bash
# The generated bash completion offers what gimbalctl takes. Run without the
# bash-completion package: its two helpers are stood in for here.
set -u
script=$1
fails=0

_init_completion() {
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]:-}
}
_filedir() { COMPREPLY=(FILES); }

# shellcheck source=/dev/null
source "$script" || exit 1

# expect "WORDS..." "COMPLETIONS": the last word is the one being completed.
expect() {
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _gimbalctl
    local got="${COMPREPLY[*]}"
    if [[ $got != "$2" ]]; then
        echo "completing '$1': expected '$2', got '$got'"
        fails=$((fails + 1))
    fi
}

expect "gimbalctl st" "station"
expect "gimbalctl --v" "--version"
expect "gimbalctl calibrate --port sim read-" "read-version read-acc"
expect "gimbalctl calibrate --port sim joystick-s" "joystick-save"
expect "gimbalctl calibrate --j" "--json"
expect "gimbalctl station --s" "--settle"
expect "gimbalctl flash --r" "--report --read-versions --reinstall"
expect "gimbalctl flash --report " "FILES"
expect "gimbalctl flash --port sim " "FILES"
expect "gimbalctl info --lang " "en zh"
expect "gimbalctl simulate --erase-fail " "1 2 3"
expect "gimbalctl simulate --versions-a" "--versions-after-upgrade"
expect "gimbalctl station --count " ""
expect "gimbalctl ports --" "--json --help"
expect "gimbalctl catalogue s" "sign"
expect "gimbalctl catalogue add " "FILES"
expect "gimbalctl flash --catalogue " "FILES"
expect "gimbalctl check --trust " "FILES"
exit $((fails > 0))
