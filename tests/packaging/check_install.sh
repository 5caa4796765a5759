#!/usr/bin/env bash
# The installed programs, as a site gets them.
#
#   check_install.sh package BUILD VERSION   makes the Debian package with CPack, unpacks it into a
#                                            scratch root (dpkg -x) and checks it with lintian
#   check_install.sh install BUILD VERSION   the same layout from `cmake --install` (for a sanitizer
#                                            build, which is no package anyone installs)
#
# Then, from the scratch root: every program's --version, the menu entries and the software
# centre's description through their validators, zelctl setup and init, and the station started
# offscreen on a new database made from the installed master database.
set -euo pipefail
mode=$1 build=$2 version=$3
scratch=$(mktemp -d /tmp/zelmora-install.XXXXXX)
station=""
xvfb=""
first=""
cleanup() {
  for pid in $station $first $xvfb; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "-- $*"; }
# Waits, checking ten times a second for at most the given seconds, until the test command
# holds; gives up early when the process named ends. True when it held.
wait_until() { # seconds pid test...
  local tries=$(($1 * 10)) pid=$2
  shift 2
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  "$@"
}

root=$scratch/root
case "$mode" in
  package)
    step "Making the package"
    cpack --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 ||
      { cat "$scratch/cpack.log"; fail "cpack failed"; }
    debs=("$scratch"/cpack/zelmora_*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single zelmora package"
    deb=${debs[0]}
    [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version is not $version"
    depends=$(dpkg-deb --field "$deb" Depends)
    echo "Depends: $depends"
    for need in libqt6widgets6 libqt6sql6-sqlite libqt6sql6-psql libqt6serialport6 libsodium \
                libsqlite3 fonts-liberation adduser tzdata; do
      grep -q "$need" <<<"$depends" || fail "the package does not depend on $need"
    done
    step "lintian"
    lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"
    dpkg -x "$deb" "$root"
    ;;
  install)
    DESTDIR=$root cmake --install "$build" >/dev/null
    ;;
  *) fail "unknown mode $mode" ;;
esac

bin=$root/usr/bin
share=$root/usr/share
step "Installed files"
for f in bin/Zelmadm bin/Zelpunch bin/zelctl bin/zelmora-cardreader share/zelmora/Master.zm_ \
         share/zelmora/schema/sqlite.sql share/zelmora/schema/postgresql.sql \
         share/zelmora/schema/postgresql-roles.sql share/man/man1/zelctl.1.gz \
         share/man/man1/Zelmadm.1.gz share/man/man1/Zelpunch.1.gz \
         share/man/man1/zelmora-cardreader.1.gz \
         share/icons/hicolor/48x48/apps/zelmora-admin.svg \
         share/icons/hicolor/scalable/apps/zelmora-station.svg \
         share/doc/zelmora/copyright; do
  [ -s "$root/usr/$f" ] || fail "$f is not installed"
done
compgen -G "$share/zelmora/reports/*.rpt" >/dev/null || fail "no report layouts installed"
zcat "$share/man/man1/zelctl.1.gz" | grep -q '^\.B setup' || fail "the zelctl manual lacks setup"

step "Versions"
for p in Zelmadm Zelpunch zelctl zelmora-cardreader; do
  got=$("$bin/$p" --version) || fail "$p --version failed"
  [ "$got" = "$p $version" ] || fail "$p --version printed \"$got\", not \"$p $version\""
done

step "Menu entries and software centre description"
for d in "$share"/applications/*.desktop; do
  desktop-file-validate "$d" || fail "desktop-file-validate: $d"
done
[ "$(ls "$share"/applications/*.desktop | wc -l)" -eq 3 ] || fail "not three menu entries"
grep -q '^Exec=Zelpunch --full-screen$' "$share/applications/org.zelmora.Zelpunch.Kiosk.desktop" ||
  fail "the kiosk entry does not start the station full screen"
# The whole tree: the description, and the menu entries it names as its launchers.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

step "Each program's settings, readable by its own group"
settings=$root/etc/zelmora
# The package's own maintainer script sets both up. Its groups would change this machine, so it
# runs (as root) in a mount namespace of its own whose group file holds them; elsewhere zelctl
# sets up each program's settings as the script would.
postinst=$(dirname "$0")/../../packaging/postinst
if [ "$mode" = package ]; then
  dpkg-deb -e "$deb" "$scratch/control"
  postinst=$scratch/control/postinst
fi
declare -A gid=()
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  cp /etc/group "$scratch/group"
  next=64000
  for g in zelmora-station zelmora-admin; do
    if line=$(getent group "$g"); then
      gid[$g]=$(cut -d: -f3 <<<"$line")
      continue
    fi
    while getent group "$next" >/dev/null; do next=$((next + 1)); done
    echo "$g:x:$next:" >>"$scratch/group"
    gid[$g]=$next
    next=$((next + 1))
  done
  unshare --mount sh -c 'mount --bind "$1" /etc/group && PATH="$2:$PATH" DPKG_ROOT="$3" sh "$4" configure' \
    sh "$scratch/group" "$bin" "$root" "$postinst" || fail "the maintainer script failed"
else
  echo "(not root: the maintainer script is not run)"
  for part in station admin; do
    "$bin/zelctl" setup zelmora --for "$part" || fail "zelctl setup --for $part failed"
  done
fi
for part in station admin; do
  for f in zelmora.conf system.mda; do
    [ -f "$settings/$part/$f" ] || fail "no $settings/$part/$f"
    [ "$(stat -c %a "$settings/$part/$f")" = 640 ] || fail "$part/$f is not 0640"
  done
  grep -q '^DatabaseUser=zelmora$' "$settings/$part/zelmora.conf" ||
    fail "$part/zelmora.conf names no account"
done
[ ! -e "$settings/zelmora.conf" ] || fail "a settings file shared by both programs is installed"
grep '^DatabasePassword=' "$settings/station/zelmora.conf" >"$scratch/station.pw"
grep '^DatabasePassword=' "$settings/admin/zelmora.conf" >"$scratch/admin.pw"
cmp -s "$scratch/station.pw" "$scratch/admin.pw" && fail "both programs have the same password"
if [ ${#gid[@]} -eq 2 ]; then
  [ "${gid[zelmora-station]}" != "${gid[zelmora-admin]}" ] || fail "the two groups are one"
  for part in station admin; do
    want=${gid[zelmora-$part]}
    for f in "" /zelmora.conf /system.mda; do
      [ "$(stat -c %g "$settings/$part$f")" = "$want" ] ||
        fail "$settings/$part$f does not belong to the group zelmora-$part"
    done
    [ "$(stat -c %a "$settings/$part")" = 750 ] || fail "$settings/$part is not 0750"
  done
fi
before=$(cat "$settings/station/zelmora.conf")
if "$bin/zelctl" setup other --for station 2>"$scratch/again.err"; then
  fail "a second setup replaced the account without --replace"
fi
grep -q "already names the engine account zelmora" "$scratch/again.err" ||
  fail "the second setup did not say why: $(cat "$scratch/again.err")"
[ "$(cat "$settings/station/zelmora.conf")" = "$before" ] ||
  fail "a refused setup changed the station's zelmora.conf"

step "First start with no database remembered"
# The installed programs as a new account starts them, on an X server of this run's own, driven
# with the keyboard: each choice of the first start ends in the program's main window.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  # Xvfb picks a free display itself and writes its number once it accepts clients.
  Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb=$!
  wait_until 60 "$xvfb" test -s "$scratch/display" ||
    { cat "$scratch/xvfb.log"; fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n 1 "$scratch/display")"
  xdotool getdisplaygeometry >/dev/null 2>&1 || { cat "$scratch/xvfb.log"; fail "Xvfb does not answer"; }
  # Waits (at most a minute) for a window with the given title; prints its id.
  window() {
    local id=""
    for _ in $(seq 1 600); do
      id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$id" ] &&
        { echo "$id"; return 0; }
      kill -0 "$first" 2>/dev/null || return 1
      sleep 0.1
    done
    return 1
  }
  # A program started in a home of its own; keys typed into the named window, in turn.
  first_start() { # case program
    local home=$scratch/first-$1
    mkdir -p "$home"
    QT_QPA_PLATFORM=xcb HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
      "$bin/$2" >"$scratch/first-$1.log" 2>&1 &
    first=$!
  }
  keys() { # title keys...
    local id
    id=$(window "$1") || { cat "$scratch"/first-*.log "$scratch/xvfb.log"; fail "no window \"$1\""; }
    shift
    # No window manager here: the window is given the keyboard directly.
    timeout 10 xdotool windowfocus --sync "$id" || fail "could not focus \"$1\""
    for k in "$@"; do
      xdotool key "$k"
    done
  }
  # A file name typed into the named dialog and taken: Return again while the dialog stays (the
  # first one may only close the name completer's list).
  submit() { # title text
    local id
    id=$(window "$1") || { cat "$scratch"/first-*.log; fail "no window \"$1\""; }
    timeout 10 xdotool windowfocus --sync "$id" || fail "could not focus \"$1\""
    xdotool type --delay 20 "$2"
    for _ in 1 2 3; do
      xdotool key Return
      for _ in $(seq 1 50); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
      done
    done
    fail "the dialog \"$1\" did not take $2"
  }
  # Waits for the program's window and then, as the program may still be writing, for the
  # further test command given (at most half a minute) before ending it.
  ends_in() { # title file-that-must-exist [test...]
    window "$1" >/dev/null || {
      cat "$scratch"/first-*.log
      for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
        echo "window: $(xdotool getwindowname "$w" 2>/dev/null)"
      done
      fail "the first start did not reach \"$1\""
    }
    [ -e "$2" ] || fail "the first start made no $2"
    if [ $# -gt 2 ]; then
      wait_until 30 "$first" "${@:3}" || fail "the first start did not finish: ${*:3}"
    fi
    kill "$first"; wait "$first" 2>/dev/null || true
    first=""
  }
  cp "$share/zelmora/Master.zm_" "$scratch/existing.zmr"

  first_start create Zelmadm
  keys "Welcome to Zelmora" Return
  ends_in "Zelmora Administration" "$scratch/first-create/Documents/Workplace.zmr"

  first_start demo Zelmadm
  keys "Welcome to Zelmora" Tab Tab Tab space
  ends_in "Zelmora Administration" "$scratch/first-demo/.local/share/Zelmora/demo.zmr"

  first_start open Zelmadm
  keys "Welcome to Zelmora" Tab space
  submit "Open Database File" "$scratch/existing.zmr"
  # The administration writes the configuration row a new database lacks once its window shows;
  # the station below opens the same file and needs it.
  has_config() { [ "$(sqlite3 "$1" 'SELECT COUNT(*) FROM Config' 2>/dev/null)" = 1 ]; }
  ends_in "Zelmora Administration" "$scratch/existing.zmr-wal" has_config "$scratch/existing.zmr"

  first_start station Zelpunch
  keys "Zelpunch" space
  submit "Find the Zelmora Database" "$scratch/existing.zmr"
  ends_in "Zelmora Zelpunch" "$scratch/first-station/.config/Zelmora/Zelpunch.ini"
else
  echo "(no Xvfb or xdotool: the first start is not driven)"
fi

step "zelctl init"
"$bin/zelctl" init "$scratch/init.zmr" || fail "zelctl init failed"
"$bin/zelctl" check "$scratch/init.zmr" || fail "zelctl check finds fault with a new database"

step "The station on a new database"
# File > New's way to a new database: a copy of the installed master database.
cp "$share/zelmora/Master.zm_" "$scratch/site.zmr"
mkdir -p "$XDG_CONFIG_HOME/Zelmora"
printf '[%%General]\nFileName=%s\n' "$scratch/site.zmr" >"$XDG_CONFIG_HOME/Zelmora/Zelpunch.ini"
QT_QPA_PLATFORM=offscreen "$bin/Zelpunch" >"$scratch/station.log" 2>&1 &
station=$!
# The station keeps the database open (its -wal file is there) once it has logged in with the
# installed settings; a refused login or file leaves a message on screen and the file unopened.
wait_until 30 "$station" test -e "$scratch/site.zmr-wal" ||
  { cat "$scratch/station.log"; fail "the station did not open its database"; }
sleep 2
kill -0 "$station" 2>/dev/null || { cat "$scratch/station.log"; fail "the station ended"; }
echo "PASS"
