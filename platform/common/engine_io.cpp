/*
 * Shared log and file helpers. A message is formatted into one string and written as a single line
 * on standard error. File names are checked segment by segment, and a file is read whole into a
 * string and copied into a malloc block. A counter records changes to the data folders.
 */
#include "common/engine_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services.h"

namespace platform {
namespace {

std::string formatMessage(const char* fmt, va_list args) {
    va_list copy;
    // vsnprintf consumes a va_list, so the sizing pass uses a copy and leaves args for the real
    // pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (length <= 0) return {};
    // One byte more for the terminator vsnprintf writes, which the resize then drops.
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
    // The newline is added after printable, so it alone ends the line.
    line = printable(line) + '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

void writeLogMessage(const char* fmt, va_list args) {
    const std::string text = formatMessage(fmt, args);
    writeLogLine(text.c_str());
}

bool staysInsideDataFolders(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    const auto letter = static_cast<unsigned char>(name[0]);
    // Setting bit 0x20 lowercases an ASCII letter, so both "C:" and "c:" are refused.
    const bool isLetter = (letter | 0x20) >= 'a' && (letter | 0x20) <= 'z';
    if (name.size() >= 2 && isLetter && name[1] == ':') return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        // Each '/'-separated segment is compared whole: "a/../b" is refused, while "a..b" and
        // "./a" pass.
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool readPlainFile(const std::string& path, std::string& bytes, LogFunction log) {
    bytes.clear();
    // O_NONBLOCK keeps open from waiting on a FIFO; fstat on this descriptor checks the file
    // actually opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok) {
        // A folder of that name is simply not the file; anything else took a file's place.
        if (!S_ISDIR(info.st_mode)) log("%s is not a regular file; not loaded", path.c_str());
    } else if (static_cast<std::uint64_t>(info.st_size) > kMaxResourceBytes) {
        log("%s is larger than %zu bytes; not loaded", path.c_str(), kMaxResourceBytes);
        ok = false;
    }
    if (ok) {
        // One byte more than the file says, to see a file that grew since.
        bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // 0 is end of file; any error other than EINTR fails the read.
                ok = n == 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // With a 10-byte file the buffer holds 11 bytes. Reading 11 means the file grew, and fewer
        // than 10 means it shrank; either fails.
        if (!ok || got != static_cast<std::size_t>(info.st_size)) {
            log("Can't read %s (it changed while being read, or the disk failed)", path.c_str());
            ok = false;
        }
        bytes.resize(ok ? got : 0);
    }
    ::close(fd);
    return ok;
}

namespace {
std::uint64_t foldersVersion = 0;
}

void dataFoldersChanged() { ++foldersVersion; }

std::uint64_t dataFoldersVersion() { return foldersVersion; }

void* resourceBlock(const std::string& bytes, std::uint32_t* size) {
    // An empty string still gets a one-byte block that holds only the terminator.
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!block) return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = '\0';
    if (size) *size = static_cast<std::uint32_t>(bytes.size());
    return block;
}

}  // namespace platform
