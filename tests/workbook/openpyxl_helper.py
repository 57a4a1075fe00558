#!/usr/bin/env python3
"""openpyxl as an independent spreadsheet reader and writer for the workbook tests.

  dump PATH          prints worksheet 1 as JSON: {"A1": [text, number_format, bold], ...}
  resave IN OUT      opens IN and saves it again to OUT
  write OUT          writes a workbook the way a spreadsheet program stores typed values
  template OUT       writes a template with three header rows (shared strings, styles)
"""
import json
import sys

import openpyxl
from openpyxl.styles import Font


def load(path):
    # openpyxl refuses names that do not end in .xlsx; a file object has no name to refuse.
    with open(path, "rb") as f:
        return openpyxl.load_workbook(f)


def dump(path):
    ws = load(path).worksheets[0]
    out = {}
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is not None:
                out[cell.coordinate] = [str(cell.value), cell.number_format, bool(cell.font.b)]
    print(json.dumps({"cells": out, "max_row": ws.max_row}, ensure_ascii=False))


def write(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Params"
    ws["A1"] = "Parameters"
    ws.append([])
    ws.append(["F.Code", "ParameterName", "Value"])
    ws.append(["F0.01", "Max frequency", 50])
    ws["C4"].number_format = "0.00"
    ws.append(["F0.02", "Gain", 0.1, None, "", 45])
    ws.append(["F0.03", "名称", 100000, True, None, -3.25])
    ws["C6"].number_format = "#,##0.0"
    ws["J6"] = "address"
    second = wb.create_sheet("Other")
    second["A1"] = "not read"
    wb.save(path)


def template(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws["A1"] = "Title"
    ws["A1"].font = Font(bold=True)
    ws.append(["功能码", "名称"])
    ws.append(["F.Code", "ParameterName"])
    ws["A4"] = "placeholder row replaced by the export"
    ws.column_dimensions["B"].width = 30
    wb.save(path)


def main():
    cmd = sys.argv[1]
    if cmd == "dump":
        dump(sys.argv[2])
    elif cmd == "resave":
        load(sys.argv[2]).save(sys.argv[3])
    elif cmd == "write":
        write(sys.argv[2])
    elif cmd == "template":
        template(sys.argv[2])
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
