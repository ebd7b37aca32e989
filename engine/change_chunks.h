// DELETE and UPDATE over long runs of record blocks in the written layout:
// the bytes are cut into chunks at record block ends, and worker threads
// test and rewrite the blocks of each chunk into bytes of its own while
// the statement's thread reads the next chunks and writes the finished
// ones, in file order. A worker does nothing that shows: no log line, no
// count, no file operation. A block whose test would be reported (a value
// its field cannot compare), or whose change the statement cannot make
// yet, is left to the statement's thread, which handles it in its place
// as the pass one block at a time would. A worker stops at the first
// bytes of its chunk that are not a whole block in the written layout;
// the chunks after it are then thrown away, their bytes read again by the
// pass, line by line.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv {

class tEval;

// The largest chunk (512 KiB unless set; at least 1 byte). The first chunks
// of a run are smaller, so that a run that stops soon has read little
// ahead. Tests make it small so that short tables are cut into many.
void SetChangeChunkSize(size_t bytes);
size_t ChangeChunkSize();

// What every block of a change is handled by; read by the workers, never
// changed while they run.
struct ChunkChange {
  int field_count = 0;
  const tEval* where = nullptr;  // null: every block qualifies
  bool update = false;           // else qualifying blocks are left out
  // UPDATE: the field and its new value as a field line holds it, once
  // known; until then a qualifying block is left to the statement.
  bool update_known = false;
  size_t update_field = 0;
  std::string_view update_text;
};

// What a worker made of a chunk.
struct ChunkResult {
  std::string out;  // the bytes to write for the blocks handled
  // A block left to the statement: [begin, end) of the chunk, its record
  // line included, which goes after the first `out_at` bytes of `out`.
  struct Left {
    size_t out_at = 0;
    size_t begin = 0;
    size_t end = 0;
  };
  std::vector<Left> left;
  size_t handled = 0;  // the chunk's first bytes, whole blocks, handled
  int64_t removed = 0;
  int64_t changed = 0;
};

// Handles the blocks of `in` from its first byte on, each a record line
// TAB "<record>" CR LF and a block in the written layout; stops at the
// first bytes that are not one.
void ChangeChunk(std::string_view in, const ChunkChange& change, ChunkResult& result);

// A chunk of a table's bytes: the first `size` bytes of `bytes`, whose
// room is kept from chunk to chunk.
struct Chunk {
  std::string bytes;
  size_t size = 0;
  std::string_view View() const { return {bytes.data(), size}; }
};

// The workers of one run of chunks. Chunks are handed in in file order
// and their results taken in the same order; a worker takes the first
// chunk not yet taken. Take handles the oldest chunk itself when no worker
// has taken it yet (always, without threads).
class ChunkWorkers {
 public:
  ChunkWorkers(const ChunkChange& change, int threads);
  // Stops the workers; chunks not yet handled are dropped.
  ~ChunkWorkers();
  ChunkWorkers(const ChunkWorkers&) = delete;
  ChunkWorkers& operator=(const ChunkWorkers&) = delete;

  // A chunk to fill, with the room of one given back, when there is one.
  Chunk Spare();
  void Add(Chunk chunk);
  size_t Pending() const { return jobs_.size(); }
  // Waits for the oldest chunk handed in and takes it out, with its
  // result; raises what its worker raised.
  void Take(Chunk& chunk, ChunkResult& result);
  // Gives back a chunk taken, and the bytes its result was written in,
  // for their room to be used again.
  void Recycle(Chunk chunk, std::string out);
  // The chunks not taken yet, oldest first, dropped with their results;
  // the workers stop.
  std::vector<Chunk> Drop();

  // How many workers a run is given on this machine.
  static int Threads();

 private:
  struct Job {
    Chunk in;
    ChunkResult result;
    bool taken = false;  // by a worker
    bool done = false;
    std::exception_ptr error;
  };
  void Loop();

  const ChunkChange change_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a job was added, or the run stops
  std::condition_variable done_;  // a job is done
  std::deque<std::unique_ptr<Job>> jobs_;
  std::vector<Chunk> spare_chunks_;
  std::vector<std::string> spare_outs_;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // last: they start once the rest is set
};

}  // namespace qv
