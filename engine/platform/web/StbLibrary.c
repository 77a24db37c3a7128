/* The stb functions the engine calls, compiled into the browser module, which has no system
 * library to take them from. Pictures are PNG only: the game packages nothing else. The text's
 * glyphs and the test mode's PNG writer are in StbText.c, built for size. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
