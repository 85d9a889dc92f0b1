#!/usr/bin/env bash
# The Debian packages on a booted Debian 12, under its own systemd: a tree made with debootstrap
# from the configured mirror, the packages of the default build installed in it with apt, the tree
# booted with systemd-nspawn -b (no network but its own loopback), and the system unit run on the
# simulated device (a drop-in adds --simulate --trace). Checked there:
#   - installing starts and enables nothing;
#   - the service runs as the user korvel without capabilities, tells systemd READY=1 and
#     WATCHDOG=1, every line of its run reaches the journal as "korvel", and a program that stops
#     (SIGSTOP) is restarted by systemd's watchdog;
#   - systemctl stop sends the device DisableWatchdog;
#   - reinstalling (an upgrade) restarts the running service;
#   - README's polkit steps work as written, and the service user's own rule lets the running
#     service ask for the reboot and the power-off (polkit is asked; nothing is rebooted or powered
#     off) and nothing else;
#   - apt-get purge stops the service, leaves no program running, no unit, link or state behind;
#   - powering the machine off sends the shutdown notice when KV.ini asks for it.
# Needs root (systemd-nspawn) and a kernel that lets it boot a container; where it cannot, the test
# fails and says why. The tree is kept in /var/cache/korvel-test (KORVEL_TEST_CACHE), under a name
# made of the release, the mirror and its package list, so that a changed list (a package that
# depends on something new) makes a new tree; each run boots an overlay of it and leaves it as it
# was. KORVEL_TEST_MIRROR sets the mirror (default: the first Debian one in /etc/apt/sources.list*).
set -Eeuo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

say() { echo "test-systemd: $*" >&2; }
die() { say "FAILED: $*"; exit 1; }
# A command that fails where no check expected it still says where.
trap 'say "FAILED: line $LINENO: $BASH_COMMAND"' ERR

[ "$(id -u)" -eq 0 ] || die "needs root: systemd-nspawn boots the test machine (run it with sudo)"
# Mounts made here (the overlay, nspawn's runtime folder) stay in a mount namespace of this run.
if [ "${KORVEL_TEST_MOUNT_NS:-}" != 1 ]; then
  exec unshare --mount --propagation private env KORVEL_TEST_MOUNT_NS=1 bash "$0" "$@"
fi

started=$(date +%s)
bash scripts/setup.sh build system
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null

work="$(mktemp -d /var/tmp/korvel-systemd.XXXXXX)"
nspawn_pid=""
leader=""
end() {
  if [ -n "$nspawn_pid" ] && kill -0 "$nspawn_pid" 2>/dev/null; then
    kill -TERM "$nspawn_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$nspawn_pid" 2>/dev/null || true
  fi
  umount "$work/root" 2>/dev/null || true
  rm -rf "$work"
}
trap end EXIT

# ---- The packages, from the default build ------------------------------------------------------
mkdir -p "$work/debs"
cpack -G DEB --config build/CPackConfig.cmake -B "$work/debs" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; die "cpack could not make the packages"; }
debs=("$work"/debs/*.deb)
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done

# ---- The tree: Debian 12 with systemd, polkit and what the packages depend on -----------------
mirror="${KORVEL_TEST_MIRROR:-}"
if [ -z "$mirror" ]; then
  mirror=$({ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    sed -n -e 's/^URIs: *\(http[^ ]*\/debian\)\/\{0,1\} *$/\1/p' -e 's/^deb \(\[[^]]*\] \)\{0,1\}\(http[^ ]*\/debian\)\/\{0,1\} bookworm .*/\2/p' |
    head -1)
fi
[ -n "$mirror" ] || die "no Debian mirror in /etc/apt/sources.list*: set KORVEL_TEST_MIRROR"
# The first of each alternative, without versions; the packages' own names are installed by apt.
depends=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Depends; done | tr ',' '\n' |
  sed -e 's/|.*//' -e 's/(.*)//' -e 's/:any//' -e 's/ //g' | grep -v '^$' | sort -u)
for n in "${names[@]}"; do depends=$(grep -vx "$n" <<<"$depends" || true); done
packages=$(printf '%s\n' systemd systemd-sysv dbus libpam-systemd polkitd $depends | sort -u)
cache="${KORVEL_TEST_CACHE:-/var/cache/korvel-test}"
key=$(printf 'bookworm %s\n%s\n' "$mirror" "$packages" | sha256sum | cut -c1-16)
tree="$cache/bookworm-$key"
# Trees are made under an exclusive lock and booted under a shared one: a run that makes a new tree
# (and removes the stale ones) waits for the runs that boot an old one.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock --exclusive 9
if [ ! -f "$tree/.complete" ]; then
  say "making the Debian 12 tree $tree ($(wc -l <<<"$packages") packages besides the base, from $mirror)"
  # Trees of other package lists are stale.
  find "$cache" -mindepth 1 -maxdepth 1 -name 'bookworm-*' ! -name "bookworm-$key" -exec rm -rf {} +
  rm -rf "$tree"
  debootstrap --variant=minbase --include="$(paste -sd, <<<"$packages")" bookworm "$tree" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log" >&2; die "debootstrap failed"; }
  # A journal that outlives the machine, read after it powered off.
  mkdir -p "$tree/var/log/journal"
  rm -f "$tree/var/cache/apt/archives/"*.deb
  touch "$tree/.complete"
fi
flock --shared 9

mkdir -p "$work/upper" "$work/overlay" "$work/root"
mount -t overlay overlay -o "lowerdir=$tree,upperdir=$work/upper,workdir=$work/overlay" "$work/root" ||
  die "cannot mount an overlay of $tree"
mkdir -p "$work/root/root/debs"
cp "${debs[@]}" "$work/root/root/debs/"
# An empty machine id: each boot is a new machine with a journal folder of its own.
: >"$work/root/etc/machine-id"

# ---- Boot ----------------------------------------------------------------------------------------
mkdir -p /run/systemd/nspawn
mount -t tmpfs tmpfs /run/systemd/nspawn
# Without a system manager on the host nspawn can neither register the machine nor make a scope.
systemd-nspawn --quiet --boot --directory="$work/root" --machine=korvel-test --register=no --keep-unit \
  --private-network --console=passive </dev/null >"$work/nspawn.log" 2>&1 &
nspawn_pid=$!
# The container's init: nspawn's child once it runs systemd in a PID namespace of its own.
for _ in $(seq 300); do
  child=$({ ps -o pid= --ppid "$nspawn_pid" 2>/dev/null || true; } | head -1 | tr -d " ")
  if [ -n "$child" ] && [ "$(cat "/proc/$child/comm" 2>/dev/null)" = systemd ] &&
     [ "$(readlink "/proc/$child/ns/pid")" != "$(readlink /proc/self/ns/pid)" ]; then
    leader=$child
    break
  fi
  kill -0 "$nspawn_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$leader" ] || { cat "$work/nspawn.log" >&2; die "systemd-nspawn cannot boot a container on this machine (its output above)"; }
inside() { nsenter --target "$leader" --all -- "$@"; }
# Until systemd's own socket is there, systemctl cannot even ask.
for _ in $(seq 450); do
  state=$(timeout 90 nsenter --target "$leader" --all -- systemctl is-system-running --wait 2>&1 || true)
  case "$state" in running | degraded | stopping | offline | maintenance) break ;; esac
  sleep 0.2
done
case "$state" in
  running) ;;
  *) cat "$work/nspawn.log" >&2; inside systemctl --failed --no-pager >&2 || true
     die "the container did not come up (systemctl is-system-running: ${state:-nothing})" ;;
esac
say "booted ($(inside systemctl --version | head -1)) after $(($(date +%s) - started)) s"

unit=korvel-headless.service
show() { inside systemctl show -p "$1" --value "$unit"; }
journal() { inside journalctl --no-pager -o cat "$@"; }
# Polls `condition` (a shell command inside) for up to $2 seconds.
until_inside() {
  local condition=$1 seconds=$2
  for _ in $(seq $((seconds * 5))); do
    inside sh -c "$condition" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}
fail() { journal -u "$unit" -n 40 >&2 || true; die "$*"; }
# The packages' programs that still run, as /proc shows them.
running_programs() { inside sh -c 'for p in /proc/[0-9]*; do readlink "$p/exe"; done 2>/dev/null | grep korvel || true'; }
# The program's trace lines of one run of the unit that wrote `bytes`.
wrote() { journal "_SYSTEMD_INVOCATION_ID=$1" | grep -Eq "^trace [0-9]+ out $2( |\$)"; }
disable_watchdog='00 3C 41 3C'
shutdown_notice='00 13 2F 00 00 00'  # a Heartbeat carries the date where the notice has zeros

# ---- Installing starts nothing -------------------------------------------------------------------
inside sh -c 'cd /root/debs && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ./*.deb' \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; die "apt-get install of the packages failed"; }
[ "$(show ActiveState)" = inactive ] || fail "installing started $unit"
[ "$(inside systemctl is-enabled "$unit" || true)" = disabled ] || fail "installing enabled $unit"
inside getent passwd korvel >/dev/null || fail "installing made no user korvel"
say "installed ${names[*]}: $unit disabled and inactive"

# ---- The service on the simulated device ----------------------------------------------------------
inside mkdir -p /etc/systemd/system/$unit.d
inside sh -c "printf '[Service]\nExecStart=\nExecStart=/usr/bin/korvel-headless --simulate --trace\n' >/etc/systemd/system/$unit.d/simulate.conf"
inside systemctl daemon-reload
inside systemctl enable --now "$unit" >/dev/null 2>&1 || fail "systemctl enable --now $unit failed"
# Type=notify: the start returns once the program said READY=1.
[ "$(show SubState)" = running ] || fail "$unit is not running after its start"
pid=$(show MainPID)
invocation=$(show InvocationID)
status=$(inside cat "/proc/$pid/status")
[ "$(awk '/^Uid:/ {print $2}' <<<"$status")" = "$(inside id -u korvel)" ] || fail "the service does not run as korvel: $(grep ^Uid <<<"$status")"
for cap in CapInh CapPrm CapEff CapBnd CapAmb; do
  [ "$(awk "/^$cap:/ {print \$2}" <<<"$status")" = 0000000000000000 ] || fail "the service has capabilities: $(grep "^$cap" <<<"$status")"
done
until_inside "journalctl _SYSTEMD_INVOCATION_ID=$invocation -o cat | grep -q '^link up: '" 10 || fail "the service never linked the simulated device"
ping1=$(show WatchdogTimestampMonotonic)
sleep 3  # the program tells systemd every quarter of WatchdogSec (10 s)
ping2=$(show WatchdogTimestampMonotonic)
[ "$ping1" != 0 ] && [ "$ping2" -gt "$ping1" ] || fail "systemd hears no WATCHDOG=1 (watchdog timestamps $ping1, $ping2)"
# One name for every line of the run: the program's own journal lines and its standard error's.
names_in_journal=$(journal "_SYSTEMD_INVOCATION_ID=$invocation" -o export | grep -a '^SYSLOG_IDENTIFIER=' | sort -u)
[ "$names_in_journal" = SYSLOG_IDENTIFIER=korvel-headless ] || fail "the run's journal lines carry other names than korvel-headless: $names_in_journal"
say "running as korvel without capabilities, READY=1 and WATCHDOG=1 heard, device linked, every line as korvel-headless"

# ---- A stopped program is restarted by the watchdog -----------------------------------------------
inside sh -c "kill -STOP $pid"
until_inside "[ \"\$(systemctl show -p MainPID --value $unit)\" != $pid ] && [ \"\$(systemctl show -p SubState --value $unit)\" = running ]" 25 ||
  fail "the stopped program was not restarted"
journal -u "$unit" | grep -q "Watchdog timeout" || fail "the restart was not the watchdog's"
say "the stopped program was ended by systemd's watchdog and restarted"

# ---- Reinstalling (an upgrade) restarts the running service ----------------------------------------
# A restart of the package's is a new run of the unit that systemd did not make by itself: its
# own restarts (of a program that failed) add to NRestarts, one asked for sets it back to 0.
invocation=$(show InvocationID)
restarts=$(show NRestarts)
inside sh -c 'cd /root/debs && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall ./*.deb' >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; die "reinstalling the packages failed"; }
[ "$(show SubState)" = running ] && [ "$(show InvocationID)" != "$invocation" ] && [ "$(show NRestarts)" -le "$restarts" ] ||
  fail "the upgrade did not restart the running service (NRestarts $restarts, then $(show NRestarts))"
[ "$(inside systemctl is-enabled "$unit")" = enabled ] || fail "the upgrade disabled $unit"
say "the upgrade restarted the running service and kept it enabled"

# ---- systemctl stop disarms the device --------------------------------------------------------------
invocation=$(show InvocationID)
until_inside "journalctl _SYSTEMD_INVOCATION_ID=$invocation -o cat | grep -q '^link up: '" 10 || fail "the restarted service never linked"
inside systemctl stop "$unit"
[ "$(show Result)" = success ] || fail "the stop did not end the program in order (Result=$(show Result))"
if wrote "$invocation" "$disable_watchdog"; then
  say "systemctl stop: DisableWatchdog sent"
else
  journal "_SYSTEMD_INVOCATION_ID=$invocation" | grep -v '^trace ' | tail -3 >&2
  fail "systemctl stop sent no DisableWatchdog"
fi

# ---- polkit: README's steps, and the service user's own rule ---------------------------------------
# pkcheck asks polkit about a process of the user; the group database counts at once. Only polkit
# is asked: nothing here calls logind, so nothing is rebooted or powered off.
# The process is asked about once it runs sleep: before, it is still root's.
allowed() {  # user action → 0 when polkit allows it without asking
  inside sh -c "setpriv --reuid=$1 --regid=\$(id -g $1) --init-groups sleep 30 & p=\$!
    until [ \"\$(cat /proc/\$p/comm)\" = sleep ]; do sleep 0.05; done
    pkcheck --action-id $2 --process \$p >/dev/null 2>&1; r=\$?; kill \$p; exit \$r"
}
login1=org.freedesktop.login1
inside useradd --create-home rigadmin
! allowed rigadmin $login1.reboot || fail "polkit lets a user reboot before the opt-in rule"
! allowed rigadmin $login1.power-off || fail "polkit lets a user power off before the opt-in rule"
inside sh -c 'groupadd --force --system korvel-reboot && usermod -aG korvel-reboot rigadmin' || fail "README's groupadd/usermod failed"
inside cp /usr/share/korvel/polkit/50-korvel-reboot.rules /etc/polkit-1/rules.d/ || fail "README's cp failed"
for _ in $(seq 25); do allowed rigadmin $login1.reboot && break; sleep 0.2; done
for action in reboot reboot-multiple-sessions reboot-ignore-inhibit power-off power-off-multiple-sessions power-off-ignore-inhibit; do
  allowed rigadmin $login1.$action || fail "the opt-in rule does not let the group korvel-reboot ask for $action"
done
for action in halt suspend hibernate manage; do
  ! allowed rigadmin $login1.$action || fail "the opt-in rule allows $action"
done
inside rm /etc/polkit-1/rules.d/50-korvel-reboot.rules

# The service user's rule, asked about the running service's own process.
inside systemctl start "$unit"
service=$(show MainPID)
service_may() { inside pkcheck --action-id "$login1.$1" --process "$service" >/dev/null 2>&1; }
for action in reboot reboot-multiple-sessions power-off power-off-multiple-sessions inhibit-delay-shutdown; do
  service_may $action || fail "the service may not ask for $action"
done
# (logind's reboot and power-off imply their wall message: polkit allows that with them.)
for action in reboot-ignore-inhibit power-off-ignore-inhibit halt suspend hibernate manage inhibit-block-shutdown; do
  ! service_may $action || fail "the service user's rule allows $action"
done
# It is the package's rule that allows the power-off: without it polkit refuses the same process.
rule=/usr/share/polkit-1/rules.d/70-korvel-headless.rules
inside mv $rule /root/
for _ in $(seq 25); do service_may power-off || break; sleep 0.2; done
! service_may power-off || { inside mv /root/70-korvel-headless.rules $rule; fail "polkit lets the service power off without the package's rule"; }
inside mv /root/70-korvel-headless.rules $rule
for _ in $(seq 25); do service_may power-off && break; sleep 0.2; done
service_may power-off || fail "the service may not power off once the rule is back"
[ "$(show MainPID)" = "$service" ] || fail "the service did not keep running while polkit was asked"
inside systemctl stop "$unit"
say "polkit: README's steps let the group korvel-reboot reboot and power off; the service may reboot, power off and delay, nothing else"

# ---- Purge leaves nothing behind ---------------------------------------------------------------------
inside systemctl start "$unit"
invocation=$(show InvocationID)
inside sh -c "DEBIAN_FRONTEND=noninteractive apt-get purge -y -q ${names[*]}" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; die "apt-get purge failed"; }
[ -z "$(running_programs)" ] || fail "after the purge still running: $(running_programs)"
[ "$(show LoadState)" = not-found ] || fail "systemd still knows $unit after the purge (LoadState=$(show LoadState)): no daemon-reload"
for gone in /etc/systemd/system/multi-user.target.wants/$unit /var/lib/korvel /usr/lib/systemd/system/$unit; do
  ! inside test -e "$gone" || fail "after the purge $gone is still there"
done
! inside sh -c "find /etc/systemd -xtype l | grep ." || fail "dangling unit links after the purge"
say "purged: nothing running, no unit, no link, no /var/lib/korvel"

# ---- Poweroff sends the shutdown notice when KV.ini asks for it --------------------------------------
inside sh -c 'cd /root/debs && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ./*.deb' >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; die "installing the packages again failed"; }
inside install -d -o korvel -g korvel -m 0750 /var/lib/korvel
inside sh -c "printf '[Message_KV_Correct]\r\nCheckboxVal=1\r\n' >/var/lib/korvel/KV.ini && chown korvel:korvel /var/lib/korvel/KV.ini && chmod 600 /var/lib/korvel/KV.ini"
inside systemctl start "$unit"
invocation=$(show InvocationID)
until_inside "journalctl _SYSTEMD_INVOCATION_ID=$invocation -o cat | grep -q '^link up: '" 10 || fail "the service never linked before the poweroff"
inside systemctl poweroff
for _ in $(seq 300); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.2; done
! kill -0 "$nspawn_pid" 2>/dev/null || die "the machine did not power off within 60 s"
wait "$nspawn_pid" || true
nspawn_pid=""
after=$(journalctl --no-pager -o cat -D "$work/root/var/log/journal" "_SYSTEMD_INVOCATION_ID=$invocation")
grep -Eq "^trace [0-9]+ out $shutdown_notice( |\$)" <<<"$after" ||
  { tail -20 <<<"$after" >&2; die "the poweroff sent no shutdown notice"; }
say "poweroff: the shutdown notice sent"

say "passed in $(($(date +%s) - started)) s"
