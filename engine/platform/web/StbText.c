/* stb's glyph rasterizer and PNG writer, apart from the picture decoding in StbLibrary.c: a
 * label's text is drawn into its texture once, when it is set, and a picture is written only for
 * the test mode's screenshots, so neither is worth building for speed. */
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
