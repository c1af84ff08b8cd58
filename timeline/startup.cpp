// Start-up of the show: everything between the GL context becoming current and the
// first frame. All loading happens here, so that no frame waits for data.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "image/sprite.h"
#include "image/texture.h"
#include "platform/win.h"
#include "scenes/scenes.h"
#include "timeline/arena.h"
#include "timeline/timeline.h"

void SetupRenderState() {
  ArenaInit(kArenaSize);
  OpenArchive("party.dat");

  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glShadeModel(GL_SMOOTH);
  glGenTextures(kTextureSlots, textureIds);
  LoadTexture(0, 0, "loading0.tga", 512, 256, 0);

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

static const char kSoundtrackName[] = "xxx\\velmasto.mp3";

// One line for each reason the show plays without sound, or without all of its
// soundtrack. The show goes on all the same: the clock runs on silently (clock.cpp).
static void ReportSilence(bool soundDevice, unsigned int soundtrackSize) {
  if (!soundDevice || (musicChannel != 0 && !StreamHasDevice(musicChannel)))
    std::fprintf(stderr, "vex: no sound device; the show runs silent\n");
  if (soundtrackSize == 0) {
    std::fprintf(stderr, "vex: soundtrack %s missing; the show runs silent\n", kSoundtrackName);
  } else if (musicChannel == 0) {
    std::fprintf(stderr, "vex: soundtrack %s could not be decoded; the show runs silent\n",
                 kSoundtrackName);
  } else if (StreamLength(musicChannel) < static_cast<unsigned int>(kShowEndPos)) {
    std::fprintf(stderr,
                 "vex: soundtrack %s ends at byte %u, before the show's end at byte %d; "
                 "the show runs on silent\n",
                 kSoundtrackName, StreamLength(musicChannel), kShowEndPos);
  }
}

void StartDemo() {
  LoadScene1();
  LoadScene2();
  LoadScene3();
  LoadScene4();
  LoadScene5();

  const bool soundDevice = BASS_Init(-1, 44100, 0x10, GetForegroundWindow());
  BASS_Start();
  const unsigned int soundtrackSize = OpenSoundtrack();
  BASS_StreamPlay(musicChannel, false, 0);
  ReportSilence(soundDevice, soundtrackSize);
  StartClock();
}

unsigned int OpenSoundtrack() {
  musicBuffer = ArenaAlloc(kStagingBufferSize);
  char name[sizeof kSoundtrackName];  // folded in place by the lookup
  std::memcpy(name, kSoundtrackName, sizeof name);
  const unsigned int size = ExtractFile(name, musicBuffer, kStagingBufferSize);
  musicChannel = BASS_StreamCreateFile(true, musicBuffer, 0, size, kStreamFromMemoryFlag);
  BASS_ChannelSetPosition(musicChannel, kMusicStartPos);
  return size;
}
