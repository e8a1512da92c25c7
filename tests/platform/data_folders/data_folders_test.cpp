// Where the desktop engine looks for a file or for Data.dat when several folders have one:
// the player's working folder wins over the copy beside the program, which wins over the
// installed data folder (DATA_FROM_BIN, relative to the program).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine.h"

namespace fs = std::filesystem;

namespace {

// Indexes both folders and kPlaceNames, so the three orders must match.
enum Place { Working, Beside, Installed };
const char* const kPlaceNames[] = {"working folder", "beside the program", "installed data folder"};

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A ZIP pack holding Probe.txt with `text`, made with the zip tool.
bool writePack(const fs::path& pack, const fs::path& scratch, const std::string& text) {
    writeFile(scratch / "Probe.txt", text);
    // zip runs inside scratch so the archive holds Probe.txt at its top level; zip adds to an
    // existing archive, which is why clear() removes each Data.dat beforehand.
    const std::string command = "cd '" + scratch.string() + "' && zip -q '" + pack.string() + "' Probe.txt";
    const bool ok = std::system(command.c_str()) == 0;
    // scratch goes whether or not zip succeeded, so no loose Probe.txt is left in the working
    // folder.
    fs::remove_all(scratch);
    return ok;
}

std::string load(Engine* engine, const char* name) {
    std::uint32_t size = 0;
    void* block = engine->Resource_Load(name, &size);
    if (!block) return "<null>";
    std::string bytes(static_cast<const char*>(block), size);
    engine->Resource_Free(block);
    return bytes;
}

// For {Beside, Installed} this gives "beside the program + installed data folder"; an empty list
// gives "nowhere".
std::string describe(const std::vector<Place>& holders) {
    std::string out;
    for (Place p : holders) out += std::string(out.empty() ? "" : " + ") + kPlaceNames[p];
    return out.empty() ? "nowhere" : out;
}

// The three folders: a fresh working folder, the test program's own folder and the data
// folder an installation puts beside its bin/.
class DataFolders : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
        folders[Working] = fs::temp_directory_path() / ("velkaro-folders-" + std::to_string(getpid()));
        folders[Beside] = program;
        // The installed folder is the program's folder joined with DATA_FROM_BIN and tidied by
        // lexically_normal.
        folders[Installed] = (program / DATA_FROM_BIN).lexically_normal();
        fs::create_directories(folders[Working]);
        fs::create_directories(folders[Installed]);
        fs::current_path(folders[Working]);
        // Clears whatever an earlier run left in the shared folders.
        clear();
    }
    void TearDown() override {
        // The working folder is left before it is removed.
        fs::current_path(previous);
        clear();
        fs::remove_all(folders[Working]);
    }
    // Only the probe folder and Data.dat go, since two of the folders are the program's own and
    // hold other files.
    void clear() {
        for (const fs::path& folder : folders) {
            fs::remove_all(folder / kProbeFolder);
            fs::remove(folder / "Data.dat");
        }
    }
    static constexpr const char* kProbeFolder = "probe";
    fs::path previous;
    fs::path folders[3];
};

TEST_F(DataFolders, LooseFilesComeFromTheFirstFolderThatHasThem) {
    struct Case {
        std::vector<Place> holders;
        std::string expected;
    };
    const Case cases[] = {
        {{Installed}, "installed data folder"},
        {{Beside, Installed}, "beside the program"},
        {{Working, Installed}, "working folder"},
        {{Working, Beside, Installed}, "working folder"},
        {{}, "<null>"},
    };
    for (const Case& c : cases) {
        clear();
        // Each copy holds its own place's name, so the loaded text tells which folder served it.
        for (Place p : c.holders) writeFile(folders[p] / kProbeFolder / "Probe.txt", kPlaceNames[p]);
        // Made after the case's files exist and released before the next case, so each case is
        // judged by its own engine.
        Engine* engine = engineCreate(ENGINE_VERSION);
        ASSERT_NE(engine, nullptr);
        // The backslash name reaches probe/Probe.txt in each folder.
        EXPECT_EQ(load(engine, "probe\\Probe.txt"), c.expected) << describe(c.holders);
        engine->Release();
    }
}

TEST_F(DataFolders, DataPackIsAttachedFromTheFirstFolderThatHasIt) {
    struct Case {
        std::vector<Place> holders;
        bool attached;
        std::string expected;
    };
    const Case cases[] = {
        {{Installed}, true, "installed data folder"},
        {{Beside, Installed}, true, "beside the program"},
        {{Working, Installed}, true, "working folder"},
        {{Working, Beside, Installed}, true, "working folder"},
        {{}, false, "<null>"},
    };
    for (const Case& c : cases) {
        clear();
        for (Place p : c.holders)
            ASSERT_TRUE(writePack(folders[p] / "Data.dat", folders[Working] / "scratch", kPlaceNames[p]))
                << "the zip tool is needed to make the packs";
        Engine* engine = engineCreate(ENGINE_VERSION);
        ASSERT_NE(engine, nullptr);
        // Each pack's Probe.txt names its folder, and writePack left no loose copy, so the text
        // shows which Data.dat was attached.
        EXPECT_EQ(engine->Resource_AttachPack("Data.dat"), c.attached) << describe(c.holders);
        EXPECT_EQ(load(engine, "Probe.txt"), c.expected) << describe(c.holders);
        engine->Release();
    }
}

}  // namespace
