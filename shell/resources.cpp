// Dialog templates and the pictures of the dialogs and the window icon.
#include "shell/resources.h"

#include <cmath>
#include <cstring>

#include "platform/font.h"

namespace {

constexpr UINT kDialogStyle =
    WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME | DS_3DLOOK;  // 0x10C800C4
static_assert(kDialogStyle == 0x10C800C4u, "dialog style as the templates were laid out");
constexpr UINT kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;       // 0x50010000
constexpr UINT kBitmapStyle = WS_CHILD | WS_VISIBLE | SS_BITMAP;        // 0x5000000E
constexpr UINT kRealSizeBitmapStyle = kBitmapStyle | SS_REALSIZEIMAGE;  // 0x5000080E

// The startup dialog, in dialog units. The picture control takes its bitmap's size
// (256 x 64 pixels), so the mode buttons stand below it.
const DialogControl kIntroControls[] = {
    {kPictureControl, "STATIC", "mainvex", kBitmapStyle, 1, 2, 171, 65},
    {kAboutButton, "BUTTON", "???", kButtonStyle, 2, 93, 56, 16},
    {kExitButton, "BUTTON", "xxx", kButtonStyle, 58, 93, 56, 16},
    {kHomePageButton, "BUTTON", "www", kButtonStyle, 114, 93, 56, 16},
    {kMode640x480x32, "BUTTON", "640x480 fullscreen 32bit(the best)", kButtonStyle, 2, 43, 169, 12},
    {kMode800x600x32, "BUTTON", "800x600 fullscreen 32bit", kButtonStyle, 2, 55, 169, 12},
    {kMode640x480x16, "BUTTON", "640x480 fullscreen 16bit", kButtonStyle, 2, 67, 169, 12},
    {kModeWindowed, "BUTTON", "windowed mode", kButtonStyle, 2, 79, 169, 12},
};

const DialogControl kAboutControls[] = {
    {kPictureControl, "STATIC", "vexyabout", kRealSizeBitmapStyle, 0, 0, 200, 225},
};

const DialogTemplate kDialogs[] = {
    {"DEREVI1", kDialogStyle, 0, 69, 63, 173, 110, "vazudadirurov (hehehe) to fest9", "Helv", 8,
     kIntroControls, sizeof kIntroControls / sizeof kIntroControls[0]},
    {"ABOUT", kDialogStyle, 0, 130, 34, 200, 245, "online help for everybody ::", "Helv", 8,
     kAboutControls, 1},
};

// ---- Painting helpers -------------------------------------------------------------

struct Canvas {
  unsigned char* rgb;
  int width, height;
  void Put(int x, int y, int r, int g, int b) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    unsigned char* p = rgb + (static_cast<size_t>(y) * width + x) * 3;
    p[0] = static_cast<unsigned char>(r);
    p[1] = static_cast<unsigned char>(g);
    p[2] = static_cast<unsigned char>(b);
  }
  void Text(const char* text, int x, int y, int scale, int r, int g, int b) const {
    DrawFontText(text, x, y, scale, [&](int px, int py) { Put(px, py, r, g, b); });
  }
  void CentredText(const char* text, int y, int scale, int r, int g, int b) const {
    Text(text, (width - FontTextWidth(text, scale)) / 2, y, scale, r, g, b);
  }
};

int Clamp(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

// The banner: a deep blue sky with light bands, the name large, the tag line and the
// dedication small.
void PaintMainVex(unsigned char* rgb) {
  const Canvas c = {rgb, 256, 64};
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double wave = std::sin(x * 0.05 + y * 0.12) * 0.5 + 0.5;
      c.Put(x, y, Clamp(10 + 30 * wave), Clamp(30 + 50 * wave + y), Clamp(90 + 100 * wave + y));
    }
  }
  c.Text("vex", 8, -10, 4, 0, 0, 40);
  c.Text("vex", 6, -12, 4, 220, 235, 255);
  c.Text("real-time, all in one file", 88, 4, 1, 230, 240, 255);
  c.Text("pictures, models, music", 88, 16, 1, 180, 210, 255);
  c.Text("made for fest9, with love", 88, 38, 1, 255, 255, 200);
}

// The help page: what the show needs, and who made it.
void PaintVexyAbout(unsigned char* rgb) {
  const Canvas c = {rgb, 299, 398};
  for (int y = 0; y < 398; ++y) {
    for (int x = 0; x < 299; ++x) c.Put(x, y, 16, 24 + y / 12, 60 + y / 6);
  }
  c.CentredText("online help", 6, 3, 230, 240, 255);
  static const char* const kLines[] = {
      "what you need:",
      "",
      "  - a TNT2-class video card",
      "  - 128 MB of memory",
      "  - a Pentium II processor",
      "  - a sound card",
      "",
      "what to do:",
      "",
      "  pick a mode, then watch.",
      "  Escape ends the show.",
      "",
      "who made it:",
      "",
      "  code ............ the vex crew",
      "  pictures ........ the vex crew",
      "  models .......... the vex crew",
      "  music ........... the vex crew",
      "",
      "  thanks to everybody at fest9",
  };
  int y = 60;
  for (const char* line : kLines) {
    const bool heading = line[0] != ' ' && line[0] != 0;
    c.Text(line, 14, y, 1, heading ? 255 : 210, heading ? 220 : 225, heading ? 120 : 255);
    y += kFontCellHeight + 3;
  }
}

void PaintVexIcon48(unsigned char* indices, unsigned char* palette) {
  PaintVexIcon(48, indices, palette);
}

const BitmapResource kBitmaps[] = {
    {"MAINVEX", 256, 64, PaintMainVex},
    {"VEXYABOUT", 299, 398, PaintVexyAbout},
};

const PlatformIcon kIcons[] = {
    {"VEX", 48, 48, PaintVexIcon48},
};

}  // namespace

const ModuleResources vexResources = {kDialogs, 2, kBitmaps, 2, kIcons, 1};

// The icon: a blue disc with a white "v", on the transparent index 0. The design is
// laid out on a grid of 48 units, one pixel each at the program's own size; a larger
// rendering samples each pixel's centre on that grid, and moves the strokes of the
// "v" in steps of its own pixels rather than of whole units.
void PaintVexIcon(int size, unsigned char* indices, unsigned char* palette) {
  for (int i = 0; i < 256; ++i) {  // a ramp of blues, index 255 white
    palette[i * 3 + 0] = static_cast<unsigned char>(i / 4);
    palette[i * 3 + 1] = static_cast<unsigned char>(i / 2);
    palette[i * 3 + 2] = static_cast<unsigned char>(i);
  }
  palette[255 * 3 + 0] = palette[255 * 3 + 1] = palette[255 * 3 + 2] = 255;
  const double pixel = 48.0 / size;  // units a pixel
  for (int y = 0; y < size; ++y) {
    const double v = (y + 0.5) * pixel - 0.5;  // the pixel's centre in units
    // The two strokes of the "v" run down rows 10 to 37, 5 units wide, 10 units in.
    const bool strokeRow = v >= 9.5 && v < 37.5;
    const double in = std::floor((v - 10) * 10 / 28 / pixel) * pixel;
    for (int x = 0; x < size; ++x) {
      const double u = (x + 0.5) * pixel - 0.5;
      const double dx = u - 23.5, dy = v - 23.5, d = std::sqrt(dx * dx + dy * dy);
      unsigned char& index = indices[y * size + x];
      index = d > 23 ? 0 : static_cast<unsigned char>(Clamp(250 - d * 6));
      if (strokeRow && (std::fabs(u - (12 + in)) < 2.5 || std::fabs(u - (35 - in)) < 2.5))
        index = 255;
    }
  }
}
