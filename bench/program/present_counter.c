/* Preloaded into a program under measurement: counts SDL_GL_SwapWindow calls and, when
 * the program ends, writes to $TESSALY_BENCH_PRESENTS the number of presents, the wall
 * and CPU time from the first present to the end (start-up left out), and the time from
 * $TESSALY_BENCH_START_NS (the monotonic clock when the program was started) to the
 * first present that shows a picture: one whose back buffer is not black at a few
 * sample points (-1 when none did). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;

static double seconds(struct timespec t) { return (double)t.tv_sec + (double)t.tv_nsec / 1e9; }

static long presents;
static struct timespec wallStart, cpuStart;
static double firstPicture = -1;

#define GL_READ_FRAMEBUFFER 0x8CA8
#define GL_READ_FRAMEBUFFER_BINDING 0x8CAA
#define GL_PIXEL_PACK_BUFFER 0x88EB
#define GL_PIXEL_PACK_BUFFER_BINDING 0x88ED
#define GL_RGBA 0x1908
#define GL_UNSIGNED_BYTE 0x1401

typedef void (*GetIntegerv)(unsigned, int*);
typedef void (*BindTarget)(unsigned, unsigned);
typedef void (*ReadPixels)(int, int, int, int, unsigned, unsigned, void*);

static void* glFunction(const char* name) {
    static void* (*getProcAddress)(const char*);
    if (!getProcAddress) getProcAddress = (void* (*)(const char*))dlsym(RTLD_DEFAULT, "SDL_GL_GetProcAddress");
    return getProcAddress ? getProcAddress(name) : NULL;
}

/* Does the back buffer show something other than black? */
static int showsPicture(SDL_Window* window) {
    void (*drawableSize)(SDL_Window*, int*, int*) =
        (void (*)(SDL_Window*, int*, int*))dlsym(RTLD_DEFAULT, "SDL_GL_GetDrawableSize");
    GetIntegerv getIntegerv = (GetIntegerv)glFunction("glGetIntegerv");
    BindTarget bindFramebuffer = (BindTarget)glFunction("glBindFramebuffer");
    BindTarget bindBuffer = (BindTarget)glFunction("glBindBuffer");
    ReadPixels readPixels = (ReadPixels)glFunction("glReadPixels");
    if (!drawableSize || !getIntegerv || !bindFramebuffer || !bindBuffer || !readPixels) return 0;
    int w = 0, h = 0, readFramebuffer = 0, packBuffer = 0, shows = 0;
    drawableSize(window, &w, &h);
    getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    getIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    static const int samples[5][2] = {{1, 1}, {1, 3}, {3, 1}, {3, 3}, {2, 2}};
    for (int i = 0; i < 5 && !shows; ++i) {
        unsigned char rgba[4] = {0, 0, 0, 0};
        readPixels(w * samples[i][0] / 4, h * samples[i][1] / 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        shows = rgba[0] || rgba[1] || rgba[2];
    }
    bindFramebuffer(GL_READ_FRAMEBUFFER, (unsigned)readFramebuffer);
    bindBuffer(GL_PIXEL_PACK_BUFFER, (unsigned)packBuffer);
    return shows;
}

static void noteFirstPicture(SDL_Window* window) {
    const char* start = getenv("TESSALY_BENCH_START_NS");
    if (firstPicture >= 0 || !start || !showsPicture(window)) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    firstPicture = seconds(now) - (double)strtoll(start, NULL, 10) / 1e9;
}


void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*real)(SDL_Window*);
    if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (presents++ == 0) {
        clock_gettime(CLOCK_MONOTONIC, &wallStart);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
    }
    noteFirstPicture(window);
    real(window);
}

__attribute__((destructor)) static void report(void) {
    const char* file = getenv("TESSALY_BENCH_PRESENTS");
    if (!file || presents == 0) return;
    struct timespec wall, cpu;
    clock_gettime(CLOCK_MONOTONIC, &wall);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    FILE* out = fopen(file, "w");
    if (!out) return;
    fprintf(out, "%ld %.6f %.6f %.6f\n", presents, seconds(wall) - seconds(wallStart), seconds(cpu) - seconds(cpuStart),
            firstPicture);
    fclose(out);
}
