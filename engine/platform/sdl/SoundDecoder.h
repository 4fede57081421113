// Sound files decoded for the mixer: WAV (16-bit PCM) read here, MP3 through libmpg123, which is loaded
// at run time with the sound device: nothing before the first frame needs it, and a system without it
// gets a silent game rather than one that does not start. Depends on SDL's loader and the mixer.
#pragma once

#include "engine/platform/SoundMixer.h"

#include <memory>
#include <string>

namespace eng {

// Loads libmpg123 once per process; false with the reason when it or one of its functions is missing.
bool loadSoundDecoders(std::string& reason);
// Opens `path` to be decoded as it plays; null with the reason when it holds no sound we read.
std::unique_ptr<SoundStream> openSoundStream(const std::string& path, std::string& reason);
// Decodes the whole of `path`; null with the reason when it holds no sound we read, or none at all.
std::shared_ptr<SoundClip> decodeSound(const std::string& path, std::string& reason);

} // namespace eng
