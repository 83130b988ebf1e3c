#pragma once
// Drawing for the build's picture tools: an RGB canvas with anti-aliased discs and lines, and
// text from a TrueType font. Saved as PNG or JPEG.
#include <stb_truetype.h>

#include <string>
#include <vector>

namespace hp::picture {

struct Rgb {
    float r, g, b;
};

// How a canvas keeps its pixels: `bytes` 8 bits a channel, each blend rounding down; `floats`
// a float a channel, rounded once when saved.
enum class Depth { bytes, floats };

class Canvas {
  public:
    Canvas(int width, int height, Depth depth);
    int width() const { return w_; }
    int height() const { return h_; }

    // `a` is the cover, 0..1; pixels off the canvas are left out.
    void blend(int x, int y, Rgb c, float a);
    // Corners (x0, y0) to (x1, y1), partly covered pixels filled.
    void rect(float x0, float y0, float x1, float y1, Rgb c, float a = 1);
    // x, y, width and height in whole pixels.
    void box(int x, int y, int w, int h, Rgb c, float a = 1) { rect(x, y, x + w, y + h, c, a); }
    void frame(int x, int y, int w, int h, int thickness, Rgb c);
    void disc(float cx, float cy, float r, Rgb c);
    void line(float x0, float y0, float x1, float y1, float width, Rgb c);
    // Rows y0 up to y1 (not included), `top` at y0 running to `bottom` at row `bottomRow`.
    void gradient(Rgb top, Rgb bottom, int y0, int y1, int bottomRow);

    // 8-bit RGB rows, top first.
    std::vector<unsigned char> rgb() const;
    // PNG for a file ending in .png, JPEG otherwise.
    bool save(const std::string& file) const;

  private:
    int w_, h_;
    Depth depth_;
    std::vector<unsigned char> bytes_;
    std::vector<float> floats_;
};

class Font {
  public:
    bool load(const std::string& file);
    // Advance of `s` at `size` pixels; ASCII only.
    float width(const std::string& s, float size) const;
    // Baseline at y; ASCII only.
    void draw(Canvas& c, const std::string& s, float x, float y, float size, Rgb col) const;

  private:
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
};

}  // namespace hp::picture
