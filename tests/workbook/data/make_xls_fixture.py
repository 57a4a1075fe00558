#!/usr/bin/env python3
"""Writes params.xls, the legacy binary workbook (BIFF8) the tests read through FreeXL.

Needs python3-xlwt (Debian package). The output is committed beside this script; run it again
only to change the fixture:  python3 make_xls_fixture.py params.xls
"""
import sys

import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Parameters")
sheet.write(0, 0, "Parameters / 参数表")
titles_cn = ["功能码", "名称", "当前值", "默认值", "单位", "最大值", "最小值", "读写属性", "导出", "地址"]
titles_en = ["F.Code", "ParameterName", "Value", "Default", "Unit", "Max value", "Min value", "Property",
             "output", "address"]
for col, title in enumerate(titles_cn):
    sheet.write(1, col, title)
for col, title in enumerate(titles_en):
    sheet.write(2, col, title)
# Text cells as an export writes them, and numbers as a spreadsheet program stores typed values.
rows = [
    ["F0.01", "Max frequency", "50.00", "50.00", "Hz", "600.00", "0.00", "RW", "√", "1"],
    ["F0.02", "Run command", 1, 0, "", 2, 0, "RW", "√", 2],
    ["F0.03", "Acceleration", 12.5, "10.0", "s", 6500, 0.1, "RW", "", 3],
]
for r, row in enumerate(rows):
    for col, value in enumerate(row):
        if value != "":
            sheet.write(3 + r, col, value)
book.save(sys.argv[1] if len(sys.argv) > 1 else "params.xls")
