// The packaged sounds: each decodes at 44.1 kHz with a length in its range and no clipping, the
// music loops without a step at the join, and the effects start and end in silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "data_files.h"

namespace datatest {
namespace {

const DecodedSound& Load(const std::string& name) {
  static std::map<std::string, DecodedSound> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    DecodedSound s;
    DecodeSound(ReadMember(name), &s);
    it = cache.emplace(name, std::move(s)).first;
  }
  return it->second;
}

struct SoundCase {
  const char* name;
  double minSeconds, maxSeconds;
  bool loops;
};

const SoundCase kSounds[] = {
    {"bgm\\title.mp3", 30.0, 60.0, true},   {"bgm\\gamemain.mp3", 45.0, 90.0, true},
    {"se\\select1.mp3", 0.02, 0.15, false}, {"se\\select2.mp3", 0.02, 0.2, false},
    {"se\\get.mp3", 0.1, 0.6, false},
};

std::string CaseName(const ::testing::TestParamInfo<SoundCase>& info) {
  std::string n = info.param.name;
  n = n.substr(n.find('\\') + 1);
  return n.substr(0, n.find('.'));
}

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class Sound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(Sound, DecodesAtFullRateWithALengthInRange) {
  const SoundCase& c = GetParam();
  const DecodedSound& s = Load(c.name);
  ASSERT_FALSE(s.samples.empty()) << c.name << " is missing or does not decode";
  EXPECT_EQ(s.rate, 44100);
  EXPECT_GE(s.Seconds(), c.minSeconds);
  EXPECT_LE(s.Seconds(), c.maxSeconds);
}

TEST_P(Sound, IsAudibleAndNeverClips) {
  const DecodedSound& s = Load(GetParam().name);
  ASSERT_FALSE(s.samples.empty());
  float peak = 0;
  for (float v : s.samples) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.1f);
  EXPECT_LT(peak, 1.0f) << "decoded samples reach full scale";
}

TEST_P(Sound, BeginsWithLamesTagFrameSoDecodersTrimThePadding) {
  const Bytes mp3 = ReadMember(GetParam().name);
  ASSERT_GT(mp3.size(), 200u);
  ASSERT_EQ(mp3[0], 0xFF) << "the file must begin with an MPEG frame, no ID3 tag before it";
  ASSERT_EQ(mp3[1] & 0xE0, 0xE0);
  const std::string head(mp3.begin(), mp3.begin() + 200);
  EXPECT_TRUE(head.find("Info") != std::string::npos || head.find("Xing") != std::string::npos);
  EXPECT_NE(head.find("LAME"), std::string::npos);
}

TEST_P(Sound, EndsTheWayItIsPlayed) {
  const SoundCase& c = GetParam();
  const DecodedSound& s = Load(c.name);
  ASSERT_GT(s.Frames(), 1000u);
  const size_t n = s.Frames();
  for (int ch = 0; ch < s.channels; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    auto at = [&](size_t i) { return s.samples[i * static_cast<size_t>(s.channels) + static_cast<size_t>(ch)]; };
    if (!c.loops) {
      // An effect starts from silence and fades out: no click at either end.
      EXPECT_LT(std::fabs(at(0)), 0.02f);
      EXPECT_LT(std::fabs(at(n - 1)), 0.01f);
      continue;
    }
    // The loop's end runs on into its start: the step across the join is no larger than the
    // steps the music itself takes, and the curve bends no more there than it usually does.
    std::vector<float> steps, bends;
    for (size_t i = 1; i < n; ++i) steps.push_back(std::fabs(at(i) - at(i - 1)));
    for (size_t i = 2; i < n; ++i) bends.push_back(std::fabs(at(i) - 2 * at(i - 1) + at(i - 2)));
    auto percentile = [](std::vector<float> v, double q) {
      const size_t k = static_cast<size_t>(q * static_cast<double>(v.size() - 1));
      std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
      return v[k];
    };
    const float joinStep = std::fabs(at(0) - at(n - 1));
    const float joinBend = std::fabs(at(0) - 2 * at(n - 1) + at(n - 2));
    EXPECT_LE(joinStep, percentile(steps, 0.999));
    EXPECT_LE(joinBend, percentile(bends, 0.999));
    // No gap of silence on either side of the join (a downbeat may well be louder than the bar
    // before it, so only a near-silence counts): each 20 ms is within 20 dB of the piece's level.
    double before = 0, after = 0, all = 0;
    const size_t window = 882;
    for (size_t i = 0; i < window; ++i) {
      before += at(n - 1 - i) * at(n - 1 - i);
      after += at(i) * at(i);
    }
    for (size_t i = 0; i < n; ++i) all += at(i) * at(i);
    const double level = all / static_cast<double>(n);
    EXPECT_GT(before / window, level / 100.0);
    EXPECT_GT(after / window, level / 100.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Members, Sound, ::testing::ValuesIn(kSounds), CaseName);

}  // namespace
}  // namespace datatest
