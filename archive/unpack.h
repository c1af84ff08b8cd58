// Decompressor for members packed with the 2.0 method (placeholder until it lands).
#pragma once

// Decodes the current member into the window and the destination set up by the lookup.
void UnpackMember(unsigned char* window);
