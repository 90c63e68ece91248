/* Start-up probe: starts a program and watches the X screen until the page's
   colour shows at the sample points, i.e. until the program's first visible
   paint of the page.

   velmar-paint-probe RRGGBB program [args...]

   Prints "start <ns>", "pid <pid>" and, once painted, "paint <ns>" (wall clock
   in nanoseconds, comparable with the page's Date.now()), then waits for the
   program and exits with its status. Prints "nopaint" instead after 30 s. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static pid_t child;

static void forward(int signal_number) {
  if (child > 0) kill(child, signal_number);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: velmar-paint-probe RRGGBB program [args...]\n");
    return 2;
  }
  const unsigned long colour = strtoul(argv[1], NULL, 16) & 0xffffff;
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "velmar-paint-probe: cannot open display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  /* Three points across the middle of the screen: every window under test
     covers them, and a page paint fills them all at once. */
  const int points[3][2] = {
      {width / 2, height / 2}, {width / 3, height / 2}, {2 * width / 3, height / 2}};

  signal(SIGTERM, forward);
  signal(SIGINT, forward);
  const long long start = now_ns();
  child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    perror("velmar-paint-probe: exec");
    _exit(127);
  }
  printf("start %lld\npid %d\n", start, (int)child);
  fflush(stdout);

  const long long give_up = start + 30LL * 1000000000LL;
  int status = 0;
  for (;;) {
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    int matching = 0;
    for (int i = 0; i < 3; ++i) {
      XImage* image =
          XGetImage(display, root, points[i][0], points[i][1], 1, 1, AllPlanes, ZPixmap);
      if (image) {
        if ((XGetPixel(image, 0, 0) & 0xffffff) == colour) ++matching;
        XDestroyImage(image);
      }
    }
    const long long t = now_ns();
    if (matching == 3) {
      printf("paint %lld\n", t);
      fflush(stdout);
      break;
    }
    if (t > give_up) {
      printf("nopaint\n");
      fflush(stdout);
      break;
    }
    /* 4 ms between looks: fine enough for the figures, cheap for the machine. */
    const struct timespec pause = {0, 4000000};
    nanosleep(&pause, NULL);
  }
  XCloseDisplay(display);
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
