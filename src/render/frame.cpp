/*
 * Drives each tick's drawing. renderFrame first advances the per-frame state the game depends on:
 * the effects warm-up, perspective scales, the action text and pointer parking. With a canvas it
 * then renders the mirror pictures, the scene target and the device pass. powerTimerRender draws
 * either the scene or the interface, chosen by render.scenePass, which advanceFrameState sets to
 * true and the target and device passes switch. The two scene targets alternate by frameParity:
 * the tick writes the one at parity^1 while the device shows the one at parity, and finishFrame
 * flips the parity afterwards.
 */
#include "render/frame.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "render/effects.h"
#include "render/interface.h"
#include "render/layer_hooks.h"
#include "render/mirrors.h"
#include "render/sprites.h"
#include "render/targets.h"
#include "script/effect_switches.h"
#include "world/lookup.h"

namespace tessaly {

namespace {

constexpr Colour kBlack = 0xFF000000;
constexpr Colour kWhite = 0xFFFFFFFF;
constexpr Colour kTransparentBlack = 0x00000000;
constexpr Colour kTransparentWhite = 0x00FFFFFF;
// Two targets so one can be drawn into while the other, finished on the previous tick, is shown.
constexpr int kSceneTargets = 2;
// The effects path is shown from the fourth frame after it went on.
constexpr int kWarmupFrames = 2;

bool skippingCutscene(const Engine& engine) { return engine.cutmode.active && engine.cutmode.skipping; }

bool sceneHiddenByMenu(const Engine& engine) { return engine.sim.menuOpen && engine.render.menuHidesScene; }

Rroom* shownRoom(Engine& engine) {
    // The "leer" screen state shows no room, as does an invalid currentRoom; callers then skip the
    // scene.
    if (engine.screenState == "leer" || !engine.rooms.valid(engine.currentRoom)) return nullptr;
    return &engine.rooms[engine.currentRoom];
}

// Target size by game height: the smallest that holds the picture.
struct TargetSize {
    int maxHeight, width, height;
};
// startRendering takes the first entry whose maxHeight is at least the game height: 200 gives
// 512x256, 480 gives 1024x512, 600 gives 1024x1024. The INT_MAX row means one always matches.
constexpr TargetSize kTargetSizes[] = {{256, 512, 256}, {512, 1024, 512}, {INT_MAX, 1024, 1024}};

// ---- Scene pass ----

void setSceneClip(Engine& engine, Canvas& canvas) {
    const RenderState& r = engine.render;
    const int w = engine.gameWidth, h = engine.gameHeight;
    // Clips to the part of the game area the sliding room covers. With width 640 and slideX -100,
    // left is 0 and right 540; with slideX 100, left is 100 and right 640. Both leave 540 pixels.
    const int left = std::clamp(r.slideX, 0, w), right = std::clamp(r.slideX + w, 0, w);
    const int top = std::clamp(r.slideY, 0, h), bottom = std::clamp(r.slideY + h, 0, h);
    canvas.setClipRect(RectF{float(left), float(top), float(right - left), float(bottom - top)});
}

void drawBackground(Engine& engine, Canvas& canvas, const Rroom& room, const std::string& name, int scrollX,
                    int scrollY) {
    if (name.empty()) return;
    const Rimages* image = loadedImage(engine, findImage(engine, name));
    if (!image) return;
    const RenderState& r = engine.render;
    // The picture moves with shake and slide and against the scroll; the room's light tints it at
    // full alpha.
    drawImageTiles(canvas, *image, float(r.shakeX + r.slideX - scrollX), float(r.shakeY + r.slideY - scrollY),
                   packColour(room.light.r, room.light.g, room.light.b, 255), imageBlend(*image));
}

// The loop bound is the smaller of the placed count and the stored objects, so neither can carry
// it past the other.
int placedObjects(const Rroom& room) { return std::min(room.objectCount, static_cast<int>(room.objects.size())); }

// Objects of a depth class in slot order; for the layered class only those of one layer.
void drawObjects(Engine& engine, Canvas& canvas, Rroom& room, int depthClass, int layer = 0) {
    const ObjectPlacement placement = shownRoomPlacement(engine);
    for (int slot = 1; slot <= placedObjects(room); ++slot) {
        const Rroomobj& object = room.object(slot);
        // Class 0 is drawn below the floor mirror and the characters, class 2 above them; class 1
        // goes in per depth layer among the characters.
        if (object.depthClass != depthClass || (depthClass == 1 && object.layer != layer)) continue;
        drawRoomObject(engine, canvas, room, slot, placement);
    }
}

// Characters by layer, then by exact depth; equal depths keep character order.
void sortByDepth(RoomCharacters& placed) {
    std::stable_sort(placed.begin(), placed.end(), [](const PlacedCharacter& a, const PlacedCharacter& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.depth < b.depth;
    });
}

void drawDepthLayers(Engine& engine, Canvas& canvas, Rroom& room) {
    RoomCharacters placed;
    collectRoomCharacters(engine, room, sceneLayer, placed);
    sortByDepth(placed);
    // One walk over the sorted list: each layer takes the run at the front of what is left whose
    // layer matches, after that layer's wall mirrors and objects. This relies on sortByDepth's
    // ascending layer order.
    const PlacedCharacter* next = placed.begin();
    for (int layer = 1; layer <= kDepthLayers; ++layer) {
        drawWallMirrors(engine, canvas, room, layer);
        drawObjects(engine, canvas, room, 1, layer);
        for (; next != placed.end() && next->layer == layer; ++next) {
            const Rroomchar& character = engine.characters[next->index];
            drawCharacter(engine, canvas, next->index,
                          drawnMirrored(*characterDefinition(engine, character), character));
        }
    }
}

void drawScene(Engine& engine, Canvas& canvas) {
    Rroom* room = shownRoom(engine);
    if (!room) return;
    // Classic dark drops backgrounds and particles but keeps objects, mirrors, characters and
    // texts; renderSceneTarget then darkens the target with makeDark.
    const bool dark = engine.render.classicDark;
    setSceneClip(engine, canvas);
    // The parallax image moves at half the room's scroll, so scrollX 300 shifts it 150 pixels
    // against the background's 300.
    if (!dark) drawBackground(engine, canvas, *room, room->parallaxImage, room->scrollX / 2, room->scrollY / 2);
    if (!dark) drawParticles(engine, canvas, ParticleView::back);
    if (!dark) drawBackground(engine, canvas, *room, room->backgroundImage, room->scrollX, room->scrollY);
    drawObjects(engine, canvas, *room, 0);
    drawFloorMirror(engine, canvas, *room);
    if (!dark) drawParticles(engine, canvas, ParticleView::behindMiddle);
    drawDepthLayers(engine, canvas, *room);
    if (!dark) drawParticles(engine, canvas, ParticleView::behindFront);
    drawObjects(engine, canvas, *room, 2);
    drawRoomTexts(engine, canvas);
    if (!dark) drawParticles(engine, canvas, ParticleView::front);
    drawEffectOverlays(engine, canvas);
}

// ---- Interface pass ----

using Layer = void (*)(Engine&, Canvas&);
constexpr Layer kInterfaceLayers[] = {
    drawTextScene, drawScreenChange, drawInterfaceRooms, drawUnboundTexts,
    drawTextEntry, drawActionText,   drawSpeechTexts,    drawOffscreenVoiceText, drawClickableNames,
    drawMenu,  // the layers from here on are all that is drawn while the menu hides the scene
    drawCursor,    drawHoverName,    drawStatusLine,     drawConsole,
};
// Index of drawMenu in kInterfaceLayers; it must move with that entry.
constexpr size_t kMenuLayer = 9;

void drawInterface(Engine& engine, Canvas& canvas, size_t firstLayer) {
    for (size_t i = firstLayer; i < std::size(kInterfaceLayers); ++i) kInterfaceLayers[i](engine, canvas);
}

// ---- Device ----

int sceneTarget(const Engine& engine, int parity) {
    const int group = engine.render.targets.scene;
    // A group's targets are consecutive, so parity 0 or 1 picks one of the two; -1 when none have
    // been made.
    return group < 0 ? -1 : group + parity;
}

// The scene target written on the previous tick, at its drawn size.
void composeScene(Engine& engine, Canvas& canvas) {
    // composeEffects may draw the target itself. Otherwise the target is stretched to the drawn
    // size, which in the doubled modes is twice the target, e.g. 512x256 shown as 1024x512.
    if (composeEffects(engine, canvas)) return;
    const RenderState& r = engine.render;
    drawTarget(canvas, sceneTarget(engine, r.frameParity), {0, 0, float(r.targetDrawWidth), float(r.targetDrawHeight)},
               kWhite, BlendMode::alpha);
}

void deviceRender(Engine& engine, Canvas& canvas) {
    RenderState& r = engine.render;
    // Once the effects path is ready the scene comes from the target; before that the scene pass
    // draws straight onto the back buffer. The interface is then drawn here, except in the doubled
    // modes, where renderSceneTarget has already put it into the target.
    if (r.effectsRendering && r.effectsReady && engine.screenState != "leer") composeScene(engine, canvas);
    if (!r.effectsReady) {
        r.scenePass = true;
        powerTimerRender(engine, canvas);
    }
    r.scenePass = false;
    if (!doubledMode(engine)) powerTimerRender(engine, canvas);
}

void renderSceneTarget(Engine& engine, Canvas& canvas) {
    RenderState& r = engine.render;
    // Without a target group there is no scene target this frame, but the device pass still runs.
    if (ensureTargets(canvas, r.targets.scene, kSceneTargets, r.targetWidth, r.targetHeight, true) < 0) return;
    // Written at parity^1 so it is the one composeScene shows after finishFrame flips the parity.
    const int target = sceneTarget(engine, r.frameParity ^ 1);
    auto render = [&] { powerTimerRender(engine, canvas); };
    // Cleared to transparent white under classic dark and transparent black otherwise; the
    // makeDark pass then draws over it without clearing.
    canvas.renderOnTarget(target, r.classicDark ? kTransparentWhite : kTransparentBlack, true, render);
    if (r.classicDark) canvas.renderOnTarget(target, kTransparentBlack, false, [&] { makeDark(engine, canvas); });
    if (doubledMode(engine)) {
        // The interface goes into the target too, so all of it is doubled.
        r.scenePass = false;
        canvas.renderOnTarget(target, kTransparentBlack, false, render);
        r.scenePass = true;
    }
    renderEffectTargets(engine, canvas);
}

// ---- The drawing's effects on the game ----

// Whether a scene pass runs this frame: into the scene target, or straight onto the
// back buffer while the effects path is not shown.
bool sceneDrawn(Engine& engine) {
    const RenderState& r = engine.render;
    if (sceneHiddenByMenu(engine) || !shownRoom(engine)) return false;
    // With the effects path on, the target is drawn even while a cutscene is skipped; otherwise
    // skipping means no device pass and so no scene pass.
    return r.effectsRendering || !skippingCutscene(engine);
}

// Drawing a character stores its perspective scale, which its walking speed uses.
void updateSceneScales(Engine& engine) {
    // sceneDrawn has already checked that a room is shown.
    Rroom& room = *shownRoom(engine);
    RoomCharacters placed;
    collectRoomCharacters(engine, room, sceneLayer, placed);
    for (const PlacedCharacter& p : placed) updatePerspectiveScale(engine, engine.characters[p.index], room);
}

void advanceFrameState(Engine& engine) {
    RenderState& r = engine.render;
    r.scenePass = true;
    // Counting from warmupFrames 0, as startRendering sets it: frames one to three raise it to 3,
    // and the fourth finds 3 > 2 and marks the path ready. Turning effectsRendering off only
    // clears effectsReady.
    if (!r.effectsRendering)
        r.effectsReady = false;
    else if (!r.effectsReady && r.warmupFrames > kWarmupFrames)
        r.effectsReady = true;
    else if (!r.effectsReady)
        ++r.warmupFrames;
    // Scales follow simulation steps, not frames: two frames within one step update them once.
    const bool stepRan = engine.sim.stepCount != r.lastFrameStep;
    r.lastFrameStep = engine.sim.stepCount;
    if (stepRan && sceneDrawn(engine)) updateSceneScales(engine);
    composeActionText(engine);
    parkPointer(engine);
}

}  // namespace

bool doubledMode(const Engine& engine) { return engine.gameWidth == 320; }

void startRendering(Engine& engine, Canvas* canvas) {
    RenderState& r = engine.render;
    for (const TargetSize& size : kTargetSizes)
        if (engine.gameHeight <= size.maxHeight) {
            r.targetWidth = size.width;
            r.targetHeight = size.height;
            break;
        }
    // For 320x200 the target is 512x256, drawn at 1024x512.
    const int scale = doubledMode(engine) ? 2 : 1;
    r.targetDrawWidth = r.targetWidth * scale;
    r.targetDrawHeight = r.targetHeight * scale;
    engine.effects.antialias = configuredSmoothing(engine);
    // Only the doubled modes turn the effects path on here, starting its warm-up from zero.
    if (!doubledMode(engine)) return;
    r.effectsRendering = true;
    r.effectsReady = false;
    r.warmupFrames = 0;
    // Without a canvas the targets are made by renderSceneTarget on the first frame that has one.
    if (canvas) ensureTargets(*canvas, r.targets.scene, kSceneTargets, r.targetWidth, r.targetHeight, true);
}

FrameResult renderFrame(Engine& engine, Canvas* canvas) {
    // During a real-time wait nothing advances: drawn stays false, so finishFrame neither presents
    // nor flips the parity.
    if (engine.sim.realTimeWaitActive) return {};
    const FrameResult result{true, !skippingCutscene(engine)};
    advanceFrameState(engine);
    captureSnapshot(engine, canvas);
    if (canvas) {
        RenderState& r = engine.render;
        // The canvas is told only when the smoothing setting changes.
        if (r.appliedAntialias != engine.effects.antialias) {
            r.appliedAntialias = engine.effects.antialias;
            canvas->setAntialias(r.appliedAntialias);
        }
        renderMirrorPictures(engine, *canvas);
        // The scene target is rendered even while a skipped cutscene leaves present false.
        if (r.effectsRendering) renderSceneTarget(engine, *canvas);
        if (result.present)
            canvas->renderDevice(kBlack, devicePassCleared(engine), [&] {
                deviceRender(engine, *canvas);
                drawVideo(engine, *canvas);
                drawFlash(engine, *canvas);
            });
    }
    // Runs with or without a canvas and without a device pass.
    finishEffectFrame(engine);
    return result;
}

void finishFrame(Engine& engine, Canvas* canvas, const FrameResult& frame) {
    if (!frame.drawn) return;
    // framesPresented counts only presents the canvas reports as done; the parity flips for every
    // drawn frame, canvas or not.
    if (canvas && frame.present && canvas->present()) ++engine.render.framesPresented;
    engine.render.frameParity ^= 1;
}

void powerTimerRender(Engine& engine, Canvas& canvas) {
    // Under the menu scenePass is ignored: both halves draw the menu and the layers above it.
    if (sceneHiddenByMenu(engine)) {
        drawInterface(engine, canvas, kMenuLayer);
        return;
    }
    if (engine.render.scenePass)
        drawScene(engine, canvas);
    else
        drawInterface(engine, canvas, 0);
}

}  // namespace tessaly
