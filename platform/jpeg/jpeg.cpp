// The ijl calls on libjpeg-turbo.
//
// Each ijlRead runs one short libjpeg session from JPGBytes: a parameter read
// parses the header only; a whole-image read parses it again (a few hundred
// bytes, cheaper than keeping a session alive between the two calls) and
// decodes every scanline straight into its final row of DIBBytes, using
// libjpeg-turbo's own RGBA output so that no pass over the picture follows.
//
// libjpeg reports fatal errors through error_exit, which must not return; we
// leave the session with longjmp back into ijlRead. Only plain C data lives
// in the frames between setjmp and longjmp.
#include "platform/jpeg/jpeg.h"

// clang-format off
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared first

#include <jpeglib.h>
#include <jerror.h>  // after jpeglib.h: the warning codes we look for
// clang-format on

namespace {

// Ceiling on libjpeg's working memory per session. Baseline pictures of any
// size the loader accepts need far less; a progressive stream keeps all its
// coefficients, and a hostile header could otherwise ask for gigabytes.
constexpr long kMaxDecoderMemory = 256L * 1024 * 1024;

struct ErrorTrap {
  jpeg_error_mgr mgr;  // must stay first: libjpeg hands us its address
  jmp_buf escape;      // where error_exit returns to
  int truncated;       // the stream ended before the picture did
};

void ErrorExit(j_common_ptr cinfo) {
  ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  longjmp(trap->escape, 1);
}

// Warnings are not printed. A stream that ends early is decoded by libjpeg
// with grey filler; for us that picture is corrupt, so we remember it.
void EmitMessage(j_common_ptr cinfo, int level) {
  ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  if (level < 0 && trap->mgr.msg_code == JWRN_JPEG_EOF) trap->truncated = 1;
}

void OutputMessage(j_common_ptr) {}

bool ValidOutput(const JPEG_CORE_PROPERTIES* props, int width, int height) {
  if (props->DIBColor != IJL_RGBA_FPX || props->DIBChannels != 4) return false;
  if (props->DIBBytes == nullptr || props->DIBPadBytes < 0) return false;
  if (props->DIBWidth != width) return false;
  return props->DIBHeight == height || props->DIBHeight == -height;
}

// The colour spaces libjpeg-turbo turns into RGBA; CMYK and YCCK (print files) it
// cannot, and would fail only once decoding starts.
bool ConvertsToRgba(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB;
}

// The whole session; `cinfo` is created by the caller, destroyed by it.
int Decode(jpeg_decompress_struct* cinfo, ErrorTrap* trap, JPEG_CORE_PROPERTIES* props, int mode) {
  if (setjmp(trap->escape)) return IJL_ERR_DATA;
  cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(cinfo, props->JPGBytes, static_cast<unsigned long>(props->JPGSizeBytes));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return IJL_ERR_DATA;
  int width = static_cast<int>(cinfo->image_width);
  int height = static_cast<int>(cinfo->image_height);
  props->JPGWidth = width;
  props->JPGHeight = height;
  props->JPGChannels = cinfo->num_components;
  if (!ConvertsToRgba(cinfo->jpeg_color_space)) return IJL_ERR_COLOUR;
  if (mode == IJL_JBUFF_READPARAMS) return IJL_OK;

  if (!ValidOutput(props, width, height)) return IJL_ERR_ARGUMENTS;
  cinfo->out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(cinfo);
  if (static_cast<int>(cinfo->output_width) != width ||
      static_cast<int>(cinfo->output_height) != height || cinfo->output_components != 4)
    return IJL_ERR_DATA;
  std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 4 + props->DIBPadBytes;
  bool bottomUp = props->DIBHeight > 0;
  while (cinfo->output_scanline < cinfo->output_height) {
    std::ptrdiff_t line = cinfo->output_scanline;
    std::ptrdiff_t row = bottomUp ? height - 1 - line : line;
    JSAMPROW target = props->DIBBytes + row * stride;
    if (jpeg_read_scanlines(cinfo, &target, 1) != 1) return IJL_ERR_DATA;
    if (trap->truncated) return IJL_ERR_DATA;
  }
  jpeg_finish_decompress(cinfo);
  return trap->truncated ? IJL_ERR_DATA : IJL_OK;
}

}  // namespace

int ijlInit(JPEG_CORE_PROPERTIES* props) {
  if (props == nullptr) return IJL_ERR_ARGUMENTS;
  *props = JPEG_CORE_PROPERTIES{};
  props->DIBChannels = 4;
  props->DIBColor = IJL_RGBA_FPX;
  return IJL_OK;
}

int ijlRead(JPEG_CORE_PROPERTIES* props, int mode) {
  if (props == nullptr) return IJL_ERR_ARGUMENTS;
  if (mode != IJL_JBUFF_READPARAMS && mode != IJL_JBUFF_READWHOLEIMAGE) return IJL_ERR_ARGUMENTS;
  if (props->JPGBytes == nullptr || props->JPGSizeBytes <= 0) return IJL_ERR_DATA;

  jpeg_decompress_struct cinfo;
  ErrorTrap trap;
  cinfo.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = ErrorExit;
  trap.mgr.emit_message = EmitMessage;
  trap.mgr.output_message = OutputMessage;
  trap.truncated = 0;
  if (setjmp(trap.escape)) return IJL_ERR_DATA;  // creation itself can fail (out of memory)
  jpeg_create_decompress(&cinfo);
  int status = Decode(&cinfo, &trap, props, mode);
  jpeg_destroy_decompress(&cinfo);
  return status;
}
