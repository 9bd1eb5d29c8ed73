// GnuCash's books in both forms it saves: an SQLite database, read through
// libsqlite3 and opened read-only, and its XML, compressed (its default)
// or not, streamed through zlib and expat. Both only read the book, also
// while GnuCash holds it open.
#include <expat.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "import/importbook.h"

namespace {

// What both forms give of an account before its full name is known.
struct GncAccount {
    // parent is the parent's guid, not its name; commodity is the short name such as "EUR", which
    // is what gncaccounts compares.
    std::string name, type, commodity, parent;
    // Stays false for an account that is known only from a split naming it.
    bool defined = false;
};

// An account's full name, its parents' names down from the root; false
// when it hangs from no root (a template's, or a broken tree).
bool fullname(const std::vector<GncAccount>& ga, const std::unordered_map<std::string, size_t>& byguid, size_t i,
              std::string& full) {
    full = ga[i].name;
    size_t at = i;
    // A path to the root can't be longer than the number of accounts, so running out of steps
    // means the parents form a circle.
    for (size_t steps = 0; steps <= ga.size(); ++steps) {
        auto p = byguid.find(ga[at].parent);
        if (p == byguid.end()) return false;
        at = p->second;
        // The root's own name is left out: Checking under Assets under the root gives
        // "Assets:Checking". A root that is itself being asked about is no account with a name.
        if (ga[at].type == "ROOT") return ga[i].type != "ROOT";
        full = ga[at].name + ":" + full;
    }
    return false;
}

// The accounts' names and types, and the refusal of any account in a
// commodity other than the book's currency, the one most transactions use.
bool gncaccounts(const std::vector<GncAccount>& ga, const std::unordered_map<std::string, size_t>& byguid,
                 const std::unordered_map<std::string, size_t>& txcur, BookSum& b, std::string& why) {
    // Equal counts are settled by name, because a hash map's order is not fixed: five transactions
    // each in EUR and USD give EUR.
    std::string base;
    size_t most = 0;
    for (const auto& [cur, k] : txcur)
        if (k > most || (k == most && cur < base)) base = cur, most = k;
    // b.accounts and ga share their indexes, so the sums already added stay with the right
    // account.
    b.accounts.resize(ga.size());
    for (size_t i = 0; i < ga.size(); ++i) {
        BookSum::Account& a = b.accounts[i];
        // An account without postings gets no row, so a broken place in the tree doesn't matter
        // for it. For one with postings it fails the whole book.
        if (!a.used) continue;
        std::string full;
        if (!ga[i].defined || !fullname(ga, byguid, i, full)) {
            why = ga[i].defined ? "account \"" + ga[i].name + "\" is outside the book's tree of accounts"
                                : "a split of an account the book does not hold";
            return false;
        }
        bool used = a.used;
        std::string bad = a.bad;
        a.name = full;
        booktype(ga[i].type, a);
        a.used = used;
        a.bad = bad;
        // Another commodity refuses this account alone; the rest of the book is still read.
        if (ga[i].commodity != base)
            a.refused = "holds " + ga[i].commodity + ", not the book's currency " + base + "; import converts nothing";
    }
    return true;
}

bool fraction(const std::string& s, long long& num, long long& den) {
    size_t slash = s.find('/');
    if (slash == std::string::npos) return false;
    char* end;
    // strtoll sets errno on overflow but doesn't clear it, so an old value would look like a
    // failure.
    errno = 0;
    num = std::strtoll(s.c_str(), &end, 10);
    // The number has to end exactly at the slash: "12345/100" gives 12345 and 100, while "12a/100"
    // is turned down. A denominator of 0 or below is left for BookSum::add to refuse.
    if (end != s.c_str() + slash || errno) return false;
    den = std::strtoll(s.c_str() + slash + 1, &end, 10);
    return *end == 0 && !errno && end != s.c_str() + slash + 1;
}

// ------------------------------------------------------------ SQLite

struct Db {
    // SQLite may give a handle even when opening failed, and it has to be closed as well. Closing
    // a null handle does nothing.
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close(db); }
};

// Finalized on every way out, an exception included; sqlite3_close would not close a database that
// still has statements.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    ~Stmt() { sqlite3_finalize(st); }
};

std::string col(sqlite3_stmt* st, int i) {
    // The text belongs to SQLite and lasts only until the next step or conversion, hence the copy.
    // A NULL column becomes "".
    const unsigned char* t = sqlite3_column_text(st, i);
    // A text SQLite had no memory to make is no empty text.
    if (!t && sqlite3_column_type(st, i) != SQLITE_NULL) throw std::bad_alloc();
    return t ? reinterpret_cast<const char*>(t) : "";
}

// A copy of a book that cannot be read where it lies; gone with this, or
// as soon as SQLite holds it open.
struct TempCopy {
    // Empty while there is no file to remove.
    std::string name;
    ~TempCopy() {
        if (!name.empty()) unlink(name.c_str());
    }
    // bytes and the rest of more written; false with the reason.
    bool write(const std::string& bytes, FILE* more, std::string& why) {
        const char* dir = std::getenv("TMPDIR");
        std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/korvanta-book-XXXXXX";
        // mkstemp creates the file and writes the name it chose over the X's, so the name is taken
        // from tmpl only afterwards.
        int fd = mkstemp(tmpl.data());
        if (fd < 0) {
            why = "cannot be copied to a temporary file, as SQLite reads only files: " +
                  std::string(std::strerror(errno));
            return false;
        }
        // Set before anything is written, so that a copy that fails halfway is removed too.
        name = tmpl;
        BookBlocks blocks{bytes, more};
        const char* s;
        size_t n;
        int err = 0;
        while (!err && blocks.next(s, n))
            for (size_t done = 0; done < n && !err;) {
                // write may take only part of a block, so done moves on by what was taken; a call
                // interrupted by a signal is tried again.
                ssize_t w = ::write(fd, s + done, n - done);
                if (w < 0 && errno != EINTR) err = errno;
                if (w > 0) done += (size_t)w;
            }
        // Some file systems report a failed write only at close. An error in reading the source
        // goes before either, being the cause of the short copy.
        if (close(fd) != 0 && !err) err = errno;
        if (blocks.err) err = blocks.err;
        if (err)
            why =
                "cannot be copied to a temporary file, as SQLite reads only files: " + std::string(std::strerror(err));
        return !err;
    }
};

}  // namespace

bool gnucashsql(const std::string& path, const std::string& bytes, FILE* more, BookSum& b,
                std::vector<std::string>& notes, std::string& why) {
    Db d;
    TempCopy copy;
    // SQLite reads only a file: a book from a pipe is copied to one first.
    if ((path == "-" || !bytes.empty() || more) && !copy.write(bytes, more, why)) return false;
    int rc =
        sqlite3_open_v2(copy.name.empty() ? path.c_str() : copy.name.c_str(), &d.db, SQLITE_OPEN_READONLY, nullptr);
    // The name can go at once, as the open file lives on until SQLite closes it. Where unlink
    // fails the name is kept, and the destructor of copy tries again.
    if (!copy.name.empty() && unlink(copy.name.c_str()) == 0) copy.name.clear();
    auto fail = [&](const char* what) {
        // A missing handle means SQLite could not allocate one. Want of memory is thrown, so that
        // it isn't reported as a fault of the book.
        if (!d.db || sqlite3_errcode(d.db) == SQLITE_NOMEM) throw std::bad_alloc();
        why = std::string(what) + ": " + sqlite3_errmsg(d.db);
        return false;
    };
    if (rc != SQLITE_OK) return fail("cannot be opened as an SQLite database");
    // GnuCash writes a change in a transaction of its own: waiting for it
    // (SQLite sleeps) and reading in one transaction sees a whole state.
    sqlite3_busy_timeout(d.db, 5000);
    // The transaction is never committed: nothing is written, and closing the database ends it on
    // every return.
    if (sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("cannot be read");
    // Every row of a query, or false with the reason: a query cut short
    // would leave out figures unseen.
    auto rows = [&](const char* sql, const char* what, const auto& each) {
        Stmt s;
        if (sqlite3_prepare_v2(d.db, sql, -1, &s.st, nullptr) != SQLITE_OK) return fail(what);
        int r;
        // A callback that returns false has set why itself, so it must not be overwritten by fail.
        while ((r = sqlite3_step(s.st)) == SQLITE_ROW)
            if (!each(s.st)) return false;
        return r == SQLITE_DONE || fail(what);
    };
    // All six tables have to be there, so a count below 6 means some other program's database. The
    // callbacks here store their value and then yield true through the comma, which keeps the
    // query going.
    int tables = 0;
    if (!rows("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
              "('books', 'accounts', 'commodities', 'transactions', 'splits', 'slots')",
              "cannot be read", [&](sqlite3_stmt* st) { return (tables = sqlite3_column_int(st, 0)), true; }))
        return false;
    if (tables != 6) {
        why = "an SQLite database, but not a GnuCash book";
        return false;
    }
    // The lock table is looked for first, since a query on a table that doesn't exist would fail
    // and the book with it.
    bool lockable = false;
    if (!rows("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'gnclock'", "cannot be read",
              [&](sqlite3_stmt* st) { return (lockable = sqlite3_column_int(st, 0) > 0), true; }))
        return false;
    if (lockable && !rows("SELECT hostname, pid FROM gnclock", "its lock cannot be read", [&](sqlite3_stmt* st) {
            notes.push_back("open in GnuCash on " + col(st, 0) + " (process " + col(st, 1) +
                            "): read as last saved, and left as it is");
            return true;
        }))
        return false;
    // From a commodity's guid to its short name. It has to be filled before the accounts and
    // transactions are read, as both look their currencies up in it; the order of the queries
    // below sees to that.
    std::unordered_map<std::string, std::string> cmdty;
    std::unordered_map<std::string, size_t> byguid, txcur;
    std::vector<GncAccount> ga;
    std::unordered_set<std::string> closing;
    std::string root;
    int books = 0;
    if (!rows("SELECT root_account_guid FROM books", "its books cannot be read",
              [&](sqlite3_stmt* st) { return root = col(st, 0), ++books, true; }))
        return false;
    if (books != 1) {
        why = "holds " + std::to_string(books) + " books; a GnuCash book holds one";
        return false;
    }
    if (!rows("SELECT guid, mnemonic FROM commodities", "its commodities cannot be read",
              [&](sqlite3_stmt* st) { return cmdty[col(st, 0)] = col(st, 1), true; }) ||
        !rows("SELECT guid, name, account_type, commodity_guid, parent_guid FROM accounts",
              "its accounts cannot be read", [&](sqlite3_stmt* st) {
                  // The size before the push is the index the account is about to get.
                  byguid[col(st, 0)] = ga.size();
                  ga.push_back({col(st, 1), col(st, 2), cmdty[col(st, 3)], col(st, 4), true});
                  return true;
              }))
        return false;
    // Only the tree under the book's root counts: scheduled transactions'
    // templates hang from a root of their own.
    auto r = byguid.find(root);
    if (r == byguid.end()) {
        why = "its root account is missing";
        return false;
    }
    // With the type changed, fullname no longer stops at such a root. It climbs on, finds no
    // parent and returns false, and so the templates' splits are passed over below.
    for (GncAccount& a : ga)
        if (a.type == "ROOT" && &a != &ga[r->second]) a.type = "TEMPLATE ROOT";
    if (!rows("SELECT obj_guid FROM slots WHERE name = 'book_closing' AND int64_val <> 0", "its slots cannot be read",
              [&](sqlite3_stmt* st) { return closing.insert(col(st, 0)), true; }) ||
        !rows("SELECT currency_guid, count(*) FROM transactions GROUP BY currency_guid",
              "its transactions cannot be read", [&](sqlite3_stmt* st) {
                  txcur[cmdty[col(st, 0)]] = (size_t)sqlite3_column_int64(st, 1);
                  return true;
              }))
        return false;
    // add works on an account's index, so the entries must exist before the first split. Their
    // names and types follow in gncaccounts, once it is known which are used.
    b.accounts.resize(ga.size());
    std::vector<bool> intree(ga.size());
    std::string full;
    // Worked out once per account, as there may be very many splits to each; the name itself is
    // not kept.
    for (size_t i = 0; i < ga.size(); ++i) intree[i] = fullname(ga, byguid, i, full);
    // The quantity is counted in the account's own commodity, not the transaction's currency. That
    // is why gncaccounts refuses an account held in anything but the base currency.
    if (!rows("SELECT s.account_guid, t.post_date, s.quantity_num, s.quantity_denom, t.guid "
              "FROM splits s JOIN transactions t ON s.tx_guid = t.guid",
              "its splits cannot be read", [&](sqlite3_stmt* st) {
                  auto a = byguid.find(col(st, 0));
                  if (a == byguid.end()) {
                      why = "a split of an account the book does not hold";
                      return false;
                  }
                  // Returns true to go on with the next split. It comes before the date is read,
                  // so a template's date can't fail the book.
                  if (!intree[a->second]) return true;
                  std::string date = col(st, 1);
                  long day = gncdate(date);
                  if (day < 0) {
                      why = "a transaction dated \"" + date + "\"";
                      return false;
                  }
                  b.add(a->second, day, sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3),
                        closing.count(col(st, 4)) > 0);
                  return true;
              }))
        return false;
    return gncaccounts(ga, byguid, txcur, b, why);
}

// ------------------------------------------------------------ XML

namespace {

// The XML as it streams by: accounts, and each transaction's date, closing
// mark and splits, summed as each transaction ends.
struct GncXml {
    // b.accounts grows in step with ga, so b must come without accounts.
    BookSum& b;
    std::vector<GncAccount> ga;
    std::unordered_map<std::string, size_t> byguid, txcur;
    std::vector<std::string> path;  // the open elements
    std::string text;               // of the element now open
    int skip = 0;                   // depth within the templates of scheduled transactions
    // root tells whether the outermost element is gnc-v2. shortage notes that memory ran out in a
    // callback, as an exception must not pass through expat's C code.
    bool root = false, shortage = false;
    // Why the book can't be taken. The parsing goes on, and gnucashxml reports this at the end.
    std::string bad;
    GncAccount acct;
    std::string id, slotkey, slotval, cur, date, qty, splitacct;
    bool isclosing = false;
    struct Split {
        size_t a;
        long long num, den;
    };
    std::vector<Split> splits;

    // Gives the index of a guid and makes an empty entry for one not met before, so a split may
    // name an account defined later. An entry that is never defined makes gncaccounts refuse the
    // book if it holds postings.
    size_t account(const std::string& guid) {
        auto [it, fresh] = byguid.try_emplace(guid, ga.size());
        if (fresh) {
            ga.emplace_back();
            b.accounts.emplace_back();
        }
        return it->second;
    }
    // Looks at the direct parent of the element now ending, which is still last in path. It tells
    // apart elements of one name: cmdty:id is an account's commodity in one place and a
    // transaction's currency in another.
    bool in(const char* parent) const { return path.size() >= 2 && path[path.size() - 2] == parent; }

    void start(const char* name) {
        if (path.empty()) root = std::strcmp(name, "gnc-v2") == 0;
        path.emplace_back(name);
        text.clear();
        // Counts depth: the templates' element makes it 1, each element inside adds one and each
        // end takes one off, so it is 0 again exactly when the templates close. Nothing in between
        // is read.
        if (skip || path.back() == "gnc:template-transactions") ++skip;
        if (skip) return;
        // Cleared at the start, or an element that is absent would leave the value of the account
        // before: a root without a parent would seem to have one.
        if (path.back() == "gnc:account") acct = {}, id.clear();
        if (path.back() == "gnc:transaction") cur.clear(), date.clear(), isclosing = false, splits.clear();
        if (path.back() == "trn:split") qty.clear(), splitacct.clear();
        if (path.back() == "slot") slotkey.clear(), slotval.clear();
    }

    void end() {
        const std::string e = path.back();
        if (skip) {
            --skip;
        } else if (e == "act:name" && in("gnc:account")) {
            acct.name = text;
        } else if (e == "act:id" && in("gnc:account")) {
            id = text;
        } else if (e == "act:type" && in("gnc:account")) {
            acct.type = text;
        } else if (e == "cmdty:id" && in("act:commodity")) {
            acct.commodity = text;
        } else if (e == "act:parent" && in("gnc:account")) {
            acct.parent = text;
        } else if (e == "gnc:account") {
            // The entry may already exist from a split that named this account; it is then filled
            // in at the same index.
            size_t i = account(id);
            acct.defined = true;
            ga[i] = acct;
        } else if (e == "cmdty:id" && in("trn:currency")) {
            cur = text;
        } else if (e == "ts:date" && in("trn:date-posted")) {
            date = text;
        } else if (e == "slot:key" && in("slot")) {
            slotkey = text;
        } else if (e == "slot:value" && in("slot")) {
            slotval = text;
        } else if (e == "slot" && in("trn:slots")) {
            // Only slots directly under trn:slots count, not an account's or a split's. Once
            // found, the mark stays for the rest of the transaction.
            isclosing = isclosing || (slotkey == "book_closing" && std::atoll(slotval.c_str()) != 0);
        } else if (e == "split:quantity") {
            qty = text;
        } else if (e == "split:account") {
            splitacct = text;
        } else if (e == "trn:split") {
            // Held back and not yet summed, as the date and the closing mark are known for certain
            // only when the transaction ends.
            Split s{account(splitacct), 0, 0};
            if (!fraction(qty, s.num, s.den)) bad = "a split's amount \"" + qty + "\" is not a GnuCash number";
            splits.push_back(s);
        } else if (e == "gnc:transaction") {
            long day = gncdate(date);
            if (day < 0 && bad.empty()) bad = "a transaction dated \"" + date + "\"";
            ++txcur[cur];
            // Once something is bad the book will be refused, so nothing more is added; this also
            // keeps a day of -1 out of the sums.
            if (bad.empty())
                for (const Split& s : splits) b.add(s.a, day, s.num, s.den, isclosing);
        }
        // Comes last, as in and the branches above need the element still on the path.
        path.pop_back();
        text.clear();
    }
};

void xstart(void* data, const XML_Char* name, const XML_Char**) {
    auto* x = static_cast<GncXml*>(data);
    try {
        // After a shortage the path no longer matches the document, so no further event is acted
        // on. feed sees the flag when the parser returns and throws there.
        if (!x->shortage) x->start(name);
    } catch (const std::bad_alloc&) {
        x->shortage = true;
    }
}

void xend(void* data, const XML_Char*) {
    auto* x = static_cast<GncXml*>(data);
    try {
        if (!x->shortage) x->end();
    } catch (const std::bad_alloc&) {
        x->shortage = true;
    }
}

void xtext(void* data, const XML_Char* s, int len) {
    auto* x = static_cast<GncXml*>(data);
    try {
        // expat may deliver one element's text in several pieces, so it is appended; start and end
        // clear it.
        if (!x->shortage) x->text.append(s, (size_t)len);
    } catch (const std::bad_alloc&) {
        x->shortage = true;
    }
}

struct Parser {
    XML_Parser p = XML_ParserCreate(nullptr);
    ~Parser() { XML_ParserFree(p); }
};

struct GzFile {
    gzFile f;
    ~GzFile() {
        if (f) gzclose(f);
    }
};

struct Inflate {
    z_stream z{};
    // Set only once inflateInit2 has succeeded, so that a stream never set up isn't ended.
    bool open = false;
    ~Inflate() {
        if (open) inflateEnd(&z);
    }
};

}  // namespace

bool gnucashxml(const std::string& path, const std::string& bytes, FILE* more, BookSum& b,
                std::vector<std::string>& notes, std::string& why) {
    Parser ps;
    if (!ps.p) throw std::bad_alloc();
    GncXml x{b};
    XML_SetUserData(ps.p, &x);
    XML_SetElementHandler(ps.p, xstart, xend);
    XML_SetCharacterDataHandler(ps.p, xtext);
    auto feed = [&](const char* s, size_t n, bool last) {
        if (XML_Parse(ps.p, s, (int)n, last) != XML_STATUS_OK) {
            // Tested before the message is made, since a lack of memory says nothing about the
            // book.
            if (x.shortage || XML_GetErrorCode(ps.p) == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
            why = std::string("not a GnuCash book (") + XML_ErrorString(XML_GetErrorCode(ps.p)) + " at line " +
                  std::to_string(XML_GetCurrentLineNumber(ps.p)) + ")";
            return false;
        }
        if (x.shortage) throw std::bad_alloc();
        // Checked after each piece, so an XML document of another kind is turned down early and
        // not read to its end. A document that opens and closes within one piece has an empty path
        // here and is caught by the check of root further down.
        if (!x.path.empty() && !x.root) {
            why = "not a GnuCash book (an XML document of another kind)";
            return false;
        }
        return true;
    };
    // Needed only for input handed over as blocks; for a file, gzopen tells the two forms apart
    // itself.
    bool gz = bytes.size() >= 2 && (unsigned char)bytes[0] == 0x1f && (unsigned char)bytes[1] == 0x8b;
    if (bytes.empty() && !more && path != "-") {
        // The file a piece at a time, inflated where it is compressed: a
        // book of any size in the same memory.
        errno = 0;
        GzFile f{gzopen(path.c_str(), "rb")};
        if (!f.f) {
            if (errno == ENOMEM || errno == 0) throw std::bad_alloc();  // zlib's own allocation leaves errno alone
            why = std::strerror(errno);
            return false;
        }
        std::vector<char> out(1 << 16);
        int n, err = Z_OK;
        // gzread passes an uncompressed file through as it is, so both forms share this loop. It
        // ends alike at the end of the file and on an error, and only gzerror tells which.
        while ((n = gzread(f.f, out.data(), (unsigned)out.size())) > 0)
            if (!feed(out.data(), (size_t)n, false)) return false;
        std::string msg = gzerror(f.f, &err);
        // zlib puts the path before its message; it is taken off so that the reason stands alone.
        if (msg.compare(0, path.size() + 2, path + ": ") == 0) msg.erase(0, path.size() + 2);
        if (err == Z_MEM_ERROR) throw std::bad_alloc();
        if (err == Z_BUF_ERROR) {
            why = "not a GnuCash book (its compressed data ends too soon)";
            return false;
        }
        if (err != Z_OK) {
            why = "not a GnuCash book (its compressed data is damaged: " + msg + ")";
            return false;
        }
        // The empty last piece tells expat that the input is over, so that elements still open are
        // an error and not a shorter book.
        if (!feed(nullptr, 0, true)) return false;
    } else {
        // Inflated, where it is compressed, a piece at a time into the
        // parser as the blocks come: a book of any size in the same memory.
        BookBlocks blocks{bytes, more};
        Inflate in;
        if (gz) {
            // The added 16 makes zlib expect a gzip header and trailer instead of its own.
            if (inflateInit2(&in.z, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
            in.open = true;
        }
        std::vector<char> out(1 << 16);
        const char* s;
        size_t n;
        // Stays Z_OK for plain XML, whose loop then ends with the input. Compressed input ends
        // with its stream, and blocks after that are not read.
        int zr = Z_OK;
        while (zr != Z_STREAM_END && blocks.next(s, n)) {
            if (!gz) {
                if (!feed(s, n, false)) return false;
                continue;
            }
            in.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s));
            in.z.avail_in = (uInt)n;
            // One block can inflate to far more than out holds, so it is drained in turns. A full
            // out may mean that more is waiting inside zlib even when all input is used, hence the
            // second half of the condition.
            do {
                in.z.next_out = reinterpret_cast<Bytef*>(out.data());
                in.z.avail_out = (uInt)out.size();
                zr = inflate(&in.z, Z_NO_FLUSH);
                if (zr == Z_MEM_ERROR) throw std::bad_alloc();
                // Z_BUF_ERROR means only that no progress was possible with the input and room
                // given, so it isn't taken for damage.
                if (zr != Z_OK && zr != Z_STREAM_END && zr != Z_BUF_ERROR) {
                    why = std::string("not a GnuCash book (its compressed data is damaged: ") +
                          (in.z.msg ? in.z.msg : "no detail") + ")";
                    return false;
                }
                size_t got = out.size() - in.z.avail_out;
                if (got && !feed(out.data(), got, false)) return false;
                if (zr == Z_BUF_ERROR && got == 0) break;  // no progress: the next block is needed
            } while (zr != Z_STREAM_END && (in.z.avail_in > 0 || in.z.avail_out == 0));
        }
        // Tested before the end of the stream, or a failed read would be reported as compressed
        // data that ends too soon.
        if (blocks.err) {
            why = std::strerror(blocks.err);
            return false;
        }
        if (gz && zr != Z_STREAM_END) {
            why = "not a GnuCash book (its compressed data ends too soon)";
            return false;
        }
        if (!feed(nullptr, 0, true)) return false;
    }
    if (!x.root) {
        why = "not a GnuCash book";
        return false;
    }
    // Reported after the parsing, so malformed XML or damaged data is named first.
    if (!x.bad.empty()) {
        why = x.bad;
        return false;
    }
    struct stat sb;
    // The lock file only adds a note and doesn't stop the reading. Standard input has no path
    // beside which one could lie.
    if (path != "-" && stat((path + ".LCK").c_str(), &sb) == 0)
        notes.push_back("open in GnuCash (" + path + ".LCK is present): read as last saved, and left as it is");
    b.accounts.resize(x.ga.size());
    // Done last, as a full name needs all the parents and the base currency needs every
    // transaction counted.
    return gncaccounts(x.ga, x.byguid, x.txcur, b, why);
}
