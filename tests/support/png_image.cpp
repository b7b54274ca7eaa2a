#include "tests/support/png_image.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace png_image {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t crc32(const uint8_t* data, std::size_t n, uint32_t crc = 0xFFFFFFFFu) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 255] ^ (crc >> 8);
  return crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  put32(out, static_cast<uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, crc32(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

// zlib stream of stored blocks.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool final = at + n == raw.size();
    z.push_back(final ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, b << 16 | a);
  return z;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture) {
  std::map<uint32_t, int> colours;
  for (uint32_t p : picture.pixels) {
    if (colours.size() > 256) break;
    colours.emplace(p & 0xFFFFFF, 0);
  }
  const bool indexed = colours.size() <= 256;
  std::vector<uint8_t> plte;
  if (indexed) {
    int i = 0;
    for (auto& [colour, index] : colours) {
      index = i++;
      plte.push_back(static_cast<uint8_t>(colour >> 16));
      plte.push_back(static_cast<uint8_t>(colour >> 8));
      plte.push_back(static_cast<uint8_t>(colour));
    }
  }
  std::vector<uint8_t> raw;
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x] & 0xFFFFFF;
      if (indexed) {
        raw.push_back(static_cast<uint8_t>(colours[p]));
      } else {
        raw.push_back(static_cast<uint8_t>(p >> 16));
        raw.push_back(static_cast<uint8_t>(p >> 8));
        raw.push_back(static_cast<uint8_t>(p));
      }
    }
  }
  std::vector<uint8_t> out(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  put32(header, static_cast<uint32_t>(picture.width));
  put32(header, static_cast<uint32_t>(picture.height));
  header.insert(header.end(), {8, static_cast<uint8_t>(indexed ? 3 : 2), 0, 0, 0});
  chunk(out, "IHDR", header);
  if (indexed) chunk(out, "PLTE", plte);
  chunk(out, "IDAT", zlib_stored(raw));
  chunk(out, "IEND", {});
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

bool read_png(const std::string& path, Picture* picture, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return *error = "cannot open " + path, false;
  const std::vector<uint8_t> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (in.size() < 8 || std::memcmp(in.data(), kSignature, 8) != 0) return *error = "not a PNG", false;
  std::vector<uint8_t> plte, idat;
  int colour_type = -1;
  for (std::size_t at = 8; at + 12 <= in.size();) {
    const uint32_t n = get32(&in[at]);
    if (at + 12 + n > in.size()) return *error = "truncated chunk", false;
    const std::string type(reinterpret_cast<const char*>(&in[at + 4]), 4);
    const uint8_t* body = &in[at + 8];
    if (type == "IHDR") {
      picture->width = static_cast<int>(get32(body));
      picture->height = static_cast<int>(get32(body + 4));
      colour_type = body[9];
      if (body[8] != 8 || (colour_type != 2 && colour_type != 3) || body[12] != 0) {
        return *error = "unsupported PNG format", false;
      }
    } else if (type == "PLTE") {
      plte.assign(body, body + n);
    } else if (type == "IDAT") {
      idat.insert(idat.end(), body, body + n);
    }
    at += 12 + n;
  }
  // Stored deflate blocks only.
  std::vector<uint8_t> raw;
  std::size_t at = 2;
  for (bool final = false; !final;) {
    if (at + 5 > idat.size() || (idat[at] & 6) != 0) return *error = "compressed PNG data", false;
    final = idat[at] & 1;
    const std::size_t n = idat[at + 1] | idat[at + 2] << 8;
    at += 5;
    if (at + n > idat.size()) return *error = "truncated PNG data", false;
    raw.insert(raw.end(), idat.begin() + at, idat.begin() + at + n);
    at += n;
  }
  const int bytes = colour_type == 3 ? 1 : 3;
  const std::size_t row_bytes = static_cast<std::size_t>(picture->width) * bytes + 1;
  if (raw.size() != row_bytes * picture->height) return *error = "wrong data size", false;
  picture->pixels.assign(static_cast<std::size_t>(picture->width) * picture->height, 0);
  for (int y = 0; y < picture->height; ++y) {
    const uint8_t* row = &raw[y * row_bytes];
    if (row[0] != 0) return *error = "filtered rows", false;
    for (int x = 0; x < picture->width; ++x) {
      const uint8_t* p = row + 1 + x * bytes;
      if (colour_type == 3) {
        if (p[0] * 3u + 2 >= plte.size()) return *error = "index outside palette", false;
        p = &plte[p[0] * 3u];
      }
      picture->pixels[static_cast<std::size_t>(y) * picture->width + x] =
          0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  return true;
}

}  // namespace png_image
