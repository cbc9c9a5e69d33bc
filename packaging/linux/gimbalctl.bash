# Bash completion for gimbalctl.

_gimbalctl() {
    local cur prev words cword
    _init_completion || return

    local commands="ports info flash calibrate simulate"
    local calibrations="init-gyro calibrate-acc read-acc reset-params read-version save-all
        joystick-middle joystick-up joystick-down joystick-left joystick-right joystick-save
        joystick"
    local simulate_options="--link --refuse --silent --erase-fail --corrupt --corrupt-frames
        --drop --noise --stall-after --stall-ms --hangup-after --seed --no-pace --gyro --acc
        --joystick --versions --versions-after-upgrade"

    case $prev in
        --port)
            local ports
            ports=$(gimbalctl ports 2>/dev/null | cut -d' ' -f1)
            COMPREPLY=($(compgen -W "sim $ports" -- "$cur"))
            return
            ;;
        --lang)
            COMPREPLY=($(compgen -W "en zh" -- "$cur"))
            return
            ;;
        --link)
            _filedir
            return
            ;;
        --refuse)
            COMPREPLY=($(compgen -W "1 2" -- "$cur"))
            return
            ;;
        --erase-fail)
            COMPREPLY=($(compgen -W "1 2 3" -- "$cur"))
            return
            ;;
        --pace | --corrupt | --corrupt-frames | --drop | --stall-after | --stall-ms | \
            --hangup-after | --seed | --gyro | --acc | --joystick | --versions | \
            --versions-after-upgrade)
            return
            ;;
    esac

    # gimbalctl COMMAND [OPTIONS]: the command comes first.
    local command=""
    ((cword > 1)) && command=${words[1]}

    case $command in
        "")
            COMPREPLY=($(compgen -W "$commands --help" -- "$cur"))
            ;;
        ports)
            COMPREPLY=($(compgen -W "--json" -- "$cur"))
            ;;
        info)
            _filedir '@(bin|tuvo|1tuvo|2tuvo|3tuvo)'
            ;;
        flash)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--port --pace --lang --trace" -- "$cur"))
            else
                _filedir '@(bin|tuvo|1tuvo|2tuvo|3tuvo)'
            fi
            ;;
        calibrate)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--port --lang --trace" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "$calibrations" -- "$cur"))
            fi
            ;;
        simulate)
            COMPREPLY=($(compgen -W "$simulate_options" -- "$cur"))
            ;;
    esac
} &&
    complete -F _gimbalctl gimbalctl
