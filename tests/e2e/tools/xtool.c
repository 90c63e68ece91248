/* X11 checks and requests for end-to-end tests.
   velmar-xtool close <window>  sends WM_DELETE_WINDOW, as a close button does
   velmar-xtool icon <window>   prints the icon's width, height, corner pixel
                                (hex RGB) and how many pixels are dark
   velmar-xtool net-icons <window>  the same, one line per _NET_WM_ICON entry
                                    (corner as hex ARGB, dark counts opaque pixels)
   velmar-xtool owner <selection>   prints the selection's owner window, 0 for none */
#include <X11/Xatom.h>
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

/* _NET_WM_ICON: width, height, then width * height ARGB pixels, repeated. Xlib
   hands 32-bit items back as longs. */
static int print_net_icons(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* data = NULL;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1L << 24,
                         False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &data) != Success ||
      !data || format != 32) {
    fprintf(stderr, "velmar-xtool: window has no _NET_WM_ICON\n");
    if (data) XFree(data);
    return 1;
  }
  const unsigned long* items = (const unsigned long*)data;
  unsigned long at = 0;
  while (at + 2 <= count) {
    unsigned long width = items[at], height = items[at + 1];
    at += 2;
    if (width * height > count - at) {
      fprintf(stderr, "velmar-xtool: truncated icon\n");
      XFree(data);
      return 1;
    }
    unsigned long dark = 0;
    for (unsigned long n = 0; n < width * height; ++n) {
      unsigned long p = items[at + n];
      unsigned sum = ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
      if (((p >> 24) & 255) == 255 && sum < 3 * 96) ++dark;
    }
    printf("%lu %lu %08lx %lu\n", width, height, items[at] & 0xffffffffUL, dark);
    at += width * height;
  }
  XFree(data);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: velmar-xtool close|icon|net-icons <window id> | owner <selection>\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "velmar-xtool: cannot open display\n");
    return 1;
  }
  if (strcmp(argv[1], "owner") == 0) {
    printf("0x%lx\n", XGetSelectionOwner(display, XInternAtom(display, argv[2], False)));
    XCloseDisplay(display);
    return 0;
  }
  Window window = (Window)strtoul(argv[2], NULL, 0);
  int status = 2;
  if (strcmp(argv[1], "close") == 0) status = close_window(display, window);
  if (strcmp(argv[1], "icon") == 0) status = print_icon(display, window);
  if (strcmp(argv[1], "net-icons") == 0) status = print_net_icons(display, window);
  XCloseDisplay(display);
  return status;
}
