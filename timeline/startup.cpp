// Start-up of the show: everything between the GL context becoming current and the
// first frame. All loading happens here, so that no frame waits for data.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "image/sprite.h"
#include "image/texture.h"
#include "platform/win.h"
#include "scenes/scene_calls.h"
#include "scenes/show_data.h"
#include "timeline/arena.h"
#include "timeline/startup.h"
#include "timeline/timeline.h"

void SetupRenderState() {
  ArenaInit(kArenaSize);
  OpenArchive("party.dat");

  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glShadeModel(GL_SMOOTH);
  glGenTextures(kTextureSlots, textureIds);
  LoadTexture(kLoadingPicture.mipmap, kLoadingPicture.mask, kLoadingPicture.name,
              kLoadingPicture.width, kLoadingPicture.height, kLoadingPicture.slot);

  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 1500.0);
  glScalef(1.0f, 1.33f, 1.0f);

  spriteRect.x = 0.0f;
  spriteRect.y = 0.0f;
  spriteRect.w = kVirtualWidth;
  spriteRect.h = kVirtualHeight;
  spriteRect.alpha = 1.0f;
  DrawSprite(spriteRect, textureIds[0]);
}

// One line for each reason the show plays without sound, or without all of its
// soundtrack. The show goes on all the same: the clock runs on silently (clock.cpp).
static void ReportSilence(bool soundDevice, unsigned int soundtrackSize) {
  if (!soundDevice || (musicChannel != 0 && !StreamHasDevice(musicChannel)))
    std::fprintf(stderr, "vex: no sound device; the show runs silent\n");
  if (soundtrackSize == 0) {
    std::fprintf(stderr, "vex: soundtrack %s missing; the show runs silent\n", kSoundtrackMember);
  } else if (musicChannel == 0) {
    std::fprintf(stderr, "vex: soundtrack %s could not be decoded; the show runs silent\n",
                 kSoundtrackMember);
  } else if (StreamLength(musicChannel) < static_cast<unsigned int>(kShowEndPos)) {
    std::fprintf(stderr,
                 "vex: soundtrack %s ends at byte %u, before the show's end at byte %d; "
                 "the show runs on silent\n",
                 kSoundtrackMember, StreamLength(musicChannel), kShowEndPos);
  }
}

void StartDemo() {
  LoadScenes();

  const bool soundDevice = BASS_Init(-1, 44100, 0x10, GetForegroundWindow());
  BASS_Start();
  const unsigned int soundtrackSize = OpenSoundtrack();
  BASS_StreamPlay(musicChannel, false, 0);
  ReportSilence(soundDevice, soundtrackSize);
  StartClock();
}

unsigned int OpenSoundtrack() {
  musicBuffer = ArenaAlloc(kStagingBufferSize);
  char name[sizeof kSoundtrackMember];  // folded in place by the lookup
  std::memcpy(name, kSoundtrackMember, sizeof name);
  const unsigned int size = ExtractFile(name, musicBuffer, kStagingBufferSize);
  musicChannel = BASS_StreamCreateFile(true, musicBuffer, 0, size, kStreamFromMemoryFlag);
  BASS_ChannelSetPosition(musicChannel, kMusicStartPos);
  return size;
}
