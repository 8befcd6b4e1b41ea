#!/usr/bin/env bash
# The README's two commands on a fresh Debian 12: builds a minimal bookworm root with debootstrap
# (Debian's package), puts a clone of this checkout's commit in it and runs `bash tools/run.sh`,
# then `bash tools/test.sh`, once as root and once as a user who pastes the one line that set-up
# prints for root. Prints the time of each step. Run as root; it needs the network for Debian's
# archive and the npm registry, as a first run does, and takes a while (a whole test command each).
#
#   bash tools/fresh-debian.sh [DIR]    the roots go in DIR/root and DIR/user (default /var/tmp/quillmere-fresh)
#
# QUILL_FRESH=root or user tries one of the two; QUILL_JOBS limits the build's parallelism (2 by
# default, as CI's machine has); the browser checks serve on QUILL_FRESH_PORT (default 8180) as
# root and the next port as the user. Each root is made anew; nothing stays mounted after it.
set -euo pipefail
cd "$(dirname "$0")/.."
top="$PWD"
dir="$(realpath -m "${1:-/var/tmp/quillmere-fresh}")"
kinds="${QUILL_FRESH:-root user}"
jobs="${QUILL_JOBS:-2}"
say() { echo "fresh-debian: $*"; }

if [ "$(id -u)" -ne 0 ]; then
    say "run this as root (it builds a root with debootstrap and chroots into it)" >&2
    exit 1
fi
case "$dir" in "$top" | "$top"/*)
    say "the roots go outside the clone, not in $dir" >&2
    exit 1
    ;;
esac
commit="$(git rev-parse HEAD)"
[ -z "$(git status --porcelain --untracked-files=no)" ] || say "uncommitted changes are left out: the root gets commit ${commit:0:12}"
command -v debootstrap >/dev/null || { apt-get update -q && apt-get install -y -q debootstrap; } >/dev/null

# The machine's own archive, as its apt lines name it (debootstrap's default when none is found).
mirror="$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)"
[ -n "$mirror" ] || mirror="$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) bookworm .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -1)"

# in ROOT USER COMMAND: runs COMMAND with bash in ROOT as USER, with /proc, /dev and /sys mounted
# for it alone (a mount namespace of its own, so nothing stays mounted) and a login's environment.
in_root() {
    local root="$1" user="$2" command="$3"
    local home=/root
    [ "$user" = root ] || home="/home/$user"
    unshare --mount --propagation private -- bash -c '
        root="$1"; shift
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount --rbind /sys "$root/sys"
        exec chroot "$root" "$@"' _ "$root" \
        /usr/bin/env -i HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin QUILL_JOBS="$jobs" \
        ${extra_ca:+NODE_EXTRA_CA_CERTS="$extra_ca"} QUILL_WEB_PORT="$web_port" \
        runuser -u "$user" -- bash -c "cd ~ && $command"
}

export -f in_root
export jobs extra_ca="" web_port

# seconds SINCE: whole seconds from SINCE (date +%s) to now.
seconds() { echo $(($(date +%s) - $1)); }

# run_app ROOT USER LOG [CLONE]: `bash tools/run.sh` as USER in CLONE (default ~/quillmere) until
# the app says it runs headless (the root has no display), then Ctrl-C as a user would; prints the
# seconds to that line. Fails when the command ends before it or does not stop on Ctrl-C.
run_app() {
    local root="$1" user="$2" log="$3" clone="${4:-quillmere}" start
    start=$(date +%s)
    # A session of its own, so that Ctrl-C goes to its process group and to nothing of ours; and
    # Ctrl-C as a terminal has it (a command put in the background starts with it ignored).
    setsid perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; exec @ARGV or die "exec: $!"' \
        bash -c 'in_root "$@"' _ "$root" "$user" "cd $clone && bash tools/run.sh" >"$log" 2>&1 &
    local pid=$! seen=0
    while kill -0 "$pid" 2>/dev/null; do
        if grep -q 'running headless' "$log"; then
            seen=$(seconds "$start")
            kill -INT -- "-$pid"
            break
        fi
        sleep 1
    done
    local status=0
    wait "$pid" || status=$?
    if [ "$seen" = 0 ]; then
        say "tools/run.sh as $user ended (status $status) before the app ran; the end of $log:" >&2
        tail -20 "$log" >&2
        return 1
    fi
    if [ "$status" -ne 0 ] && [ "$status" -ne 130 ]; then
        say "the app as $user did not stop cleanly on Ctrl-C (status $status); see $log" >&2
        return 1
    fi
    echo "$seen"
}

# test_all ROOT USER LOG: `bash tools/test.sh` as USER; prints its seconds, or fails with its log's end.
test_all() {
    local root="$1" user="$2" log="$3" start
    start=$(date +%s)
    if ! in_root "$root" "$user" 'cd quillmere && bash tools/test.sh' >"$log" 2>&1; then
        say "tools/test.sh as $user failed; the end of $log:" >&2
        tail -30 "$log" >&2
        return 1
    fi
    seconds "$start"
}

for kind in $kinds; do
    root="$dir/$kind"
    # The roots share this machine's network: each serves its browser checks on a port of its
    # own, so that two at once (or another checkout's checks) do not meet on one.
    web_port=$((${QUILL_FRESH_PORT:-8180} + $([ "$kind" = root ] && echo 0 || echo 1)))
    mkdir -p "$dir"
    rm -rf --one-file-system "$root"
    start=$(date +%s)
    debootstrap --variant=minbase bookworm "$root" ${mirror:+"$mirror"} >"$dir/$kind-debootstrap.log" 2>&1 || {
        say "debootstrap failed; see $dir/$kind-debootstrap.log" >&2
        exit 1
    }
    # The network as this machine reaches it: its name servers, and the certificate authorities
    # it adds to the system's (a network that inspects TLS has one; npm needs it, through Node's
    # own variable when this machine sets that).
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
        mkdir -p "$root/usr/local/share/ca-certificates"
        cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
    fi
    if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
        cp "$NODE_EXTRA_CA_CERTS" "$root/etc/quillmere-extra-ca.crt"
        extra_ca=/etc/quillmere-extra-ca.crt
    fi
    # No services start in a chroot (Debian's convention for one): a daemon that a package starts
    # would outlive the command.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod +x "$root/usr/sbin/policy-rc.d"
    say "$kind: a minimal bookworm root in $root ($(seconds "$start") s)"

    user=root home="$root/root"
    if [ "$kind" = user ]; then
        user=quill home="$root/home/quill"
        chroot "$root" useradd --create-home --shell /bin/bash quill
    fi
    git clone -q --no-checkout "$top" "$home/quillmere"
    git -C "$home/quillmere" checkout -q --detach "$commit"
    chroot "$root" chown -R "$user:" "${home#"$root"}/quillmere"

    if [ "$kind" = user ]; then
        # The first command tells the user what to run as root, in one line, once.
        log="$dir/user-setup.log"
        if in_root "$root" quill 'cd quillmere && bash tools/run.sh' >"$log" 2>&1; then
            say "user: tools/run.sh did not stop to ask for root; see $log" >&2
            exit 1
        fi
        line="$(sed -n '/again as yourself:$/{n;s/^  //p}' "$log")"
        if [ -z "$line" ]; then
            say "user: tools/run.sh printed no line for root; see $log" >&2
            exit 1
        fi
        say "user: tools/run.sh asked root for: $line"
        start=$(date +%s)
        in_root "$root" root "DEBIAN_FRONTEND=noninteractive; export DEBIAN_FRONTEND; $line" >"$dir/user-root-line.log" 2>&1 || {
            say "user: the line for root failed; see $dir/user-root-line.log" >&2
            exit 1
        }
        say "user: root's one line took $(seconds "$start") s"
    fi

    t=$(run_app "$root" "$user" "$dir/$kind-run.log")
    say "$kind: bash tools/run.sh: $t s to the running app"
    t=$(test_all "$root" "$user" "$dir/$kind-test.log")
    say "$kind: bash tools/test.sh: $t s, passed"
    if [ "$kind" = user ]; then
        ! grep -q 'again as yourself' "$dir/user-run.log" "$dir/user-test.log" || {
            say "user: set-up asked for root a second time; see $dir/user-run.log and $dir/user-test.log" >&2
            exit 1
        }
        # Root's own run in the user's clone (the old advice was the whole command as root).
        run_app "$root" root "$dir/user-run-as-root.log" /home/quill/quillmere >/dev/null
        grep -q "the rest runs as quill" "$dir/user-run-as-root.log" || {
            say "user: tools/run.sh as root in the user's clone did not hand over to the user" >&2
            exit 1
        }
        others="$(find "$home/quillmere" ! -user "$(stat -c %u "$home")" | head -5)"
        [ -z "$others" ] || {
            say "user: files in the clone that are not the user's: $others" >&2
            exit 1
        }
        say "user: asked for root once; after a run as root too, every file in the clone is the user's"
    fi
done
