// The JPEG decoding service the picture loader calls: a small layer of our
// own on libjpeg-turbo, with the two calls the loader makes (ijlInit,
// ijlRead) on one JPEG_CORE_PROPERTIES record.
//
// It decodes from memory only (JPGBytes / JPGSizeBytes) and writes straight
// into the caller's buffer (DIBBytes), with no intermediate copy of the
// picture. The only output colour is IJL_RGBA_FPX: four bytes per pixel,
// red, green, blue, alpha 255. A positive DIBHeight delivers the picture
// bottom row first (row 0 of DIBBytes is the bottom row, as textures of the
// show expect); a negative one delivers it top row first. No scaling:
// DIBWidth and |DIBHeight| must equal the picture's size.
//
// How it fails: every call returns IJL_OK or a negative status and never
// exits or aborts; a corrupt or truncated stream gives IJL_ERR_DATA and may
// leave DIBBytes partly written (never beyond its rows); a stream whose colour
// space has no way to RGBA (CMYK, YCCK) gives IJL_ERR_COLOUR in either mode,
// after its size is read. libjpeg's own messages are not printed.
#pragma once

// Read modes.
constexpr int IJL_JBUFF_READPARAMS = 1;      // fill JPGWidth, JPGHeight, JPGChannels
constexpr int IJL_JBUFF_READWHOLEIMAGE = 3;  // decode the whole picture into DIBBytes

// Output colours.
constexpr int IJL_RGBA_FPX = 5;  // red, green, blue, alpha (255), one byte each

// Status results.
constexpr int IJL_OK = 0;
constexpr int IJL_ERR_ARGUMENTS = -1;  // bad record fields (mode, sizes, colour, buffers)
constexpr int IJL_ERR_DATA = -2;       // the stream is not a JPEG we can decode
constexpr int IJL_ERR_COLOUR = -3;     // a JPEG, in a colour space we cannot turn into RGBA

struct JPEG_CORE_PROPERTIES {
  const unsigned char* JPGBytes;  // the JPEG stream in memory
  int JPGSizeBytes;               // its length in bytes
  int JPGWidth;                   // picture width, set by a read
  int JPGHeight;                  // picture height, set by a read
  int JPGChannels;                // components in the stream (1 grey, 3 colour, 4 CMYK), set by a read
  int DIBWidth;                   // output width; must equal JPGWidth
  int DIBHeight;                  // output rows; +JPGHeight bottom-up, -JPGHeight top-down
  int DIBPadBytes;                // bytes after each output row
  int DIBChannels;                // bytes per output pixel; 4 for IJL_RGBA_FPX
  int DIBColor;                   // output colour, IJL_RGBA_FPX
  unsigned char* DIBBytes;        // output buffer: |DIBHeight| rows of DIBWidth*4+DIBPadBytes
};

// Prepares a record for reads. Returns IJL_OK; IJL_ERR_ARGUMENTS for null.
int ijlInit(JPEG_CORE_PROPERTIES* props);

// One read in the given mode from JPGBytes. Returns IJL_OK or a negative status.
int ijlRead(JPEG_CORE_PROPERTIES* props, int mode);
