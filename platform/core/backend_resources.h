// What each platform does its own way with the game's files: where it reads them from and
// whether it reads packs. The core checks every name before it gets here.
#pragma once

#include <string>

namespace backend {

// Reads the whole file `path` ('/' separating folders, checked to stay inside the data
// folders) from where this platform keeps the game's data; false when it is not there or
// cannot be read (logged when it is there but unusable).
bool readFile(const std::string& path, std::string& bytes);

// Attaches the pack `path` ('/' separating folders): later reads look in it first. False,
// with a log line, when it cannot be read.
bool attachPack(const std::string& path);

}  // namespace backend
