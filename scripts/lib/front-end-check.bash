# front_end_check DIR PRESET JOBS: after a build of build preset PRESET
# (which names the targets it builds) in the ninja tree DIR, compiles every
# C++ and C source of the tree that the preset's build left out with the
# compiler's front end alone (-fsyntax-only), JOBS at a time. A tree that
# builds only some of its programs so still has every source checked by its
# compiler, with the tree's own flags: its warnings (errors under
# ZUVO_WERROR) and its errors, without the code generation, the sanitizer
# instrumentation and the links that cost most of a build. Prints the
# compiler's messages and a count; returns 1 when a source fails.
front_end_check() {
  local dir=$1 preset=$2 jobs=$3
  local targets all built rest missing count
  targets=$(python3 -c '
import json, sys
for p in json.load(open("CMakePresets.json"))["buildPresets"]:
    if p["name"] == sys.argv[1]:
        print(" ".join(p.get("targets", [])))
' "$preset") || return 1
  if [ -z "$targets" ]; then
    echo "front-end check: preset $preset builds everything"
    return 0
  fi
  all=$(mktemp) built=$(mktemp) rest=$(mktemp)
  # The compile commands, one a line, as ninja runs them in DIR.
  # shellcheck disable=SC2086
  ninja -C "$dir" -t commands $targets | grep -E ' -c [^ ]+$' | sort -u > "$built"
  ninja -C "$dir" -t commands all | grep -E ' -c [^ ]+$' | sort -u > "$all"
  # Without the compiler cache's launcher (it caches no front-end run), the
  # object and its dependency file: the front end writes neither.
  comm -23 "$all" "$built" |
    sed -E -e 's#^.* ([^ ]*/)?ccache ##' -e 's/ -MD / /' -e 's/ -MT [^ ]+ / /' -e 's/ -MF [^ ]+ / /' \
           -e 's/ -o [^ ]+ -c / -fsyntax-only /' > "$rest"
  rm -f "$all" "$built"
  count=$(wc -l < "$rest")
  # Sources that custom commands write (resource tables), also those a
  # batch of the unity build includes, are made first: alone, without the
  # targets their own targets depend on.
  local top
  top=$(cd "$dir" && pwd -P)
  missing=$(sed -E 's/^.* -fsyntax-only //' "$rest" | while read -r source; do
    echo "$source"
    case "$source" in
      *.cxx) sed -n 's/^#include "\(.*\)"$/\1/p' "$source" ;;
    esac
  done | sort -u | while read -r source; do
    [ -e "$source" ] || echo "${source#"$top"/}"
  done)
  if [ -n "$missing" ]; then
    # shellcheck disable=SC2086
    ninja -C "$dir" $missing || { rm -f "$rest"; return 1; }
  fi
  if ! (cd "$dir" && xargs -d '\n' -P "$jobs" -n 1 sh -c 'eval "$0"' < "$rest"); then
    rm -f "$rest"
    echo "front-end check: a source of the $count left out by $preset fails"
    return 1
  fi
  rm -f "$rest"
  echo "front-end check: the $count sources left out by $preset compile clean"
}
