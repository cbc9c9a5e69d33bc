# Helpers of the Windows test scripts (sourced).
# Expects say and fail to be defined by the caller.

# Z:\... as Wine names a Linux path.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The Wine prefix's window settings (DIR holds the scratch file): Wine draws
# the window frames itself (there is no window manager), and the Chinese
# faces the program names come from the system's CJK font.
wine_window_settings() {
  cat >"$1/settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"SimSun"="Noto Sans CJK SC"
"MS Shell Dlg"="Tahoma"
REG
  timeout 60 wine regedit /S "$1/settings.reg" >/dev/null 2>&1
}

# Starts Xvfb at SIZE (e.g. 1280x800) with its files in DIR, sets xvfb_pid and
# DISPLAY, then makes a Wine prefix in DIR/prefix with the window settings.
# Wine reads Linux file names and arguments in the locale's character set,
# hence C.UTF-8.
start_display_and_wine() {
  local dir=$1 size=$2
  exec 3>"$dir/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [[ -s "$dir/display" ]] && break
    sleep 0.1
  done
  [[ -s "$dir/display" ]] || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
  export DISPLAY=":$(head -1 "$dir/display")"

  export WINEPREFIX="$dir/prefix"
  export WINEDEBUG=-all
  export LC_ALL=C.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver --persistent >/dev/null 2>&1
  say "creating a Wine prefix on $DISPLAY"
  # A first boot has been seen to fail at once on a fresh machine and succeed
  # when repeated; one more try, then give up with the reason.
  timeout 300 wineboot --init >/dev/null 2>&1 || timeout 300 wineboot --init >/dev/null 2>&1 ||
    fail "wineboot failed twice or did not finish within 300 s"
  wine_window_settings "$dir" || fail "regedit failed"
}

# start_simulator GIMBALCTL DIR [OPTION...]: starts `gimbalctl simulate` with
# its device linked at DIR/gimbal and the further simulate options, logging
# to DIR/sim.out and DIR/sim.err; sets sim_pid and sim_dir.
start_simulator() {
  sim_dir=$2
  "$1" simulate --link "$sim_dir/gimbal" "${@:3}" >"$sim_dir/sim.out" 2>"$sim_dir/sim.err" &
  sim_pid=$!
  for _ in $(seq 100); do
    [[ -e "$sim_dir/gimbal" ]] && break
    kill -0 "$sim_pid" 2>/dev/null || fail "the simulator ended: $(cat "$sim_dir/sim.err")"
    sleep 0.1
  done
  [[ -e "$sim_dir/gimbal" ]] || fail "the simulator made no link"
}

# Ends the simulator; its summary of what each board stored is in sim.out.
stop_simulator() {
  kill -INT "$sim_pid"
  wait "$sim_pid" || fail "the simulator exited with $?"
  sim_pid=
  sed 's/^/  simulator: /' "$sim_dir/sim.out" >&2
}

# FNV-1a (64 bits) of a file's bytes, as the simulator's summary prints it.
fnv1a64() {
  local hash=$((0xcbf29ce484222325)) byte
  for byte in $(od -An -v -tu1 "$1"); do
    hash=$(((hash ^ byte) * 0x100000001b3))
  done
  printf '%016x' "$hash"
}

# A kind 3 file: every board stores the image area, the file without its
# 16-byte trailer. Returns non-zero, and says which, if a board does not.
check_boards_hold() {
  local firmware=$1 summary=$2 image size digest board expected
  image=$(mktemp)
  head -c -16 "$firmware" >"$image"
  size=$(stat -c %s "$image")
  digest=$(fnv1a64 "$image")
  rm -f "$image"
  for board in 3 2 1; do
    expected="ID$board: $size bytes stored, FNV-1a $digest"
    if ! grep -qxF "$expected" "$summary"; then
      say "the simulator's ID$board does not hold the file's image (want: $expected)"
      return 1
    fi
  done
  say "every board holds the image ($size bytes, FNV-1a $digest)"
}
