#include "platform/services/PackedPcm.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace orb {
namespace {

constexpr int kChannels = 2;
constexpr int kMaxOrder = 3;
constexpr int kMaxRice = 24;
// A residual whose quotient reaches this is stored as a 32-bit value after
// kEscape one-bits.
constexpr uint32_t kEscape = 24;

uint32_t ZigZag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
int32_t UnZigZag(uint32_t u) { return static_cast<int32_t>(u >> 1) ^ -static_cast<int32_t>(u & 1); }

int32_t Predict(int order, const int32_t* x) {  // x points at the sample being predicted
  switch (order) {
    case 1: return x[-1];
    case 2: return 2 * x[-1] - x[-2];
    case 3: return 3 * x[-1] - 3 * x[-2] + x[-3];
    default: return 0;
  }
}

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // Appends the low bits of value, most significant first (bits <= 32).
  void Put(uint32_t value, int bits) {
    if (bits == 0) return;
    acc_ = (acc_ << bits) | (static_cast<uint64_t>(value) & ((uint64_t{1} << bits) - 1u));
    used_ += bits;
    while (used_ >= 8) {
      used_ -= 8;
      out_.push_back(static_cast<uint8_t>(acc_ >> used_));
    }
  }
  void PutOnes(uint32_t count) {
    for (; count >= 16; count -= 16) Put(0xffffu, 16);
    Put((1u << count) - 1u, static_cast<int>(count));
  }
  void PutBit(uint32_t bit) { Put(bit, 1); }
  void Align() {
    if (used_ > 0) Put(0, 8 - used_);
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int used_ = 0;  // bits in acc_ not yet written, fewer than 8 between calls
};

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Bit() {
    if (byte_ >= size_) return 0;  // past the end reads as zeros: damaged data stays in bounds
    const uint32_t bit = (data_[byte_] >> (7 - used_)) & 1u;
    if (++used_ == 8) {
      used_ = 0;
      ++byte_;
    }
    return bit;
  }
  uint32_t Get(int bits) {
    uint32_t v = 0;
    for (int i = 0; i < bits; ++i) v = (v << 1) | Bit();
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t byte_ = 0;
  int used_ = 0;
};

// Bits that Rice parameter k spends on the residuals.
uint64_t RiceCost(const std::vector<uint32_t>& u, int k) {
  uint64_t bits = 0;
  for (uint32_t v : u) {
    const uint32_t q = v >> k;
    bits += q >= kEscape ? kEscape + 32 : q + 1 + static_cast<uint32_t>(k);
  }
  return bits;
}

}  // namespace

PackedPcm::PackedPcm(std::span<const int16_t> interleaved) {
  frames_ = interleaved.size() / kChannels;
  const size_t blocks = (frames_ + kBlockFrames - 1) / kBlockFrames;
  offsets_.reserve(blocks);
  data_.reserve(frames_ * 2);  // a generous guess; trimmed at the end
  BitWriter writer(data_);
  std::vector<int32_t> x;
  std::vector<uint32_t> u;
  std::array<std::vector<uint32_t>, kMaxOrder + 1> residuals;
  for (size_t b = 0; b < blocks; ++b) {
    writer.Align();
    offsets_.push_back(static_cast<uint32_t>(data_.size()));
    const size_t first = b * kBlockFrames;
    const size_t n = std::min(kBlockFrames, frames_ - first);
    for (int ch = 0; ch < kChannels; ++ch) {
      x.resize(n);
      for (size_t i = 0; i < n; ++i) x[i] = interleaved[(first + i) * kChannels + static_cast<size_t>(ch)];
      // The predictor that leaves the smallest residuals.
      int order = 0;
      uint64_t best = std::numeric_limits<uint64_t>::max();
      const int maxOrder = static_cast<int>(std::min<size_t>(kMaxOrder, n));
      for (int o = 0; o <= maxOrder; ++o) {
        std::vector<uint32_t>& r = residuals[static_cast<size_t>(o)];
        r.clear();
        uint64_t sum = 0;
        for (size_t i = static_cast<size_t>(o); i < n; ++i) {
          r.push_back(ZigZag(x[i] - Predict(o, &x[i])));
          sum += r.back();
        }
        if (sum < best) best = sum, order = o;
      }
      u.swap(residuals[static_cast<size_t>(order)]);
      // The Rice parameter near the mean residual, chosen by its exact cost.
      const uint64_t mean = u.empty() ? 0 : best / u.size();
      const int guess = mean == 0 ? 0 : std::bit_width(mean) - 1;
      int k = 0;
      uint64_t cost = std::numeric_limits<uint64_t>::max();
      for (int c = std::max(0, guess - 2); c <= std::min(kMaxRice, guess + 2); ++c) {
        const uint64_t bits = RiceCost(u, c);
        if (bits < cost) cost = bits, k = c;
      }
      writer.Put(static_cast<uint32_t>(order), 2);
      writer.Put(static_cast<uint32_t>(k), 5);
      for (int i = 0; i < order; ++i) writer.Put(static_cast<uint16_t>(x[static_cast<size_t>(i)]), 16);
      for (uint32_t v : u) {
        const uint32_t q = v >> k;
        if (q >= kEscape) {
          writer.PutOnes(kEscape);
          writer.Put(v, 32);
        } else {
          writer.PutOnes(q);
          writer.PutBit(0);
          if (k > 0) writer.Put(v & ((1u << k) - 1u), k);
        }
      }
      u.swap(residuals[static_cast<size_t>(order)]);
    }
  }
  writer.Align();
  data_.shrink_to_fit();
}

size_t PackedPcm::UnpackBlock(size_t block, std::span<int16_t> out) const {
  if (block >= offsets_.size()) return 0;
  const size_t first = block * kBlockFrames;
  const size_t n = std::min(kBlockFrames, frames_ - first);
  if (out.size() < n * kChannels) return 0;
  const size_t end = block + 1 < offsets_.size() ? offsets_[block + 1] : data_.size();
  BitReader reader(data_.data() + offsets_[block], end - offsets_[block]);
  std::array<int32_t, kMaxOrder + 1> history{};  // the last samples, newest last
  for (int ch = 0; ch < kChannels; ++ch) {
    const int order = static_cast<int>(reader.Get(2));
    const int k = std::min(static_cast<int>(reader.Get(5)), kMaxRice);
    for (size_t i = 0; i < n; ++i) {
      int32_t sample;
      if (static_cast<int>(i) < order) {
        sample = static_cast<int16_t>(reader.Get(16));
      } else {
        uint32_t q = 0;
        while (q < kEscape && reader.Bit() != 0) ++q;
        uint32_t v;
        if (q >= kEscape) {
          v = reader.Get(32);
        } else {
          v = (q << k) | (k > 0 ? reader.Get(k) : 0u);
        }
        sample = UnZigZag(v) + Predict(order, history.data() + kMaxOrder);
      }
      // history[kMaxOrder] is the slot being predicted; shift the window.
      history[kMaxOrder] = sample;
      for (int h = 0; h < kMaxOrder; ++h) history[static_cast<size_t>(h)] = history[static_cast<size_t>(h) + 1];
      out[i * kChannels + static_cast<size_t>(ch)] =
          static_cast<int16_t>(std::clamp<int32_t>(sample, std::numeric_limits<int16_t>::min(),
                                                   std::numeric_limits<int16_t>::max()));
    }
  }
  return n;
}

std::vector<int16_t> PackedPcm::Unpack() const {
  std::vector<int16_t> out(frames_ * kChannels);
  for (size_t b = 0; b < offsets_.size(); ++b) {
    UnpackBlock(b, std::span<int16_t>(out).subspan(b * kBlockFrames * kChannels));
  }
  return out;
}

void PackedPcm::Reader::Seek(size_t frame) {
  position_ = pcm_ == nullptr || pcm_->frames_ == 0 ? 0 : frame % pcm_->frames_;
  if (pcm_ != nullptr && cache_.size() < kBlockFrames * kChannels) cache_.resize(kBlockFrames * kChannels);
}

size_t PackedPcm::Reader::Read(std::span<int16_t> out, bool loop) {
  if (pcm_ == nullptr || pcm_->frames_ == 0) return 0;
  if (cache_.size() < kBlockFrames * kChannels) cache_.resize(kBlockFrames * kChannels);
  const size_t want = out.size() / kChannels;
  size_t done = 0;
  while (done < want) {
    if (position_ >= pcm_->frames_) {
      if (!loop) break;
      position_ = 0;
    }
    const size_t block = position_ / kBlockFrames;
    if (block != cachedBlock_) {
      pcm_->UnpackBlock(block, cache_);
      cachedBlock_ = block;
    }
    const size_t blockFirst = block * kBlockFrames;
    const size_t blockFrames = std::min(kBlockFrames, pcm_->frames_ - blockFirst);
    const size_t take = std::min(want - done, blockFirst + blockFrames - position_);
    std::copy_n(cache_.begin() + static_cast<std::ptrdiff_t>((position_ - blockFirst) * kChannels), take * kChannels,
                out.begin() + static_cast<std::ptrdiff_t>(done * kChannels));
    done += take;
    position_ += take;
  }
  return done;
}

}  // namespace orb
