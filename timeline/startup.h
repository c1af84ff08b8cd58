// Start-up of the show, as the display window calls it (library vex_show).
//
// A seam: the shell's tests link their own recording stand-ins for these instead of
// vex_show, so the shell is tested without the show behind it.
#pragma once

// Arena, archive, GL defaults, texture names and the loading picture; the caller swaps.
void SetupRenderState();

// Loads the five scenes, starts the soundtrack at kMusicStartPos and the clock.
void StartDemo();

// The soundtrack step of StartDemo without the sound device: extracts the MP3 into
// musicBuffer, creates musicChannel on it and sets it to kMusicStartPos. Headless
// renderers call it in place of StartDemo's device, playback and clock. Returns the
// MP3's size in bytes (0 when the archive has none).
unsigned int OpenSoundtrack();
