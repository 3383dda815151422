// The least-recently-used cache of rasterised texts behind PrintText and MeasureText. Colours are
// baked into a picture per colour rather than applied while blending: a plain picture blends
// several times faster, and the game draws few colours per text.
#include "text_cache.h"

#include "text_pixels.h"

#include <algorithm>
#include <list>
#include <unordered_map>

namespace sdlp {
namespace {

struct Coloured {
  unsigned colour;
  std::shared_ptr<PictureData> picture;  // kept by the frames that draw it after it leaves here
};

struct Entry {
  std::string key;
  std::uint32_t font;
  TextMask mask;
  std::vector<Coloured> pictures;  // most recently made first
  // The runs of the mask's coverage, the same in every colour: made once, copied into each.
  SpanMap spans;
};

std::size_t MaskBytes(const TextMask& mask) { return mask.pixels.size(); }
std::size_t PictureBytes(const TextMask& mask) {
  return static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height) * 4u;
}
std::size_t EntryBytes(const Entry& entry) {
  return MaskBytes(entry.mask) + entry.pictures.size() * PictureBytes(entry.mask);
}

// Main thread only, like all drawing.
struct Cache {
  std::list<Entry> entries;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index;
  std::size_t bytes = 0;
  std::uint64_t rasterised = 0;
  std::uint64_t coloured = 0;
};

Cache& C() {
  static Cache cache;
  return cache;
}

// The font and the text's UTF-16 units as bytes, in a buffer kept from call to call (a frame
// looks up every label it draws; a hit allocates nothing).
const std::string& KeyOf(std::uint32_t font, std::u16string_view text) {
  static std::string key;
  key.assign(reinterpret_cast<const char*>(&font), sizeof font);
  key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  return key;
}

void Erase(Cache& cache, std::list<Entry>::iterator it) {
  cache.bytes -= EntryBytes(*it);
  cache.index.erase(it->key);
  cache.entries.erase(it);
}

// Makes room for `bytes` and `entries` more, never evicting the entry in use.
void MakeRoom(Cache& cache, std::size_t bytes, std::size_t entries, const Entry* keep) {
  while (cache.bytes + bytes > kTextCacheBytes || cache.entries.size() + entries > kTextCacheEntries) {
    if (cache.entries.empty()) return;
    auto oldest = std::prev(cache.entries.end());
    if (&*oldest == keep) {
      if (oldest == cache.entries.begin()) return;
      --oldest;
    }
    Erase(cache, oldest);
  }
}

std::list<Entry>::iterator Find(Cache& cache, std::uint32_t font, std::u16string_view text) {
  const std::string& key = KeyOf(font, text);
  // The text measured or drawn last is most often the one drawn next.
  if (!cache.entries.empty() && cache.entries.front().key == key) return cache.entries.begin();
  auto found = cache.index.find(key);
  if (found == cache.index.end()) return cache.entries.end();
  cache.entries.splice(cache.entries.begin(), cache.entries, found->second);
  return found->second;
}

// The mask's glyphs in the colour over its black edge, as BGRA pixels with the coverage as alpha
// (SDL_ttf's blended rendering of fill and edge, coloured).
std::shared_ptr<PictureData> Colour(Entry& entry, unsigned colour) {
  const TextMask& mask = entry.mask;
  auto picture = std::make_shared<PictureData>();
  picture->width = mask.width;
  picture->height = mask.height;
  picture->pixels.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height) * 4u);
  ColourMask(mask.pixels.data(), picture->pixels.size() / 4u, colour,
             reinterpret_cast<std::uint32_t*>(picture->pixels.data()));
  return picture;
}

// The software rasteriser blends a picture with runs by them: the clear pixels around the glyphs
// skipped, the solid inside copied. A text drawn once (each number of a score counting up, made
// anew every frame) blends whole rows, which costs less than finding its runs; one drawn again,
// a label, gets them on its second request. The pixels come out the same either way.
void GiveRuns(Entry& entry, PictureData& picture) {
  if (!picture.spans.Empty() || !SoftwareRenderer()) return;
  if (entry.spans.Empty()) entry.spans.Build(picture.pixels.data(), picture.width, picture.height);
  picture.spans = entry.spans;
}

}  // namespace

const TextMask* FindCachedText(std::uint32_t font, std::u16string_view text) {
  Cache& cache = C();
  auto it = Find(cache, font, text);
  return it == cache.entries.end() ? nullptr : &it->mask;
}

const TextMask* CacheText(std::uint32_t font, std::u16string_view text, TextMask mask) {
  Cache& cache = C();
  std::string key = KeyOf(font, text);
  auto found = cache.index.find(key);
  if (found != cache.index.end()) Erase(cache, found->second);
  MakeRoom(cache, MaskBytes(mask), 1, nullptr);
  cache.entries.push_front(Entry{key, font, std::move(mask), {}, {}});
  cache.index.emplace(std::move(key), cache.entries.begin());
  cache.bytes += MaskBytes(cache.entries.front().mask);
  ++cache.rasterised;
  return &cache.entries.front().mask;
}

std::shared_ptr<PictureData> CachedTextPicture(std::uint32_t font, std::u16string_view text, unsigned colour) {
  Cache& cache = C();
  auto it = Find(cache, font, text);
  if (it == cache.entries.end()) return nullptr;
  Entry& entry = *it;
  colour &= 0xFFFFFFu;
  for (const Coloured& coloured : entry.pictures) {
    if (coloured.colour == colour) {
      GiveRuns(entry, *coloured.picture);
      return coloured.picture;
    }
  }
  if (entry.pictures.size() >= kColoursPerText) {
    entry.pictures.pop_back();
    cache.bytes -= PictureBytes(entry.mask);
  }
  MakeRoom(cache, PictureBytes(entry.mask), 0, &entry);
  std::shared_ptr<PictureData> picture = Colour(entry, colour);
  entry.pictures.insert(entry.pictures.begin(), Coloured{colour, picture});
  cache.bytes += PictureBytes(entry.mask);
  ++cache.coloured;
  return picture;
}

void DropCachedTexts(std::uint32_t font) {
  Cache& cache = C();
  for (auto it = cache.entries.begin(); it != cache.entries.end();) {
    auto next = std::next(it);
    if (it->font == font) Erase(cache, it);
    it = next;
  }
}

void ClearTextCache() {
  Cache& cache = C();
  while (!cache.entries.empty()) Erase(cache, cache.entries.begin());
}

TextCacheStats TextCacheStatus() {
  Cache& cache = C();
  TextCacheStats stats;
  stats.entries = cache.entries.size();
  stats.bytes = cache.bytes;
  stats.rasterised = cache.rasterised;
  stats.coloured = cache.coloured;
  return stats;
}

}  // namespace sdlp
