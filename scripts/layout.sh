#!/usr/bin/env bash
# Checks the layout of the library's sources under src/ and fails, saying
# what is wrong, where
#   - a .cpp file is missing from the OBJECTS of src/Makevars.in (the one list
#     both builds compile), or an object there has no source;
#   - a folder or file of src/, or a file of R/, has no line of its own in
#     ARCHITECTURE.md, the one place that says what each of them is for;
#   - the includes between the files of src/ form a cycle, a file and its
#     header counted as one (a.cpp including b.h and b.cpp including a.h is a
#     cycle), or the includes between its folders do, each file directly in
#     src/ counted as a folder of its own.
# Only the quoted includes that name a file of src/ count; the public header
# (inst/include) includes nothing of src/.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
fail() {
  echo "layout.sh: $*" >&2
  status=1
}

mapfile -t sources < <(cd src && git ls-files -co --exclude-standard '*.cpp' '*.h' | sort)

# The one list of sources.
objects=$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' src/Makevars.in | sed -n 's/^OBJECTS[ \t]*=//p')
for obj in $objects; do
  [ -f "src/${obj%.o}.cpp" ] || fail "src/Makevars.in lists $obj, but src/${obj%.o}.cpp does not exist"
done
for f in "${sources[@]}"; do
  case "$f" in
    *.cpp) tr -s " \t" "\n" <<<"$objects" | grep -qxF -- "${f%.cpp}.o" || fail "src/$f is not in the OBJECTS of src/Makevars.in" ;;
  esac
done

# A job for every folder and file: a heading of ARCHITECTURE.md names each
# folder as `src/name/` (and `src/` for the files directly in it), and the
# lines under it name each of the folder's files in backquotes.
section() {
  awk -v head="\`$1\`" '/^#/ { inside = index($0, head) > 0; next } inside' ARCHITECTURE.md
}
for d in "" $(printf '%s\n' "${sources[@]}" | grep / | sed 's|/.*|/|' | sort -u); do
  text=$(section "src/$d")
  [ -n "$text" ] || { fail "ARCHITECTURE.md has no heading for src/$d"; continue; }
  for f in "${sources[@]}"; do
    [ "$(dirname "$f")/" = "${d:-./}" ] || continue
    grep -qF -- "\`$(basename "$f")\`" <<<"$text" || fail "ARCHITECTURE.md says nothing of src/$f under src/$d"
  done
done
# And every file of the R package, under `R/`.
text=$(section "R/")
for f in R/*.R; do
  grep -qF -- "\`$(basename "$f")\`" <<<"$text" || fail "ARCHITECTURE.md says nothing of $f under R/"
done

# The include graph, one "includer included" line per include, both
# relative to src/.
edges=$(
  for f in "${sources[@]}"; do
    dir=$(dirname "$f")
    sed -n 's/^[ \t]*#[ \t]*include[ \t]*"\([^"]*\)".*/\1/p' "src/$f" | while read -r inc; do
      if [ -f "src/$dir/$inc" ]; then
        realpath -m --relative-to=src "src/$dir/$inc"
      elif [ -f "src/$inc" ]; then
        echo "$inc"
      fi | sed "s|^|$f |"
    done
  done
)
# tsort names a loop on stderr and fails when its input has one.
check_cycles() {
  local what=$1 pairs=$2 out
  if ! out=$(printf '%s\n' "$pairs" | awk 'NF == 2 && $1 != $2' | tsort 2>&1 >/dev/null); then
    fail "the includes between $what form a cycle: $(grep -v 'input contains a loop' <<<"$out" | sed 's/^tsort: //' | awk '!seen[$0]++' | tr '\n' ' ')"
  fi
}
check_cycles "files" "$(awk '{sub(/\.(cpp|h)$/, "", $1); sub(/\.(cpp|h)$/, "", $2); print $1, $2}' <<<"$edges")"
check_cycles "folders" "$(awk '{sub(/\/.*/, "/", $1); sub(/\/.*/, "/", $2); print $1, $2}' <<<"$edges")"

[ "$status" -eq 0 ] && echo "layout.sh: every source is listed and described, and no includes form a cycle"
exit "$status"
