// The OpenGL both real renderers draw with: OpenGL 3.3 core through libepoxy on the desktop,
// OpenGL ES 3.0 (WebGL 2) in the browser. What they share is written against the calls the
// two have in common.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
