// Start-up of the show: everything between the GL context becoming current and the
// first frame. All loading happens here, so that no frame waits for data.
#include <GL/gl.h>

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

void StartDemo() {
  LoadScenes();

  BASS_Init(-1, 44100, 0x10, GetForegroundWindow());
  BASS_Start();
  OpenSoundtrack();
  BASS_StreamPlay(musicChannel, false, 0);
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
