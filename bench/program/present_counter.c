/* Preloaded into a program under measurement: counts SDL_GL_SwapWindow calls and, when
 * the program ends, writes to $TESSALY_BENCH_PRESENTS the number of presents and the
 * wall and CPU time from the first present to the end (start-up left out). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;

static long presents;
static struct timespec wallStart, cpuStart;

static double seconds(struct timespec t) { return (double)t.tv_sec + (double)t.tv_nsec / 1e9; }

void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*real)(SDL_Window*);
    if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (presents++ == 0) {
        clock_gettime(CLOCK_MONOTONIC, &wallStart);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
    }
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
    fprintf(out, "%ld %.6f %.6f\n", presents, seconds(wall) - seconds(wallStart), seconds(cpu) - seconds(cpuStart));
    fclose(out);
}
