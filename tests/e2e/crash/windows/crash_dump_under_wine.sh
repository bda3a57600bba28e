#!/usr/bin/env bash
# A Windows program that registered the crash handler crashes under Wine:
# it ends with exit code 0 and leaves exactly one dump in its program
# directory, named after it and the crash time, which LLDB opens with the
# crashing function in the backtrace (a stack overflow leaves a dump too).
#
#   crash_dump_under_wine.sh WINE_RUN PREFIX PROGRAM WORK_DIR
set -uo pipefail

[ $# -eq 4 ] || { echo "usage: $0 WINE_RUN PREFIX PROGRAM WORK_DIR" >&2; exit 2; }
WINE_RUN=$1 PREFIX=$2 PROGRAM=$3 WORK=$4
NAME=$(basename "$PROGRAM" .exe)
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# case ARGUMENT EXCEPTION_CODE FUNCTION (FUNCTION empty: not looked for)
check_case() {
  local argument=$1 code=$2 function=$3
  local dir=$WORK/$NAME-${argument:-nullwrite}
  rm -rf "$dir" && mkdir -p "$dir" && cp "$PROGRAM" "$dir/" || { fail "cannot prepare $dir"; return; }
  "$WINE_RUN" --prefix "$PREFIX" "$dir/$NAME.exe" $argument
  local status=$?
  [ $status -eq 0 ] || fail "${argument:-null write}: exit code $status, not 0"
  local dumps
  mapfile -t dumps < <(find "$dir" -maxdepth 1 -name '*.dmp')
  if [ ${#dumps[@]} -ne 1 ]; then
    fail "${argument:-null write}: ${#dumps[@]} dumps in $dir, not one"
    return
  fi
  [[ $(basename "${dumps[0]}") =~ ^${NAME}_[0-9]{8}-[0-9]{6}\.dmp$ ]] ||
    fail "${argument:-null write}: dump name $(basename "${dumps[0]}")"
  local out
  out=$(lldb --batch --no-lldbinit --core "${dumps[0]}" -o "thread backtrace -c 40" 2>&1)
  grep -q "was loaded" <<<"$out" || fail "${argument:-null write}: LLDB did not load the dump:"$'\n'"$out"
  grep -q "stop reason = Exception $code" <<<"$out" ||
    fail "${argument:-null write}: no exception $code in:"$'\n'"$out"
  if [ -n "$function" ]; then
    grep -Eq "frame #[0-9]+: .*$NAME\.exe\`(::)?$function" <<<"$out" ||
      fail "${argument:-null write}: $function not in the backtrace:"$'\n'"$out"
  fi
}

check_case "" 0xc0000005 CrashHereWithNullWrite
check_case overflow 0xc00000fd ""

[ $failures -eq 0 ] && echo "PASS" || exit 1
