#include "tree/threaded_printer.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "driver/messages.h"
#include "pipeline/ordered_scan.h"
#include "tree/recording_sink.h"

namespace corvane {
namespace {

// Jobs per worker when the job size is chosen: enough that a job with a big tree holds up
// the others little, few enough that handing jobs out costs little.
constexpr std::size_t kJobsPerThread = 64;
constexpr std::size_t kMostRootsPerJob = 1024;

// The jobs publish nothing: what the pipeline flushes of their progress goes nowhere.
class NoProgress final : public ByteSink {
 public:
  NoProgress() : ByteSink(16) {}

 protected:
  bool drain(std::span<const char> /*bytes*/) override { return true; }
};

// Work buffers for the jobs, kept between jobs so that each worker makes a set only once.
class BufferPool {
 public:
  BufferPool(const TreeGlyphs& glyphs, int nest, std::size_t sets) : glyphs_(glyphs), nest_(nest) {
    free_.reserve(sets);
  }

  // Returns a free set of buffers, made when none is free; throws std::bad_alloc when it
  // can't be made.
  std::unique_ptr<WorkBuffers> take() {
    {
      const std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<WorkBuffers> buffers = std::move(free_.back());
        free_.pop_back();
        return buffers;
      }
    }
    return std::make_unique<WorkBuffers>(glyphs_, nest_);
  }

  // Keeps `buffers` for a later take(), or frees them when there is no place for them.
  void give_back(std::unique_ptr<WorkBuffers> buffers) {
    const std::lock_guard lock(mutex_);
    if (free_.size() < free_.capacity()) free_.push_back(std::move(buffers));
  }

 private:
  const TreeGlyphs& glyphs_;
  const int nest_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<WorkBuffers>> free_;
};

// Prints the roots from `first` up to `end` straight into the sinks.
void print_directly(const NameNode* first, const NameNode* end, int nest, WorkBuffers& work,
                    ByteSink& out, ByteSink& err) {
  print_roots(first, end, nest, work, out, [&err] { err.write(messages::kNestTooDeep); });
}

// Returns the roots of the list from `first`, in order; throws std::bad_alloc.
std::vector<const NameNode*> roots_of(const NameNode* first) {
  std::vector<const NameNode*> roots;
  for (const NameNode* root = first; root != nullptr; root = root->next) roots.push_back(root);
  return roots;
}

}  // namespace

void print_roots_on_threads(const NameNode* first, int nest, const TreeGlyphs& glyphs,
                            const ThreadedPrint& how, WorkBuffers& work, ByteSink& out,
                            ByteSink& err) {
  std::vector<const NameNode*> roots;
  try {
    roots = roots_of(first);
  } catch (const std::bad_alloc&) {
    print_directly(first, nullptr, nest, work, out, err);
    return;
  }
  const std::size_t threads = std::max<std::size_t>(how.threads, 1);
  const std::size_t per_job =
      how.roots_per_job != 0
          ? how.roots_per_job
          : std::clamp<std::size_t>(roots.size() / (threads * kJobsPerThread), 1, kMostRootsPerJob);
  const std::size_t jobs = (roots.size() + per_job - 1) / per_job;
  // The root after job `index`'s last one, where its printing stops.
  auto end_of = [&](std::size_t index) {
    const std::size_t end = (index + 1) * per_job;
    return end < roots.size() ? roots[end] : nullptr;
  };
  std::size_t printed = 0;  // the roots handed on so far, in order
  if (jobs > 1) {
    try {
      BufferPool pool(glyphs, nest, threads);
      NoProgress progress;
      const pipeline::Window window{
          .threads = threads, .items = 4 * threads, .bytes = how.window_bytes};
      pipeline::scan_in_order(
          jobs, window,
          [&](std::size_t index, pipeline::JobContext& job) {
            const std::size_t begin = index * per_job;
            const std::size_t count = std::min(per_job, roots.size() - begin);
            RecordedTrees recorded;
            try {
              const Reserve reserve = [&job](std::size_t bytes) { return job.reserve(bytes); };
              std::unique_ptr<WorkBuffers> buffers = pool.take();
              recorded = record_roots(roots[begin], count, nest, *buffers, how.job_limit, reserve);
              pool.give_back(std::move(buffers));
            } catch (const std::bad_alloc&) {
              // Left to the calling thread, from the first root that was not recorded.
            }
            return recorded;
          },
          [&](std::size_t index, RecordedTrees&& recorded) {
            replay(recorded, out, err);
            const std::size_t begin = index * per_job;
            const std::size_t count = std::min(per_job, roots.size() - begin);
            if (recorded.roots < count) {
              print_directly(roots[begin + recorded.roots], end_of(index), nest, work, out, err);
            }
            printed = begin + count;
          },
          progress);
    } catch (const std::bad_alloc&) {
      // The pipeline could not be set up: the rest is printed here.
    }
  }
  if (printed < roots.size()) print_directly(roots[printed], nullptr, nest, work, out, err);
}

}  // namespace corvane
