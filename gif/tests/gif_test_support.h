// Small builders shared by the codec tests: images made in memory, saved and read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "platform/classes/memory_stream.h"

namespace giftest {

// An image of one frame of w x h pixels over a local table of `colors` grays.
inline TGIFSubImage* AddFrame(TGIFImage& image, int w, int h, int colors, const std::vector<std::uint8_t>& pixels,
                              bool interlaced = false) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  for (int i = 0; i < colors; ++i) frame->GetColorMap().Add(static_cast<TColor>(i * 0x010101 % 0x1000000));
  frame->SetBounds(0, 0, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
  frame->SetInterlaced(interlaced);
  if (!pixels.empty()) std::copy(pixels.begin(), pixels.end(), frame->Data());
  TGIFSubImage* raw = frame.get();
  image.GetImages().Add(frame.release());
  return raw;
}

inline std::string Save(TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

// Loads bytes into image, collecting the notices.
inline void Load(TGIFImage& image, const std::string& bytes, std::vector<std::string>* notices = nullptr) {
  if (notices != nullptr)
    image.OnNotice = [notices](TObject*, Integer, const AnsiString& m) { notices->push_back(m); };
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  stream.SetPosition(0);
  image.LoadFromStream(stream);
}

inline std::vector<std::uint8_t> Noise(std::size_t n, int colors, std::uint32_t seed) {
  std::vector<std::uint8_t> v(n);
  for (auto& p : v) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<std::uint8_t>((seed >> 16) % static_cast<std::uint32_t>(colors));
  }
  return v;
}

}  // namespace giftest
