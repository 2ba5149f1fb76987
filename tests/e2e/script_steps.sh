# What the end-to-end scripts share: naming the step that failed, waiting with a deadline, and
# skipping where their tools are missing. Sourced; the script sets step and deadline_s.

now_ms()
{
    local micro=${EPOCHREALTIME/./}
    echo $((10#$micro / 1000))
}

fail()
{
    echo "FAILED at step \"$step\": $*" >&2
    exit 1
}

# A command that fails where no check expected it still names the step, and itself.
unexpected_failure()
{
    local status=$? line=$1 command=$2
    trap - ERR
    fail "\"$command\" (line $line) ended with status $status"
}

# Runs the check until it succeeds; fails the step when the deadline passes, with what the
# check printed on its last try.
wait_for()
{
    local what=$1 seen
    shift
    local deadline=$(($(now_ms) + deadline_s * 1000))
    until seen=$("$@"); do
        (($(now_ms) < deadline)) ||
            fail "timed out after ${deadline_s}s waiting for $what${seen:+; last seen: $seen}"
        sleep 0.05
    done
}

stop_process()
{
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Skipped, not failed, where tools are missing (scripts/install-dependencies has them); in CI
# (CI=true) a missing tool is a missing install step, and fails.
require_tools()
{
    local tool missing=()
    for tool in "$@"; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "${CI:-}" = true ]; then
        echo "Failed, not skipped, since CI=true: missing ${missing[*]}" >&2
        exit 1
    fi
    echo "Skipped: missing ${missing[*]}"
    exit 77
}
