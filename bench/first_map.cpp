/* Waits for the first top-level window that a client maps on the X display
 * and prints the CLOCK_MONOTONIC time (seconds) at which the server reported
 * it. bench/run-all.sh starts it before the program and takes the difference
 * from the program's start as the time to the first window.
 *
 *   first_map [TIMEOUT_S]    prints "ready" once it watches, then the time;
 *                            exits 1 when no window came in time
 */
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>

static double Now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    const double timeout = argc > 1 ? atof(argv[1]) : 60.0;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "first_map: cannot open the display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    const double end = Now() + timeout;
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                printf("%.6f\n", Now());
                fflush(stdout);
                return 0;
            }
        }
        const double left = end - Now();
        if (left <= 0)
            return 1;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        struct timeval tv = { (time_t)left, (suseconds_t)((left - (double)(time_t)left) * 1e6) };
        select(fd + 1, &fds, NULL, NULL, &tv);
    }
}
