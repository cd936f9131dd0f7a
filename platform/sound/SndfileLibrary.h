#pragma once

// The functions of the sound-file library that the sound reader calls, found in libsndfile.so.1
// on first use. Null when the library is not installed.

#include <sndfile.h>

namespace platform {

// Also named in the line that says the library could not be loaded.
inline constexpr const char* kSndfileSoname = "libsndfile.so.1";

struct SndfileLibrary {
    decltype(&sf_open_virtual) open_virtual = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_readf_float) readf_float = nullptr;
    decltype(&sf_readf_short) readf_short = nullptr;
    // Why the last open or read failed, for the line that says so.
    decltype(&sf_error) error = nullptr;
    decltype(&sf_strerror) strerror = nullptr;
};

// Loads the library the first time it is called, from any thread; null if it or a function is missing.
const SndfileLibrary* sndfileLibrary();

} // namespace platform
