/*
 * Packs stereo samples into a bit stream and unpacks them block by block. The constructor measures
 * left, right and their difference with BestFit, keeps the cheapest pair and lets PackChannel
 * write each channel; UnpackBlock reads the same fields back in the same order, so a change to one
 * side needs the matching change to the other. Blocks start on byte boundaries listed in offsets_,
 * which lets any block be decoded without the ones before it. Reader keeps one decoded block and
 * copies from it.
 */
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

// Maps signed residuals to unsigned ones with small magnitudes first: 0, -1, 1, -2 become 0, 1, 2,
// 3. Rice coding needs this, since it spends few bits only on small unsigned values.
uint32_t ZigZag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
int32_t UnZigZag(uint32_t u) { return static_cast<int32_t>(u >> 1) ^ -static_cast<int32_t>(u & 1); }

// Extends a polynomial through the previous samples. Order 3 continues 1, 4, 9 with 27 - 12 + 1 =
// 16. The caller must have order readable values before x.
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
    // At most 7 bits are pending and 32 arrive, so the live bits fit in 64. Older bits above them
    // are harmless, as the cast to a byte drops them.
    acc_ = (acc_ << bits) | (static_cast<uint64_t>(value) & ((uint64_t{1} << bits) - 1u));
    used_ += bits;
    while (used_ >= 8) {
      used_ -= 8;
      out_.push_back(static_cast<uint8_t>(acc_ >> used_));
    }
  }
  void PutOnes(uint32_t count) {
    for (; count >= 16; count -= 16) Put(0xffffu, 16);
    // Fewer than 16 ones remain here, so the shift stays in range; a remainder of zero writes
    // nothing.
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
    // For v = 37 and k = 3 the quotient is 4, which costs 4 ones, a closing zero and 3 low bits: 8
    // in total. An escaped value costs 56.
    const uint32_t q = v >> k;
    bits += q >= kEscape ? kEscape + 32 : q + 1 + static_cast<uint32_t>(k);
  }
  return bits;
}

}  // namespace

namespace {

// Samples of one channel of a block: 16-bit, or 17-bit for a difference.
constexpr int kWarmupBits = 17;

// The predictor that leaves the smallest residuals for x, and their sum.
struct Fit {
  int order = 0;
  uint64_t sum = std::numeric_limits<uint64_t>::max();
};
Fit BestFit(const std::vector<int32_t>& x) {
  Fit fit;
  // A block shorter than kMaxOrder cannot supply the warm-up samples of the higher orders.
  const int maxOrder = static_cast<int>(std::min<size_t>(kMaxOrder, x.size()));
  for (int o = 0; o <= maxOrder; ++o) {
    uint64_t sum = 0;
    for (size_t i = static_cast<size_t>(o); i < x.size(); ++i) sum += ZigZag(x[i] - Predict(o, &x[i]));
    // The strict comparison keeps the lower order on a tie, which needs fewer warm-up samples.
    if (sum < fit.sum) fit = {o, sum};
  }
  return fit;
}

void PackChannel(BitWriter& writer, const std::vector<int32_t>& x, const Fit& fit, std::vector<uint32_t>& u) {
  u.clear();
  for (size_t i = static_cast<size_t>(fit.order); i < x.size(); ++i) u.push_back(ZigZag(x[i] - Predict(fit.order, &x[i])));
  // The Rice parameter near the mean residual, chosen by its exact cost.
  const uint64_t mean = u.empty() ? 0 : fit.sum / u.size();
  // This is the floor of log2 of the mean: a mean of 100 gives 6, so the loop tries 4 to 8. With
  // no residuals every cost is 0 and k stays 0.
  const int guess = mean == 0 ? 0 : std::bit_width(mean) - 1;
  int k = 0;
  uint64_t cost = std::numeric_limits<uint64_t>::max();
  for (int c = std::max(0, guess - 2); c <= std::min(kMaxRice, guess + 2); ++c) {
    const uint64_t bits = RiceCost(u, c);
    if (bits < cost) cost = bits, k = c;
  }
  writer.Put(static_cast<uint32_t>(fit.order), 2);
  writer.Put(static_cast<uint32_t>(k), 5);
  // Warm-up samples are stored whole in two's complement. A difference lies within -65535 to
  // 65535, which 17 bits just hold.
  for (int i = 0; i < fit.order; ++i) writer.Put(static_cast<uint32_t>(x[static_cast<size_t>(i)]), kWarmupBits);
  for (uint32_t v : u) {
    const uint32_t q = v >> k;
    if (q >= kEscape) {
      writer.PutOnes(kEscape);
      writer.Put(v, 32);
    } else {
      writer.PutOnes(q);
      writer.PutBit(0);
      // With k = 3, the value 37 is written as 1111, 0, 101: quotient 4, stop bit, remainder 5.
      if (k > 0) writer.Put(v & ((1u << k) - 1u), k);
    }
  }
}

void UnpackChannel(BitReader& reader, size_t n, int32_t* out) {
  const int order = static_cast<int>(reader.Get(2));
  // The 5-bit field can hold up to 31. Capping it keeps q << k within 32 bits, as q is at most 23
  // there.
  const int k = std::min(static_cast<int>(reader.Get(5)), kMaxRice);
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<int>(i) < order) {
      // Sign-extend the warm-up sample.
      const uint32_t raw = reader.Get(kWarmupBits);
      out[i] = static_cast<int32_t>(raw << (32 - kWarmupBits)) >> (32 - kWarmupBits);
      continue;
    }
    uint32_t q = 0;
    while (q < kEscape && reader.Bit() != 0) ++q;
    // An escape has no stop bit: the 32-bit value follows directly after kEscape ones, just as
    // PackChannel writes it.
    const uint32_t v = q >= kEscape ? reader.Get(32) : (q << k) | (k > 0 ? reader.Get(k) : 0u);
    out[i] = UnZigZag(v) + Predict(order, &out[i]);
  }
}

// How a block's two channels are stored: left and right, or one of them and
// their difference (most of the music is close to the middle).
enum Stereo : uint32_t { kLeftRight = 0, kLeftSide = 1, kSideRight = 2 };

}  // namespace

PackedPcm::PackedPcm(std::span<const int16_t> interleaved) {
  frames_ = interleaved.size() / kChannels;
  // Rounds up, so 5000 frames make two blocks, of 4096 and 904 frames.
  const size_t blocks = (frames_ + kBlockFrames - 1) / kBlockFrames;
  offsets_.reserve(blocks);
  data_.reserve(frames_ * 2);  // a generous guess; trimmed at the end
  BitWriter writer(data_);
  std::vector<int32_t> left, right, side;
  std::vector<uint32_t> u;
  for (size_t b = 0; b < blocks; ++b) {
    // The padding must come before the offset is taken, or the block would start inside a byte
    // already counted.
    writer.Align();
    offsets_.push_back(static_cast<uint32_t>(data_.size()));
    const size_t first = b * kBlockFrames;
    const size_t n = std::min(kBlockFrames, frames_ - first);
    left.resize(n);
    right.resize(n);
    side.resize(n);
    for (size_t i = 0; i < n; ++i) {
      left[i] = interleaved[(first + i) * kChannels];
      right[i] = interleaved[(first + i) * kChannels + 1];
      side[i] = left[i] - right[i];
    }
    const Fit l = BestFit(left), r = BestFit(right), s = BestFit(side);
    const uint64_t lr = l.sum + r.sum, ls = l.sum + s.sum, sr = s.sum + r.sum;
    // The residual sums stand in for the packed size. A tie with left and right keeps the plain
    // pair, and a tie between the two difference forms goes to left and side.
    if (ls < lr && ls <= sr) {
      writer.Put(kLeftSide, 2);
      PackChannel(writer, left, l, u);
      PackChannel(writer, side, s, u);
    } else if (sr < lr) {
      writer.Put(kSideRight, 2);
      PackChannel(writer, side, s, u);
      PackChannel(writer, right, r, u);
    } else {
      writer.Put(kLeftRight, 2);
      PackChannel(writer, left, l, u);
      PackChannel(writer, right, r, u);
    }
  }
  writer.Align();
  data_.shrink_to_fit();
}

size_t PackedPcm::UnpackBlock(size_t block, std::span<int16_t> out) const {
  if (block >= offsets_.size()) return 0;
  const size_t first = block * kBlockFrames;
  const size_t n = std::min(kBlockFrames, frames_ - first);
  // A buffer too small for the whole block gets nothing, rather than part of it.
  if (out.size() < n * kChannels) return 0;
  const size_t end = block + 1 < offsets_.size() ? offsets_[block + 1] : data_.size();
  BitReader reader(data_.data() + offsets_[block], end - offsets_[block]);
  const uint32_t stereo = reader.Get(2);
  // Both channels of the block, each after kMaxOrder slots of zeros that a
  // damaged order may read instead of memory outside the block.
  std::array<int32_t, 2 * (kBlockFrames + kMaxOrder)> x{};
  int32_t* a = x.data() + kMaxOrder;
  int32_t* c = x.data() + kBlockFrames + 2 * kMaxOrder;
  UnpackChannel(reader, n, a);
  UnpackChannel(reader, n, c);
  auto clamp16 = [](int32_t v) {
    return static_cast<int16_t>(
        std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
  };
  for (size_t i = 0; i < n; ++i) {
    int32_t l = a[i], r = c[i];
    // With left 100 and right 90 the difference is 10: right comes back as 100 - 10, or left as 10
    // + 90. Intact data lands in the 16-bit range, so the clamp matters only for damaged data.
    if (stereo == kLeftSide) r = a[i] - c[i];
    else if (stereo == kSideRight) l = a[i] + c[i];
    out[i * kChannels] = clamp16(l);
    out[i * kChannels + 1] = clamp16(r);
  }
  return n;
}

std::vector<int16_t> PackedPcm::Unpack() const {
  std::vector<int16_t> out(frames_ * kChannels);
  for (size_t b = 0; b < offsets_.size(); ++b) {
    // The subspan runs to the end of out, so the shorter last block also has exactly the room it
    // needs.
    UnpackBlock(b, std::span<int16_t>(out).subspan(b * kBlockFrames * kChannels));
  }
  return out;
}

void PackedPcm::Reader::Seek(size_t frame) {
  // Positions past the end wrap: frame 12000 of a 10000-frame sound becomes 2000. The cached block
  // stays valid, since the sound itself is unchanged.
  position_ = pcm_ == nullptr || pcm_->frames_ == 0 ? 0 : frame % pcm_->frames_;
  if (pcm_ != nullptr && cache_.size() < kBlockFrames * kChannels) cache_.resize(kBlockFrames * kChannels);
}

size_t PackedPcm::Reader::Read(std::span<int16_t> out, bool loop) {
  if (pcm_ == nullptr || pcm_->frames_ == 0) return 0;
  if (cache_.size() < kBlockFrames * kChannels) cache_.resize(kBlockFrames * kChannels);
  const size_t want = out.size() / kChannels;
  size_t done = 0;
  while (done < want) {
    // Checked before each copy, not after, so a read that ends on the last frame leaves the
    // position at the end. A later looping read then starts again from frame 0.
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
    // Stops at the request or the block's end, whichever is nearer. From position 4000, a read of
    // 200 frames takes 96 from block 0 and 104 from block 1.
    const size_t take = std::min(want - done, blockFirst + blockFrames - position_);
    std::copy_n(cache_.begin() + static_cast<std::ptrdiff_t>((position_ - blockFirst) * kChannels), take * kChannels,
                out.begin() + static_cast<std::ptrdiff_t>(done * kChannels));
    done += take;
    position_ += take;
  }
  return done;
}

}  // namespace orb
