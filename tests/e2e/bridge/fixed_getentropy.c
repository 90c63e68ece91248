/* Preloaded by the bridge tests: the first 16-byte draw of the process (the
 * invoke key) returns the bytes 0, 1, ..., 15, so a test page can forge
 * requests with the right key. Every other draw is the real random source,
 * and child processes (the web content) start without the preload. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdlib.h>

static int fixed_draw_used = 0;

__attribute__((constructor)) static void drop_preload_for_children(void) { unsetenv("LD_PRELOAD"); }

int getentropy(void* buffer, size_t length) {
  if (!fixed_draw_used && length == 16) {
    fixed_draw_used = 1;
    for (size_t i = 0; i < length; ++i) ((unsigned char*)buffer)[i] = (unsigned char)i;
    return 0;
  }
  int (*real)(void*, size_t);
  /* POSIX's way to turn dlsym's object pointer into a function pointer. */
  *(void**)(&real) = dlsym(RTLD_NEXT, "getentropy");
  return real(buffer, length);
}
