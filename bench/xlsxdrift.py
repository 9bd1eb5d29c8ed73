#!/usr/bin/python3
# How often a workbook recalculated by LibreOffice shows a figure other
# than the program's, and where: realistic random companies, one workbook,
# every formula cell compared in the screens' form (whole, two decimals,
# percent with two decimals) against its cached value, the program's own.
#
#   bench/xlsxdrift.py BUILD/korvanta-cli [FILES] [SEED]
import csv
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

cli = os.path.abspath(sys.argv[1])
files = int(sys.argv[2]) if len(sys.argv) > 2 else 200
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)


def company():
    """Three periods of one business, its size drawn from 10^3 to 10^8.5."""
    kind = rng.choice("AAQM")
    scale = 10 ** rng.uniform(3, 8.5)
    periods = []
    for t in range(3):
        s = scale * rng.uniform(0.8, 1.2) / {"A": 1, "Q": 4, "M": 12}[kind]
        a = scale * rng.uniform(0.5, 1.5)
        f = lambda lo, hi, base: str(int(base * rng.uniform(lo, hi)))
        line = [f(.05, .15, a), f(0, .05, a), f(.1, .2, a), f(0, .01, a), f(.1, .2, a), f(0, .02, a),
                f(0, .02, a), f(.4, .7, a), f(.1, .3, a), f(0, .1, a),  # assets
                f(0, .08, a), f(.05, .15, a), f(0, .05, a), f(0, .02, a), f(.1, .3, a), f(0, .03, a),
                f(.1, .3, a), f(.05, .3, a),  # liabilities and equity
                f(1, 1, s), f(.55, .8, s), f(.1, .2, s), f(0, .01, s), f(0, .02, s), f(0, .04, s),
                f(0, .02, s), f(0, .03, a), f(0, .01, s)]  # income, current long-term debt, other expenses
        periods += line
    rates = ["%.2f" % rng.uniform(3, 12), "%.2f" % rng.uniform(3, 12)]
    return "DRFT FILE \r\n" + "|".join(["3", kind] + periods + rates) + "|\r\n"


def shown(v, form):
    if form == "%":
        return "%.2f" % (v * 100)
    return "%.0f" % v if form == 0 else "%.2f" % v


work = tempfile.mkdtemp(prefix="xlsxdrift-")
try:
    names = []
    for i in range(files):
        name = os.path.join(work, "D%05d.61" % i)
        with open(name, "w", newline="") as f:
            f.write(company())
        names.append(name)
    book = os.path.join(work, "drift.xlsx")
    subprocess.run([cli, "report", *names, "-f", "xlsx", "-o", book], check=True)
    prof = os.path.join(work, "profile")
    os.makedirs(os.path.join(prof, "user"))
    with open(os.path.join(prof, "user", "registrymodifications.xcu"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
                'xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
                '<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" '
                'oor:op="fuse"><value>0</value></prop></item>\n</oor:items>\n')
    subprocess.run(["soffice", "-env:UserInstallation=file://" + prof, "--headless", "--norestore", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                    "--outdir", work, book], check=True, capture_output=True)

    # The screens' form of each column, by its heading.
    whole_ratios = {"Net Working Capital", "Days Sales in Receivables", "Days Cost of Goods Sold in Payables",
                    "Days Cost of Goods Sold in Inventory"}
    percent = {"Interest Rate", "Return on Assets", "Tax Rate", "Dividend Payout %", "Net Return on Equity",
               "Sustainable Growth Rate"}
    zf = zipfile.ZipFile(book)
    counts = {}
    for k, sheet in enumerate(["Statements", "Ratios", "Growth"]):
        rows = list(csv.reader(open(os.path.join(work, "drift-%s.csv" % sheet), encoding="utf-8")))
        head = rows[0]
        xml = zf.read("xl/worksheets/sheet%d.xml" % (k + 1)).decode()
        for m in re.finditer(r'<c r="([A-Z]+)([0-9]+)"[^>]*><f>[^<]*</f><v>([^<]*)</v>', xml):
            col = 0
            for ch in m.group(1):
                col = col * 26 + ord(ch) - 64
            col -= 1
            row = int(m.group(2)) - 1
            label = head[col]
            cached = float(m.group(3))
            cell = rows[row][col]
            again = float(cell.rstrip("%")) / (100 if cell.endswith("%") else 1)
            if sheet == "Statements":
                form, where = 0, "totals"
            elif sheet == "Ratios":
                form, where = (0 if label in whole_ratios else 2), "ratios"
            else:
                form = "%" if label in percent else 2 if label == "Debt Equity Ratio" else 0
                where = "growth inputs (Year1)" if rows[row][2] == "Year1" else "projection (Year2-5)"
            big = "above 2^24" if abs(cached) >= 2 ** 24 else "below 2^24"
            n = counts.setdefault((where, big), [0, 0, 0.0])
            n[0] += 1
            n[1] += shown(cached, form) != shown(again, form)
            if cached != 0:
                n[2] = max(n[2], abs(again - cached) / abs(cached))
    total = sum(n[0] for n in counts.values())
    differ = sum(n[1] for n in counts.values())
    print("%d files, %d formula cells, %d (%.1f %%) shown differently after recalculation" %
          (files, total, differ, 100.0 * differ / total))
    for (where, big), (n, d, rel) in sorted(counts.items()):
        print("  %-22s %-10s %7d cells, %5d differ (%4.1f %% of them, %4.1f %% of all that differ), at most %.1e apart" %
              (where, big, n, d, 100.0 * d / n if n else 0, 100.0 * d / differ if differ else 0, rel))
finally:
    shutil.rmtree(work)
