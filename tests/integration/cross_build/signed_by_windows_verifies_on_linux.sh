#!/usr/bin/env bash
# A repository made and signed by updatetool.exe under Wine verifies with
# the Linux updatetool; one whose manifest changed after signing does not.
#
#   signed_by_windows_verifies_on_linux.sh WINE_RUN PREFIX UPDATETOOL_EXE LINUX_UPDATETOOL DIR
set -euo pipefail
here=$(dirname "$0")
wine_run=$1 prefix=$2 tool_exe=$3 linux_tool=$4 dir=$5

"$here/make_repository.sh" "$wine_run --prefix $prefix" "$tool_exe" "$dir"
manifest=$dir/www/game/update.xml
"$linux_tool" verify "$dir/keys/public.key" "$manifest"

# The Linux tool must refuse what the signature does not cover.
sed -i 's/1\.0\.3/1.0.4/' "$manifest"
if "$linux_tool" verify "$dir/keys/public.key" "$manifest" 2>/dev/null; then
  echo "a manifest changed after signing verified" >&2
  exit 1
fi
