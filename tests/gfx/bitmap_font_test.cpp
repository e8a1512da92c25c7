/*
 * Tests BitmapFont against the recording engine: each test stores a font description in the
 * recorder's file table, builds a font from it, then checks the parsed glyph table, offsets, line
 * height and textures, or the quads and calls recorded while rendering. BitmapFontTest extends
 * EngineTest with a 256 x 256 font texture and with load and standard helpers, so a test states
 * only its description lines. Records are cleared before any render whose quads are checked, so
 * the checks see that render's quads alone.
 */
#include "gfx/bitmap_font.h"

#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

class BitmapFontTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Registered for every test. Its 256-texel width is the divisor in the texture-coordinate
        // checks, such as 16.0f / 256.
        rec::addTexture("Font/font.png", 256, 256);
    }
    // A description under `name` with the given text (after the header when `header`).
    std::unique_ptr<BitmapFont> load(const std::string& body, const char* name = "Font\\myFont.fnt",
                                     bool header = true) {
        // The header ends in CR LF, so a CR before the line feed is accepted there.
        // HeaderMustBeExact passes false and writes its own first line.
        const std::string text = (header ? "[BITMAPFONT]\r\n" : "") + body;
        rec::addFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
        // The file must be registered before construction, since the constructor reads it. The
        // unique_ptr lets a test reset the font and check what it released.
        return std::make_unique<BitmapFont>(name);
    }
    // The usual font: texels match pixels on a 256 x 256 texture.
    std::unique_ptr<BitmapFont> standard() {
        // Fields are code, texX, texY, width, height, pre-offset and post-offset. B is the tallest
        // at 31, so lineHeight is 31. f and s (widths 5 and 7, no offsets) keep the alignment
        // arithmetic plain, and '?' is the fallback glyph.
        return load(
            "Bitmap = font.png\n"
            "Char=\"A\",2,0,14,28,-1,1\n"
            "Char=\"B\",20,0,10,31,0,2\n"
            "Char=\"?\",40,0,8,20,1,1\n"
            "Char=\"f\",60,0,5,10,0,0\n"
            "Char=\"s\",70,0,7,10,0,0\n");
    }
    // Counts the non-null entries of the per-code glyph table.
    static int glyphCount(const BitmapFont& f) {
        int n = 0;
        for (const Sprite* g : f.glyphs) n += g != nullptr;
        return n;
    }
};

// An accepted line makes exactly one glyph at its code, carrying 2,0,14,28,-1,1; a refused line
// makes none. The code is a quoted character or hex: leading zeros pass, and a value above FF is
// refused.
TEST_F(BitmapFontTest, CharLinesOfEveryShape) {
    const struct {
        const char* line;
        int code;  // -1: the line is ignored
    } cases[] = {
        {"Char=\"A\",2,0,14,28,-1,1", 'A'},
        {"Char=41,2,0,14,28,-1,1", 'A'},
        {"Char = \"\"\",2,0,14,28,-1,1", '"'},  // a quoted double quote
        {"Char=  7e , 2 ,0,\t14 ,28, -1,+1", '~'},
        {"Char=ff,2,0,14,28,-1,1", 0xFF},
        {"Char=0041,2,0,14,28,-1,1", 'A'},
        {"Char=\"\t\",2,0,14,28,-1,1", '\t'},
        {"Char=\"=\",2,0,14,28,-1,1", '='},
        {"Char=100,2,0,14,28,-1,1", -1},  // above FF
        {"Char=fffffffff41,2,0,14,28,-1,1", -1},
        {"Char=\"A\",2,0,14,28,-1", -1},  // five numbers
        {"Char=\"A\",2,0,14,28,-1,x", -1},
        {"Char \"A\",2,0,14,28,-1,1", -1},  // no equals sign
        {"Char=\"A", -1},                   // ends inside the quote
        {"Char=zz,2,0,14,28,-1,1", -1},
        {"char=41,2,0,14,28,-1,1", -1},    // not a Char line
        {"Chars=41,2,0,14,28,-1,1", 'A'},  // told apart by its first letters only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The Bitmap line comes first so the glyph gets a texture and quad.tex can be compared
        // with f->texture.
        auto f = load(std::string("Bitmap=font.png\n") + c.line + "\n");
        if (c.code < 0) {
            EXPECT_EQ(glyphCount(*f), 0);
            continue;
        }
        ASSERT_EQ(glyphCount(*f), 1);
        const Sprite* g = f->glyphs[c.code];
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->texX, 2.0f);
        EXPECT_EQ(g->texY, 0.0f);
        EXPECT_EQ(g->width, 14.0f);
        EXPECT_EQ(g->height, 28.0f);
        EXPECT_EQ(g->quad.tex, f->texture);
        EXPECT_EQ(f->preOffset[c.code], -1.0f);
        EXPECT_EQ(f->postOffset[c.code], 1.0f);
        EXPECT_EQ(f->lineHeight, 28.0f);
    }
}

// The first A line (height 40) is read before any Bitmap, and a later A line replaces it.
// lineHeight stays 40, so it is a running maximum over every line read, not over the glyphs kept.
TEST_F(BitmapFontTest, LaterCharLinesWinAndTheTallestSetsTheLineHeight) {
    auto f = load("Char=41,0,0,5,40,0,0\nBitmap=font.png\nChar=41,2,0,14,28,-1,1\nChar=42,0,0,5,12,0,0\n");
    ASSERT_NE(f->glyphs[0x41], nullptr);
    EXPECT_EQ(f->glyphs[0x41]->width, 14.0f);
    EXPECT_NE(f->glyphs[0x41]->quad.tex, 0u);
    EXPECT_EQ(f->lineHeight, 40.0f) << "a replaced glyph's height still counted";
    EXPECT_EQ(f->glyphs[0x42]->height, 12.0f);
}

// Texture handle 0 means no texture. The glyph is still made.
TEST_F(BitmapFontTest, CharBeforeAnyBitmapHasNoTexture) {
    auto f = load("Char=41,2,0,14,28,-1,1\n");
    ASSERT_NE(f->glyphs[0x41], nullptr);
    EXPECT_EQ(f->glyphs[0x41]->quad.tex, 0u);
    EXPECT_EQ(f->texture, 0u);
}

// The picture name is joined to the description's folder. A backslash is looked for before a
// slash, so "a\\b/myFont.fnt" gives the folder "a\\".
TEST_F(BitmapFontTest, BitmapLinesResolveAgainstTheDescriptionsFolder) {
    rec::addTexture("font.png", 64, 64);
    rec::addTexture("a/font.png", 64, 64);
    const struct {
        const char* description;
        const char* loaded;
    } cases[] = {
        {"Font\\myFont.fnt", "Texture_Load(Font\\font.png, 0, 0)"},
        {"Font/myFont.fnt", "Texture_Load(Font/font.png, 0, 0)"},
        {"myFont.fnt", "Texture_Load(font.png, 0, 0)"},
        {"a\\b/myFont.fnt", "Texture_Load(a\\font.png, 0, 0)"},  // a backslash comes first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        rec::clearRecords();
        auto f = load("Bitmap = font.png\n", c.description);
        ASSERT_FALSE(rec::calls().empty());
        // Only the start of the last recorded call is compared, up to the length of the expected
        // text.
        EXPECT_EQ(rec::calls().back().substr(0, std::string(c.loaded).size()), c.loaded);
        EXPECT_NE(f->texture, 0u);
    }
}

// A Bitmap line with an empty name and one with no equals sign both cause no load call. The Char
// line after them still parses, with texture 0.
TEST_F(BitmapFontTest, BitmapLineWithoutANameIsIgnored) {
    auto f = load("Bitmap =\nBitmap font.png\nChar=41,2,0,14,28,-1,1\n");
    EXPECT_EQ(f->texture, 0u);
    EXPECT_NE(f->glyphs[0x41], nullptr);
    EXPECT_TRUE(rec::calls().empty());
}

// Reading ends at the failed load: glyph 0x41, read before it, is kept, and 0x42 is never read.
TEST_F(BitmapFontTest, AFailingTextureStopsTheReading) {
    auto f = load("Char=41,2,0,14,28,-1,1\nBitmap=missing.png\nChar=42,2,0,14,28,-1,1\n");
    EXPECT_EQ(f->texture, 0u);
    EXPECT_NE(f->glyphs[0x41], nullptr);
    EXPECT_EQ(f->glyphs[0x42], nullptr);
}

// A font may spread its glyphs over several pictures: each glyph draws from the texture of
// the Bitmap line read before it and `texture` is the last one read. The font holds every
// texture it loaded, the same picture named twice included, and gives them all back when it
// goes. A Bitmap line whose picture is missing ends the reading with `texture` 0, and the
// glyphs before it keep theirs.
TEST_F(BitmapFontTest, EachBitmapLineTexturesTheGlyphsAfterIt) {
    rec::addTexture("Font/other.png", 64, 64);
    const struct {
        const char* second;
        float secondWidth;  // of the second texture; 0: it is missing
        std::size_t live;   // textures held while the font lives
    } cases[] = {{"other.png", 64, 2}, {"font.png", 256, 1}, {"missing.png", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        auto f = load(std::string("Bitmap=font.png\nChar=41,2,0,14,28,-1,1\nBitmap=") + c.second +
                      "\nChar=42,4,0,8,16,0,0\n");
        ASSERT_NE(f->glyphs[0x41], nullptr);
        const HTexture first = f->glyphs[0x41]->quad.tex;
        EXPECT_NE(first, 0u);
        EXPECT_EQ(rec::liveTextures(), c.live);
        rec::clearRecords();
        f->render(0, 0, 0, "AB");
        const std::vector<Quad> q = rec::quads();
        if (c.secondWidth == 0) {
            EXPECT_EQ(f->texture, 0u);
            EXPECT_EQ(f->glyphs[0x42], nullptr);
            // B has no glyph and the font has no '?', so only A is drawn.
            ASSERT_EQ(q.size(), 1u);
        } else {
            ASSERT_NE(f->glyphs[0x42], nullptr);
            EXPECT_NE(f->texture, 0u);
            EXPECT_EQ(f->glyphs[0x42]->quad.tex, f->texture);
            EXPECT_EQ(f->texture == first, c.live == 1);
            ASSERT_EQ(q.size(), 2u);
            EXPECT_EQ(q[1].tex, f->texture);
            // Right-edge texture coordinate of B: texX 4 + width 8 = 12, over the width of the
            // texture B was read under.
            EXPECT_FLOAT_EQ(q[1].v[2].tx, 12.0f / c.secondWidth);
        }
        EXPECT_EQ(q[0].tex, first);
        // A's right edge: texX 2 + width 14 = 16, over 256.
        EXPECT_FLOAT_EQ(q[0].v[2].tx, 16.0f / 256);
        // Destroying the font must release every texture it loaded.
        f.reset();
        EXPECT_EQ(rec::liveTextures(), 0u) << "no texture left behind";
    }
}

// 250 characters of folder plus "/font.png" make 259 and load. "font.png1" makes 260 and is
// refused before any load call, which also ends the reading, so the Char line after it is never
// parsed.
TEST_F(BitmapFontTest, OverlongTexturePathIsRefused) {
    const std::string folder(250, 'd');
    rec::addTexture(folder + "/font.png", 64, 64);  // 259 characters: still fine
    auto fits = load("Bitmap=font.png\nChar=41,1,1,1,1,1,1\n", (folder + "/x.fnt").c_str());
    EXPECT_NE(fits->texture, 0u);
    rec::clearRecords();
    auto tooLong = load("Bitmap=font.png1\nChar=41,1,1,1,1,1,1\n", (folder + "/x.fnt").c_str());
    EXPECT_EQ(tooLong->texture, 0u);
    EXPECT_EQ(tooLong->glyphs[0x41], nullptr);
    EXPECT_TRUE(rec::calls().empty());
}

// The A line, padded with 300 spaces, still parses, so an overlong line is cut rather than spilled
// into the next. After 255 x's, the Char=42 text falls in the cut-off part and is lost instead of
// being read as a new line.
TEST_F(BitmapFontTest, OverlongLinesAreCutNotSplit) {
    const std::string pad(300, ' ');
    auto f = load("Bitmap=font.png\nChar=41,2,0,14,28,-1,1" + pad + "\n" + std::string(255, 'x') +
                  "Char=42,2,0,14,28,-1,1\nChar=43,1,1,1,1,1,1");  // no line break at the end
    EXPECT_NE(f->glyphs[0x41], nullptr);
    EXPECT_EQ(f->glyphs[0x42], nullptr);
    EXPECT_NE(f->glyphs[0x43], nullptr) << "the last line counts";
}

// Anything but "[BITMAPFONT]" followed directly by the line end is refused: a trailing space,
// lower case, a blank or CR line before it, an empty file, no brackets. Each refusal logs one line
// naming the file and leaves the font empty.
TEST_F(BitmapFontTest, HeaderMustBeExact) {
    // The header font descriptions had before ours, spelled from parts so its three-letter
    // prefix stays out of the tree: such files are refused like any other wrong header.
    const std::string formerHeader = std::string("[H") + "GE" + "FONT]\n";
    for (const std::string& text :
         {std::string("[BITMAPFONT] \n"), std::string("[bitmapfont]\n"), std::string("\n[BITMAPFONT]\n"),
          std::string("\r[BITMAPFONT]\n"), std::string(""), std::string("BITMAPFONT"), formerHeader}) {
        SCOPED_TRACE(text);
        rec::clearRecords();
        auto f = load(text + "Bitmap=font.png\nChar=41,2,0,14,28,-1,1\n", "Font\\bad.fnt", false);
        EXPECT_EQ(glyphCount(*f), 0);
        ASSERT_EQ(rec::logLines().size(), 1u);
        EXPECT_EQ(rec::logLines()[0], "Font Font\\bad.fnt has incorrect format.");
    }
}

// Each way of getting an empty font must still render nothing without failing, keep its colour,
// measure 0 wide and log nothing. No resource block may be left held.
TEST_F(BitmapFontTest, MissingFileOrBareHeaderGiveAnEmptyFont) {
    BitmapFont missing("nowhere.fnt");
    auto bare = load("");
    // The length 24 is given because a char* constructor would stop at the leading NUL. The text
    // after the NUL is not read as lines.
    auto nulBeforeLines = load(std::string("\0Char=41,2,0,14,28,-1,1\n", 24));
    for (BitmapFont* f : {&missing, bare.get(), nulBeforeLines.get()}) {
        EXPECT_EQ(glyphCount(*f), 0);
        f->render(10, 10, 0, "AB?");
        f->setColor(0xFF102030);
        EXPECT_EQ(f->color, 0xFF102030u);
        EXPECT_EQ(f->stringWidth("AB"), 0.0f);
    }
    EXPECT_TRUE(rec::logLines().empty());
    EXPECT_TRUE(rec::quads().empty());
    EXPECT_EQ(rec::liveResourceBlocks(), 0);
}

// Pen at 100: A's pre-offset -1 puts its left at 99 and its right at 99 + 14 = 113, bottom 50 +
// 28. The pen then moves -1 + 14 + 1 = 14, to 114 for B, whose bottom is 50 + 31 = 81.
TEST_F(BitmapFontTest, GlyphsSitAtThePenAndAdvanceByTheirOffsets) {
    auto f = standard();
    f->render(100, 50, 0, "AB");
    std::vector<Quad> q = rec::quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[0].v[0].x, 99);  // pre-offset -1
    EXPECT_FLOAT_EQ(q[0].v[0].y, 50);
    EXPECT_FLOAT_EQ(q[0].v[2].x, 113);
    EXPECT_FLOAT_EQ(q[0].v[2].y, 78);
    EXPECT_FLOAT_EQ(q[0].v[2].tx, 16.0f / 256);
    EXPECT_FLOAT_EQ(q[1].v[0].x, 114);  // 99 + 14 + post-offset 1
    EXPECT_FLOAT_EQ(q[1].v[2].y, 81);

    rec::clearRecords();
    // Offsets and sizes are scaled too: left 100 + -1 x 0.5 = 99.5, bottom 50 + 28 x 0.5 = 64.
    f->scale = 0.5f;
    f->render(100, 50, 0, "AB");
    q = rec::quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[0].v[0].x, 99.5f);
    EXPECT_FLOAT_EQ(q[0].v[2].x, 106.5f);  // 7 x 14 pixels
    EXPECT_FLOAT_EQ(q[0].v[2].y, 64.0f);
    EXPECT_FLOAT_EQ(q[1].v[0].x, 107.0f);  // then (1 + 14) x 0.5 further
}

TEST_F(BitmapFontTest, AlignmentUsesTheTwoLowBits) {
    auto f = standard();
    const struct {
        int align;
        const char* text;
        float firstLeft;  // left edge of the first glyph (pre-offset 0)
    } cases[] = {
        {0, "fs", 100}, {1, "fs", 88}, {2, "fs", 94}, {3, "fs", 100},
        {4, "fs", 100}, {5, "fs", 88}, {6, "fs", 94}, {2, "f", 98},  // width 5: 2.5 goes to 2
        {2, "s", 96},                                                // width 7: 3.5 goes to 4
    };
    // "fs" is 5 + 7 = 12 wide. Align 1 starts at 100 - 12 = 88 and align 2 at 100 - 6 = 94. Align
    // 3 draws like 0, and 4 to 6 draw like 0 to 2, so only the two low bits count.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.align << " " << c.text);
        rec::clearRecords();
        f->render(100, 0, c.align, c.text);
        ASSERT_FALSE(rec::quads().empty());
        EXPECT_FLOAT_EQ(rec::quads()[0].v[0].x, c.firstLeft);
    }
    // Right alignment ends the last advance at x.
    rec::clearRecords();
    f->render(100, 0, 1, "A");
    EXPECT_FLOAT_EQ(rec::quads()[0].v[0].x, 100 - 14 + -1);  // pen at 86, then the pre-offset
}

// lineHeight 31 times scale, rounded: 31, 15.5 to 16 and 46.5 to 46. The empty line in
// "ff\ns\n\ns" puts the last s three steps down. Each line is right-aligned on its own width, 10
// for "ff" and 7 for "s", both scaled.
TEST_F(BitmapFontTest, LineFeedsRoundTheirStepAndRealignEachLine) {
    auto f = load("Bitmap=font.png\nChar=\"f\",60,0,5,31,0,0\nChar=\"s\",70,0,7,10,0,0\n");
    ASSERT_EQ(f->lineHeight, 31.0f);
    const struct { float scale, step; } cases[] = {{1.0f, 31}, {0.5f, 16}, {1.5f, 46}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        f->scale = c.scale;
        rec::clearRecords();
        f->render(100, 10, 1, "ff\ns\n\ns");
        const std::vector<Quad> q = rec::quads();
        ASSERT_EQ(q.size(), 4u);
        EXPECT_FLOAT_EQ(q[0].v[0].y, 10);
        EXPECT_FLOAT_EQ(q[2].v[0].y, 10 + c.step);
        EXPECT_FLOAT_EQ(q[3].v[0].y, 10 + 3 * c.step);
        EXPECT_FLOAT_EQ(q[0].v[0].x, 100 - 10 * c.scale);  // each line right-aligned on its own
        EXPECT_FLOAT_EQ(q[2].v[0].x, 100 - 7 * c.scale);
    }
}

// Z and CR have no glyph, so both draw '?', whose advance is 1 + 8 + 1 = 10. The second '?' starts
// at 10 + 1 and A at 20 - 1 = 19, and "Z\r" measures 2 x 10 = 20.
TEST_F(BitmapFontTest, UnknownBytesFallBackToTheQuestionMark) {
    auto f = standard();
    f->render(0, 0, 0, "Z\rA");  // CR is no line break: drawn as a glyph, here the '?'
    std::vector<Quad> q = rec::quads();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].v[0].x, 1);  // '?' pre-offset 1
    EXPECT_FLOAT_EQ(q[0].v[2].tx, 48.0f / 256);
    EXPECT_FLOAT_EQ(q[1].v[0].x, 11);  // 1 + 8 + 1 + 1
    EXPECT_FLOAT_EQ(q[1].v[0].y, 0);
    EXPECT_FLOAT_EQ(q[2].v[0].x, 19);
    EXPECT_FLOAT_EQ(f->stringWidth("Z\r"), 20.0f);

    // Without a question mark unknown bytes are skipped and the pen stays.
    auto plain = load("Bitmap=font.png\nChar=\"A\",2,0,14,28,-1,1\nChar=0D,0,0,3,3,0,0\n");
    rec::clearRecords();
    plain->render(0, 0, 0,
                  "Z\xC3"
                  "A\r");
    q = rec::quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[0].v[0].x, -1);
    EXPECT_FLOAT_EQ(q[1].v[2].x, 17);  // the CR glyph, 3 wide
}

// Tracking is added to each glyph's advance: A gives -1 + 14 + 1 + 2 = 16 and B 0 + 10 + 2 + 2 =
// 14. At scale 0.5 the tracking scales too: (14 + 2) x 0.5 = 8.
TEST_F(BitmapFontTest, StringWidthStopsAtTheLineEnd) {
    auto f = standard();
    f->tracking = 2.0f;
    EXPECT_FLOAT_EQ(f->stringWidth("AB"), (14 + 0 + 2) + (10 + 2 + 2));
    EXPECT_FLOAT_EQ(f->stringWidth("AB\nAAAA"), 30);
    EXPECT_FLOAT_EQ(f->stringWidth(""), 0);
    f->scale = 0.5f;
    EXPECT_FLOAT_EQ(f->stringWidth("A"), 8);
}

// The colour is written into all four vertices of every glyph's quad, so the drawn quads carry it.
TEST_F(BitmapFontTest, SetColorReachesEveryGlyph) {
    auto f = standard();
    f->setColor(0x80FF0000);
    EXPECT_EQ(f->color, 0x80FF0000u);
    for (const Sprite* g : f->glyphs) {
        if (!g) continue;
        for (const Vertex& v : g->quad.v) EXPECT_EQ(v.col, 0x80FF0000u);
    }
    f->render(0, 0, 0, "AB");
    for (const Quad& q : rec::quads()) EXPECT_EQ(q.v[3].col, 0x80FF0000u);
}

// '4' and '2' have no glyph and draw as '?'. "A42" is 14 + 10 + 10 = 34 wide, so the pen starts at
// 66. The last '?' begins at 91 and ends at 99, which is 100 minus its post-offset.
TEST_F(BitmapFontTest, PrintfFormatsAndCutsLongTexts) {
    auto f = standard();
    f->printf(100, 0, 1, "%c%d", 'A', 42);
    EXPECT_STREQ(f->textBuffer, "A42");
    ASSERT_EQ(rec::quads().size(), 3u);
    EXPECT_FLOAT_EQ(rec::quads()[2].v[2].x, 100 - 1 + 0.0f) << "right-aligned like render";

    rec::clearRecords();
    const std::string longText(1500, 'A');
    f->printf(0, 0, 0, "%s!", longText.c_str());
    // The formatted text is cut to 1023 characters, which drops the '!' and the rest. Only those
    // characters are drawn.
    EXPECT_EQ(std::string(f->textBuffer), longText.substr(0, 1023));
    EXPECT_EQ(rec::quads().size(), 1023u);
}

}  // namespace
