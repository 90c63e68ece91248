/* Input probe of the latency benchmark: sends keys and clicks the way a
   keyboard and a mouse do (XTEST) and watches a small region of the X screen
   for the first pixel that changes.

   velmar-input-probe       reads one command per line on standard input and
                            answers one line on standard output:

   find RRGGBB              "box X Y W H": the bounding box of that colour on
                            the screen, or "none"
   focus X Y                gives the keyboard to the top-level window at X,Y
                            and leaves the pointer there; "ok"
   key KEYSYM X Y W H MS    presses KEYSYM (an X keysym name, e.g. "a"),
                            waits up to MS ms for a pixel of the region to
                            change, releases it; "changed <µs>" (from the
                            press's send to the first change seen) or
                            "timeout"
   click X Y RX RY RW RH MS moves to X,Y and presses button 1; once the
                            press has settled, releases it and times the
                            first change of the region from the release
   frames X Y W H MS        watches the region for MS ms; "frames <n>": how
                            many times its content changed
   damage KEYSYM X Y MS     presses KEYSYM and sums for MS ms what the
                            program draws into its top-level window at X,Y
                            (the X server's damage reports): "damage <rects>
                            <pixels> <largest rectangle's pixels>", the area a
                            key costs on its way to the screen

   The region is read with XGetImage, one round trip per look, every
   POLL_US: the figure's resolution. Times are CLOCK_MONOTONIC. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { POLL_US = 250 };

static Display* display;
static Window root;
static int damage_event_base = -1;

static long long now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

static void pause_us(long us) {
  const struct timespec pause = {us / 1000000, (us % 1000000) * 1000};
  nanosleep(&pause, NULL);
}

/* A digest of the region's pixels: equal content, equal digest. */
static uint64_t region_digest(int x, int y, int w, int h) {
  XImage* image = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (!image) return 0;
  uint64_t digest = 1469598103934665603ULL;
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      digest ^= XGetPixel(image, col, row) & 0xffffff;
      digest *= 1099511628211ULL;
    }
  }
  XDestroyImage(image);
  return digest;
}

/* Microseconds from `since` to the first look at which the region differs
   from `before`, or -1 after `limit_ms`. */
static long long first_change(int x, int y, int w, int h, uint64_t before, long long since,
                              long limit_ms) {
  const long long give_up = since + limit_ms * 1000LL;
  for (;;) {
    const uint64_t digest = region_digest(x, y, w, h);
    const long long t = now_us();
    if (digest != before) return t - since;
    if (t > give_up) return -1;
    pause_us(POLL_US);
  }
}

static void find_colour(unsigned long colour) {
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  XImage* image = XGetImage(display, root, 0, 0, (unsigned)width, (unsigned)height, AllPlanes,
                            ZPixmap);
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; image && y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((XGetPixel(image, x, y) & 0xffffff) != colour) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (image) XDestroyImage(image);
  if (right < 0) {
    printf("none\n");
  } else {
    printf("box %d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
  }
}

static void focus_at(int x, int y) {
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XSync(display, False);
  /* The top-level window under the point: without a window manager nobody
     else hands the keyboard over. */
  Window child = None;
  int cx, cy;
  XTranslateCoordinates(display, root, root, x, y, &cx, &cy, &child);
  if (child != None) XSetInputFocus(display, child, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  printf("ok\n");
}

static void key(const char* name, int x, int y, int w, int h, long limit_ms) {
  const KeySym sym = XStringToKeysym(name);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
  if (!code) {
    printf("error unknown key %s\n", name);
    return;
  }
  const uint64_t before = region_digest(x, y, w, h);
  const long long sent = now_us();
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XFlush(display);
  const long long took = first_change(x, y, w, h, before, sent, limit_ms);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
  if (took < 0) {
    printf("timeout\n");
  } else {
    printf("changed %lld\n", took);
  }
}

static void click(int px, int py, int x, int y, int w, int h, long limit_ms) {
  XTestFakeMotionEvent(display, DefaultScreen(display), px, py, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  /* The press is not what is timed: let whatever it paints settle. */
  pause_us(60000);
  const uint64_t before = region_digest(x, y, w, h);
  const long long sent = now_us();
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  const long long took = first_change(x, y, w, h, before, sent, limit_ms);
  if (took < 0) {
    printf("timeout\n");
  } else {
    printf("changed %lld\n", took);
  }
}

static void damage(const char* name, int x, int y, long duration_ms) {
  const KeySym sym = XStringToKeysym(name);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
  Window window = None;
  int cx, cy;
  XTranslateCoordinates(display, root, root, x, y, &cx, &cy, &window);
  if (!code || window == None || damage_event_base < 0) {
    printf("error no key, window or damage extension\n");
    return;
  }
  const Damage handle = XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
  while (XPending(display)) {  // what was drawn before the key is not its cost
    XEvent event;
    XNextEvent(display, &event);
  }
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
  long rects = 0;
  long long pixels = 0, largest = 0;
  const long long end = now_us() + duration_ms * 1000LL;
  while (now_us() < end) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != damage_event_base + XDamageNotify) continue;
      const XDamageNotifyEvent* notify = (const XDamageNotifyEvent*)&event;
      const long long area = (long long)notify->area.width * notify->area.height;
      ++rects;
      pixels += area;
      if (area > largest) largest = area;
    }
    pause_us(1000);
  }
  XDamageDestroy(display, handle);
  XSync(display, False);
  printf("damage %ld %lld %lld\n", rects, pixels, largest);
}

static void frames(int x, int y, int w, int h, long duration_ms) {
  uint64_t last = region_digest(x, y, w, h);
  const long long end = now_us() + duration_ms * 1000LL;
  long changes = 0;
  while (now_us() < end) {
    const uint64_t digest = region_digest(x, y, w, h);
    if (digest != last) {
      ++changes;
      last = digest;
    }
    pause_us(POLL_US);
  }
  printf("frames %ld\n", changes);
}

int main(void) {
  display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "velmar-input-probe: cannot open display\n");
    return 2;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "velmar-input-probe: the X server has no XTEST\n");
    return 2;
  }
  int damage_error_base;
  if (!XDamageQueryExtension(display, &damage_event_base, &damage_error_base)) {
    damage_event_base = -1;
  }
  root = DefaultRootWindow(display);
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    char command[16] = "", name[64] = "";
    int a, b, c, d, e, f;
    long ms;
    if (sscanf(line, "%15s", command) != 1) continue;
    if (strcmp(command, "find") == 0 && sscanf(line, "%*s %63s", name) == 1) {
      find_colour(strtoul(name, NULL, 16) & 0xffffff);
    } else if (strcmp(command, "focus") == 0 && sscanf(line, "%*s %d %d", &a, &b) == 2) {
      focus_at(a, b);
    } else if (strcmp(command, "key") == 0 &&
               sscanf(line, "%*s %63s %d %d %d %d %ld", name, &a, &b, &c, &d, &ms) == 6) {
      key(name, a, b, c, d, ms);
    } else if (strcmp(command, "click") == 0 &&
               sscanf(line, "%*s %d %d %d %d %d %d %ld", &a, &b, &c, &d, &e, &f, &ms) == 7) {
      click(a, b, c, d, e, f, ms);
    } else if (strcmp(command, "damage") == 0 &&
               sscanf(line, "%*s %63s %d %d %ld", name, &a, &b, &ms) == 4) {
      damage(name, a, b, ms);
    } else if (strcmp(command, "frames") == 0 &&
               sscanf(line, "%*s %d %d %d %d %ld", &a, &b, &c, &d, &ms) == 5) {
      frames(a, b, c, d, ms);
    } else {
      printf("error %s", line);
    }
    fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
