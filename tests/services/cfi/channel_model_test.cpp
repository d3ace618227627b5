// The buffered binary stream against an in-memory model: seeded random sequences of
// writes, seeks, reads, skips and close-and-reopen on update and replace channels,
// with both buffer sizes and with and without the keep-last-block flag.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cfi_fixture.h"
#include "services/ud/ud.h"

namespace {

// Each run applies one random operation at a time to a real channel and to an in-memory Model,
// then compares status, bytes and size. All random choices come from rng_, so a seed fixes the
// whole sequence for a given configuration. The Model also decides what counts as legal: a
// transfer is expected to fail exactly when the Model says it must. File contents are compared
// only after a close, because until then written bytes may still sit in the channel's buffer.
constexpr int32_t STEPS = 400;
constexpr uint32_t SEEDS[] = {1, 2, 3, 4, 5, 6};

struct Model {
  std::string bytes;
  int32_t position = 0;
  bool past_end = false;  // a read went past the end: transfers fail until a seek
};

using Config = std::tuple<int32_t /*access*/, int32_t /*buffer*/, bool /*keep last*/>;

class ChannelModelTest : public CfiTest, public ::testing::WithParamInterface<Config> {
 protected:
  int32_t access() const { return std::get<0>(GetParam()); }
  int32_t buffer_size() const { return std::get<1>(GetParam()); }
  bool keep_last() const { return std::get<2>(GetParam()); }

  // Every open goes through here, because a reopened channel needs its buffer size and flag
  // applied again. The buffer is enlarged before any transfer. A negative status is returned
  // before block() would use it as a table index.
  int32_t reopen(int32_t access_code) {
    const int32_t channel = open_binary("data.bin", access_code);
    if (channel < 0) return channel;
    fmFcb* fcb = block(channel);
    CFI__enlarge_buffer(fcb, buffer_size());
    if (keep_last()) fcb->flags |= CFI_FCB_KEEP_LAST_BLOCK;
    return channel;
  }

  // Half of the lengths are 1 to 600 bytes, a fifth are 1 to 20 whole blocks, and the rest reach
  // three times the buffer size, so that one transfer can span several buffer loads.
  int32_t pick_length() {
    switch (rng_() % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: return 1 + static_cast<int32_t>(rng_() % 600);
      case 5:
      case 6: return CFI_BLOCK_SIZE * (1 + static_cast<int32_t>(rng_() % 20));
      default: return 1 + static_cast<int32_t>(rng_() % (3 * buffer_size()));
    }
  }

  // Seek targets near block boundaries find the buffer edges more often.
  int32_t pick_target(int32_t size) {
    if (rng_() % 2 == 0) return static_cast<int32_t>(rng_() % (static_cast<uint32_t>(size) + 1));
    const int32_t blocks = size / CFI_BLOCK_SIZE + 1;
    // Picks the byte before, at or after a block boundary. With 512-byte blocks and a size of
    // 1300, block 2 gives 1023, 1024 or 1025. Block 0 can give -1 and the last block can pass the
    // end, hence the clamp.
    const int32_t target =
        static_cast<int32_t>(rng_() % blocks) * CFI_BLOCK_SIZE + static_cast<int32_t>(rng_() % 3) - 1;
    return std::clamp(target, 0, size);
  }

  // Returns one byte more than asked for, so a caller can start at index 0 or 1 and still have n
  // bytes, and data() is usable when n is 0.
  std::vector<char> random_bytes(int32_t n) {
    std::vector<char> bytes(static_cast<size_t>(n) + 1);
    for (char& c : bytes) c = static_cast<char>(rng_());
    return bytes;
  }

  // A failed ASSERT leaves only this function; the caller carries on until it tests for a fatal
  // failure itself.
  static void expect_invariants(const fmFcb* fcb) {
    ASSERT_LE(fcb->buffer_start, fcb->current);
    ASSERT_LE(fcb->current, fcb->data_end);
    ASSERT_LE(fcb->data_end, fcb->limit);
    ASSERT_EQ(fcb->position, fcb->buffer_offset + (fcb->current - fcb->buffer_start));
  }

  void run(uint32_t seed);

  std::mt19937 rng_;
};

void ChannelModelTest::run(uint32_t seed) {
  rng_.seed(seed);
  Model model;
  const std::vector<char> initial = random_bytes(static_cast<int32_t>(rng_() % 30000));
  write_file("data.bin", std::string(initial.begin(), initial.end() - 1));
  // A replace channel starts empty whatever the file held, so only an update run copies the
  // initial bytes into the model.
  if (access() == UD_ACC_UPDATE) model.bytes.assign(initial.begin(), initial.end() - 1);
  int32_t channel = reopen(access());
  ASSERT_GE(channel, 0);

  for (int32_t step = 0; step < STEPS; ++step) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
    const int32_t size = static_cast<int32_t>(model.bytes.size());
    // Out of 100 draws about 35 write, 25 read, 20 seek, 12 skip and 8 close and reopen.
    const uint32_t op = rng_() % 100;
    if (op < 35) {
      const int32_t n = pick_length();
      const std::vector<char> source = random_bytes(n);
      const char* from = source.data() + rng_() % 2;  // odd and even addresses
      const int32_t status = fmWrite(channel, n, from);
      if (model.past_end) {
        ASSERT_EQ(status, CFI_END_OF_FILE);
        continue;
      }
      ASSERT_EQ(status, 0);
      // The position never exceeds the size, so growth leaves no gap: at position 90 of 100,
      // writing 20 bytes resizes to 110 and fills 90 to 109.
      if (model.position + n > size) model.bytes.resize(static_cast<size_t>(model.position + n));
      model.bytes.replace(static_cast<size_t>(model.position), static_cast<size_t>(n), from,
                          static_cast<size_t>(n));
      model.position += n;
    } else if (op < 60) {
      const int32_t n = pick_length();
      std::vector<char> into(static_cast<size_t>(n) + 1);
      char* to = into.data() + rng_() % 2;
      const int32_t status = fmRead(channel, n, to);
      // A read ending exactly at the end succeeds; one byte more fails as a whole. The model's
      // position stays where the failed read began, and a later skip counts from there.
      if (model.past_end || model.position + n > size) {
        ASSERT_EQ(status, CFI_END_OF_FILE);
        model.past_end = true;
        continue;
      }
      ASSERT_EQ(status, 0);
      ASSERT_TRUE(
          same_bytes(std::string(to, static_cast<size_t>(n)),
                     model.bytes.substr(static_cast<size_t>(model.position), static_cast<size_t>(n))));
      model.position += n;
    } else if (op < 80) {
      const int32_t target = pick_target(size);
      ASSERT_EQ(fmSeek(block(channel), target), 0);
      model.position = target;
      model.past_end = false;
    } else if (op < 92) {
      // Draws a target from 0 to size and turns it into a relative distance, which may be
      // negative: from position 70, target 20 gives -50.
      const int32_t count =
          static_cast<int32_t>(rng_() % (static_cast<uint32_t>(size) + 1)) - model.position;
      ASSERT_EQ(fmSkip(channel, count), 0);
      model.position += count;
      model.past_end = false;
    } else {
      ASSERT_EQ(fmClose(block(channel), CFI_KEEP), 0);
      ASSERT_TRUE(same_bytes(read_file("data.bin"), model.bytes));
      // Reopens for update even in replace runs, since replacing would throw away the contents the
      // model still holds.
      channel = reopen(UD_ACC_UPDATE);
      ASSERT_GE(channel, 0);
      model.position = 0;
      model.past_end = false;
    }
    // The channel's size must already include bytes that are only in the buffer.
    ASSERT_EQ(block(channel)->size, static_cast<int32_t>(model.bytes.size()));
    expect_invariants(block(channel));
  }
  ASSERT_EQ(fmClose(block(channel), CFI_KEEP), 0);
  EXPECT_TRUE(same_bytes(read_file("data.bin"), model.bytes));
}

TEST_P(ChannelModelTest, MatchesTheModelByteForByte) {
  for (uint32_t seed : SEEDS) {
    run(seed);
    // An ASSERT inside run() ends only that call, so without this test the remaining seeds would
    // run on after a failure.
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Channels, ChannelModelTest,
                         ::testing::Combine(::testing::Values(UD_ACC_UPDATE, UD_ACC_REPLACE),
                                            ::testing::Values(CFI_BUFFER_SIZE, CFI_BUFFER_MAX),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == UD_ACC_UPDATE ? "Update" : "Replace") +
                                  std::to_string(std::get<1>(info.param)) +
                                  (std::get<2>(info.param) ? "KeepLast" : "");
                         });

}  // namespace
