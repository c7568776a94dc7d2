#pragma once

#include <array>
#include <cstdint>

// The single frame buffer of the link and the 256-byte block that passes
// between the wire and the configuration image.
constexpr int kFrameBufSize = 1024;
constexpr int kBlockSize = 256;
constexpr int kPageSize = 512;
constexpr int kPageCount = 32;
constexpr int kImageSize = kPageSize * kPageCount;

using FrameBuffer = std::array<uint8_t, kFrameBufSize>;
using BlockBuffer = std::array<uint8_t, kBlockSize>;
using PageBuffer = std::array<uint8_t, kPageSize>;
