#!/usr/bin/env bash
# The configuration cipher of both builds: the Linux configcipher and
# configcipher.exe under Wine encipher a file to the same bytes, and each
# deciphers what the other enciphered, with the build's key and with one
# from LAUNCHER_CONFIG_KEY.
#
#   configcipher_both_ways.sh WINE_RUN PREFIX CONFIGCIPHER_EXE LINUX_CONFIGCIPHER DIR
set -euo pipefail
wine_run=$1 prefix=$2 tool_exe=$3 linux_tool=$4 dir=$5
rm -rf "$dir"
mkdir -p "$dir"
windows() { "$wine_run" --prefix "$prefix" "$tool_exe" "$1" "Z:$2" "Z:$3"; }
linux() { "$linux_tool" "$1" "$2" "$3"; }

# Line ends of both kinds, bytes above 127 and a length that is no multiple
# of the key's eight bytes.
printf '[Setting]\r\nAppTitle=Titel \xe4\xf6\xfc\nTopUrl=http://127.0.0.1/\n\x00\xff\x80 end' >"$dir/plain.ini"

for key in "" "OtherKey99"; do
  if [ -n "$key" ]; then export LAUNCHER_CONFIG_KEY=$key; else unset LAUNCHER_CONFIG_KEY; fi
  linux encipher "$dir/plain.ini" "$dir/linux.ini"
  windows encipher "$dir/plain.ini" "$dir/windows.ini"
  cmp "$dir/linux.ini" "$dir/windows.ini"
  if cmp -s "$dir/plain.ini" "$dir/linux.ini"; then echo "the file was not enciphered" >&2; exit 1; fi
  windows decipher "$dir/linux.ini" "$dir/from-linux.txt"
  linux decipher "$dir/windows.ini" "$dir/from-windows.txt"
  cmp "$dir/plain.ini" "$dir/from-linux.txt"
  cmp "$dir/plain.ini" "$dir/from-windows.txt"
done
