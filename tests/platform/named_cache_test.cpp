// The engines' cache of objects by file name: sharing by count, and what a stale handle or
// a freed name leads to.
#include "common/named_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Picture {
    int id = 0;
};

TEST(NamedCache, ANameLoadedAgainSharesTheObjectUntilTheLastReferenceGoes) {
    platform::NamedCache<Picture> cache;
    std::vector<int> destroyed;
    const auto destroy = [&destroyed](Picture& p) { destroyed.push_back(p.id); };

    EXPECT_EQ(cache.take("Texture/Planet.png"), 0u) << "nothing loaded yet";
    const std::uint32_t planet = cache.add(Picture{1}, "Texture/Planet.png");
    ASSERT_NE(planet, 0u);
    EXPECT_EQ(cache.take("Texture/Planet.png"), planet);
    EXPECT_EQ(cache.take("Texture/Planet.png"), planet);
    EXPECT_EQ(cache.size(), 1u);

    struct Step {
        bool gone;
        std::size_t destroyedSoFar;
    };
    const Step releases[] = {{false, 0}, {false, 0}, {true, 1}, {false, 1}};
    for (const Step& s : releases) {
        EXPECT_EQ(cache.release(planet, destroy), s.gone);
        EXPECT_EQ(destroyed.size(), s.destroyedSoFar);
    }
    EXPECT_EQ(cache.get(planet), nullptr) << "a stale handle reaches nothing";
    EXPECT_EQ(cache.take("Texture/Planet.png"), 0u) << "the name is free again";

    const std::uint32_t again = cache.add(Picture{2}, "Texture/Planet.png");
    EXPECT_NE(again, planet) << "a new object gets a new handle, even in the same slot";
    EXPECT_EQ(cache.get(again)->id, 2);
    EXPECT_FALSE(cache.release(planet, destroy)) << "the old handle cannot free the new object";
    EXPECT_EQ(cache.get(again)->id, 2);
}

TEST(NamedCache, ObjectsWithoutANameAreNeverShared) {
    platform::NamedCache<Picture> cache;
    const std::uint32_t a = cache.add(Picture{1}, "");
    const std::uint32_t b = cache.add(Picture{2}, "");
    EXPECT_NE(a, b);
    EXPECT_EQ(cache.take(""), 0u);
    int destroyed = 0;
    EXPECT_TRUE(cache.release(a, [&destroyed](Picture&) { ++destroyed; }));
    EXPECT_EQ(cache.get(b)->id, 2);
    EXPECT_EQ(destroyed, 1);
}

TEST(NamedCache, ClearForgetsEveryObjectAndName) {
    platform::NamedCache<Picture> cache;
    const std::uint32_t a = cache.add(Picture{1}, "A.png");
    cache.add(Picture{2}, "B.png");
    int seen = 0;
    cache.forEach([&seen](std::uint32_t, Picture&) { ++seen; });
    EXPECT_EQ(seen, 2);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.get(a), nullptr);
    EXPECT_EQ(cache.take("A.png"), 0u);
}

// A loader asks failed() first, then take(), and stores what it loaded with add().
TEST(NamedCache, ANameThatFailedIsRememberedUntilTheDataFoldersChange) {
    platform::NamedCache<Picture> cache;
    EXPECT_FALSE(cache.failed("Planet.png")) << "never tried";
    EXPECT_EQ(cache.take("Planet.png"), 0u);
    EXPECT_FALSE(cache.failed("Other.png"));
    EXPECT_TRUE(cache.failed("Planet.png")) << "looked up and not stored: its load failed";

    // A pack attached since may hold it: it is tried again, and this time it loads.
    platform::dataFoldersChanged();
    EXPECT_FALSE(cache.failed("Planet.png"));
    EXPECT_EQ(cache.take("Planet.png"), 0u);
    const std::uint32_t planet = cache.add(Picture{1}, "Planet.png");
    EXPECT_FALSE(cache.failed("Planet.png"));

    // Loaded, freed and looked up again: the lookup alone is no failure.
    cache.release(planet, [](Picture&) {});
    EXPECT_EQ(cache.take("Planet.png"), 0u);
    cache.add(Picture{2}, "Planet.png");
    EXPECT_FALSE(cache.failed("Planet.png"));

    EXPECT_EQ(cache.take("Gone.png"), 0u);
    cache.clear();
    EXPECT_FALSE(cache.failed("Gone.png")) << "forgotten when the engine shuts down";
}

// settled() is the loader's first question: answered without reading the file when the name
// failed before or is loaded; otherwise the loader reads it.
TEST(NamedCache, SettledAnswersForAFailedOrLoadedNameOnly) {
    platform::NamedCache<Picture> cache;
    std::uint32_t handle = 99;
    EXPECT_FALSE(cache.settled("Sun.png", handle)) << "never tried: the loader reads it";
    EXPECT_EQ(handle, 0u);
    // Not stored: that load failed, and the next loader gives up at once.
    EXPECT_TRUE(cache.settled("Sun.png", handle));
    EXPECT_EQ(handle, 0u);

    EXPECT_FALSE(cache.settled("Moon.png", handle));
    const std::uint32_t moon = cache.add(Picture{1}, "Moon.png");
    EXPECT_TRUE(cache.settled("Moon.png", handle));
    EXPECT_EQ(handle, moon);
    EXPECT_FALSE(cache.release(moon, [](Picture&) {})) << "settled() counted one more reference";
    EXPECT_TRUE(cache.release(moon, [](Picture&) {}));

    platform::dataFoldersChanged();
    EXPECT_FALSE(cache.settled("Sun.png", handle)) << "a pack attached since may hold it";
}

TEST(NamedCache, BackslashesSeparateFoldersLikeSlashes) {
    struct Case {
        const char* name;
        const char* filed;
    };
    const Case cases[] = {
        {"Texture\\Planet.png", "Texture/Planet.png"},
        {"Media\\Sub\\Menu.mp3", "Media/Sub/Menu.mp3"},
        {"Black.tga", "Black.tga"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::normaliseName(c.name), c.filed) << c.name;
}

}  // namespace
