#pragma once

// Integers appended to bytes least significant byte first, as zip archives and WAV files store them.

#include <QByteArray>

#include <cstdint>

namespace vorlane::fake_cloud {

inline void appendLe16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xff));
  out.append(static_cast<char>(v >> 8));
}

inline void appendLe32(QByteArray& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace vorlane::fake_cloud
