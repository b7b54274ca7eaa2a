// Preloaded into a program, makes its run-time lookup of Xlib's XMapWindow as the next
// definition (dlsym with RTLD_NEXT) fail; every other lookup goes to the real dlsym.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <string.h>

void* dlsym(void* handle, const char* name) {
  static void* (*real_dlsym)(void*, const char*) = NULL;
  if (real_dlsym == NULL) {
    real_dlsym = (void* (*)(void*, const char*))dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
    if (real_dlsym == NULL) {
      real_dlsym = (void* (*)(void*, const char*))dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
    }
  }
  if (handle == RTLD_NEXT && strcmp(name, "XMapWindow") == 0) return NULL;
  return real_dlsym(handle, name);
}
