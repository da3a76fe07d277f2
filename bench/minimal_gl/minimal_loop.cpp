/*
 * Opens a headless SDL window with an OpenGL 3.3 core context, uploads a generated RGBA texture
 * and draws it on a full-screen quad in a timed loop that returns frames per second.
 * minimalFramesPerSecond and runPacedMinimalProgram each fill a MinimalLoop and go through
 * runMinimalLoop. The first returns the rate; the second turns a negative result into exit status
 * 1. The loop runs either a fixed frame count or for a wall time, and can be paced on absolute
 * deadlines. Any setup failure prints its reason to stderr and returns -1.
 */
#include "minimal_loop.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/impl/gl_functions.h"

namespace tessaly::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kVertexShader = R"(#version 330 core
in vec2 position;
out vec2 uv;
void main() {
    uv = position * 0.5 + 0.5;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 uv;
uniform sampler2D image;
out vec4 result;
void main() { result = texture(image, uv); }
)";

}  // namespace

std::vector<uint8_t> testPattern(int width, int height) {
    // The size_t casts keep the product out of int range; 640 x 480 gives 1,228,800 bytes.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7 + i / 4096);
    return rgba;
}

double minimalFramesPerSecond(int frames, int width, int height, bool smooth) {
    MinimalLoop loop;
    loop.width = width;
    loop.height = height;
    loop.smooth = smooth;
    loop.frames = frames;
    return runMinimalLoop(loop);
}

double runMinimalLoop(const MinimalLoop& loop) {
    const int width = loop.width, height = loop.height;
    // The hint has to be in place before the video subsystem starts, so that the offscreen driver
    // is the one chosen.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return -1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("minimal", 0, 0, width, height, SDL_WINDOW_OPENGL);
    // With no window there is no context, and both failures are reported just below.
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    tessaly::gl::Functions gl;
    std::string error;
    if (!context || !tessaly::gl::load(gl, SDL_GL_GetProcAddress, error)) {
        std::fprintf(stderr, "OpenGL: %s\n", context ? error.c_str() : SDL_GetError());
        return -1;
    }
    SDL_GL_SetSwapInterval(loop.swapInterval);

    GLuint program = tessaly::gl::buildProgram(gl, kVertexShader, kFragmentShader, {"position"}, error);
    if (!program) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return -1;
    }
    gl.UseProgram(program);
    GLuint vertexArray = 0, buffer = 0, texture = 0;
    gl.GenVertexArrays(1, &vertexArray);
    gl.BindVertexArray(vertexArray);
    // Four clip-space corners in triangle-strip order cover the viewport; the vertex shader maps
    // them to uv 0..1.
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gl.GenBuffers(1, &buffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    const std::vector<uint8_t> pixels = testPattern(width, height);
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // The min filter is also set, because without mipmaps the default mipmapping min filter would
    // leave the texture incomplete.
    const GLint filter = loop.smooth ? GL_LINEAR : GL_NEAREST;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.Viewport(0, 0, width, height);
    // Waits for the setup uploads to finish so they are not counted in the timed loop.
    gl.Finish();

    const auto start = Clock::now();
    // A time of 2.5 s becomes an end 2,500,000 µs after start.
    const auto end = start + std::chrono::microseconds(int64_t(loop.seconds * 1e6));
    auto deadline = start;
    int frames = 0;
    // A positive frame count wins over the time. With both at zero, end equals start, no frame
    // runs and the result is 0.
    while (loop.frames > 0 ? frames < loop.frames : Clock::now() < end) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        SDL_GL_SwapWindow(window);
        gl.Flush();  // the offscreen swap flushes nothing
        ++frames;
        if (loop.framesPerSecond > 0) {
            // Deadlines build on the previous one, not on now, so a late frame shortens the next
            // wait instead of drifting. Integer microseconds: 50 gives 20000, and 30 gives 33333.
            deadline += std::chrono::microseconds(1000000 / loop.framesPerSecond);
            std::this_thread::sleep_until(deadline);
        }
    }
    // Waits for queued drawing before the clock stops, so all submitted frames are paid for.
    gl.Finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    gl.DeleteTextures(1, &texture);
    gl.DeleteBuffers(1, &buffer);
    gl.DeleteVertexArrays(1, &vertexArray);
    gl.DeleteProgram(program);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return frames / seconds;
}

int runPacedMinimalProgram(int width, int height, int fps, double seconds) {
    MinimalLoop loop;
    loop.width = width;
    loop.height = height;
    loop.framesPerSecond = fps;
    loop.swapInterval = 1;
    loop.seconds = seconds;
    return runMinimalLoop(loop) < 0 ? 1 : 0;
}

}  // namespace tessaly::bench
