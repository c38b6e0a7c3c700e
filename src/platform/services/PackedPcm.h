#pragma once
// Lossless packing of 16-bit interleaved stereo PCM, for a long sound that is
// held while the game runs (the music loop): a third to a half of the raw
// size, read back in order by a Reader as it plays.
//
// The sound is cut in blocks of kBlockFrames frames. Each block holds its two
// channels as left and right, or as one of them and their difference,
// whichever predicts better. Each is predicted by the best of four fixed
// polynomial predictors (orders 0-3) and the residuals are Rice coded with
// the block's own parameter; a residual far off the parameter is escaped and
// stored whole.
// Unpacking a block gives back exactly the samples that were packed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orb {

class PackedPcm {
 public:
  static constexpr size_t kBlockFrames = 4096;

  PackedPcm() = default;
  // Packs interleaved stereo samples; an odd trailing sample is dropped.
  explicit PackedPcm(std::span<const int16_t> interleaved);

  size_t Frames() const { return frames_; }
  size_t Blocks() const { return offsets_.size(); }
  // Bytes held for the packed data and its block table.
  size_t Bytes() const { return data_.capacity() + offsets_.capacity() * sizeof(uint32_t); }
  bool Empty() const { return frames_ == 0; }

  // Unpacks block b into out (2 * frames-of-that-block samples, interleaved).
  // Returns the number of frames written.
  size_t UnpackBlock(size_t block, std::span<int16_t> out) const;
  // Everything, unpacked.
  std::vector<int16_t> Unpack() const;

  // Reads the sound in order from a position, one block unpacked at a time.
  // With loop set, reading runs on from the last frame into the first.
  class Reader {
   public:
    Reader() = default;
    explicit Reader(const PackedPcm* pcm) : pcm_(pcm) {}
    void Seek(size_t frame);
    // Fills out with up to out.size() / 2 frames; returns the frames written
    // (fewer only at the end of a sound that does not loop).
    size_t Read(std::span<int16_t> out, bool loop);
    size_t Position() const { return position_; }

   private:
    const PackedPcm* pcm_ = nullptr;
    size_t position_ = 0;
    size_t cachedBlock_ = static_cast<size_t>(-1);
    std::vector<int16_t> cache_;
  };

 private:
  size_t frames_ = 0;
  std::vector<uint8_t> data_;
  std::vector<uint32_t> offsets_;  // start of each block in data_
};

}  // namespace orb
