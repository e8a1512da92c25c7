#include "common/engine_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::string formatMessage(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void writeLogLine(const char* text) {
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

void writeLogMessage(const char* fmt, va_list args) {
    const std::string text = formatMessage(fmt, args);
    writeLogLine(text.c_str());
}

void* resourceBlock(const std::string& bytes, std::uint32_t* size) {
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!block) return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = '\0';
    if (size) *size = static_cast<std::uint32_t>(bytes.size());
    return block;
}

}  // namespace platform
