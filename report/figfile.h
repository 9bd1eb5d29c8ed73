// A person's own figures: a small TOML file of named formulas that the
// reports and compare show after the built-in figures.
#pragma once
#include <string>
#include <vector>

#include "model/further.h"

// The name read from the data directory when no file is named.
constexpr const char* FIGURES_FILE = "figures.toml";

// Reads a figures file: one figure a line, `key = { label = "...", formula =
// "...", unit = "...", direction = "..." }`, with # comments, blank lines and
// an optional [figures] heading. False with "FILE: line N: reason".
bool readfigures(const std::string& path, std::vector<OwnFigure>& out, std::string& why);

// Adds the figures of path, or of figures.toml in the current directory
// when path is null and it is there, to the table; false with the reason.
bool loadfigures(const char* path, std::string& why);
// Those loadfigures added, for a module that holds a table of its own.
const std::vector<OwnFigure>& loadedfigures();
