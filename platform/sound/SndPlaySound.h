#pragma once

// sndPlaySoundA, the system function that plays a sound file: exported with C linkage, as a system
// library would export it, and declared by the program on its own. The player behind it is
// SoundPlayer.h. The namespace is the library's, as shell32 is for the shell's functions.

#include "platform/sound/AudioOutput.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

extern "C" int32_t sndPlaySoundA(const char* path, uint32_t flags);

namespace platform::winmm {

inline constexpr uint32_t SND_ASYNC = 0x0001;
inline constexpr uint32_t SND_NODEFAULT = 0x0002;
inline constexpr uint32_t SND_LOOP = 0x0008;

// Gets the sound player ready in the background: the sound libraries are loaded and the server
// connected on a thread of their own. Called once the window has painted, so that neither happens
// before the first paint nor inside the first press.
void prepareOutput();
// Names a file like the sounds the program will play, whose layout the output readies for as it
// is prepared, so that the first press is answered as quickly as later ones. Nothing is read here.
void expectSound(const char* path);

// Readies the sound a sndPlaySoundA call with the same path and flags is about to play (a key
// pressed, whose release plays its lesson): the file is read and the sound made ready on the
// output, silent, so that the call has only to start it. Whatever plays meanwhile goes on. The
// call plays what was read here; a call for anything else, or dropCuedSound(), drops it. A file
// that cannot be read says why now, once, and the call then fails as it would have. A sound
// too long to decode inside a call is left to the call.
void cueSound(const char* path, uint32_t flags);
void dropCuedSound();

// Calls `handler` on the application's thread each time a call has settled what it plays: with the
// sound's length as it starts (one round of a loop), zero when the call plays nothing (a null
// path, a file that cannot be read or played). A call cut by a newer one before its sound started
// tells nothing. The handler goes with `context`.
using SoundStarted = std::function<void(std::chrono::milliseconds length)>;
void onSoundStarted(QObject* context, SoundStarted handler);

// For tests and benchmarks: the output sndPlaySoundA plays through; null restores the device.
// Returns the output it replaces.
std::unique_ptr<AudioOutput> replaceAudioOutput(std::unique_ptr<AudioOutput> output);

// For tests: runs the application's events until a sound being decoded in the background has
// reached the output, or none is left.
void waitForDecoding();

} // namespace platform::winmm
