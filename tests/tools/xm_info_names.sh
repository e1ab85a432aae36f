#!/usr/bin/env bash
# xm-info shows a module's message: every instrument and sample name that
# is not blank, instruments without samples included (where credits often
# are), and each sample's name beside its figures.
#   xm_info_names.sh XM_INFO MODULES_DIR
set -u
info=$1 modules=$2
fail=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$info" "$modules/ballz-data__finalman-quickie.xm" >"$out"
check "the credits in instrument 8, which has no samples" \
  bash -c "sed -n '/^instrument names:/,/^[a-z]/p' '$out' | grep -qx '  8 \"B.A.L.L.Z.\"'"
check "... after the named instruments before it, and no blank one" \
  bash -c "[ \"\$(sed -n '/^instrument names:/,/^heap/p' '$out' | sed -n 2,8p | cut -d' ' -f3 | tr '\n' ' ')\" = '1 2 3 4 5 6 8 ' ]"
check "... and no sample names where all are blank" bash -c "! grep -q '^sample names:' '$out'"
"$info" "$modules/ceferino-data__menu.xm" >"$out"
check "sample names by instrument and sample, the blank ones left out" \
  bash -c "[ \"\$(sed -n '/^sample names:/,/^heap/p' '$out' | sed -n '2p;6p;7p')\" = \"\$(printf '  1.1 \"Marimba\"\n  3.2 \"Bass\"\n  3.4 \"Snare\"')\" ]"
check "... and beside the sample's figures" grep -q '^    sample 3 "Fingered Bass A#2": ' "$out"
exit $fail
