#pragma once

#include <QString>

namespace qb::test {

// One-second clips made with ffmpeg's lavfi sources: a 440 Hz tone, and a 320 × 240 test
// pattern at 10 frames a second with that tone. False when ffmpeg could not make them.
bool makeToneWav(const QString &path);
bool makeTestClip(const QString &path);

// What ffprobe says of the first stream of a kind ("a" or "v"): "codec width height", or empty.
QString probeStream(const QString &path, const QString &kind);

} // namespace qb::test
