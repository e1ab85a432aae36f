#!/usr/bin/env bash
# The programs' man pages as man shows them: each renders without a
# warning, lexgrog finds its NAME line, it has the sections a reader looks
# for, its footer names the version, and its OPTIONS are the program's
# --help options, no more and no fewer.
#   man_pages.sh VERSION PAGE_DIR PROGRAM...
set -u
version=$1 pages=$2
shift 2
fail=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}
for program in "$@"; do
  name=$(basename "$program")
  page=$pages/$name.1
  if [ ! -f "$page" ]; then
    echo "FAIL: no page $page"; fail=1; continue
  fi
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  check "$name.1 renders without a warning${warnings:+ ($warnings)}" test -z "$warnings"
  text=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -b)
  check "lexgrog finds $name.1's NAME" bash -c "lexgrog '$page' | grep -q '\"$name - .'"
  sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT EXAMPLES "SEE ALSO")
  [ "$name" = xm-play ] && sections+=(KEYS)
  for section in "${sections[@]}"; do
    check "$name.1 has $section" grep -qx "$section" <<<"$text"
  done
  check "$name.1's footer names version $version" \
    bash -c "tail -n 1 <<<'$(tail -n 1 <<<"$text")' | grep -q 'molten-glass-cathedral $version'"
  # The options: the first words of --help's option lines, and the tags
  # (the line after each .TP) of the page's OPTIONS section.
  helped=$("$program" --help 2>/dev/null | sed -nE 's/^  (-[-a-zA-Z0-9,]*).*/\1/p' | tr ',' '\n' | sort -u)
  listed=$(sed -n '/^\.SH OPTIONS$/,/^\.SH /p' "$page" | sed -n '/^\.TP$/{n;p}' | sed 's/\\-/-/g' |
           grep -oE -- '(^|[ "])-[-a-zA-Z0-9]+' | tr -d ' "' | sort -u)
  missing=$(comm -23 <(echo "$helped") <(echo "$listed") | tr '\n' ' ')
  extra=$(comm -13 <(echo "$helped") <(echo "$listed") | tr '\n' ' ')
  check "$name.1 lists every option of --help${missing:+ (not: $missing)}" test -z "$missing"
  check "$name.1 lists no option --help lacks${extra:+ ($extra)}" test -z "$extra"
done
exit $fail
