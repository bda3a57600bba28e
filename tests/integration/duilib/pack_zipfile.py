# Packs the current directory into the archive named by the one argument
# with Python's zipfile module, entries deflated.
import os
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for root, _, files in os.walk("."):
        for name in files:
            path = os.path.join(root, name)
            archive.write(path, os.path.relpath(path, "."))
