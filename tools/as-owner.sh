# Sourced by the README's commands after set-up, at the clone's top. As root in a clone that
# belongs to another user, the rest of the command runs as that user, so that nothing in the
# clone becomes root's: the user's later runs could not replace what root built there.
if [ "$(id -u)" -eq 0 ] && [ "$(stat -c %u .)" -ne 0 ]; then
    quill_owner="$(stat -c %U .)"
    if quill_home="$(getent passwd "$quill_owner" | cut -d: -f6)" && [ -n "$quill_home" ]; then
        echo "setup: this clone is $quill_owner's; the rest runs as $quill_owner"
        exec runuser -u "$quill_owner" -- env -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME="$quill_home" bash "tools/$(basename "$0")" "$@"
    fi
fi
