/*
 * Maps each platform's key and mouse-button numbers to the game's key numbers: letters and digits
 * by arithmetic on their runs, the rest through small tables searched by find, with 0 for anything
 * not listed.
 */
#include "input/keys.h"

#include "engine.h"

namespace input {
namespace {

// Pairs one platform name, a number or a code string, with the game's key number.
template <typename Name>
struct Named {
    Name name;
    int key;
};

// A linear search in which the first match wins, so a name listed twice yields its first key, and
// an absent name yields 0.
template <typename Name, std::size_t N>
int find(const Named<Name> (&table)[N], Name name) {
    for (const Named<Name>& n : table)
        if (n.name == name) return n.key;
    return 0;
}

}  // namespace

int keyFromScancode(int scancode) {
    // Letters run from 4 (A), digits from 30 (1) to 39 (0).
    if (scancode >= 4 && scancode < 4 + 26) return 'A' + (scancode - 4);
    // This covers only 30..38, giving '1'..'9'; 39 is '0' and comes from the table below.
    if (scancode >= 30 && scancode < 39) return '1' + (scancode - 30);
    static constexpr Named<int> named[] = {
        {39, '0'},           {40, KEY_ENTER},  {88, KEY_ENTER},  {41, KEY_ESCAPE}, {44, KEY_SPACE},
        {42, KEY_BACKSPACE}, {43, KEY_TAB},    {80, KEY_LEFT},   {82, KEY_UP},     {79, KEY_RIGHT},
        {81, KEY_DOWN},      {225, KEY_SHIFT}, {229, KEY_SHIFT}, {224, KEY_CTRL},  {228, KEY_CTRL},
        {226, KEY_ALT},      {230, KEY_ALT},   {46, KEY_EQUALS}, {45, KEY_MINUS},  {87, KEY_ADD},
        {86, KEY_SUBTRACT},
    };
    return find(named, scancode);
}

int keyFromSdlButton(int button) {
    static constexpr Named<int> named[] = {{1, KEY_LBUTTON}, {2, KEY_MBUTTON}, {3, KEY_RBUTTON}};
    return find(named, button);
}

int keyFromCode(std::string_view code) {
    // The lengths must match exactly, so "KeyA" gives 'A' and "Digit7" gives '7', while "Key" or
    // "KeyAB" falls through to the table and yields 0.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return code[3];
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
    static constexpr Named<std::string_view> named[] = {
        {"Enter", KEY_ENTER},         {"NumpadEnter", KEY_ENTER},
        {"Escape", KEY_ESCAPE},       {"Space", KEY_SPACE},
        {"Backspace", KEY_BACKSPACE}, {"Tab", KEY_TAB},
        {"ArrowLeft", KEY_LEFT},      {"ArrowUp", KEY_UP},
        {"ArrowRight", KEY_RIGHT},    {"ArrowDown", KEY_DOWN},
        {"ShiftLeft", KEY_SHIFT},     {"ShiftRight", KEY_SHIFT},
        {"ControlLeft", KEY_CTRL},    {"ControlRight", KEY_CTRL},
        {"AltLeft", KEY_ALT},         {"AltRight", KEY_ALT},
        {"Equal", KEY_EQUALS},        {"Minus", KEY_MINUS},
        {"NumpadAdd", KEY_ADD},       {"NumpadSubtract", KEY_SUBTRACT},
    };
    return find(named, code);
}

int keyFromDomButton(int button) {
    static constexpr Named<int> named[] = {{0, KEY_LBUTTON}, {1, KEY_MBUTTON}, {2, KEY_RBUTTON}};
    return find(named, button);
}

}  // namespace input
