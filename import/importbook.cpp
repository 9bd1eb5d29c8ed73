// A book's postings summed per account and period into a statement table,
// the posting lists of ledger and beancount, and the maps books are read
// through.
#include <csv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "import/importbook.h"

namespace {

constexpr Fixed ONE = (Fixed)1000000000000000000LL;  // 10^18: one unit

// Checks only the shape of the first ten characters, so a full timestamp passes too; the ranges of
// month and day are left to ymd. The length is tested first, which keeps every index below within
// the string.
bool isdate(const std::string& s, char sep) {
    if (s.size() < 10 || s[4] != sep || s[7] != sep) return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[(size_t)i] < '0' || s[(size_t)i] > '9') return false;
    return true;
}

// Needs a string isdate has passed, as the month and day are read from fixed offsets and atol
// stops at each separator. "2024-03-01" gives 20240301; month 13 gives -1.
long ymd(const std::string& s) {
    long y = std::atol(s.c_str()), m = std::atol(s.c_str() + 5), d = std::atol(s.c_str() + 8);
    if (m < 1 || m > 12 || d < 1 || d > 31) return -1;
    return y * 10000 + m * 100 + d;
}

// m must be 1 to 12, as it indexes the table. 2024 and 2000 give February 29 days, 1900 gives it
// 28.
int monthdays(long y, long m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

std::string trimmed(const std::string& s) {
    // A string of nothing but blanks has no first character to keep, and substr from npos would
    // throw, so that case is answered with "" before substr is reached.
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

long gncdate(const std::string& s) {
    std::string t = s;
    // With 14 digits and nothing else the search returns npos, which also counts as at least 14.
    // "20240301105900" becomes "2024-03-01 10:59:00", so that the checks below serve both ways of
    // writing; whatever follows the 14 digits is dropped.
    if (t.size() >= 14 && t.find_first_not_of("0123456789") >= 14)  // the older 20240301105900
        t = t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(8, 2) + ":" +
            t.substr(10, 2) + ":" + t.substr(12, 2);
    if (!isdate(t, '-')) return -1;
    long day = ymd(t);
    // A date without a full time keeps the day as written. The comparison covers just the nine
    // characters from the blank on, so a zone after the neutral time changes nothing.
    if (day < 0 || t.size() < 19 || t.compare(10, 9, " 10:59:00") == 0) return day;
    // A time other than GnuCash's neutral 10:59 UTC is an instant: its day
    // is the one where the book is read, as GnuCash shows it.
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: 20240301 is stored as 124, 2 and 1.
    tm.tm_year = (int)(day / 10000) - 1900;
    tm.tm_mon = (int)(day / 100 % 100) - 1;
    tm.tm_mday = (int)(day % 100);
    tm.tm_hour = std::atoi(t.c_str() + 11);
    tm.tm_min = std::atoi(t.c_str() + 14);
    tm.tm_sec = std::atoi(t.c_str() + 17);
    // timegm takes the fields as UTC whatever the local zone; mktime would apply the local zone
    // here and localtime_r would then apply it again.
    time_t at = timegm(&tm);
    if (t.size() >= 25 && (t[20] == '+' || t[20] == '-')) {
        long off = std::atol(t.c_str() + 21);
        // The offset is read as one decimal number, hours in the hundreds: "+0530" is 530, so 5 *
        // 3600 + 30 * 60 = 19800 seconds. It is taken off for a zone ahead of UTC, since 23:00 at
        // +0100 is 22:00 UTC.
        long secs = (off / 100) * 3600 + (off % 100) * 60;
        at -= t[20] == '+' ? secs : -secs;
    }
    std::tm local{};
    // The result depends on the process's time zone, so one book can give different days on two
    // machines. Where no local time can be made, the written day stands.
    if (!localtime_r(&at, &local)) return day;
    return (local.tm_year + 1900L) * 10000 + (local.tm_mon + 1L) * 100 + local.tm_mday;
}

// Sets section, credit and flow and leaves the account's other fields as they are. A type not
// listed here keeps its lower-case name as the section and is shown as a balance with its sign
// unturned.
void booktype(const std::string& type, BookSum::Account& a) {
    std::string t;
    for (char c : type) t += (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The plain-text books' top names stand for GnuCash's types.
    if (t == "assets") t = "asset";
    else if (t == "liabilities") t = "liability";
    else if (t == "revenue" || t == "revenues") t = "income";
    else if (t == "expenses") t = "expense";
    a.section = t;
    // These accounts grow by negative amounts, so table turns their sign: a loan summed to -500 is
    // shown as 500. The sums themselves keep the book's sign.
    a.credit =
        t == "liability" || t == "credit" || t == "payable" || t == "equity" || t == "income" || t == "creditline";
    a.flow = t == "income" || t == "expense";
}

// Numbers periods without gaps, so that a difference of two numbers is a distance in columns. By
// month, December 2023 is 2023 * 12 + 11 = 24287 and January 2024 is 24288; by quarter, March 2024
// is 2024 * 4 + 0 = 8096.
long BookSum::period(long date) const {
    long y = date / 10000, m = date / 100 % 100;
    if (kind == 'M') return y * 12 + m - 1;
    if (kind == 'Q') return y * 4 + (m - 1) / 3;
    return y;
}

// Undoes period: month 24290 is year 2024 and remainder 2, hence March, and gives 20240331.
// Quarter 8096 has remainder 0, so its last month is 0 * 3 + 3 = 3, the same day.
long BookSum::periodend(long p) const {
    long y = p, m = 12;
    if (kind == 'M') y = p / 12, m = p % 12 + 1;
    if (kind == 'Q') y = p / 4, m = p % 4 * 3 + 3;
    return y * 10000 + m * 100 + monthdays(y, m);
}

void BookSum::add(size_t a, long date, Fixed v, bool closing) {
    long p = period(date);
    Account& acct = accounts[a];
    acct.used = true;
    // held is indexed from first, so an earlier period must push the existing marks back. With
    // first at 2022, a posting in 2020 inserts two false marks; 2020 is then set below and 2021
    // stays false. A negative first means no posting yet, and one mark is inserted.
    if (first < 0 || p < first) {
        held.insert(held.begin(), first < 0 ? 1 : (size_t)(first - p), false);
        first = p;
    }
    if (p > last) last = p;
    if ((size_t)(p - first) >= held.size()) held.resize((size_t)(p - first) + 1, false);
    held[(size_t)(p - first)] = true;
    // The account fills the upper 32 bits and the period the lower ones. table builds the same key
    // to find the sums again, so the two must change together.
    Sums& s = sums[(unsigned long long)a << 32 | (unsigned long long)(p & 0xffffffff)];
    // Closing entries are summed apart because a balance takes both sums while an income or
    // expense column shows the flow alone. After an overflow the stored sum is worthless, so the
    // account is marked bad and table leaves its row out; the first reason found is kept.
    Fixed& into = closing ? s.closing : s.flow;
    if (__builtin_add_overflow(into, v, &into) && acct.bad.empty())
        acct.bad = "its figures are beyond any statement's width";
}

void BookSum::add(size_t a, long date, long long num, long long den, bool closing) {
    // The sign is tested first, which also keeps a zero out of the remainder. 1234/100 is exact,
    // as 1234 * 10^16 stands for 12.34 units; a denominator of 3 leaves a remainder and is turned
    // down instead of rounded.
    if (den <= 0 || ONE % den != 0) {
        if (accounts[a].bad.empty())
            accounts[a].bad = "the amount " + std::to_string(num) + "/" + std::to_string(den) + " has no exact decimal";
        // Marked as used although nothing was summed, because table passes over unused accounts
        // and the reason in bad would go unreported.
        accounts[a].used = true;
        return;
    }
    add(a, date, (Fixed)num * (ONE / den), closing);
}

// t and heldout are built afresh, while refused is added to. An account that is refused gets no
// row and has no part in the net row either.
void BookSum::table(Table& t, std::vector<bool>& heldout, std::vector<std::string>& refused) const {
    t.rows.clear();
    heldout.clear();
    std::vector<TCell> head{{"Account"}, {"Section"}};
    // Without a posting there are no period columns and heldout stays empty, which is how
    // booktable tells an empty book.
    size_t n = first < 0 ? 0 : (size_t)(last - first + 1);
    for (size_t i = 0; i < n; ++i) {
        long e = periodend(first + (long)i);
        char d[48];
        std::snprintf(d, sizeof d, "%04ld-%02ld-%02ld", e / 10000, e / 100 % 100, e % 100);
        head.push_back({d});
        heldout.push_back(held[i]);
    }
    t.rows.push_back(head);
    // Indexes are sorted rather than the accounts, since an account's index is part of the key of
    // its sums.
    std::vector<size_t> order;
    for (size_t a = 0; a < accounts.size(); ++a)
        if (accounts[a].used) order.push_back(a);
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return accounts[x].name < accounts[y].name; });
    std::vector<Fixed> net(n, 0);
    bool overflow = false;
    for (size_t a : order) {
        const Account& acct = accounts[a];
        if (!acct.refused.empty() || !acct.bad.empty()) {
            refused.push_back("account \"" + acct.name + "\": " + (acct.refused.empty() ? acct.bad : acct.refused));
            continue;
        }
        std::vector<TCell> row{{acct.name}, {acct.section}};
        // The balance runs on from the book's first period, so a period without postings repeats
        // the one before it.
        Fixed run = 0;
        for (size_t i = 0; i < n; ++i) {
            auto it = sums.find((unsigned long long)a << 32 | (unsigned long long)((first + (long)i) & 0xffffffff));
            Sums s = it == sums.end() ? Sums{} : it->second;
            // The addition stands left of the ||. The other way round, one earlier overflow would
            // short-circuit it and the sum would stop growing.
            overflow = __builtin_add_overflow(run, s.flow, &run) || overflow;
            overflow = __builtin_add_overflow(run, s.closing, &run) || overflow;
            Fixed v = acct.flow ? s.flow : run;
            // Net is what income and expenses have gathered and no closing has moved yet, sign
            // turned: income at -1000 and expenses at 600 give 400. A closing of +1000 and -600
            // brings both runs to 0, and the net with them.
            if (acct.flow) overflow = __builtin_sub_overflow(net[i], run, &net[i]) || overflow;
            row.push_back({fixedtext(acct.credit ? -v : v, 1)});
        }
        t.rows.push_back(row);
    }
    if (overflow) refused.push_back("its figures are beyond any statement's width");
    std::vector<TCell> row{{"Net:"}, {"earnings"}};
    for (Fixed v : net) row.push_back({fixedtext(v, 1)});
    t.rows.push_back(row);
}

BookForm bookfile(const std::string& path) {
    // Only a regular file is looked into: a pipe's bytes, once read, are gone.
    struct stat sb;
    if (stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return BOOK_NONE;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return BOOK_NONE;
    std::string head(4096, '\0');
    // Cut to what was really read, so that a short file isn't judged with zero bytes behind it.
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    return bookform(head);
}

BookIn::~BookIn() {
    if (own && f) std::fclose(f);
}

bool bookopen(const std::string& name, BookIn& in, std::string& why) {
    in.own = name != "-";
    in.f = in.own ? std::fopen(name.c_str(), "rb") : stdin;
    if (!in.f) {
        why = name + ": " + std::strerror(errno);
        return false;
    }
    struct stat sb;
    // Opening a directory for reading can succeed and fail only at the first read, so it is told
    // apart here. f stays open on this path and is closed by the destructor of in.
    if (in.own && fstat(fileno(in.f), &sb) == 0 && S_ISDIR(sb.st_mode)) {
        why = name + ": " + std::strerror(EISDIR);
        return false;
    }
    in.head.resize(4096);
    // fread gathers up to 4096 bytes even from a pipe that delivers fewer at a time; a shorter
    // head means the end of the source or an error.
    in.head.resize(std::fread(in.head.data(), 1, in.head.size(), in.f));
    if (std::ferror(in.f)) {
        why = name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool bookrest(const std::string& name, BookIn& in, std::string& bytes, std::string& why) {
    // Takes the head out of in, so a source can be collected this way once.
    bytes = std::move(in.head);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in.f)) > 0) bytes.append(buf, n);
    if (!std::ferror(in.f)) return true;
    why = name + ": " + std::strerror(errno);
    return false;
}

// Hands out bytes whole as the first block, then pieces of more. Those pieces share one buffer, so
// a block is valid only until the next call. Empty bytes are passed over, as a block of no length
// would tell the reader nothing.
bool BookBlocks::next(const char*& s, size_t& n) {
    if (!given) {
        given = true;
        if (!bytes.empty()) {
            s = bytes.data(), n = bytes.size();
            return true;
        }
    }
    if (!more) return false;
    n = std::fread(buf.data(), 1, buf.size(), more);
    // err must be non-zero to show a failure, so EIO stands in where errno was left at 0.
    if (n == 0 && std::ferror(more)) err = errno ? errno : EIO;
    s = buf.data();
    return n > 0;
}

BookForm bookform(const std::string& b) {
    // The length is given because the 16th byte is a zero, at which a plain C string would end.
    if (b.compare(0, 16, std::string("SQLite format 3\0", 16)) == 0) return BOOK_GNUCASH_SQL;
    // Any gzip data is taken for a GnuCash book at this point; gnucashxml finds out once it is
    // inflated.
    if (b.size() >= 2 && (unsigned char)b[0] == 0x1f && (unsigned char)b[1] == 0x8b) return BOOK_GNUCASH_XML;
    size_t lt = b.find('<');
    if (lt != std::string::npos && b.find_first_not_of(" \t\r\n\xEF\xBB\xBF") == lt &&
        b.find("<gnc-v2", lt) != std::string::npos)
        return BOOK_GNUCASH_XML;
    size_t nl = b.find('\n');
    std::string first = b.substr(0, nl == std::string::npos ? b.size() : nl);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first == "date,account,number,currency") return BOOK_BEANCOUNT;
    // `ledger csv`: eight quoted fields, the first a date.
    if (first.size() > 12 && first[0] == '"' &&
        (isdate(first.substr(1, 10), '/') || isdate(first.substr(1, 10), '-')) && first[11] == '"') {
        // The fields are counted by the CSV reader and not by commas, as a quoted payee may hold
        // commas of its own.
        Table t;
        std::string why;
        if (csvtable(first + "\n", t, why) && t.rows.size() == 1 && t.rows[0].size() == 8) return BOOK_LEDGER;
    }
    return BOOK_NONE;
}

namespace {

// A posting list read as it streams by: each row checked and added to the
// book as its transaction ends, so that only a transaction is ever held.
struct PostRead {
    BookSum& b;
    BookForm form;
    // Points at four column numbers that must outlive the reading; postings gives it a static
    // table.
    const size_t* c;  // the columns of date, account, amount, commodity
    std::vector<std::string> row;
    size_t rows = 0;
    // Memory ran out inside a callback. It is kept as a flag because an exception must not pass
    // through libcsv's C code; postings throws once the parser has returned.
    bool shortage = false;
    std::string why;
    // From an account's name to its index in b.accounts. held and since use the same index and
    // grow together with it, so b must come without accounts.
    std::unordered_map<std::string, size_t> index;
    std::unordered_map<std::string, size_t> count;  // postings per commodity
    std::vector<std::vector<std::string>> held;     // of each account, its commodities in the order met
    // Each income and expense account's balance since the last closing,
    // and how many of them are not nought.
    std::vector<Fixed> since;
    size_t open = 0;
    struct Post {
        size_t a;
        long date;
        Fixed v;
    };
    std::vector<Post> tx;  // the transaction being read
    std::string key;       // its date and, in ledger, code and payee
    Fixed net = 0;         // the sum of its postings
    bool mixed = false;    // in more than one commodity
    std::string cm;        // its commodity

    // A closing moves every open income and expense balance to equity.
    bool closing() {
        // Postings are summed per account first, so a closing may clear one account in several
        // lines.
        std::unordered_map<size_t, Fixed> moved;
        bool equity = false;
        for (const Post& p : tx) {
            const BookSum::Account& a = b.accounts[p.a];
            if (a.section == "equity") {
                equity = true;
                continue;
            }
            if (!a.flow) return false;
            if (__builtin_add_overflow(moved[p.a], p.v, &moved[p.a])) return false;
        }
        // The same number of accounts as are open, each with a balance other than nought, means
        // exactly the open ones. With income at -1000 and expenses at 600, postings of 1000, -600
        // and -400 to equity are a closing; leaving out the expenses makes it an ordinary
        // transaction.
        if (!equity || moved.empty() || moved.size() != open) return false;
        for (const auto& [a, v] : moved)
            if (since[a] == 0 || since[a] != -v) return false;
        return true;
    }

    void flush() {
        // Judged before the loop, which changes the very balances closing compares with.
        bool closes = !tx.empty() && closing();
        for (const Post& p : tx) {
            b.add(p.a, p.date, p.v, closes);
            if (!b.accounts[p.a].flow) continue;
            Fixed& s = since[p.a];
            bool was = s != 0;
            if (closes || __builtin_add_overflow(s, p.v, &s)) s = 0;
            // The old state is taken off and the new one added: a balance going from 600 to 0
            // lowers open by one, from 600 to 700 leaves it.
            open = open - was + (s != 0);
        }
        tx.clear();
        net = 0;
        mixed = false;
    }

    void take() {
        std::string at = "row " + std::to_string(++rows);
        if (form == BOOK_BEANCOUNT && rows == 1) return;  // the heading
        // The row must reach the furthest column used, six fields for ledger and four for
        // beancount. This also covers the code and payee read for the key further down.
        if (row.size() <= std::max({c[0], c[1], c[2], c[3]})) {
            why = at + ": not a posting";
            return;
        }
        std::string d = trimmed(row[c[0]]), name = trimmed(row[c[1]]);
        long date = isdate(d, '/') || isdate(d, '-') ? ymd(d) : -1;
        if (date < 0 || name.empty()) {
            why = at + ": not a posting (date " + d + ", account " + name + ")";
            return;
        }
        Fixed v;
        FigRead fr = readfig(trimmed(row[c[2]]), false, false, v);
        if (fr != FIG_OK) {
            why = at + " \"" + name + "\": \"" + row[c[2]] + "\"" +
                  (fr == FIG_WIDE ? " is too large" : " is not an amount");
            return;
        }
        // The current size is the index the new account gets, provided it is appended before
        // anything else is.
        auto [it, fresh] = index.try_emplace(name, b.accounts.size());
        if (fresh) {
            BookSum::Account a;
            a.name = name;
            // The top name decides the type: "Assets:Bank" goes by "Assets". Without a colon find
            // gives npos and the whole name is taken.
            booktype(name.substr(0, name.find(':')), a);
            b.accounts.push_back(a);
            held.emplace_back();
            since.push_back(0);
        }
        std::string commodity = trimmed(row[c[3]]);
        ++count[commodity];
        std::vector<std::string>& h = held[it->second];
        if (std::find(h.begin(), h.end(), commodity) == h.end()) h.push_back(commodity);
        std::string k = d;
        if (form == BOOK_LEDGER) k += "\n" + row[1] + "\n" + row[2];
        // A new date or payee ends the transaction even when it hasn't summed to nought. This must
        // come before the posting is added, or it would be counted with the transaction before it.
        if (k != key) flush();
        key = k;
        if (tx.empty()) cm = commodity;
        // Amounts in different commodities can't cancel: 100 EUR and -100 USD would sum to 0. Such
        // a transaction ends only at the next key or at the end of the list.
        mixed = mixed || commodity != cm;
        tx.push_back({it->second, date, v});
        // A sum overflowing is no transaction's end.
        if (!__builtin_add_overflow(net, v, &net) && net == 0 && !mixed) flush();
    }
};

// Copies the field, as libcsv uses its buffer again for the next one. After a failure the
// remaining fields are ignored.
void postfield(void* s, size_t len, void* data) {
    auto* r = static_cast<PostRead*>(data);
    if (r->shortage || !r->why.empty()) return;
    try {
        r->row.emplace_back(static_cast<const char*>(s), len);
    } catch (const std::bad_alloc&) {
        r->shortage = true;
    }
}

void postrow(int, void* data) {
    auto* r = static_cast<PostRead*>(data);
    if (!r->shortage && r->why.empty()) try {
            r->take();
        } catch (const std::bad_alloc&) {
            r->shortage = true;
        }
    // Cleared after a failure too, so that the next row starts empty.
    r->row.clear();
}

struct Csv {
    csv_parser p;
    Csv() {
        if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) throw std::bad_alloc();
    }
    ~Csv() { csv_free(&p); }
};

}  // namespace

bool postings(const std::string& path, const std::string& bytes, FILE* more, BookForm form, BookSum& b,
              std::string& why) {
    // Columns: date, account, amount, commodity.
    static const size_t col[2][4] = {{0, 3, 5, 4}, {0, 1, 2, 3}};
    // The comparison picks the row of the table: false is 0, ledger's columns, and true is 1,
    // beancount's.
    PostRead r{b, form, col[form == BOOK_BEANCOUNT]};
    BookIn in;
    if (bytes.empty() && !more && path != "-") {
        if (!bookopen(path, in, why)) return false;
        more = in.f;
    }
    // bookopen has already taken the head from the stream, so it has to be given out before the
    // rest or the first postings would be lost.
    BookBlocks blocks{in.f ? in.head : bytes, more};
    Csv csv;
    const char* s;
    size_t n;
    // ok tells only of the CSV syntax: csv_parse taking fewer bytes than it was given is an error.
    // A row that is no posting ends the loop through r.why and leaves ok alone.
    bool ok = true;
    while (ok && r.why.empty() && blocks.next(s, n)) ok = csv_parse(&csv.p, s, n, postfield, postrow, &r) == n;
    if (blocks.err) {
        why = std::strerror(blocks.err);
        return false;
    }
    // csv_fini hands over a last row that has no line end. It is left out once a row has been
    // turned down, as that reason is the one to report.
    ok = ok && (!r.why.empty() || csv_fini(&csv.p, postfield, postrow, &r) == 0);
    if (r.shortage || (!ok && csv_error(&csv.p) == CSV_ENOMEM)) throw std::bad_alloc();
    if (!ok) {
        why = std::string("not a CSV table (") + csv_strerror(csv_error(&csv.p)) + ") after row " +
              std::to_string(r.rows);
        return false;
    }
    if (!r.why.empty()) {
        why = r.why;
        return false;
    }
    // The last transaction may not have summed to nought and would otherwise stay uncounted.
    r.flush();
    // The book's currency is the one most postings hold; no other is converted.
    std::string base;
    // Equal counts go to the name that sorts first, as the order of a hash map is not fixed and
    // the same list must give the same currency.
    size_t most = 0;
    for (const auto& [cm, k] : r.count)
        if (k > most || (k == most && cm < base)) base = cm, most = k;
    // One posting in another commodity refuses the whole account, since its sums have already
    // mixed the two. The message names the first such commodity met.
    for (size_t a = 0; a < b.accounts.size(); ++a)
        for (const std::string& cm : r.held[a])
            if (cm != base && b.accounts[a].refused.empty())
                b.accounts[a].refused = "holds " + (cm.empty() ? std::string("an amount without a commodity") : cm) +
                                        ", not the book's " + base + "; import converts nothing";
    return true;
}

bool booktable(const std::string& path, const std::string& bytes, FILE* more, BookForm form, char kind, Table& t,
               std::vector<bool>& held, std::vector<std::string>& refused, std::vector<std::string>& notes,
               std::string& why) {
    BookSum b;
    b.kind = kind ? kind : 'A';
    bool ok = form == BOOK_GNUCASH_SQL   ? gnucashsql(path, bytes, more, b, notes, why)
              : form == BOOK_GNUCASH_XML ? gnucashxml(path, bytes, more, b, notes, why)
                                         : postings(path, bytes, more, form, b, why);
    if (!ok) return false;
    b.table(t, held, refused);
    if (held.empty()) {
        why = "the book holds no transaction";
        return false;
    }
    return true;
}

bool bookmap(BookForm form, const Map* own, Table& t, Map& out, std::string& why) {
    const char* name = form == BOOK_LEDGER ? "ledger" : form == BOOK_BEANCOUNT ? "beancount" : "gnucash";
    Map shipped;
    if (!readmap(name, shipped, why)) return false;
    // Without a user's map the shipped patterns and the table's sections both stay unmarked.
    if (!own) {
        out = shipped;
        return true;
    }
    // Each row goes by the user's map when any of its patterns matches it,
    // else by the shipped one: the sections say which.
    out.path = own->path;
    out.periods = own->periods;
    out.pats.clear();
    for (const Map* m : {own, (const Map*)&shipped})
        for (Pattern p : m->pats) {
            p.section = (m == own ? "own/" : "book/") + (p.section.empty() ? "*" : p.section);
            out.pats.push_back(p);
        }
    std::vector<const Pattern*> hits;
    // Row 0 is the heading. The section is marked only after matching has seen it, because the
    // patterns in own are still without marks.
    for (size_t r = 1; r < t.rows.size(); ++r) {
        std::string& sec = t.rows[r][1].text;
        matching(*own, sec, t.rows[r][0].text, hits);
        sec = (hits.empty() ? "book/" : "own/") + sec;
    }
    return true;
}
