#!/bin/bash
# bytesettext.exe writing into a pipe of the Linux side whose reader takes
# 10 bytes and goes, as in `bytesettext.exe encode big | head -c10`: the
# program ends at once, without a word, with status 141. Wine answers such
# a write with ERROR_PIPE_NOT_CONNECTED, where Windows says ERROR_NO_DATA.
#   reader_gone_test.sh EMULATOR... PROGRAM
set -u
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
failed=0
for command in encode decode; do
  case $command in
  encode) unit=abcdefgh head=97,98,99,1 ;;
  decode) unit=97,98, head=ababababab ;;
  esac
  # A mebibyte: far more than a pipe holds.
  yes "$unit" | tr -d '\n' | head -c 1048576 >"$folder/in"
  "$@" "$command" <"$folder/in" 2>"$folder/err" | head -c10 >"$folder/head"
  status=${PIPESTATUS[0]}
  if [ "$status" != 141 ] || [ -s "$folder/err" ] || [ "$(cat "$folder/head")" != "$head" ]; then
    echo "$command | head -c10: status $status (141 wanted), head '$(cat "$folder/head")'" \
      "('$head' wanted), standard error:"
    cat "$folder/err"
    failed=1
  else
    echo "$command | head -c10: status 141, silent"
  fi
done
exit $failed
