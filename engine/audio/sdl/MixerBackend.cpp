#include "engine/audio/sdl/MixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// SDL_mixer keeps one device for the whole program.
bool g_open = false;
}  // namespace

std::unique_ptr<MixerBackend> MixerBackend::Open(const MixerOptions& options, std::string& error) {
  if (g_open) {
    error = "the audio device is already open";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<MixerBackend> backend(new MixerBackend());
  // Counting from before the device starts, so the clock misses no buffer.
  Mix_SetPostMix(&MixerBackend::CountMixed, backend.get());
  if (Mix_OpenAudioDevice(
          options.frequency, AUDIO_S16SYS, options.channels, options.bufferSamples, nullptr,
          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
    error = std::string("SDL_mixer: ") + Mix_GetError();
    Mix_SetPostMix(nullptr, nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;  // not open: its destructor closes nothing
  }
  int frequency = 0;
  int channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  backend->_format = {frequency, channels, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8)};
  backend->_sdlFormat = format;
  backend->_bufferSamples = options.bufferSamples;
  backend->_voices = Mix_AllocateChannels(std::max(options.voices, 1));
  if (const char* driver = SDL_GetCurrentAudioDriver()) backend->_driver = driver;
  backend->_open = g_open = true;
  return backend;
}

MixerBackend::~MixerBackend() {
  if (!_open) return;
  Mix_SetPostMix(nullptr, nullptr);
  UnloadAll();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_open = false;
}

int MixerBackend::Load(const std::filesystem::path& path, int semitones, std::string& error) {
  Mix_Chunk* decoded = Mix_LoadWAV(path.string().c_str());
  if (decoded == nullptr) {
    error = Mix_GetError();
    return -1;
  }
  auto clip = std::make_unique<Clip>();
  if (semitones == 0) {
    clip->chunk = decoded;
  } else {
    const int rate = _format.frequency;
    const int from =
        static_cast<int>(std::lround(rate * std::exp2(static_cast<double>(semitones) / 12.0)));
    SDL_AudioStream* stream =
        SDL_NewAudioStream(_sdlFormat, static_cast<Uint8>(_format.channels), from, _sdlFormat,
                           static_cast<Uint8>(_format.channels), rate);
    const bool ok =
        stream != nullptr &&
        SDL_AudioStreamPut(stream, decoded->abuf, static_cast<int>(decoded->alen)) == 0 &&
        SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
      clip->samples.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)));
      const int got =
          SDL_AudioStreamGet(stream, clip->samples.data(), static_cast<int>(clip->samples.size()));
      clip->samples.resize(static_cast<std::size_t>(std::max(got, 0)));
    } else {
      error = std::string("resampling: ") + SDL_GetError();
    }
    if (stream != nullptr) SDL_FreeAudioStream(stream);
    Mix_FreeChunk(decoded);
    if (!ok) return -1;
    // The chunk does not own these samples: FreeClip drops the chunk, the vector the samples.
    clip->chunk =
        Mix_QuickLoad_RAW(clip->samples.data(), static_cast<Uint32>(clip->samples.size()));
    if (clip->chunk == nullptr) {
      error = Mix_GetError();
      return -1;
    }
  }
  _clips.push_back(std::move(clip));
  return static_cast<int>(_clips.size()) - 1;
}

bool MixerBackend::Play(int clip, float volume) {
  if (clip < 0 || static_cast<std::size_t>(clip) >= _clips.size()) return false;
  Mix_Chunk* chunk = _clips[static_cast<std::size_t>(clip)]->chunk;
  // The mixer thread only ever frees voices, so one found free stays free until we start it;
  // setting its volume first means no buffer is mixed at the last play's volume.
  for (int voice = 0; voice < _voices; ++voice) {
    if (Mix_Playing(voice) != 0) continue;
    Mix_Volume(voice,
               static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    return Mix_PlayChannel(voice, chunk, 0) == voice;
  }
  return false;
}

void MixerBackend::CountMixed(void* self, unsigned char*, int bytes) {
  // The audio thread, after each buffer is mixed.
  static_cast<MixerBackend*>(self)->_mixedBytes.fetch_add(bytes, std::memory_order_relaxed);
}

std::int64_t MixerBackend::mixedFrames() const {
  const int frameBytes = std::max(_format.channels * _format.sampleBytes, 1);
  return _mixedBytes.load(std::memory_order_relaxed) / frameBytes;
}

void MixerBackend::Drain(double maxSeconds) {
  const Uint64 start = SDL_GetTicks64();
  const auto limit = static_cast<Uint64>(std::max(maxSeconds, 0.0) * 1000.0);
  while (Mix_Playing(-1) > 0 && SDL_GetTicks64() - start < limit)
    SDL_Delay(5);
  // Two buffers: the one being mixed when the last voice ended, and the one the device holds.
  SDL_Delay(static_cast<Uint32>(2000 * _bufferSamples / std::max(_format.frequency, 1)) + 1);
}

void MixerBackend::StopAll() {
  Mix_HaltChannel(-1);
}

void MixerBackend::FreeClip(Clip& clip) {
  if (clip.chunk != nullptr) Mix_FreeChunk(clip.chunk);
  clip.chunk = nullptr;
  clip.samples.clear();
}

void MixerBackend::UnloadAll() {
  // A chunk still playing must not be freed under the mixer.
  Mix_HaltChannel(-1);
  for (const std::unique_ptr<Clip>& clip : _clips)
    FreeClip(*clip);
  _clips.clear();
}

}  // namespace engine
