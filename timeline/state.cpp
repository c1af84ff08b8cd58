// The timeline's globals and their starting values, apart from the code that uses
// them so that the dispatcher and the clock can be tested alone.
#include "timeline/timeline.h"

std::atomic<int> musicBytePos{0};
std::atomic<float> tickCount{0.0f};
std::atomic<int> clockRunning{1};

HSTREAM musicChannel = 0;
unsigned char* musicBuffer = nullptr;
int frameMusicPos = 0;
float frameTicks = 0.0f;
float prevTickCount = 0.0f;
int demoFinished = 0;
float modelTime = 0.0f;
