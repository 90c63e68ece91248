/* X11 checks and requests for end-to-end tests.
   velmar-xtool close <window>  sends WM_DELETE_WINDOW, as a close button does
   velmar-xtool icon <window>   prints the icon's width, height, corner pixel
                                (hex RGB) and how many pixels are dark */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int close_window(Display* display, Window window) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

/* Without a window manager GTK puts the icon into WM_HINTS as a pixmap. */
static int print_icon(Display* display, Window window) {
  XWMHints* hints = XGetWMHints(display, window);
  if (!hints || !(hints->flags & IconPixmapHint)) {
    fprintf(stderr, "velmar-xtool: window has no icon\n");
    return 1;
  }
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  XGetGeometry(display, hints->icon_pixmap, &root, &x, &y, &width, &height, &border, &depth);
  XImage* image = XGetImage(display, hints->icon_pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "velmar-xtool: cannot read the icon\n");
    return 1;
  }
  unsigned long dark = 0;
  for (unsigned row = 0; row < height; ++row) {
    for (unsigned column = 0; column < width; ++column) {
      unsigned long pixel = XGetPixel(image, (int)column, (int)row);
      unsigned sum = ((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255);
      if (sum < 3 * 96) ++dark;
    }
  }
  printf("%u %u %06lx %lu\n", width, height, XGetPixel(image, 0, 0) & 0xffffff, dark);
  XDestroyImage(image);
  XFree(hints);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: velmar-xtool close|icon <window id>\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "velmar-xtool: cannot open display\n");
    return 1;
  }
  Window window = (Window)strtoul(argv[2], NULL, 0);
  int status = 2;
  if (strcmp(argv[1], "close") == 0) status = close_window(display, window);
  if (strcmp(argv[1], "icon") == 0) status = print_icon(display, window);
  XCloseDisplay(display);
  return status;
}
