#pragma once

#include "HeifProtocol.h"

#include <cstddef>
#include <cstdint>

// The helper's two jobs over libheif, on plain descriptors; each returns the helper's exit status.
namespace qb::heif {

struct EncodeRequest {
    int width = 0;
    int height = 0;
    size_t stride = 0; // bytes per input row, at least width × channels
    bool alpha = false; // RGBA rows, else RGB
    int quality = 85; // 0…100
};

// Reads the rows from `input` and writes the encoded file to `output`.
Exit encodeHeif(const EncodeRequest &request, int input, int output);

// Decodes the file at `path` and writes the header line and the rows to `output`.
Exit decodeHeif(const char *path, uint64_t maxBytes, int output);

} // namespace qb::heif
