# The books of the import benchmark (bench/books.cpp): a company's trade of
# YEARS years in TX transactions, as a GnuCash SQLite book, a compressed
# GnuCash XML book and ledger's posting list. GnuCash's bindings write the
# small check books and the accounts; the large books are the bindings'
# book with its transactions written in the same layout by sqlite3 and by
# text, as the bindings take minutes for 100,000.
#
#   books.py DIR check            check-b.gnucash, check-bx.gnucash by the bindings,
#                                 check-g.gnucash, check-gx.gnucash written here
#   books.py DIR YEARS TX NAME    NAME.gnucash, NAME-x.gnucash, NAME.csv
import gzip
import re
import shutil
import sqlite3
import sys
import uuid

CHK, SAV, AR = ("Assets:Current Assets:Checking Account", "Assets:Current Assets:Savings Account",
                "Assets:Accounts Receivable")
AP, OPEN = "Liabilities:Accounts Payable", "Equity:Opening Balances"
TREE = [("Assets", "ASSET"), ("Assets:Current Assets", "ASSET"), (CHK, "BANK"), (SAV, "BANK"), (AR, "RECEIVABLE"),
        ("Liabilities", "LIABILITY"), (AP, "PAYABLE"), ("Equity", "EQUITY"), (OPEN, "EQUITY"),
        ("Income", "INCOME"), ("Income:Sales", "INCOME"), ("Expenses", "EXPENSE"),
        ("Expenses:Cost of Goods Sold", "EXPENSE"), ("Expenses:Rent", "EXPENSE")]
# Five pairs of accounts, taken in turn.
PAIRS = [(AR, "Income:Sales"), (CHK, AR), ("Expenses:Cost of Goods Sold", AP), ("Expenses:Rent", CHK), (SAV, CHK)]


def trade(years, tx):
    """(year, month, day, description, [(account, cents)]) of each transaction, in date order."""
    per = max(1, tx // years)
    for i in range(tx):
        y = 2016 + min(i // per, years - 1)
        doy = (i - (y - 2016) * per) * 360 // per
        m, d = min(doy // 30 + 1, 12), min(doy % 30 + 1, 28)
        debit, credit = PAIRS[i % len(PAIRS)]
        cents = 1000 + (i * 7919) % 100000
        yield y, m, d, "t%d" % i, [(debit, cents), (credit, -cents)]


def bindings(url, years, tx):
    from gnucash import Account, GncNumeric, Session, SessionOpenMode, Split, Transaction
    import gnucash.gnucash_core_c as gc
    s = Session(url, SessionOpenMode.SESSION_NEW_STORE)
    if not url.startswith("xml"):
        s.end()
        s = Session(url)
    book = s.book
    usd = book.get_table().lookup("CURRENCY", "USD")
    acct = {}
    for full, typ in TREE:
        a = Account(book)
        a.BeginEdit()
        a.SetName(full.rsplit(":", 1)[-1])
        a.SetType(getattr(gc, "ACCT_TYPE_" + typ))
        a.SetCommodity(usd)
        (acct[full.rsplit(":", 1)[0]] if ":" in full else book.get_root_account()).append_child(a)
        a.CommitEdit()
        acct[full] = a
    for y, m, d, what, legs in trade(years, tx):
        t = Transaction(book)
        t.BeginEdit()
        t.SetCurrency(usd)
        t.SetDate(d, m, y)
        t.SetDescription(what)
        for name, cents in legs:
            sp = Split(book)
            sp.SetParent(t)
            sp.SetAccount(acct[name])
            sp.SetValue(GncNumeric(cents, 100))
            sp.SetAmount(GncNumeric(cents, 100))
        t.CommitEdit()
    s.save()
    s.end()


def guid():
    return uuid.uuid4().hex


def sqlbook(base, out, years, tx):
    shutil.copyfile(base, out)
    db = sqlite3.connect(out)
    byname = {}
    rows = db.execute("SELECT guid, name, parent_guid FROM accounts").fetchall()
    names = {g: (n, p) for g, n, p in rows}
    for g, (n, p) in names.items():
        full = n
        while p in names and names[p][1] in names:
            full = names[p][0] + ":" + full
            p = names[p][1]
        byname[full] = g
    cur = db.execute("SELECT guid FROM commodities WHERE mnemonic = 'USD'").fetchone()[0]
    db.execute("DELETE FROM slots WHERE obj_guid IN (SELECT guid FROM transactions)")
    db.execute("DELETE FROM splits")
    db.execute("DELETE FROM transactions")
    txs, splits, slots = [], [], []
    for y, m, d, what, legs in trade(years, tx):
        t = guid()
        day = "%04d-%02d-%02d" % (y, m, d)
        txs.append((t, cur, "", day + " 10:59:00", "2027-01-01 00:00:00", what))
        slots.append((t, "date-posted", 10, day))
        for name, cents in legs:
            splits.append((guid(), t, byname[name], "", "", "n", "1970-01-01 00:00:00", cents, 100, cents, 100))
    db.executemany("INSERT INTO transactions VALUES (?, ?, ?, ?, ?, ?)", txs)
    db.executemany("INSERT INTO splits VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)", splits)
    db.executemany("INSERT INTO slots (obj_guid, name, slot_type, gdate_val) VALUES (?, ?, ?, ?)", slots)
    db.commit()
    db.close()


TX = """<gnc:transaction version="2.0.0">
  <trn:id type="guid">%s</trn:id>
  <trn:currency>
    <cmdty:space>CURRENCY</cmdty:space>
    <cmdty:id>USD</cmdty:id>
  </trn:currency>
  <trn:date-posted>
    <ts:date>%s 10:59:00 +0000</ts:date>
  </trn:date-posted>
  <trn:date-entered>
    <ts:date>2027-01-01 00:00:00 +0000</ts:date>
  </trn:date-entered>
  <trn:description>%s</trn:description>
  <trn:slots>
    <slot>
      <slot:key>date-posted</slot:key>
      <slot:value type="gdate">
        <gdate>%s</gdate>
      </slot:value>
    </slot>
  </trn:slots>
  <trn:splits>
%s  </trn:splits>
</gnc:transaction>
"""
SPLIT = """    <trn:split>
      <split:id type="guid">%s</split:id>
      <split:reconciled-state>n</split:reconciled-state>
      <split:value>%d/100</split:value>
      <split:quantity>%d/100</split:quantity>
      <split:account type="guid">%s</split:account>
    </trn:split>
"""


def xmlbook(base, out, years, tx):
    with gzip.open(base, "rt", encoding="utf-8") as f:
        text = f.read()
    byname = {}
    names = {}
    for a in re.findall(r"<gnc:account .*?</gnc:account>", text, re.S):
        g = re.search(r"<act:id[^>]*>(\w+)<", a).group(1)
        p = re.search(r"<act:parent[^>]*>(\w+)<", a)
        names[g] = (re.search(r"<act:name>(.*?)<", a).group(1), p.group(1) if p else None)
    for g, (n, p) in names.items():
        full = n
        while p in names and names[p][1] in names:
            full = names[p][0] + ":" + full
            p = names[p][1]
        byname[full] = g
    first = text.find("<gnc:transaction ")
    text = re.sub(r"<gnc:transaction .*?</gnc:transaction>\n", "", text, flags=re.S)
    at = first if first >= 0 else text.find("</gnc:book>")
    body = []
    for y, m, d, what, legs in trade(years, tx):
        day = "%04d-%02d-%02d" % (y, m, d)
        sp = "".join(SPLIT % (guid(), c, c, byname[n]) for n, c in legs)
        body.append(TX % (guid(), day, what, day, sp))
    text = text[:at] + "".join(body) + text[at:]
    text = re.sub(r'<gnc:count-data cd:type="transaction">\d+<', '<gnc:count-data cd:type="transaction">%d<' % tx,
                  text)
    with gzip.open(out, "wt", encoding="utf-8") as f:
        f.write(text)


# The same accounts as a ledger journal names them.
LEDGER = {CHK: "Assets:Current:Checking", SAV: "Assets:Current:Savings", AR: "Assets:Current:Receivable",
          AP: "Liabilities:Current:Payable", "Expenses:Cost of Goods Sold": "Expenses:COGS"}


def ledgercsv(out, years, tx):
    with open(out, "w") as f:
        for y, m, d, what, legs in trade(years, tx):
            for name, cents in legs:
                f.write('"%04d/%02d/%02d","","%s","%s","$","%s","",""\n' %
                        (y, m, d, what, LEDGER.get(name, name), "%s%d.%02d" % ("-" if cents < 0 else "", abs(cents) // 100,
                                                           abs(cents) % 100)))


def main():
    d = sys.argv[1]
    if sys.argv[2] == "check":
        bindings("sqlite3://%s/check-b.gnucash" % d, 2, 200)
        bindings("xml://%s/check-bx.gnucash" % d, 2, 200)
        sqlbook(d + "/check-b.gnucash", d + "/check-g.gnucash", 2, 200)
        xmlbook(d + "/check-bx.gnucash", d + "/check-gx.gnucash", 2, 200)
        return
    years, tx, name = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    sqlbook(d + "/check-b.gnucash", "%s/%s.gnucash" % (d, name), years, tx)
    xmlbook(d + "/check-bx.gnucash", "%s/%s-x.gnucash" % (d, name), years, tx)
    ledgercsv("%s/%s.csv" % (d, name), years, tx)


main()
