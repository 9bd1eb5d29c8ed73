// Books kept by accounting programs (GnuCash's, and the postings that
// ledger and beancount report), read to a statement table: each account's
// balance at each period's end, or for income and expenses the period's
// flow, summed exactly from the book's own amounts.
#pragma once
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/import.h"

// The forms of book import reads, told by their content.
enum BookForm { BOOK_NONE, BOOK_GNUCASH_SQL, BOOK_GNUCASH_XML, BOOK_LEDGER, BOOK_BEANCOUNT };
// The form of a source's bytes; a CSV table is a book only in the posting
// lists of `ledger csv` and of bean-query (date, account, number, currency).
BookForm bookform(const std::string& bytes);
// The form of the regular file at path when it is a book, which is then
// read where it lies (its bytes are never needed), else BOOK_NONE.
BookForm bookfile(const std::string& path);

// A source that cannot be looked into before it is read (standard input, a
// pipe): its first bytes, enough for bookform, with the rest still in f.
struct BookIn {
    FILE* f = nullptr;
    bool own = false;  // f is closed with this
    std::string head;
    BookIn() = default;
    BookIn(const BookIn&) = delete;
    BookIn& operator=(const BookIn&) = delete;
    ~BookIn();
};
// Opens name ("-": standard input) and reads its head; false with the
// reason ("name: No such file or directory", a directory).
bool bookopen(const std::string& name, BookIn& in, std::string& why);
// The whole source, the head and the rest of f, when it is no book.
bool bookrest(const std::string& name, BookIn& in, std::string& bytes, std::string& why);

// A book's postings summed per account and period.
struct BookSum {
    struct Account {
        std::string name;     // the full name, "Assets:Current Assets:Checking Account"
        std::string section;  // lower case: the account's type
        bool credit = false;  // its balance is shown with the sign turned (liabilities, equity, income)
        bool flow = false;    // income or expense: the period's flow, not the balance
        std::string refused;  // why its figures are not taken (another currency), or ""
        bool used = false;    // it holds a posting
        std::string bad;      // an amount not taken exactly, or ""
    };
    std::vector<Account> accounts;
    char kind = 'A';  // A, M or Q: the periods' length

    // Adds an amount in units to account a on date yyyymmdd; a closing entry
    // (which moves a year's income and expenses to equity) counts in the
    // balances and never in a flow.
    void add(size_t a, long date, Fixed v, bool closing);
    // The same for num/den, exact only when den divides 10^18.
    void add(size_t a, long date, long long num, long long den, bool closing);

    // The statement table: a row per account holding postings, with its
    // section, and a row "Net:" in section "earnings" for the earnings not
    // yet moved to equity; a column per period end from the first period
    // with postings to the last, headed yyyy-mm-dd. held[i]: column i's
    // period holds postings. refused: an account that cannot be taken.
    void table(Table& t, std::vector<bool>& held, std::vector<std::string>& refused) const;

private:
    struct Sums {
        Fixed flow = 0, closing = 0;
    };
    std::unordered_map<unsigned long long, Sums> sums;  // account << 32 | period
    long first = -1, last = -1;                         // periods with postings
    std::vector<bool> held;                             // by period - first
    long period(long date) const;
    long periodend(long p) const;
};

// The account types of GnuCash ("BANK", "INCOME") and the top names of a
// plain-text book ("Assets", "Income") as the section and signs of an account.
void booktype(const std::string& type, BookSum::Account& a);

// The readers' input a block at a time: bytes, then more to its end.
// Internal to the readers.
struct BookBlocks {
    const std::string& bytes;
    FILE* more;
    bool given = false;  // bytes given out
    int err = 0;         // errno of a read that failed
    std::vector<char> buf = std::vector<char>(1 << 16);
    // The next block in s, n; false at the end or on an error (err).
    bool next(const char*& s, size_t& n);
};

// The readers: false with a reason when the book cannot be read. notes:
// what the user should know (the book is open in GnuCash). The book is
// bytes followed by the rest of more where more is given; with neither
// bytes nor more, the file at path, read where it lies. Every form but
// SQLite is read a block at a time, in the same memory whatever its size;
// an SQLite book not read where it lies is first copied to a temporary
// file, removed as soon as SQLite holds it open.
bool gnucashsql(const std::string& path, const std::string& bytes, FILE* more, BookSum& b,
                std::vector<std::string>& notes, std::string& why);
bool gnucashxml(const std::string& path, const std::string& bytes, FILE* more, BookSum& b,
                std::vector<std::string>& notes, std::string& why);
// A posting list's transactions are told apart by their postings summing
// to nought, within a run of one date (and in ledger's one payee). One that
// moves every income and expense account's balance since the last such to
// equity, and touches nothing else, is a closing: it counts in the
// balances, never in a flow, as GnuCash's Close Book entries.
bool postings(const std::string& path, const std::string& bytes, FILE* more, BookForm form, BookSum& b,
              std::string& why);

// A book of any form read to its statement table (BookSum::table); kind:
// the periods' length, A when 0; path, bytes and more as for the readers.
bool booktable(const std::string& path, const std::string& bytes, FILE* more, BookForm form, char kind, Table& t,
               std::vector<bool>& held, std::vector<std::string>& refused, std::vector<std::string>& notes,
               std::string& why);

// The map for a book: the shipped map of its form, with the user's map, where
// one is given, consulted first; the table's sections are marked with the
// map that takes each row.
bool bookmap(BookForm form, const Map* own, Table& t, Map& out, std::string& why);

// yyyymmdd of a date as GnuCash writes one ("2024-03-01 10:59:00 +0000",
// "20240301105900"): the day in the local time zone, or -1.
long gncdate(const std::string& s);
