// The program's icon for desktop menus: the game's own sun, a planet on its orbit ring and
// the star field, on a rounded dark tile.
#pragma once

#include "image.h"

namespace datagen {

// A size x size picture; every size is drawn afresh so small icons stay sharp. A maskable
// icon fills the whole square (launchers cut their own shape from it) and draws the art
// smaller, inside the circle of 40 % of the size around the middle that every mask keeps.
Image appIcon(int size, bool maskable = false);

}  // namespace datagen
