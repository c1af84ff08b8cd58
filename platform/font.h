// The built-in bitmap font of the dialogs, boxes and resource pictures: printable ASCII
// (32..126) as 5 x 7 glyphs in a 6 x 13 cell, the average character size of the
// dialogs' 8-point font, so text measured in dialog units fits its controls.
#pragma once

constexpr int kFontCellWidth = 6;    // advance per character, pixels
constexpr int kFontCellHeight = 13;  // line height, pixels
constexpr int kFontGlyphTop = 3;     // first glyph row within the cell

// Row `row` (0..6, top first) of the glyph of `c`: bit 4 is the leftmost pixel. Characters
// outside 32..126 draw as '?'.
unsigned char FontGlyphRow(char c, int row);

// Calls plot(x, y) for every lit pixel of `text` drawn with its cell's top-left corner at
// (x, y), `scale` pixels per font pixel. Stops at the terminator or a line feed.
template <typename Plot>
void DrawFontText(const char* text, int x, int y, int scale, Plot plot) {
  for (int i = 0; text[i] && text[i] != '\n'; ++i) {
    for (int row = 0; row < 7; ++row) {
      const unsigned char bits = FontGlyphRow(text[i], row);
      for (int col = 0; col < 5; ++col) {
        if (!(bits & (0x10 >> col))) continue;
        for (int sy = 0; sy < scale; ++sy)
          for (int sx = 0; sx < scale; ++sx)
            plot(x + (i * kFontCellWidth + col) * scale + sx,
                 y + (kFontGlyphTop + row) * scale + sy);
      }
    }
  }
}

inline int FontTextWidth(const char* text, int scale) {
  int n = 0;
  while (text[n] && text[n] != '\n') ++n;
  return n * kFontCellWidth * scale;
}
