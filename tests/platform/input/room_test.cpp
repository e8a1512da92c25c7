// The input room: the frame's record, written to bytes and read back, and one pointer that
// behaves the same way whichever devices take turns.
#include "input/room.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine.h"

namespace {

using input::InputRecord;
using input::kRecordBytes;
using input::PadState;
using input::Room;

InputRecord roundTrip(const InputRecord& record) {
    std::array<std::uint8_t, kRecordBytes> bytes{};
    input::writeRecord(record, bytes);
    InputRecord back;
    EXPECT_TRUE(input::readRecord(bytes, back));
    return back;
}

TEST(InputRecord, KeysOutsideTheGamesNumbersHaveNoPlace) {
    input::KeySet keys;
    for (int key : {-1, 0, 256, 100000}) {
        keys.set(key, true);
        EXPECT_FALSE(keys.has(key)) << key;
    }
    for (int key = 0; key < 256; ++key)
        EXPECT_FALSE(keys.has(key)) << key << " was set by a key out of range";
    keys.set(255, true);
    keys.set(64, true);
    EXPECT_TRUE(keys.has(255));
    EXPECT_TRUE(keys.has(64));
    EXPECT_FALSE(keys.has(63));
    keys.set(64, false);
    EXPECT_FALSE(keys.has(64));
    EXPECT_TRUE(keys.has(255));
}

TEST(InputRecord, ReadsBackExactlyWhatWasWritten) {
    InputRecord plain;
    InputRecord busy;
    for (int key = 1; key < 256; key += 3) busy.held.set(key, true);
    busy.pressed.set(KEY_LBUTTON, true);
    busy.pressed.set(255, true);
    busy.padKeys.set(KEY_ENTER, true);
    busy.pointerX = 799.9999f;
    busy.pointerY = 0.1f;
    busy.wheel = -7;
    InputRecord corner;
    corner.pointerX = 800.0f;
    corner.pointerY = 600.0f;
    corner.wheel = std::numeric_limits<std::int32_t>::min();
    for (const InputRecord& r : {plain, busy, corner}) EXPECT_TRUE(roundTrip(r) == r);
}

// The bytes are the same on every machine: a replay made on one build plays on another.
TEST(InputRecord, BytesAreLittleEndianInAFixedOrder) {
    InputRecord r;
    r.held.set(1, true);       // bit 1 of the first byte
    r.pressed.set(65, true);   // bit 1 of the 9th byte of the second set
    r.padKeys.set(255, true);  // the top bit of the last byte of the third set
    r.pointerX = 1.0f;         // 0x3f800000
    r.pointerY = 0.0f;
    r.wheel = -2;
    std::array<std::uint8_t, kRecordBytes> bytes{};
    input::writeRecord(r, bytes);
    std::array<std::uint8_t, kRecordBytes> expected{};
    expected[0] = 0x02;
    expected[32 + 8] = 0x02;
    expected[64 + 31] = 0x80;
    expected[98] = 0x80;
    expected[99] = 0x3f;
    for (std::size_t i = 104; i < 108; ++i) expected[i] = i == 104 ? 0xfe : 0xff;
    EXPECT_EQ(bytes, expected);
}

TEST(InputRecord, BytesWithAPointerOutsideThePictureAreNoRecord) {
    struct Case {
        const char* what;
        float x, y;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"not a number", nan, 10}, {"infinite", 10, inf},    {"left of it", -0.5f, 10},
        {"below it", 10, 600.5f},  {"right of it", 801, 10}, {"far away", 1e30f, -1e30f},
    };
    InputRecord kept;
    kept.pointerX = 12.0f;
    kept.wheel = 3;
    for (const Case& c : cases) {
        InputRecord bad;
        bad.pointerX = c.x;
        bad.pointerY = c.y;
        std::array<std::uint8_t, kRecordBytes> bytes{};
        input::writeRecord(bad, bytes);
        InputRecord read = kept;
        EXPECT_FALSE(input::readRecord(bytes, read)) << c.what;
        EXPECT_TRUE(read == kept) << c.what << ": the record was changed";
    }
}

TEST(InputRoom, KeysHeldPressedAndTurnedWithinAFrame) {
    Room room;
    room.key(KEY_UP, true);
    room.key(KEY_ENTER, true);  // a tap within one frame
    room.key(KEY_ENTER, false);
    room.key(0, true);
    room.wheel(2);
    room.wheel(-3);
    InputRecord r = room.record();
    EXPECT_TRUE(r.keyDown(KEY_UP));
    EXPECT_TRUE(r.keyDown(KEY_ENTER)) << "a tap shorter than a frame reads as held for the frame";
    EXPECT_FALSE(r.held.has(KEY_ENTER));
    EXPECT_EQ(r.wheel, -1);

    room.frameDone();
    r = room.record();
    EXPECT_TRUE(r.keyDown(KEY_UP)) << "held on into the next frame";
    EXPECT_FALSE(r.keyDown(KEY_ENTER));
    EXPECT_EQ(r.wheel, 0);

    room.key(KEY_SPACE, true);
    room.wheel(1);
    room.releaseAll();
    r = room.record();
    for (int key : {KEY_UP, KEY_SPACE}) EXPECT_FALSE(r.keyDown(key)) << key;
    EXPECT_EQ(r.wheel, 0);
}

TEST(InputRoom, WhatThePadsHoldJoinsTheRecordAndGoesWithThem) {
    Room room;
    PadState pad;
    pad.start = true;
    pad.rightTrigger = 1.0f;
    room.padsRead(std::span(&pad, 1), 0.01f);
    InputRecord r = room.record();
    EXPECT_TRUE(r.keyDown(KEY_P));
    EXPECT_TRUE(r.padKeys.has(KEY_EQUALS));
    EXPECT_FALSE(r.held.has(KEY_P)) << "the pad's keys are not the keyboard's";
    room.frameDone();
    EXPECT_TRUE(room.record().keyDown(KEY_P)) << "held as long as the pad holds it";
    room.padsRead({}, 0.01f);
    EXPECT_FALSE(room.record().keyDown(KEY_P)) << "a pad pulled out lets go";
}

// One pointer, whichever device moves it: a mouse's motion puts it where the mouse is, a
// pad's stick moves it on from where it is, and a mouse that stays still never takes it
// back. Where the game sets it, the system's pointer goes there too on the desktop; in a
// browser the room keeps the difference, and the mouse moves the pointer on from there.
TEST(InputRoom, ThePointerBehavesAlikeWhenDevicesTakeTurns) {
    enum Kind { Mouse, Pad, GameSets };
    struct Step {
        const char* what;
        Kind kind;
        float x, y;  // Mouse: where it is; Pad: the stick's tilt over 0.1 s; GameSets: the point
        float expectX, expectY;
    };
    // At full tilt the pad crosses the picture in a second: 80 x 60 in 0.1 s.
    const std::vector<Step> shared = {
        {"the mouse moves", Mouse, 100, 100, 100, 100},
        {"the pad moves it on", Pad, 1, 0, 180, 100},
        {"the mouse clicks where it is", Mouse, 100, 100, 180, 100},
        {"the pad moves it on again", Pad, 0, 1, 180, 160},
        {"the mouse moves: the pointer is where the mouse is", Mouse, 110, 100, 110, 100},
        {"the pad at an edge holds it there", Pad, -1, 0, 30, 100},
        {"and no further", Pad, -1, 0, 0, 100},
        {"the mouse moves", Mouse, 120, 90, 120, 90},
    };
    struct Build {
        const char* name;
        bool systemFollows;
        std::vector<Step> steps;
    };
    const Build builds[] = {
        {"desktop",
         true,
         {
             {"the game sets it", GameSets, 300, 250, 300, 250},
             {"the mouse moves on from there", Mouse, 310, 240, 310, 240},
             {"the pad moves it on", Pad, 1, 0, 390, 240},
             {"the mouse moves: the pointer is where the mouse is", Mouse, 311, 240, 311, 240},
         }},
        {"browser",
         false,
         {
             {"the game sets it", GameSets, 300, 250, 300, 250},
             {"the mouse moves on from there", Mouse, 130, 80, 310, 240},
             {"the pad moves it on", Pad, 1, 0, 390, 240},
             {"the mouse stays still", Mouse, 130, 80, 390, 240},
             {"the mouse moves: the pointer is where the mouse is", Mouse, 131, 80, 311, 240},
         }},
    };
    for (const Build& build : builds) {
        Room room;
        std::vector<Step> steps = shared;
        steps.insert(steps.end(), build.steps.begin(), build.steps.end());
        for (const Step& s : steps) {
            input::GamePointer& pointer = room.pointer();
            switch (s.kind) {
                case Mouse:
                    pointer.moveTo({s.x, s.y});
                    break;
                case Pad: {
                    PadState pad;
                    pad.leftX = s.x;
                    pad.leftY = s.y;
                    room.padsRead(std::span(&pad, 1), 0.1f);
                    break;
                }
                case GameSets:
                    pointer.set(s.x, s.y);
                    if (build.systemFollows) pointer.followedBySystemPointer();
                    break;
            }
            const InputRecord r = room.record();
            EXPECT_FLOAT_EQ(r.pointerX, s.expectX) << build.name << ": " << s.what;
            EXPECT_FLOAT_EQ(r.pointerY, s.expectY) << build.name << ": " << s.what;
        }
    }
}

// The game reads the pointer as a whole picture pixel, from every device and after it set
// the pointer itself; its rules compare the pointer with the whole pixel of the frame
// before, so a fraction would make a still mouse read as moving. A pad or a finger keeps the
// fraction inside, so that slow motion adds up.
TEST(InputRoom, TheGameReadsThePointerInWholePixels) {
    // The desktop in full screen on a 1024 x 768 screen: the picture shown 1.28 times as large.
    const input::WindowSize fullScreen{1024, 768, 1024, 768};
    struct Step {
        const char* what;
        std::function<void(Room&)> act;
        float expectX, expectY;
    };
    const Step steps[] = {
        {"a mouse in full screen, at a window pixel between two picture pixels",
         [&](Room& r) { r.pointer().moveTo(input::windowToPicture(513, 385, fullScreen)); }, 401, 301},
        {"the same mouse one window pixel on",
         [&](Room& r) { r.pointer().moveTo(input::windowToPicture(514, 386, fullScreen)); }, 402, 302},
        {"the bottom-right window pixel",
         [&](Room& r) { r.pointer().moveTo(input::windowToPicture(1023, 767, fullScreen)); }, 799, 599},
        {"the game sets it between pixels: the nearest whole one",
         [](Room& r) {
             r.pointer().set(123.25f, 456.5f);
             r.pointer().followedBySystemPointer();
         },
         123, 457},
        {"the game sets it outside the picture: held to the edge",
         [](Room& r) {
             r.pointer().set(-50.0f, 9000.0f);
             r.pointer().followedBySystemPointer();
         },
         0, 600},
        {"the game sets it at a whole pixel",
         [](Room& r) {
             r.pointer().set(100.0f, 100.0f);
             r.pointer().followedBySystemPointer();
         },
         100, 100},
        {"a pad moves it by 0.3 px: still the same pixel", [](Room& r) { r.pointer().step(0.3f, 0.3f); }, 100,
         100},
        {"another 0.3 px: the fraction added up", [](Room& r) { r.pointer().step(0.3f, 0.3f); }, 101, 101},
        {"eight steps more",
         [](Room& r) {
             for (int i = 0; i < 8; ++i) r.pointer().step(0.3f, -0.3f);
         },
         103, 98},
        {"a page's canvas shown at 1000 x 750", [](Room& r) { r.pointer().move(333.3f, 250.1f, 1000, 750); },
         267, 200},
        {"a finger lands: the pointer stays", [](Room& r) { r.pointer().anchor(10.0f, 10.0f, 800, 600); },
         267, 200},
        {"and drags by 0.4 px", [](Room& r) { r.pointer().move(10.4f, 10.4f, 800, 600); }, 267, 200},
        {"and on by 0.6 px", [](Room& r) { r.pointer().move(11.0f, 11.0f, 800, 600); }, 268, 201},
    };
    Room room;
    for (const Step& s : steps) {
        s.act(room);
        const InputRecord r = room.record();
        EXPECT_EQ(r.pointerX, s.expectX) << s.what;
        EXPECT_EQ(r.pointerY, s.expectY) << s.what;
        EXPECT_EQ(room.pointer().x(), r.pointerX) << s.what;
        EXPECT_EQ(room.pointer().y(), r.pointerY) << s.what;
    }
}

}  // namespace
