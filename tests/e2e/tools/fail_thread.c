/* Preloaded by a test: threads with an 8 MiB stack cannot be created. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
  size_t size = 0;
  if (attr && pthread_attr_getstacksize(attr, &size) == 0 && size == 8u * 1024u * 1024u) {
    return EAGAIN;
  }
  create_fn real;
  /* POSIX's way to turn dlsym's object pointer into a function pointer. */
  *(void**)(&real) = dlsym(RTLD_NEXT, "pthread_create");
  return real(thread, attr, start, arg);
}
