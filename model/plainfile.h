// A small text file a person keeps beside the data (a map, a file of
// facts), read whole within a bound.
#pragma once
#include <cstddef>
#include <string>

// The text of the plain file at path, at most `most` bytes. Opened without
// waiting, so that a FIFO or a device of its name is refused rather than read
// for ever. False with the system's reason, "not a plain file" or "larger
// than N KB"; *missing, when given, says there is no such file.
bool readplain(const std::string& path, size_t most, std::string& text, std::string& why, bool* missing = nullptr);
