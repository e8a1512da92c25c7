/*
 * Starts the picture and frame fields at zero and takes an engine reference, which the destructor
 * hands back through Release.
 */
#include "bodies/texture_sheet.h"

TextureSheet::TextureSheet()
    : reserved(0),
      frames(0),
      texture(0),
      frameHeight(0),
      frameWidth(0),
      engine(engineCreate(ENGINE_VERSION)) {}

TextureSheet::~TextureSheet() { engine->Release(); }
