/* Sanitizer builds only. A GL driver that fails to start (GALLIUM_DRIVER naming no driver, a
 * screen it cannot open) keeps some memory and is unloaded again; at exit the leak checker
 * then meets stacks in a library that is gone and cannot tell whose the memory is. Kept
 * loaded, the driver's frames keep its name, and tools/lsan.supp names the driver's library
 * alone: nothing of the game is hidden. Every other library closes as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

int dlclose(void* handle) {
    static int (*next)(void*) = 0;
    if (!next) {
        void* found = dlsym(RTLD_NEXT, "dlclose");
        memcpy(&next, &found, sizeof next);
    }
    struct link_map* map = 0;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        const char* name = strrchr(map->l_name, '/');
        name = name ? name + 1 : map->l_name;
        size_t length = strlen(name);
        if (length > 7 && strcmp(name + length - 7, "_dri.so") == 0) return 0;
    }
    return next(handle);
}
