// Our player for timeline movies: reads a movie, plays its root timeline on the game's
// step clock once (it stays on its last frame), runs the few actions such movies use,
// and draws the display list through the canvas.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/flash.h"
#include "platform/flash/device_font.h"
#include "platform/flash/flash_sound.h"
#include "platform/flash/gradient_atlas.h"
#include "platform/flash/shape_pictures.h"
#include "platform/flash/shape_mesh.h"
#include "platform/flash/swf_movie.h"
#include "platform/flash/timeline.h"

namespace tessaly {

class AudioService;

struct FlashPlayerSetup {
    std::unique_ptr<swf::Tessellator> tessellator;
    swf::PictureDecoders decoders;
    // Receives the player's log lines (a movie cut short, actions it skips).
    std::function<void(const std::string&)> log;
    AudioService* audio = nullptr;  // null: movies play without sound
    swf::Mp3Decoders mp3;           // unset: MP3 sound is not played
    // The TrueType font text fields are drawn with; empty: they are not drawn.
    std::filesystem::path deviceFont;
    // Shapes shown again as they were are copied from pictures of them (off: every shape
    // is drawn as it is, for comparing the two).
    bool shapePictures = true;
};

class FlashPlayer final : public FlashService {
public:
    explicit FlashPlayer(FlashPlayerSetup setup);
    ~FlashPlayer() override;

    bool start(const std::filesystem::path& file, std::string& error) override;
    // Starts a movie already in memory (name for log lines).
    bool startBytes(std::span<const uint8_t> bytes, const std::string& name, std::string& error);
    void stop() override;
    bool running() const override { return root_ != nullptr; }
    void advanceStep() override;
    int frame() const override;
    int frameCount() const override;
    bool playing() const override;
    // The textures made on the canvas are released on it when the movie stops: the
    // canvas must outlive the movie.
    void draw(Canvas& canvas, const RectF& rect) override;
    void pointer(double u, double v, FlashPointer kind) override;

    // The root timeline while a movie plays (its display list, for tests).
    const swf::TimelinePlayer* root() const { return root_.get(); }
    // Sound channels the movie holds open (for tests).
    size_t soundChannels() const { return sound_ ? sound_->playingChannels() : 0; }
    // Tessellations kept for reuse (for tests and benchmarks).
    size_t cachedMeshes() const { return meshes_.size(); }
    // Shapes with a picture now (for tests).
    size_t shapePictures() const { return pictures_.pictures(); }

private:
    struct Draw;
    struct ActionRun;
    struct ButtonRef {
        std::weak_ptr<swf::TimelinePlayer> owner;
        int depth = 0;
    };

    void tick();
    void runEvents(swf::FrameEvents& events);
    void runActions(const std::shared_ptr<swf::TimelinePlayer>& owner, const swf::ActionList& actions,
                    swf::FrameEvents& events, size_t& budget);
    void logOnce(const std::string& key, const std::string& line);
    const swf::ShapeMesh& meshFor(uint64_t owner, const swf::Shape& shape, double scale);
    std::optional<ButtonRef> buttonAt(swf::Point stagePoint);
    swf::DisplayObject* buttonObject(const ButtonRef& ref);
    void showButtonState(const ButtonRef& ref, swf::ButtonState state);
    void releaseTextures();

    FlashPlayerSetup setup_;
    std::string name_;
    std::unique_ptr<swf::Movie> movie_;
    std::shared_ptr<swf::TimelinePlayer> root_;
    std::unique_ptr<swf::MovieSound> sound_;
    double pendingFrames_ = 0;
    std::set<std::string> logged_;
    std::unordered_map<uint64_t, swf::ShapeMesh> meshes_;
    std::unordered_map<uint64_t, TextureId> textures_;
    // Gradients kept side by side on pages, and the pages' textures as last uploaded.
    struct PageTexture {
        TextureId id = 0;
        int height = 0;
    };
    swf::GradientAtlas atlas_;
    std::vector<PageTexture> pageTextures_;
    Canvas* textureCanvas_ = nullptr;
    uint64_t textureGeneration_ = 0;  // counts the times textures_ was let go of
    swf::ShapePictures pictures_;
    Canvas* pictureCanvas_ = nullptr;
    std::optional<TargetId> picturePage_;  // made on pictureCanvas_ once, on the first need
    uint64_t framesDrawn_ = 0;
    std::unique_ptr<swf::DeviceFont> deviceFont_;  // opened on the first text field
    std::optional<ButtonRef> pressed_, hovered_;
    friend struct Draw;
    friend struct ActionRun;
};

}  // namespace tessaly
