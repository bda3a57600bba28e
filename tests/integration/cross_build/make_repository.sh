#!/usr/bin/env bash
# Makes a signed update repository with one build's updatetool:
#
#   make_repository.sh RUNNER UPDATETOOL DIR
#
# RUNNER runs the tool ("" for a Linux tool, or scripts/wine-run --prefix P
# for updatetool.exe, whose paths are then given on drive Z:). DIR receives
# keys/ (private.key, public.key) and www/game/ (update.xml, its signature
# and packages/: 1.0.1_1.0.2.upd, 1.0.2_1.0.3.upd, full-1.0.3.tre and
# launcher-7.upd shipping the public key). Version 1.0.3, LVersion 7.
set -euo pipefail
runner=$1 tool=$2 dir=$3
drive=""
[ -n "$runner" ] && drive="Z:"

rm -rf "$dir"
mkdir -p "$dir/keys" "$dir/www/game/packages" "$dir/launcher"
packages=$dir/www/game/packages
run() { $runner "$tool" "$@"; }

run keygen "$drive$dir/keys/private.key" "$drive$dir/keys/public.key"
for spec in 1.0.1_1.0.2.upd:150000 1.0.2_1.0.3.upd:250000 full-1.0.3.tre:400000; do
  head -c "${spec#*:}" /dev/urandom >"$packages/${spec%%:*}"
done
head -c 100000 /dev/urandom >"$dir/launcher/launcherupdate.exe"
cp "$dir/keys/public.key" "$dir/launcher/liveupdate.pub"
run launcher-package "$drive$dir/launcher/" "$drive$packages/launcher-7.upd"
run manifest "$drive$packages/" "$drive$dir/www/game/update.xml" --version 1.0.3 --lversion 7
run sign "$drive$dir/keys/private.key" "$drive$dir/www/game/update.xml"
