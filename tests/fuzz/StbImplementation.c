/* The stb code that the desktop game takes from the system library, compiled into the fuzz
 * targets so that the fuzzer sees its branches and the sanitizers its memory. Every picture
 * format is kept, as the system library has them: only the engine's own checks keep the others
 * out. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
