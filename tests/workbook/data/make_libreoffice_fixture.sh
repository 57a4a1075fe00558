#!/usr/bin/env bash
# Writes libreoffice.xlsx: the workbook of `openpyxl_helper.py write` (typed numbers with their
# formats, booleans, empty cells, a second sheet) opened and saved again by LibreOffice Calc,
# which stores text as shared strings. Needs python3-openpyxl and libreoffice-calc-nogui; the
# output is committed beside this script, so the tests need neither.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../openpyxl_helper.py" write "$work/source.xlsx"
soffice --headless --convert-to xlsx --outdir "$work/out" "$work/source.xlsx" >/dev/null
cp "$work/out/source.xlsx" "$here/libreoffice.xlsx"
