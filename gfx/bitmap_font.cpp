/*
 * Loads a font from a text description and draws single-byte strings with it. The constructor
 * copies the whole resource into a NUL-terminated buffer and splits it into lines with readLine.
 * Each Bitmap line loads a texture, and the Char lines after it cut one sprite per byte code out
 * of that texture, with a pre- and post-offset for each. printf formats into textBuffer and hands
 * the result to render. render uses lineStart and stringWidth to align each line, and glyphIndex
 * to draw a question mark for bytes that have no glyph.
 */
#include "bitmap_font.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rounding.h"

namespace {
// Shared by every font; each font holds one reference.
Engine* engine = nullptr;

constexpr std::size_t MaxPathLength = 259;  // texture paths longer than this are refused

// A prefix test: only strlen(word) bytes are compared, so any line that begins with the word
// matches, whatever follows it.
bool startsWith(const char* line, const char* word) {
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

// The six bytes the C locale counts as white space.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Callers treat a negative result as the end of a hex number.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads ", <int>" with optional white space around the comma; a number too large for an
// int saturates. Returns false when the text does not match.
bool readCommaInt(const char*& p, int& value) {
    while (isSpace(*p)) ++p;
    if (*p != ',') return false;
    ++p;
    while (isSpace(*p)) ++p;
    bool negative = false;
    // A leading '+' is accepted and skipped; only '-' sets the sign.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Digits after the value passes INT_MAX are still consumed, so p ends past the whole
        // number, and v stays within long long. For example, "9999999999" stops growing after its
        // tenth digit and saturates to INT_MAX; with a '-' it saturates to INT_MIN.
        if (v <= INT_MAX) v = v * 10 + (*p - '0');
    }
    if (negative) v = -v;
    value = static_cast<int>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
    return true;
}
}  // namespace

BitmapFont::BitmapFont(const char* filename)
    : textBuffer{},
      texture(0),
      glyphs{},
      preOffset{},
      postOffset{},
      lineHeight(0.0f),
      scale(1.0f),
      rotation(0.0f),
      tracking(0.0f),
      lineSpacing(1.0f),
      color(0xFFFFFFFF) {
    // Taken before the filename checks, so the destructor's Release is matched even when the font
    // stays empty.
    engine = engineCreate(ENGINE_VERSION);
    if (!filename) return;
    std::uint32_t size = 0;
    void* block = engine->Resource_Load(filename, &size);
    if (!block) return;
    // One extra byte holds the NUL that readLine and strcmp stop at. Parsing then works on this
    // copy, so the resource block can be freed at once.
    std::vector<char> text(static_cast<std::size_t>(size) + 1);
    std::memcpy(text.data(), block, size);
    text[size] = '\0';
    engine->Resource_Free(block);

    char line[LineBufferSize];
    const char* next = readLine(text.data(), line);
    // readLine strips only CR and LF, so a first line with trailing spaces also fails this test
    // and leaves the font empty.
    if (std::strcmp(line, "[BITMAPFONT]") != 0) {
        engine->System_Log("Font %s has incorrect format.", filename);
        return;
    }
    // readLine returns null after copying the last line, and that line is still handled in this
    // pass. An empty resource gives an empty first line and fails the header test.
    while (next) {
        next = readLine(next, line);
        if (startsWith(line, "Bitmap")) {
            // A Bitmap line that fails ends the parse, and no later Char line is read.
            if (!readBitmapLine(filename, line)) break;
        } else if (startsWith(line, "Char")) {
            readCharLine(line);
        }
    }
}

BitmapFont::~BitmapFont() {
    for (Sprite* glyph : glyphs) delete glyph;
    for (const HTexture loaded : loadedTextures) engine->Texture_Free(loaded);
    engine->Release();
}

bool BitmapFont::readBitmapLine(const char* filename, const char* line) {
    char name[LineBufferSize];
    // In the format, the spaces match any amount of white space, including none, so "Bitmap=a.png"
    // also matches. The name ends at the first white space, and a line with no name keeps the
    // current texture.
    if (std::sscanf(line, "Bitmap = %255s", name) != 1) return true;
    // A backslash anywhere takes precedence over a later slash. For "data\font.fnt" and
    // "font.png", folderLength is 5 and the path becomes "data\font.png".
    const char* separator = std::strrchr(filename, '\\');
    if (!separator) separator = std::strrchr(filename, '/');
    const std::size_t folderLength = separator ? static_cast<std::size_t>(separator - filename) + 1 : 0;
    const std::size_t nameLength = std::strlen(name);
    // A longer path is refused like a texture that cannot be loaded, rather than cut into
    // the name of some other file.
    if (folderLength + nameLength > MaxPathLength) {
        texture = 0;
        return false;
    }
    // The path buffer holds 259 bytes plus the NUL, which the second memcpy copies from the name.
    char path[MaxPathLength + 1];
    std::memcpy(path, filename, folderLength);
    std::memcpy(path + folderLength, name, nameLength + 1);
    texture = engine->Texture_Load(path, 0, false);
    if (!texture) return false;
    // Only textures that loaded are recorded, so the destructor frees each of them once.
    loadedTextures.push_back(texture);
    return true;
}

void BitmapFont::readCharLine(const char* line) {
    const char* p = std::strchr(line, '=');
    if (!p) return;
    ++p;
    while (*p == ' ') ++p;

    // The code is either bare hex or a quoted byte. "41, …" and "\"A\", …" both give 0x41. Extra
    // hex digits are consumed but stop growing the value, so "100" is refused as 256.
    unsigned code = 0;
    if (*p == '"') {
        // The quoted byte may itself be a quote; the byte after it closes the quote unread.
        if (p[1] == '\0' || p[2] == '\0') return;
        code = static_cast<unsigned char>(p[1]);
        p += 3;
    } else {
        if (hexDigit(*p) < 0) return;
        for (; hexDigit(*p) >= 0; ++p) {
            if (code <= 0xFF) code = code * 16 + static_cast<unsigned>(hexDigit(*p));
        }
        if (code > 0xFF) return;
    }

    // x, y, w, h of the rectangle, then the pre- and post-offset; a line with fewer than
    // six numbers is ignored.
    int v[6];
    for (int& value : v) {
        if (!readCommaInt(p, value)) return;
    }
    // A repeated code replaces the earlier sprite; deleting a null slot does nothing.
    delete glyphs[code];
    // The sprite takes the current texture: the latest Bitmap line's, or 0 before any Bitmap line.
    glyphs[code] = new Sprite(texture, static_cast<float>(v[0]), static_cast<float>(v[1]),
                              static_cast<float>(v[2]), static_cast<float>(v[3]));
    preOffset[code] = static_cast<float>(v[4]);
    postOffset[code] = static_cast<float>(v[5]);
    if (static_cast<float>(v[3]) > lineHeight) lineHeight = static_cast<float>(v[3]);
}

const char* BitmapFont::readLine(const char* text, char* line) {
    std::size_t n = 0;
    // Bytes past the buffer's 255 are skipped: a long line is cut, never split in two.
    for (; *text && *text != '\r' && *text != '\n'; ++text) {
        // Stopping at LineBufferSize - 1 leaves room for the NUL.
        if (n < LineBufferSize - 1) line[n++] = *text;
    }
    line[n] = '\0';
    while (*text == '\r' || *text == '\n') ++text;
    return *text ? text : nullptr;
}

// When '?' has no glyph either, its slot is null, and callers check for that.
int BitmapFont::glyphIndex(unsigned char c) const { return glyphs[c] ? c : '?'; }

float BitmapFont::stringWidth(const char* text) const {
    float w = 0.0f;
    for (const char* p = text; *p && *p != '\n'; ++p) {
        const int i = glyphIndex(static_cast<unsigned char>(*p));
        // Sums the same terms that render advances the pen by, and scales them once at the end.
        // For two glyphs with pre 1, post 1, tracking 0 and width 8 at scale 0.5, the result is
        // 10.
        if (glyphs[i]) w += postOffset[i] + preOffset[i] + tracking + glyphs[i]->width;
    }
    return w * scale;
}

float BitmapFont::lineStart(float x, int align, const char* text) const {
    switch (align & 3) {
        case 1:
            return x - stringWidth(text);
        case 2:
            // For centring, half the width is turned into a whole number through
            // gfx::nearestInt64. A width of 20 at x 400 starts the line at 390.
            return x - static_cast<float>(gfx::nearestInt64(static_cast<double>(stringWidth(text) / 2.0f)));
        default:
            return x;
    }
}

void BitmapFont::render(float x, float y, int align, const char* text) {
    float penX = lineStart(x, align, text);
    float penY = y;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            // Each new line moves down by a whole number of pixels and is realigned from its own
            // text, since stringWidth stops at the LF.
            penY +=
                static_cast<float>(gfx::nearestInt64(static_cast<double>(lineSpacing * scale * lineHeight)));
            penX = lineStart(x, align, p + 1);
            continue;
        }
        const int i = glyphIndex(static_cast<unsigned char>(*p));
        Sprite* glyph = glyphs[i];
        if (!glyph) continue;
        penX += preOffset[i] * scale;
        glyph->renderEx(penX, penY, rotation, scale, 0.0f);
        penX += (postOffset[i] + tracking + glyph->width) * scale;
    }
}

void BitmapFont::printf(float x, float y, int align, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A longer text is cut at 1023 bytes.
    if (std::vsnprintf(textBuffer, sizeof textBuffer, format, args) < 0) textBuffer[0] = '\0';
    va_end(args);
    render(x, y, align, textBuffer);
}

void BitmapFont::setColor(std::uint32_t col) {
    color = col;
    // All 256 slots are visited, and empty ones are skipped.
    for (Sprite* glyph : glyphs) {
        if (glyph) glyph->setColor(col, -1);
    }
}
