#!/usr/bin/env bash
# The checks that need tools of their own, each run where none of its tools is found: skipped on
# a developer's machine (it says "Skipped:" or ends with 77, which ctest counts as a skip), and
# failed in CI (CI=true), where a missing tool is a missing install step that a skip would hide.
#
# Usage: missing_tools.sh CMAKE SOURCE_DIR
set -euo pipefail

readonly cmake=$1 source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" # the only folder on PATH: empty

check_format() { "$cmake" -D SOURCE_DIR="$source_dir" -P "$source_dir/cmake/check_format.cmake"; }

check_install()
{
    "$cmake" -D BUILD_DIR="$scratch/build" -D PREFIX="$scratch/prefix" -D APP_ID=x \
        -P "$source_dir/cmake/check_install.cmake"
}

check_e2e() { "$BASH" "$source_dir/tests/e2e/drag_drop_scenario.sh" app bench source "$scratch/e2e"; }
check_wayland() { "$BASH" "$source_dir/tests/e2e/wayland_sessions.sh" app source "" "$scratch/wayland"; }

failures=0
for check in check_format check_install check_e2e check_wayland; do
    for ci in "" true; do
        status=0
        output=$(
            export PATH="$scratch/bin"
            if [ -n "$ci" ]; then export CI=true; else unset CI; fi
            "$check" 2>&1
        ) || status=$?
        if [ -z "$ci" ]; then
            # What ctest counts as a skip: 77 from the end-to-end test, "Skipped:" from the others.
            [ $status -eq 77 ] || { [ $status -eq 0 ] && grep -q 'Skipped:' <<<"$output"; } && continue
            echo "FAILED: $check, CI unset: not skipped (status $status); it said:"
        else
            # Failed for the missing tools, and saying nothing that ctest would take for a skip.
            [ $status -ne 0 ] && [ $status -ne 77 ] && grep -q 'Failed, not skipped, since CI=true' <<<"$output" &&
                ! grep -q 'Skipped:' <<<"$output" && continue
            echo "FAILED: $check, CI=true: not failed for the missing tools (status $status); it said:"
        fi
        echo "$output"
        failures=$((failures + 1))
    done
done
[ $failures -eq 0 ] && echo "Each check is skipped without its tools, and fails so in CI"
