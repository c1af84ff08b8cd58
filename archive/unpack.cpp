#include "archive/unpack.h"

// Until the decoder lands, a compressed member extracts nothing.
void UnpackMember(unsigned char* /*window*/) {}
