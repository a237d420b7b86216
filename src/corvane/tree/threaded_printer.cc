#include "corvane/tree/threaded_printer.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "corvane/tree/recorder.h"
#include "pipeline/run_in_order.h"
#include "texts/messages.h"

namespace corvane {
namespace {

// Roots per job when not given: enough that handing jobs out costs little, few enough that
// a job with big trees holds up the others little and hundreds of jobs share a large forest.
constexpr std::size_t kRootsPerJob = 512;

// The jobs publish nothing: what the pipeline flushes of their progress goes nowhere.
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

// Returns the first root of each job of `per_job` roots of the list from `first`, in order;
// throws std::bad_alloc.
std::vector<const NameNode*> job_starts(const NameNode* first, std::size_t per_job) {
  std::vector<const NameNode*> starts;
  std::size_t n = 0;
  for (const NameNode* root = first; root != nullptr; root = root->next, ++n) {
    if (n % per_job == 0) starts.push_back(root);
  }
  return starts;
}

}  // namespace

void print_roots_on_threads(const NameNode* first, int nest, const TreeGlyphs& glyphs,
                            const ThreadedPrint& how, WorkBuffers& work, ByteSink& out,
                            ByteSink& err) {
  const std::size_t threads = std::max<std::size_t>(how.threads, 1);
  const std::size_t per_job = how.roots_per_job != 0 ? how.roots_per_job : kRootsPerJob;
  std::vector<const NameNode*> starts;
  try {
    starts = job_starts(first, per_job);
  } catch (const std::bad_alloc&) {
    print_directly(first, nullptr, nest, work, out, err);
    return;
  }
  const std::size_t jobs = starts.size();
  // Where job `index`'s printing stops: the next job's first root, or the list's end.
  auto end_of = [&](std::size_t index) { return index + 1 < jobs ? starts[index + 1] : nullptr; };
  std::size_t printed = 0;  // the jobs handed on so far, in order
  if (jobs > 1) {
    try {
      BufferPool pool(glyphs, nest, threads);
      const PrintRoot print_skipped = [&](const NameNode* root) {
        print_directly(root, root->next, nest, work, out, err);
      };
      const pipeline::Window window{
          .threads = threads, .items = 4 * threads, .bytes = how.window_bytes};
      pipeline::run_in_order(
          jobs, window,
          [&](std::size_t index, pipeline::JobContext& job) {
            RecordedTrees recorded;
            recorded.rest = starts[index];
            try {
              const Reserve reserve = [&job](std::size_t bytes) { return job.reserve(bytes); };
              std::unique_ptr<WorkBuffers> buffers = pool.take();
              recorded = record_roots(starts[index], end_of(index), nest, *buffers, how.job_limit,
                                      reserve);
              pool.give_back(std::move(buffers));
            } catch (const std::bad_alloc&) {
              // Left to the calling thread, from the first root that was not recorded.
            }
            return recorded;
          },
          [&](std::size_t index, RecordedTrees&& recorded) {
            replay(recorded, out, err, print_skipped);
            const NameNode* const end = end_of(index);
            if (recorded.rest != end) print_directly(recorded.rest, end, nest, work, out, err);
            printed = index + 1;
          });
    } catch (const std::bad_alloc&) {
      // The pipeline could not be set up: the rest is printed here.
    }
  }
  if (printed < jobs) print_directly(starts[printed], nullptr, nest, work, out, err);
}

}  // namespace corvane
