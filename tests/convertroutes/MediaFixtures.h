#pragma once

#include <QString>

namespace qb::test {

// One-second clips made with ffmpeg's lavfi sources: a 440 Hz tone, and a 320 × 240 test
// pattern at 10 frames a second with that tone. False when ffmpeg could not make them.
bool makeToneWav(const QString &path);
bool makeTestClip(const QString &path);

// A one-second 321 × 241 RGB clip (lossless, in Matroska) without any sound.
bool makeOddSilentClip(const QString &path);

// ffprobe's pixel format of the first video stream ("yuv420p"), or empty.
QString probePixelFormat(const QString &path);

// What ffprobe says of the first stream of a kind ("a" or "v"): "codec width height", or empty.
QString probeStream(const QString &path, const QString &kind);

} // namespace qb::test
