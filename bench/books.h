// The benchmark of importing books (bench/books.cpp).
#pragma once
#include <string>

// Makes the books in a scratch directory with bench/books.py under
// source, imports each with binary, prints the figures and, when results
// names a file, writes them to its section "Import of a book" (replacing
// the one there). False when a figure could not be measured.
bool bookbench(const char* binary, const char* source, const std::string& results);
