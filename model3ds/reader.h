// The 3DS reader's internals: its process-wide state, the byte reader and the name
// routines. Only model3ds/ and its tests include this; everyone else uses
// model3ds/model3ds.h.
#pragma once

#include "model3ds/model3ds.h"

constexpr int kNameBufferSize = 256;  // nameBuffer: 255 characters and the terminator

extern const unsigned char* readerData;   // start of the file image (the staging buffer)
extern int readerPos;                     // offset of the next byte to read
extern int readerSize;                    // bytes in the file image
extern bool readerStopped;                // a read ran past the image: the walk ends
extern char nameBuffer[kNameBufferSize];  // the last name read by ReadName, zero-terminated
extern ModelData* curModel;               // the model being filled
extern MeshData* curMesh;                 // the record most recently created or found of each kind
extern CameraData* curCamera;
extern LightData* curLight;
extern MaterialData* curMaterial;
extern MeshTracks* curMeshTracks;      // the node track set that tracks go into: at most one
extern CameraTracks* curCameraTracks;  //   of these three is set at a time (curTracks)
extern LightTracks* curLightTracks;
extern int curNodeId;        // the last node id read, zero-extended
extern int trackKind;        // 1 position/scale, 2 target, 3 roll, 4 rotation
extern TrackKey* trackKeys;  // the keys and key count of the track just read
extern int trackKeyCount;

// Byte reader over readerData. Reads never leave the image: one that would copies
// nothing (dst is zeroed), sets readerStopped and returns false.
void ChunkReaderInit(const unsigned char* data, int size);
bool ReadBytes(void* dst, int n);
unsigned char ReadByte();
void SeekReader(int value, int mode);  // mode 0: absolute; mode 1: relative
int ReaderPos();
bool ReaderAtEnd();  // true once a read has run out or the position passed the image

// Walks the chunks from readerPos up to offset `end`.
void WalkChunks(int end);
// Row of `id` in the chunk table, or -1.
int FindChunkHandler(unsigned short id);

// Name routines, all on nameBuffer. ReadName reads one zero-terminated name, past its
// chunk's end if need be; a name without a terminator before the image's end stops
// the walk and returns false.
bool ReadName();
int ClassifyObjectName();  // 0 camera, 1 light, 2 mesh
int FindMaterial();        // first material whose own name is a prefix of nameBuffer, or -1
int FindMesh();
int FindCamera();
int FindLight();
int FindNode();  // mesh index | 0x10000, camera | 0x20000, light | 0x40000, or -1

constexpr int kNodeMesh = 0x10000;
constexpr int kNodeCamera = 0x20000;
constexpr int kNodeLight = 0x40000;
