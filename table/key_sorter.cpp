#include "table/key_sorter.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tq::table {

namespace {

// What the readers of the spilled runs hold between them while they merge.
constexpr size_t kMergeBytes = 4u << 20;
// The pieces in which a run goes to the spill file.
constexpr size_t kSpillPiece = 1u << 20;

// Sorts slots by their prefixes, most significant byte first, in place (an
// American flag sort): a pass counts the byte of every slot and moves each
// slot into its byte's bucket, and each bucket goes on with the next byte.
// Linear in the slots; the order among equal prefixes is left open.
template <typename Slot>
void RadixSort(Slot* first, Slot* last, int shift) {
  while (true) {
    const size_t n = static_cast<size_t>(last - first);
    if (n < 64) {
      std::sort(first, last, [](const Slot& a, const Slot& b) { return a.prefix < b.prefix; });
      return;
    }
    size_t count[256] = {};
    for (const Slot* p = first; p != last; ++p) ++count[(p->prefix >> shift) & 0xFF];
    const auto digit = [shift](const Slot& s) { return (s.prefix >> shift) & 0xFF; };
    if (count[digit(*first)] == n) {  // one bucket: on to the next byte
      if (shift == 0) return;
      shift -= 8;
      continue;
    }
    Slot* head[256];
    Slot* tail[256];
    Slot* at = first;
    for (int b = 0; b < 256; ++b) {
      head[b] = at;
      at += count[b];
      tail[b] = at;
    }
    for (int b = 0; b < 256; ++b) {
      while (head[b] != tail[b]) {
        Slot moving = *head[b];
        for (uint64_t d = digit(moving); d != static_cast<uint64_t>(b); d = digit(moving))
          std::swap(moving, *head[d]++);
        *head[b]++ = moving;
      }
    }
    if (shift == 0) return;
    at = first;
    for (int b = 0; b < 256; ++b) {
      if (count[b] > 1) RadixSort(at, at + count[b], shift - 8);
      at += count[b];
    }
    return;
  }
}

// Below this many items a range is sorted by insertion.
constexpr size_t kInsertionItems = 24;

// Eight bytes at a time in line: a call to copy a few dozen bytes would cost
// more than the copy.
void SwapItems(char* a, char* b, size_t width) {
  size_t i = 0;
  for (; i + 8 <= width; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    std::memcpy(a + i, &y, 8);
    std::memcpy(b + i, &x, 8);
  }
  for (; i < width; ++i) std::swap(a[i], b[i]);
}

// Sorts items of `width` bytes where they lie by their digits 0 to depths - 1,
// the most significant first (an American flag sort): a pass counts the digit
// of every item of a range and swaps each item into its digit's bucket, and
// each bucket goes on with the next digit. A range that shares its digit goes
// straight on to the next, and a short one is sorted by insertion. The items
// are read and moved in order, so that a range sorts within the cache once it
// fits there. Digits below `bytewise` are the item's own bytes: a range that
// shares one skips in one pass past all the bytes it shares (names share long
// beginnings).
template <typename Digit, typename Less>
class FlagSorter {
 public:
  struct Range {
    char* first;
    size_t n;
    size_t depth;
  };

  FlagSorter(size_t width, size_t depths, size_t bytewise, const Digit& digit, const Less& less)
      : width_(width),
        depths_(depths),
        bytewise_(bytewise),
        digit_(digit),
        less_(less),
        held_(width, '\0') {}

  // Every range given sorted, one after another.
  void SortAll(std::vector<Range> ranges) {
    while (!ranges.empty()) {
      const Range r = ranges.back();
      ranges.pop_back();
      Step(r, ranges);
    }
  }

  // One range: sorted by insertion when short, else moved into the buckets of
  // its first digit that differs, each bucket of more than one item put on
  // `out` to go on with the digit after it.
  void Step(Range r, std::vector<Range>& out) {
    const size_t width = width_;
    char* const end = r.first + r.n * width;
    if (r.n <= kInsertionItems) {
      char* const held = held_.data();
      for (char* p = r.first + width; p < end; p += width) {
        if (!less_(p, p - width)) continue;
        std::memcpy(held, p, width);
        char* at = p;
        for (; at > r.first && less_(held, at - width); at -= width)
          std::memcpy(at, at - width, width);
        std::memcpy(at, held, width);
      }
      return;
    }
    size_t count[256];
    size_t head[256];
    for (; r.depth < depths_; ++r.depth) {
      std::fill(std::begin(count), std::end(count), size_t{0});
      for (const char* p = r.first; p != end; p += width) ++count[digit_(p, r.depth)];
      if (count[digit_(r.first, r.depth)] != r.n) break;
      if (r.depth + 1 < bytewise_) {
        size_t shared = bytewise_;
        for (const char* p = r.first + width; p != end && shared > r.depth + 1; p += width)
          shared = static_cast<size_t>(
              std::mismatch(r.first + r.depth + 1, r.first + shared, p + r.depth + 1).first -
              r.first);
        r.depth = shared - 1;
      }
    }
    if (r.depth == depths_) return;  // equal throughout
    size_t at = 0;
    for (size_t b = 0; b < 256; ++b) {
      head[b] = at;
      at += count[b];
    }
    size_t bucketEnd = 0;
    for (size_t b = 0; b < 256; ++b) {
      bucketEnd += count[b];
      while (head[b] != bucketEnd) {
        char* here = r.first + head[b] * width;
        for (size_t d = digit_(here, r.depth); d != b; d = digit_(here, r.depth))
          SwapItems(here, r.first + head[d]++ * width, width);
        ++head[b];
      }
    }
    char* bucket = r.first;
    for (size_t b = 0; b < 256; ++b) {
      if (count[b] > 1) out.push_back({bucket, count[b], r.depth + 1});
      bucket += count[b] * width;
    }
  }

 private:
  const size_t width_;
  const size_t depths_;
  const size_t bytewise_;
  const Digit& digit_;
  const Less& less_;
  std::string held_;  // the item an insertion moves
};

// From this many items on, the sort's buckets are shared out among threads.
constexpr size_t kParallelItems = 1u << 17;
constexpr unsigned kMostThreads = 4;

// The `n` items at `first` sorted (see FlagSorter). A large sort is shared
// among up to kMostThreads threads, this one among them: each takes a range
// from a common stack, pushes the buckets of one larger than a share back
// for any to take, and sorts a smaller one whole. The ranges never overlap,
// and the order is total (no two items share a record number), so the
// result is that of one thread.
template <typename Digit, typename Less>
void FlagSort(char* first, size_t n, size_t width, size_t depths, size_t bytewise,
              const Digit& digit, const Less& less) {
  using Sorter = FlagSorter<Digit, Less>;
  using Range = typename Sorter::Range;
  const unsigned threads =
      n < kParallelItems ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  if (threads == 1) {
    Sorter(width, depths, bytewise, digit, less).SortAll({{first, n, 0}});
    return;
  }
  const size_t share = n / (size_t{threads} * 8) + 1;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Range> ranges{{first, n, 0}};  // guarded by lock
  size_t busy = 0;                           // threads working on a range; guarded by lock
  std::exception_ptr failure;                // the first thrown; guarded by lock
  const auto work = [&] {
    Sorter own(width, depths, bytewise, digit, less);
    std::vector<Range> buckets;
    bool holding = false;
    try {
      while (true) {
        Range r;
        {
          std::unique_lock<std::mutex> held(lock);
          changed.wait(held, [&] { return !ranges.empty() || busy == 0 || failure; });
          if (ranges.empty() || failure) return;
          r = ranges.back();
          ranges.pop_back();
          ++busy;
          holding = true;
        }
        buckets.clear();
        if (r.n > share) {
          own.Step(r, buckets);
        } else {
          own.SortAll({r});
        }
        std::lock_guard<std::mutex> held(lock);
        ranges.insert(ranges.end(), buckets.begin(), buckets.end());
        --busy;
        holding = false;
        changed.notify_all();
      }
    } catch (...) {
      // Memory gave out: the sort fails as a whole, on the calling thread.
      std::lock_guard<std::mutex> held(lock);
      if (!failure) failure = std::current_exception();
      if (holding) --busy;
      changed.notify_all();
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those started and this one share the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

uint32_t GetRecno(const char* item) {
  uint32_t v;
  std::memcpy(&v, item, 4);
  return v;
}

}  // namespace

// One sorted sequence of items: the arena in its sorted order, or a run in
// the spill file read a block at a time.
class KeySorter::RunReader {
 public:
  // The arena sorted through its slots: slots [begin, end) of the order.
  RunReader(const KeySorter& sorter, const Slot* begin, const Slot* end)
      : sorter_(sorter), slot_(begin), slotEnd_(end), throughSlots_(true) {}
  // Whole items side by side in [begin, end): the arena sorted in place.
  RunReader(const KeySorter& sorter, const char* begin, const char* end)
      : sorter_(sorter), next_(begin), end_(end) {}
  // A run of the spill file, read `bufferItems` at a time.
  RunReader(const KeySorter& sorter, Run run, size_t bufferItems)
      : sorter_(sorter), offset_(run.offset), left_(run.count), bufferItems_(bufferItems) {}

  // Steps to the first or the next item; false at the end or on a failed read.
  bool Advance() {
    if (throughSlots_) {
      if (started_) ++slot_;
      started_ = true;
      if (slot_ == slotEnd_) return false;
      current_ = sorter_.keys_.data() + size_t{slot_->slot} * sorter_.entryLength_;
      payload_ = sorter_.payloads_.data() + size_t{slot_->slot} * sorter_.payloadLength_;
      prefix_ = sorter_.PrefixAt(current_, 0);
      if (slotEnd_ - slot_ > 8)
        __builtin_prefetch(sorter_.keys_.data() + size_t{slot_[8].slot} * sorter_.entryLength_);
      return true;
    }
    if (next_ == end_ && !Refill()) return false;
    current_ = next_;
    next_ += sorter_.itemLength_;
    payload_ = current_ + sorter_.entryLength_;
    prefix_ = sorter_.PrefixAt(current_, 0);
    return true;
  }
  // The current item's key and record number, and its payload.
  const char* current() const { return current_; }
  const char* payload() const { return payload_; }
  // The first eight bytes of its key, as SortArena orders them.
  uint64_t prefix() const { return prefix_; }
  // Why a read of the run failed; success while none has.
  const Status& failure() const { return failure_; }

 private:
  // The next block of the run; false at its end or on a failed read.
  bool Refill() {
    if (left_ == 0) return false;
    const uint64_t items = std::min<uint64_t>(left_, bufferItems_);
    buffer_.resize(static_cast<size_t>(items) * sorter_.itemLength_);
    const Result<size_t> got = sorter_.spill_->ReadAt(offset_, buffer_.data(), buffer_.size());
    if (!got || *got != buffer_.size()) {
      const std::string what = sorter_.spillName_ + " cannot be read";
      failure_ = got ? Status::Described(what, EIO) : got.status().Wrapped(what);
      return false;
    }
    offset_ += buffer_.size();
    left_ -= items;
    next_ = buffer_.data();
    end_ = next_ + buffer_.size();
    return true;
  }

  const KeySorter& sorter_;
  const Slot* slot_ = nullptr;
  const Slot* slotEnd_ = nullptr;
  bool throughSlots_ = false;
  // The items in memory not yet visited, of the buffer or of the arena.
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  uint64_t offset_ = 0;
  uint64_t left_ = 0;
  size_t bufferItems_ = 0;
  std::string buffer_;
  const char* current_ = nullptr;
  const char* payload_ = nullptr;
  uint64_t prefix_ = 0;
  bool started_ = false;
  Status failure_;
};

KeySorter::KeySorter(Env& env, std::string spillName, bool numeric, size_t keyLength,
                     size_t payloadLength, size_t budget)
    : env_(env),
      spillName_(std::move(spillName)),
      numeric_(numeric),
      keyLength_(keyLength),
      payloadLength_(payloadLength),
      entryLength_(keyLength + 4),
      itemLength_(keyLength + 4 + payloadLength),
      stride_(inPlace() ? itemLength_ : entryLength_),
      capacity_(
          std::max<size_t>(2, budget / (inPlace() ? itemLength_ : itemLength_ + sizeof(Slot)))) {}

KeySorter::~KeySorter() {
  if (spill_) {
    spill_.reset();
    static_cast<void>(
        env_.Remove(spillName_));  // a leftover scratch file is written over next time
  }
}

void KeySorter::Reserve(uint64_t items) {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(items, capacity_));
  keys_.reserve(n * stride_);
  if (!inPlace()) payloads_.reserve(n * payloadLength_);
}

uint64_t KeySorter::Prefix(const char* key) const {
  uint64_t bits = 0;
  if (numeric_) {
    // A double's bits, turned so that they order as its values do.
    std::memcpy(&bits, key, 8);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  }
  // The first bytes, the first the most significant.
  for (size_t i = 0; i < 8; ++i)
    bits = (bits << 8) | (i < keyLength_ ? static_cast<uint8_t>(key[i]) : 0);
  return bits;
}

int KeySorter::CompareItems(const char* a, const char* b) const {
  if (numeric_) {
    const uint64_t x = Prefix(a);
    const uint64_t y = Prefix(b);
    if (x != y) return x < y ? -1 : 1;
  } else if (const int c = std::memcmp(a, b, keyLength_); c != 0) {
    return c < 0 ? -1 : 1;
  }
  const uint32_t x = GetRecno(a + keyLength_);
  const uint32_t y = GetRecno(b + keyLength_);
  return x < y ? -1 : (x > y ? 1 : 0);
}

Status KeySorter::Add(std::string_view key, uint32_t recno, std::string_view payload) {
  if (keys_.size() >= capacity_ * stride_)
    if (Status spilled = SpillArena(); !spilled) return spilled;
  const size_t at = keys_.size();
  keys_.resize(at + stride_);
  char* entry = keys_.data() + at;
  // An empty key may have no bytes at all to copy from.
  if (!key.empty()) std::memcpy(entry, key.data(), std::min(key.size(), keyLength_));
  std::memcpy(entry + keyLength_, &recno, 4);
  const size_t given = std::min(payload.size(), payloadLength_);
  if (inPlace()) {
    if (given != 0) std::memcpy(entry + entryLength_, payload.data(), given);
  } else {
    payloads_.append(payload.substr(0, given));
    payloads_.resize(payloads_.size() + payloadLength_ - given);
  }
  ++total_;
  return {};
}

uint64_t KeySorter::PrefixAt(const char* item, size_t level) const {
  if (level * 8 >= keyLength_) return GetRecno(item + keyLength_);
  if (numeric_) return Prefix(item);
  uint64_t bits = 0;
  for (size_t i = level * 8; i < level * 8 + 8; ++i)
    bits = (bits << 8) | (i < keyLength_ ? static_cast<uint8_t>(item[i]) : 0);
  return bits;
}

void KeySorter::SortInPlace() {
  // The key's bytes (a number's eight as Prefix turns them), then the record
  // number's, the most significant first; no two items share a record number.
  const size_t keyDigits = numeric_ ? 8 : keyLength_;
  const size_t recnoAt = keyLength_;
  const auto recnoDigit = [recnoAt, keyDigits](const char* item, size_t depth) {
    return static_cast<size_t>(static_cast<uint8_t>(item[recnoAt + 3 - (depth - keyDigits)]));
  };
  const auto less = [this](const char* a, const char* b) { return CompareItems(a, b) < 0; };
  const size_t n = keys_.size() / stride_;
  if (numeric_) {
    FlagSort(
        keys_.data(), n, stride_, keyDigits + 4, 0,
        [&](const char* item, size_t depth) {
          return depth < 8 ? static_cast<size_t>((Prefix(item) >> (56 - 8 * depth)) & 0xFF)
                           : recnoDigit(item, depth);
        },
        less);
  } else {
    FlagSort(
        keys_.data(), n, stride_, keyDigits + 4, keyDigits,
        [&](const char* item, size_t depth) {
          return depth < keyDigits ? static_cast<size_t>(static_cast<uint8_t>(item[depth]))
                                   : recnoDigit(item, depth);
        },
        less);
  }
}

void KeySorter::SortArena() {
  if (inPlace()) {
    SortInPlace();
    return;
  }
  // Slots are sorted by eight bytes of the key at a time: a run that ties on
  // them is sorted again by the next eight, and a run that ties on the whole
  // key by record number (which no two items share). The sort never leaves
  // the slots.
  const size_t n = keys_.size() / entryLength_;
  order_.resize(n);
  for (size_t i = 0; i < n; ++i)
    order_[i] = {PrefixAt(keys_.data() + i * entryLength_, 0), static_cast<uint32_t>(i)};
  const size_t levels = (numeric_ ? 1 : (keyLength_ + 7) / 8) + 1;
  struct Range {
    size_t begin, end, level;
  };
  std::vector<Range> ranges{{0, n, 0}};
  while (!ranges.empty()) {
    const Range r = ranges.back();
    ranges.pop_back();
    const auto first = order_.begin() + static_cast<std::ptrdiff_t>(r.begin);
    const auto last = order_.begin() + static_cast<std::ptrdiff_t>(r.end);
    if (r.level > 0)
      for (auto it = first; it != last; ++it)
        it->prefix = PrefixAt(keys_.data() + size_t{it->slot} * entryLength_, r.level);
    RadixSort(order_.data() + r.begin, order_.data() + r.end, 56);
    if (r.level + 1 == levels) continue;
    for (size_t at = r.begin; at < r.end;) {
      size_t end = at + 1;
      while (end < r.end && order_[end].prefix == order_[at].prefix) ++end;
      if (end - at > 1) ranges.push_back({at, end, r.level + 1});
      at = end;
    }
  }
}

Status KeySorter::SpillArena() {
  SortArena();
  if (!spill_) {
    Result<std::unique_ptr<File>> created = env_.Create(spillName_);
    if (!created) return created.status().Wrapped(spillName_ + " cannot be created");
    spill_ = std::move(*created);
  }
  const Run run{spillEnd_, keys_.size() / stride_};
  Status written;
  if (inPlace()) {
    // The sorted arena is the run as it is written.
    written = spill_->WriteAt(spillEnd_, keys_.data(), keys_.size());
    spillEnd_ += keys_.size();
  } else {
    std::string piece;
    piece.reserve(kSpillPiece + itemLength_);
    auto flush = [&] {
      if (written) written = spill_->WriteAt(spillEnd_, piece.data(), piece.size());
      spillEnd_ += piece.size();
      piece.clear();
    };
    // The arena alone is merged here: no run is read, so nothing but a
    // write can fail.
    static_cast<void>(Merge(
        [&](std::string_view key, uint32_t recno, std::string_view payload) {
          piece.append(key);
          piece.append(reinterpret_cast<const char*>(&recno), 4);
          piece.append(payload);
          if (piece.size() >= kSpillPiece) flush();
          return written.ok();
        },
        false));
    if (written) flush();
  }
  if (!written)
    return Status::Described(spillName_ + " cannot be written (is the disk full?)",
                             written.hostErrno());
  runs_.push_back(run);
  keys_.clear();
  payloads_.clear();
  return {};
}

Status KeySorter::Merge(const Visit& visit, bool withRuns) {
  const auto visitItem = [&](const char* entry, const char* payload) {
    return visit({entry, keyLength_}, GetRecno(entry + keyLength_), {payload, payloadLength_});
  };
  if (!withRuns || runs_.empty()) {
    if (inPlace()) {
      for (const char* item = keys_.data(); item != keys_.data() + keys_.size(); item += stride_)
        if (!visitItem(item, item + entryLength_)) return {};
      return {};
    }
    // The keys are read in sorted order, not their own: ask for one a few
    // slots ahead while this one is visited.
    for (size_t i = 0; i < order_.size(); ++i) {
      if (i + 8 < order_.size())
        __builtin_prefetch(keys_.data() + size_t{order_[i + 8].slot} * entryLength_);
      const uint32_t slot = order_[i].slot;
      if (!visitItem(keys_.data() + size_t{slot} * entryLength_,
                     payloads_.data() + size_t{slot} * payloadLength_))
        return {};
    }
    return {};
  }
  std::vector<RunReader> readers;
  readers.reserve(runs_.size() + 1);
  const size_t bufferItems = std::max<size_t>(1, kMergeBytes / (runs_.size() * itemLength_));
  for (const Run& run : runs_) readers.emplace_back(*this, run, bufferItems);
  if (inPlace()) {
    readers.emplace_back(*this, keys_.data(), keys_.data() + keys_.size());
  } else {
    readers.emplace_back(*this, order_.data(), order_.data() + order_.size());
  }
  // A heap of the readers by their current items, the least on top.
  std::vector<RunReader*> heap;
  heap.reserve(readers.size());
  for (RunReader& r : readers) {
    if (r.Advance()) {
      heap.push_back(&r);
    } else if (!r.failure()) {
      return r.failure();
    }
  }
  const auto after = [&](const RunReader* a, const RunReader* b) {
    if (a->prefix() != b->prefix()) return a->prefix() > b->prefix();
    return CompareItems(a->current(), b->current()) > 0;
  };
  std::make_heap(heap.begin(), heap.end(), after);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), after);
    RunReader* top = heap.back();
    if (!visitItem(top->current(), top->payload())) return {};
    if (top->Advance()) {
      std::push_heap(heap.begin(), heap.end(), after);
    } else {
      if (!top->failure()) return top->failure();
      heap.pop_back();
    }
  }
  return {};
}

Status KeySorter::ForEach(const Visit& visit) {
  SortArena();
  return Merge(visit, true);
}

}  // namespace tq::table
