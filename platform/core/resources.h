// The game's files, read the same way on every platform: names are checked and normalised
// here, the backend only reads.
#pragma once

#include <string>

namespace core {

// Reads a whole file the way Resource_Load does: '\' separates folders like '/', and a name
// leading outside the data folders is refused. False when missing.
bool readResource(const std::string& name, std::string& bytes);

}  // namespace core
