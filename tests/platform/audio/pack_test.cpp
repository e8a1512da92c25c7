// Files and packs on the desktop engine: where Resource_Load looks, backslash names,
// and damaged or missing packs.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/subsystems.h"
#include "engine.h"
#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

// Builds a 4 by 2 PNG in memory with stb_image_write, four bytes per pixel, so the tests can
// compare what the engine loads from the pack byte for byte with what went in.
std::string png4x2() {
    const std::uint32_t pixels[8] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF,
                                     0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    std::string out;
    // Each call of the callback appends its chunk to `out`; the last argument, 16, is the row
    // stride: 4 pixels of 4 bytes.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &out, 4, 2, 4, pixels, 16);
    return out;
}

// Folder layout shared by the tests: <root>/work is the working folder and holds Data.dat,
// packed from <root>/src.
struct PackFiles {
    fs::path root, work, src;
    // The exact bytes of Pic.png, kept so that loads from the pack can be compared with them.
    std::string picture = png4x2();
    // A long run of one byte, which zip compresses; the damaged-entry test checks that Notes.txt
    // is stored deflated.
    std::string notes = std::string(4000, 'n');

    // The order matters: Data.dat is zipped from src's Texture and Media before Notes.txt exists
    // there, so the pack holds Pic.png, Shared.txt and Snd.mp3 only, and Notes.zip holds Notes.txt
    // alone. The working folder gets its own Shared.txt and an Only.txt that the pack lacks, for
    // the search-order tests.
    PackFiles() {
        root = fixtures::makeTempFolder();
        work = root / "work";
        src = root / "src";
        fs::create_directories(work);
        fixtures::writeFile(src / "Texture/Pic.png", picture);
        fixtures::writeFile(src / "Texture/Shared.txt", "from pack");
        fixtures::writeTone(root / "snd.wav", 22050, 1, 0.2, 440, 0.5);
        // Through && a failed step skips the ones after it, so ok is true only if the MP3 encoding
        // and both zips succeeded.
        ok = fixtures::encodeMp3(root / "snd.wav", src / "Media/Snd.mp3") &&
             fixtures::makeZip(src, "Texture Media", work / "Data.dat");
        fixtures::writeFile(src / "Notes.txt", notes);
        ok = ok && fixtures::makeZip(src, "Notes.txt", root / "Notes.zip");
        fixtures::writeFile(work / "Texture/Shared.txt", "from folder");
        fixtures::writeFile(work / "Media/Only.txt", "only in the folder");
    }
    // Removes the whole tree, packs included, when the static in files() is destroyed at program
    // exit.
    ~PackFiles() { fs::remove_all(root); }
    // Read by every Resources SetUp; false stops each test there.
    bool ok = false;
};

// Made once, on first use, and shared by every test in the file, so lame and zip run a single
// time.
PackFiles& files() {
    static PackFiles f;
    return f;
}

// Gives "<null>" when Resource_Load returns nothing, so a failure reads plainly in EXPECT_EQ; a
// loaded block is copied, checked and freed before returning.
std::string load(Engine* engine, const char* name) {
    std::uint32_t size = 0;
    void* block = engine->Resource_Load(name, &size);
    if (!block) return "<null>";
    std::string bytes(static_cast<const char*>(block), size);
    // The block ends with one NUL past its size.
    EXPECT_EQ(static_cast<const char*>(block)[size], '\0') << name;
    engine->Resource_Free(block);
    return bytes;
}

// A fresh engine per test: the last Release unmounts every pack.
class Resources : public ::testing::Test {
protected:
    // Relative names now reach work/Texture and Data.dat; the old folder is kept so TearDown can
    // put it back for the next test.
    void SetUp() override {
        previous = fs::current_path();
        ASSERT_TRUE(files().ok) << "lame and zip are needed to make the fixtures";
        fs::current_path(files().work);
        engine = engineCreate(ENGINE_VERSION);
        ASSERT_NE(engine, nullptr);
    }
    // Releases only an engine that exists, since an ASSERT in SetUp can stop before engineCreate.
    void TearDown() override {
        if (engine) engine->Release();
        fs::current_path(previous);
    }
    Engine* engine = nullptr;
    fs::path previous;
};

// Pic.png exists only in the pack, so these loads prove the pack is read; the backslash and slash
// forms reach the same entry.
TEST_F(Resources, PackFilesAreFoundUnderBackslashNames) {
    ASSERT_TRUE(engine->Resource_AttachPack("Data.dat"));
    EXPECT_EQ(load(engine, "Texture\\Pic.png"), files().picture);
    EXPECT_EQ(load(engine, "Texture/Pic.png"), files().picture);
    EXPECT_EQ(load(engine, "Media\\Snd.mp3"), fixtures::readFile(files().src / "Media/Snd.mp3"));
    // The size out-parameter is optional.
    void* block = engine->Resource_Load("Texture\\Pic.png");
    ASSERT_NE(block, nullptr);
    engine->Resource_Free(block);
}

TEST_F(Resources, PictureAndSoundLoadFromThePack) {
    ASSERT_TRUE(engine->Resource_AttachPack("Data.dat"));
    engine->System_SetState(STATE_WINDOWED, true);
    ASSERT_TRUE(engine->System_Initiate());
    // 4 and 2 are the sizes png4x2 wrote.
    const HTexture texture = engine->Texture_Load("Texture\\Pic.png");
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(engine->Texture_GetWidth(texture), 4);
    EXPECT_EQ(engine->Texture_GetHeight(texture), 2);
    const HEffect effect = engine->Effect_Load("Media\\Snd.mp3");
    EXPECT_NE(effect, 0u);
    EXPECT_NE(engine->Effect_Play(effect), 0u);
    engine->Effect_Free(effect);
    engine->Texture_Free(texture);
    engine->System_Shutdown();
}

// A picture, sound or music name that failed to load is not read again while the data
// folders stay as they were; a pack attached since that holds it makes it load.
TEST_F(Resources, ANameThatFailedLoadsOnceAPackHoldingItIsAttached) {
    engine->System_SetState(STATE_WINDOWED, true);
    ASSERT_TRUE(engine->System_Initiate());
    const struct {
        const char* name;
        // Captureless lambdas convert to these plain function pointers, so one loop drives three
        // loaders whose handles are all taken as std::uint32_t.
        std::uint32_t (*load)(Engine*, const char*);
        void (*free)(Engine*, std::uint32_t);
    } loaders[] = {
        {"Texture\\Pic.png", [](Engine* e, const char* n) { return e->Texture_Load(n); },
         [](Engine* e, std::uint32_t h) { e->Texture_Free(h); }},
        {"Media\\Snd.mp3", [](Engine* e, const char* n) { return e->Effect_Load(n); },
         [](Engine* e, std::uint32_t h) { e->Effect_Free(h); }},
        {"Media\\Snd.mp3", [](Engine* e, const char* n) { return e->Stream_Load(n); },
         [](Engine* e, std::uint32_t h) { e->Stream_Free(h); }},
    };
    // Each failed load writes a log line; capturing stderr keeps them out of the test output, and
    // the text is thrown away after the loop.
    testing::internal::CaptureStderr();
    for (const auto& l : loaders) {
        // Nothing is attached and the working folder has neither file, so the first load fails;
        // the second checks the remembered failure still gives 0.
        EXPECT_EQ(l.load(engine, l.name), 0u) << l.name << ": not in the working folder";
        EXPECT_EQ(l.load(engine, l.name), 0u) << l.name << ": remembered as failed";
    }
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(engine->Resource_AttachPack("Data.dat"));
    for (const auto& l : loaders) {
        // The effect and the stream share Media\Snd.mp3, so attaching must clear the remembered
        // failure for both loaders.
        const std::uint32_t handle = l.load(engine, l.name);
        EXPECT_NE(handle, 0u) << l.name;
        l.free(engine, handle);
    }
    engine->System_Shutdown();
}

TEST_F(Resources, SearchOrderIsPacksThenWorkingFolderThenExecutableFolder) {
    const fs::path exeFolder = fs::read_symlink("/proc/self/exe").parent_path();
    // The process id keeps this folder apart from other runs that share the program's folder.
    const std::string folder = "velkaro-order-" + std::to_string(getpid());
    fixtures::writeFile(exeFolder / folder / "Both.txt", "beside the program");
    fixtures::writeFile(exeFolder / folder / "Beside.txt", "beside the program");
    fixtures::writeFile(files().work / folder / "Both.txt", "from folder");
    const std::string both = folder + "\\Both.txt";
    const std::string beside = folder + "\\Beside.txt";

    // Both.txt is in both places and the working folder wins; Beside.txt is only beside the
    // program, so the search goes on to that folder.
    EXPECT_EQ(load(engine, both.c_str()), "from folder");
    EXPECT_EQ(load(engine, beside.c_str()), "beside the program");
    EXPECT_EQ(load(engine, "Texture\\Shared.txt"), "from folder");
    ASSERT_TRUE(engine->Resource_AttachPack("Data.dat"));
    // After attaching, the pack's Shared.txt wins over the folder's, while Only.txt, missing from
    // the pack, still comes from the folder.
    EXPECT_EQ(load(engine, "Texture\\Shared.txt"), "from pack");
    EXPECT_EQ(load(engine, "Media\\Only.txt"), "only in the folder");

    fs::remove_all(exeFolder / folder);
    fs::remove_all(files().work / folder);
}

TEST_F(Resources, PackBesideTheExecutableIsAttached) {
    const fs::path exeFolder = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string packName = "velkaro-pack-" + std::to_string(getpid()) + ".dat";
    // The copy's name exists only beside the program, so the attach can succeed only by looking
    // there.
    fs::copy_file(files().work / "Data.dat", exeFolder / packName);
    EXPECT_TRUE(engine->Resource_AttachPack(packName.c_str()));
    EXPECT_EQ(load(engine, "Texture\\Pic.png"), files().picture);
    fs::remove(exeFolder / packName);
}

TEST_F(Resources, MissingPackLeavesTheWorkingFolder) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine->Resource_AttachPack("Absent.dat"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Absent.dat"), std::string::npos);
    EXPECT_EQ(load(engine, "Texture\\Shared.txt"), "from folder");
    // Pic.png exists only in Data.dat, so with no pack attached it is not found.
    EXPECT_EQ(load(engine, "Texture\\Pic.png"), "<null>");
}

TEST_F(Resources, MissingFilesGiveNullAndALogLine) {
    ASSERT_TRUE(engine->Resource_AttachPack("Data.dat"));
    // A plain missing name, one in an existing folder, the folder itself with and without a
    // trailing backslash, and a name whose .. steps climb above the data root.
    for (const char* name :
         {"Missing.png", "Texture\\Missing.png", "Texture", "Texture\\", "Media\\..\\..\\Missing.png"}) {
        testing::internal::CaptureStderr();
        // Any nonzero start shows that a failed load sets size to 0.
        std::uint32_t size = 123;
        void* block = engine->Resource_Load(name, &size);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(block, nullptr) << name;
        EXPECT_EQ(size, 0u) << name;
        EXPECT_NE(log.find(name), std::string::npos) << name << ": " << log;
        engine->Resource_Free(block);
    }
    EXPECT_EQ(engine->Resource_Load(nullptr), nullptr);
}

// A damaged pack is refused with a log line, or its damaged entry fails to load; nothing
// crashes and the working folder still serves.
TEST_F(Resources, DamagedPacksAreRefused) {
    const std::string zip = fixtures::readFile(files().work / "Data.dat");
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Bytes that are no zip at all, an empty file, a pack cut in half, one short of its last 10
    // bytes, and one whose last 60 bytes, where the end-of-central-directory record lies, are
    // zeroed.
    const std::vector<Case> cases = {
        {"noise", fixtures::noise(5000, 7)},
        {"empty", ""},
        {"first half", zip.substr(0, zip.size() / 2)},
        {"last bytes cut", zip.substr(0, zip.size() - 10)},
        {"central directory zeroed", zip.substr(0, zip.size() - 60) + std::string(60, '\0')},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("Bad-") + c.what + ".dat";
        fixtures::writeFile(files().work / name, c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(engine->Resource_AttachPack(name.c_str())) << c.what;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(name), std::string::npos) << c.what;
        // After each refusal the working folder still serves Shared.txt.
        EXPECT_EQ(load(engine, "Texture\\Shared.txt"), "from folder") << c.what;
        fs::remove(files().work / name);
    }
    testing::internal::CaptureStderr();
    // Data.dat is the sound pack, yet attaching it with a password fails with a log line about the
    // password.
    EXPECT_FALSE(engine->Resource_AttachPack("Data.dat", "secret"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("password"), std::string::npos);
}

TEST_F(Resources, DamagedEntryGivesNullAndALogLine) {
    // Overwrite the compressed data of the only entry: the pack mounts, the entry can't be
    // inflated.
    std::string zip = fixtures::readFile(files().root / "Notes.zip");
    ASSERT_GT(zip.size(), 30u);
    // Reads a little-endian 16-bit field at `at`, as ZIP stores its numbers.
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(zip[at + 1])) << 8;
    };
    // Offset 8 of the local file header is the compression method; 8 is deflate.
    ASSERT_EQ(u16(8), 8u) << "Notes.txt is expected deflated";
    // The data follows the 30-byte header, the name (length at offset 26) and the extra field
    // (length at offset 28); for the 9-byte Notes.txt with no extra field that is 39.
    const std::size_t data = 30 + u16(26) + u16(28);
    // Only the compressed data is spoiled, at most 16 bytes and never past the end; the central
    // directory stays whole, so the pack still mounts.
    for (std::size_t i = data; i < data + 16 && i < zip.size(); ++i) zip[i] = '\xFF';
    fixtures::writeFile(files().work / "Damaged.zip", zip);

    ASSERT_TRUE(engine->Resource_AttachPack("Damaged.zip"));
    testing::internal::CaptureStderr();
    // Notes.txt is in no folder, so the null comes from the entry failing to inflate.
    EXPECT_EQ(load(engine, "Notes.txt"), "<null>");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Notes.txt"), std::string::npos);
    fs::remove(files().work / "Damaged.zip");
}

TEST_F(Resources, PackInMemory) {
    const std::string zip = fixtures::readFile(files().work / "Data.dat");
    ASSERT_TRUE(desktop::mountPackMemory("memory.zip", zip.data(), zip.size()));
    std::vector<std::string> names = desktop::packFileNames();
    // Sorted so the check does not depend on the order the pack lists its entries in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Media/Snd.mp3", "Texture/Pic.png", "Texture/Shared.txt"}));
    std::string bytes;
    EXPECT_TRUE(desktop::readResource("Texture\\Pic.png", bytes));
    EXPECT_EQ(bytes, files().picture);
    // Unmounted by the name it was mounted under; Shared.txt then comes from the working folder
    // again.
    EXPECT_TRUE(desktop::unmountPack("memory.zip"));
    EXPECT_TRUE(desktop::readResource("Texture\\Shared.txt", bytes));
    EXPECT_EQ(bytes, "from folder");

    const std::string noise = fixtures::noise(3000, 3);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(desktop::mountPackMemory("noise.zip", noise.data(), noise.size()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("noise.zip"), std::string::npos);
}

}  // namespace
