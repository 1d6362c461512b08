// The GL header for the browser build: WebGL2 is OpenGL ES 3.0, whose functions the browser
// provides directly, so no loader stands between.
#pragma once
#include <GLES3/gl3.h>
