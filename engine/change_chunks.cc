#include "engine/change_chunks.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "engine/eval.h"
#include "engine/table_codec.h"
#include "engine/table_layout.h"

namespace qv {

namespace {
std::atomic<size_t> chunk_size{size_t{1} << 19};
}  // namespace

void SetChangeChunkSize(size_t bytes) {
  chunk_size.store(std::max<size_t>(bytes, 1), std::memory_order_relaxed);
}

size_t ChangeChunkSize() {
  return chunk_size.load(std::memory_order_relaxed);
}

void ChangeChunk(std::string_view in, const ChunkChange& change, ChunkResult& result) {
  result.out.clear();
  // An UPDATE may make a block longer; a little room to spare keeps the
  // bytes from moving (and their room from doubling) for that.
  result.out.reserve(in.size() + in.size() / 16);
  result.left.clear();
  result.removed = result.changed = 0;
  std::vector<std::string_view> values;
  constexpr std::string_view kRecord = kRecordLineEnded;
  // The start of the stretch of blocks copied as they are, not yet in `out`.
  size_t copy_from = 0;
  size_t at = 0;
  auto flush_copy = [&](size_t to) {
    result.out.append(in.data() + copy_from, to - copy_from);
  };
  while (in.size() - at > kRecord.size() &&
         in.compare(at, kRecord.size(), kRecord) == 0) {
    const size_t body = at + kRecord.size();
    const size_t length = ReadPlainBlock(in.substr(body), change.field_count, values);
    if (!length) break;
    const size_t end = body + length;
    bool qualifies = true;
    bool known = true;
    if (change.where) {
      const std::string_view v = values[size_t(change.where->FieldIndex)];
      known = change.where->QuietTest(v, qualifies);
    }
    if (known && qualifies && change.update && !change.update_known) known = false;
    if (!known) {
      flush_copy(at);
      result.left.push_back({result.out.size(), at, end});
      copy_from = end;
    } else if (qualifies) {
      flush_copy(at);
      if (change.update) {
        const std::string_view value = values[change.update_field];
        const size_t begin = size_t(value.data() - in.data());
        result.out.append(in.data() + at, begin - at);
        result.out.append(change.update_text);
        result.out.append(in.data() + begin + value.size(), end - begin - value.size());
        ++result.changed;
      } else {
        ++result.removed;
      }
      copy_from = end;
    }
    at = end;
  }
  flush_copy(at);
  result.handled = at;
}

ChunkWorkers::ChunkWorkers(const ChunkChange& change, int threads) : change_(change) {
  try {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
  } catch (...) {
    // Fewer workers, or none: Take then handles the chunks itself.
  }
}

ChunkWorkers::~ChunkWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

int ChunkWorkers::Threads() {
  // One thread reads and writes; on a machine with few cores the workers
  // leave it one.
  const unsigned cores = std::thread::hardware_concurrency();
  return int(std::clamp<unsigned>(cores > 1 ? cores - 1 : 1, 1, 3));
}

Chunk ChunkWorkers::Spare() {
  if (spare_chunks_.empty()) return {};
  Chunk chunk = std::move(spare_chunks_.back());
  spare_chunks_.pop_back();
  chunk.size = 0;
  return chunk;
}

void ChunkWorkers::Recycle(Chunk chunk, std::string out) {
  spare_chunks_.push_back(std::move(chunk));
  out.clear();
  spare_outs_.push_back(std::move(out));
}

void ChunkWorkers::Add(Chunk chunk) {
  auto job = std::make_unique<Job>();
  job->in = std::move(chunk);
  if (!spare_outs_.empty()) {
    job->result.out = std::move(spare_outs_.back());
    spare_outs_.pop_back();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void ChunkWorkers::Take(Chunk& chunk, ChunkResult& result) {
  std::unique_ptr<Job> job;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A chunk no worker has taken yet is handled here rather than waited
    // for: on a busy machine the workers may not run for a while.
    Job& first = *jobs_.front();
    if (!first.taken) {
      first.taken = true;
      lock.unlock();
      try {
        ChangeChunk(first.in.View(), change_, first.result);
      } catch (...) {
        first.error = std::current_exception();
      }
      lock.lock();
      first.done = true;
    }
    done_.wait(lock, [this] { return jobs_.front()->done; });
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
  if (job->error) std::rethrow_exception(job->error);
  chunk = std::move(job->in);
  result = std::move(job->result);
}

std::vector<Chunk> ChunkWorkers::Drop() {
  std::unique_lock<std::mutex> lock(mutex_);
  stop_ = true;
  wake_.notify_all();
  // A chunk a worker is on is its own until it is done.
  done_.wait(lock, [this] {
    return std::all_of(jobs_.begin(), jobs_.end(), [](const std::unique_ptr<Job>& job) {
      return !job->taken || job->done;
    });
  });
  std::vector<Chunk> chunks;
  for (std::unique_ptr<Job>& job : jobs_) chunks.push_back(std::move(job->in));
  jobs_.clear();
  return chunks;
}

void ChunkWorkers::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    wake_.wait(lock, [this, &job] {
      if (stop_) return true;
      for (std::unique_ptr<Job>& j : jobs_)
        if (!j->taken) {
          job = j.get();
          return true;
        }
      return false;
    });
    if (stop_) return;
    job->taken = true;
    lock.unlock();
    try {
      ChangeChunk(job->in.View(), change_, job->result);
    } catch (...) {
      job->error = std::current_exception();
    }
    lock.lock();
    job->done = true;
    done_.notify_all();
  }
}

}  // namespace qv
