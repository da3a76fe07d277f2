// The built-in menu and its confirmation box, over a dimmed scene.
#include "render/layer_hooks.h"
#include "render/text.h"

namespace tessaly {

namespace {

// Keeps the low 24 colour bits and puts alpha's low byte on top, so withAlpha(0x123456, 128) gives
// 0x80123456; an alpha above 255 wraps.
Colour withAlpha(Colour colour, int alpha) {
    return (colour & 0xFFFFFFu) | (static_cast<Colour>(alpha & 0xFF) << 24);
}

// A filled rectangle with a one-pixel frame.
void box(Canvas& canvas, float x, float y, float w, float h, Colour fill, Colour frame) {
    canvas.fillRect({x, y, w, h}, fill, BlendMode::alpha);
    canvas.frameRect({x, y, w, h}, frame, BlendMode::alpha);
}

// Filled from the header's three menu colours, with alpha taken from the menu fade.
struct MenuLook {
    int alpha;
    Colour a, b, c;  // highlight and frame, panel, text
};

// The colour's own alpha is dropped; the fade alpha is passed to drawText separately.
void text(Engine& engine, Canvas& canvas, std::string_view s, Colour colour, int alpha, double x, double y) {
    drawText(engine, canvas, s, colour & 0xFFFFFFu, kBuiltinFont, 0, alpha, x, y);
}

// The box runs from 51 pixels left of the game centre to 28 pixels right of it, with the two text
// lines placed inside it.
void drawConfirmation(Engine& engine, Canvas& canvas, const MenuLook& look) {
    const float w = engine.gameWidth / 2, h = engine.gameHeight / 2;
    box(canvas, w - 51, h - 16, 79, 42, withAlpha(look.b, look.alpha), withAlpha(look.a, look.alpha));
    text(engine, canvas, "Really?", look.c, look.alpha, w - 40, h - 15);
    text(engine, canvas, "(y/n)", look.c, look.alpha, w - 31, h + 3);
}

struct Button {
    const char* choice;
    const char* label;
    int top, labelLeft;
};

// top is the button's offset below the panel top; labelLeft is the label's offset from the panel's
// left edge, larger for the three-letter labels.
constexpr Button kButtons[] = {
    {"load", "LOAD", 20, 181}, {"save", "SAVE", 50, 181}, {"new", "NEW", 100, 185}, {"quit", "QUIT", 130, 185}};

// Only 2 and 4 have names of their own; every other value reads as Normal.
const char* speedName(int textSpeed) { return textSpeed == 2 ? "Fast" : textSpeed == 4 ? "Slow" : "Normal"; }

void drawPanel(Engine& engine, Canvas& canvas, const MenuLook& look) {
    const MenuState& menu = engine.keyboard.menu;
    const float x0 = engine.gameWidth / 2 - 120, y0 = engine.gameHeight / 2 - 120;
    const int A = look.alpha;
    const Colour frame = withAlpha(look.a, A), panel = withAlpha(look.b, A);
    // Raises each channel of the panel colour by 0x10, so 0x202020 becomes 0x303030.
    const Colour lighter = withAlpha(look.b + 0x101010, A);
    // The choice under the mouse is drawn in the highlight colour, every other one in the text
    // colour.
    auto hovered = [&](const char* choice) { return menu.menuHover == choice ? look.a : look.c; };

    // The panel is 240 by 240 around the game centre, over a black backing 3 pixels wider on each
    // side.
    box(canvas, x0 - 3, y0, 246, 240, withAlpha(0, A), frame);
    box(canvas, x0, y0 + 3, 240, 234, panel, frame);
    box(canvas, x0, y0 + 3, 170, 178, lighter, frame);
    const int row = engine.text.staticLineHeight;
    // Slot i's name sits at y0 + 1 + (i - 1) * row with a rule under it at y0 + i * row; the
    // selected slot gets a trailing "<" and the highlight colour.
    for (int i = 1; i <= kMenuSlots; ++i) {
        const bool selected = i == menu.selectedSlot;
        const std::string& name = menu.slotNames[static_cast<size_t>(i - 1)];
        text(engine, canvas, selected ? name + "<" : name, selected ? look.a : look.c, A, x0 + 2, y0 + 1 + (i - 1) * row);
        canvas.line({x0, y0 + i * row}, {x0 + 169, y0 + i * row}, frame, frame, BlendMode::alpha);
    }
    for (const Button& b : kButtons) {
        box(canvas, x0 + 180, y0 + b.top, 50, 20, lighter, frame);
        text(engine, canvas, b.label, hovered(b.choice), A, x0 + b.labelLeft, y0 + b.top + 1);
    }
    canvas.line({x0, y0 + 210}, {x0 + 239, y0 + 210}, frame, frame, BlendMode::alpha);
    text(engine, canvas, std::string("Textspeed : ") + speedName(engine.textSpeed), hovered("textspeed"), A, x0 + 43,
         y0 + 185);
    // The text on/off toggle is shown only when the header's headerFlag1 is set.
    if (engine.header.headerFlag1)
        text(engine, canvas, engine.textEnabled ? "Text : ON" : "Text : OFF", hovered("textonoff"), A, x0 + 75,
             y0 + 213);
}

}  // namespace

void drawMenu(Engine& engine, Canvas& canvas) {
    const MenuState& menu = engine.keyboard.menu;
    // Drawn while the menu is open or while the confirmation box is up.
    if (!engine.sim.menuOpen && !menu.confirmShown) return;
    const MenuLook look{engine.schedule.menuFade.menuAlpha, static_cast<Colour>(engine.header.menuColorA),
                        static_cast<Colour>(engine.header.menuColorB), static_cast<Colour>(engine.header.menuColorC)};
    // The scene is multiplied by a grey that darkens with the fade: alpha 0 gives 255 and leaves
    // it unchanged, alpha 255 gives 128 and roughly halves it.
    const int g = 255 - look.alpha / 2;
    canvas.fillRect({0, 0, float(engine.gameWidth), float(engine.gameHeight)},
                    0xFF000000u | static_cast<Colour>(g * 0x010101), BlendMode::multiply);
    // The confirmation box is drawn instead of the panel, not on top of it.
    if (menu.confirmShown)
        drawConfirmation(engine, canvas, look);
    else
        drawPanel(engine, canvas, look);
}

}  // namespace tessaly
