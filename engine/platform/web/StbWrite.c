/* stb's PNG writer, for the test mode's screenshots: apart from the decoding in StbLibrary.c,
 * since only the decoding is worth building for speed. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
