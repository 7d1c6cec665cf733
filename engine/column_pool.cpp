#include "column_pool.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "processors.h"

namespace {

std::atomic<int> g_threads_wanted{0};

// Steps per kernel call: as many as were done before, within bounds. A point that left idles
// in its vector until the call ends, and points leave most often early on; a call costs a
// load and a store of every point left.
constexpr int kChunkMin = 8;
constexpr int kChunkMax = 1024;
constexpr int kMaxStages = 32;  // stage ends double from 1 up to any int
constexpr auto kKeepAliveInterval = std::chrono::milliseconds(4);
constexpr int kSpins = 1000;    // polls of a flag before sleeping on it
constexpr int kStreamedPoints = 256;  // a streamed job's task has columns of about this many points

// Puts escapes in non-decreasing order of steps / order, keeping the order within a window:
// usually they already are, else a counting sort.
void order_escapes(MandelEscape* begin, MandelEscape* end, int order) {
  if (order <= 0 || end - begin < 2) return;
  int lo = begin->steps / order, hi = lo, last = lo;
  bool ordered = true;
  for (const MandelEscape* e = begin; e != end; ++e) {
    const int key = e->steps / order;
    ordered = ordered && key >= last;
    last = key;
    lo = std::min(lo, key);
    hi = std::max(hi, key);
  }
  if (ordered) return;
  thread_local std::vector<int> start;
  thread_local std::vector<MandelEscape> sorted;
  start.assign(hi - lo + 2, 0);
  for (const MandelEscape* e = begin; e != end; ++e) ++start[e->steps / order - lo + 1];
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  sorted.resize(end - begin);
  for (const MandelEscape* e = begin; e != end; ++e) sorted[start[e->steps / order - lo]++] = *e;
  std::copy(sorted.begin(), sorted.end(), begin);
}

// The useful steps of the streamed columns a thread computed, until it runs out of them.
thread_local uint64_t t_streamed_useful = 0;

inline void cpu_relax() {
#if defined(__x86_64__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#else
  std::this_thread::yield();
#endif
}

// Every column's points, escapes and progress, allocated for the most points a grid has had
// and laid out anew for each grid.
struct Columns {
  int capacity = 0;  // columns laid out
  int stride = 0;    // entries per column and array
  size_t allocated = 0;  // entries per array
  // Left unset when allocated: every entry a kernel uses is written before it is read (what a
  // vector loads past a column's last point is masked out), so the pages are first touched by
  // the workers that compute their columns, in parallel, not all zeroed by one thread at the
  // start of a job; for a print's first band that was most of its start-up.
  std::unique_ptr<double[]> doubles;
  std::unique_ptr<int32_t[]> rows;
  std::unique_ptr<MandelEscape[]> escapes;
  std::vector<MandelColumn> cols;
  // A line of its own per column: neighbouring columns finish on different cores at once.
  struct alignas(64) Progress {
    std::atomic<int> stages_done{0};  // stages finished
    std::atomic<int> published{0};    // escapes the painter may read
    int found = 0;                    // escapes written, by the column's worker
  };
  std::unique_ptr<Progress[]> progress;
  int progress_capacity = 0;

  // Fresh arrays in pieces of whole pages, which the threads of the next job take in turn and
  // populate before they compute: the first touches of a picture's start, which faulted in
  // thousands of pages contending for the page tables' locks, then go in parallel, each
  // thread in pages of its own, and leave the contents as they are.
  static constexpr size_t kPieceBytes = size_t{1} << 20;
  std::vector<std::pair<char*, size_t>> untouched;
  std::atomic<size_t> next_untouched{0};

  void add_untouched(void* array, size_t bytes) {
    constexpr uintptr_t kPage = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(array) + kPage - 1) / kPage * kPage;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(array) + bytes) / kPage * kPage;
    for (uintptr_t at = begin; at < end; at += kPieceBytes)
      untouched.emplace_back(reinterpret_cast<char*>(at), std::min<size_t>(kPieceBytes, end - at));
  }

  void populate_untouched() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    for (size_t i; (i = next_untouched.load(std::memory_order_relaxed)) < untouched.size();)
      if (next_untouched.compare_exchange_weak(i, i + 1))
        ::madvise(untouched[i].first, untouched[i].second, MADV_POPULATE_WRITE);  // advice only
#endif
  }

  void reserve(int columns, int rows_per_column) {
    // Columns a whole multiple of 256 points apart: measured up to 15 % faster for columns of
    // a few hundred points than packing them tight. Short columns (the few rows of a very wide
    // print's band) go on whole cache lines instead, so that one job can span many of them.
    const int need = rows_per_column + MandelColumn::kPad;
    const int need_stride = need > 256 ? (need + 255) / 256 * 256 : (need + 7) / 8 * 8;
    if (columns == capacity && need_stride == stride) return;
    const size_t per = static_cast<size_t>(need_stride), points = per * columns;
    if (points > allocated) {
      allocated = points;
      doubles.reset(new double[points * 4 + 8]);
      rows.reset(new int32_t[points]);
      escapes.reset(new MandelEscape[points]);
      untouched.clear();
      add_untouched(doubles.get(), (points * 4 + 8) * sizeof(double));
      add_untouched(rows.get(), points * sizeof(int32_t));
      add_untouched(escapes.get(), points * sizeof(MandelEscape));
      next_untouched.store(0);
    }
    if (columns > progress_capacity) {
      cols.assign(columns, MandelColumn{});
      progress = std::make_unique<Progress[]>(columns);
      progress_capacity = columns;
    }
    capacity = columns;
    stride = need_stride;
    // Arrays on whole cache lines: a vector load never straddles two, and neighbouring columns,
    // computed on different cores, share none.
    double* d = doubles.get();
    d += (64 - reinterpret_cast<uintptr_t>(d) % 64) % 64 / sizeof(double);
    for (int k = 0; k < columns; ++k) {
      MandelColumn& c = cols[k];
      double* base = d + per * 4 * k;
      c.x = base;
      c.y = base + per;
      c.cycle_x = base + 2 * per;
      c.cycle_y = base + 3 * per;
      c.row = rows.get() + per * k;
    }
  }
};

// The one column a thread computes at a time in a job whose columns go to the sink alone;
// its arrays grow to the most rows a column has had, and stay in the thread's caches.
class ScratchColumn {
 public:
  MandelColumn& column(int rows) {
    if (rows > capacity_) {
      // On cache lines, as the columns of the pool's arrays are.
      stride_ = (rows + MandelColumn::kPad + 7) / 8 * 8;
      doubles_.reset(new double[static_cast<size_t>(stride_) * 4 + 8]);
      rows_.reset(new int32_t[stride_]);
      escapes_.reset(new MandelEscape[stride_]);
      capacity_ = rows;
      double* d = doubles_.get();
      d += (64 - reinterpret_cast<uintptr_t>(d) % 64) % 64 / sizeof(double);
      col_.x = d;
      col_.y = d + stride_;
      col_.cycle_x = d + 2 * stride_;
      col_.cycle_y = d + 3 * stride_;
      col_.row = rows_.get();
    }
    return col_;
  }
  MandelEscape* escapes() { return escapes_.get(); }

 private:
  int capacity_ = 0, stride_ = 0;
  std::unique_ptr<double[]> doubles_;
  std::unique_ptr<int32_t[]> rows_;
  std::unique_ptr<MandelEscape[]> escapes_;
  MandelColumn col_;
};

class Pool {
 public:
  ~Pool() { stop_threads(); }

  void start(const column_pool::Grid& grid, int first, int last, int order, column_pool::Sink sink,
             column_pool::Source source = {}) {
    resize_threads(mandel_threads() - 1);
    streamed_ = false;
    source_ = source;
    grid_ = grid;
    last_ = last;
    order_ = order;
    sink_ = sink;
    stages_ = 0;
    for (int end = first;; end = end > last / 2 ? last : 2 * end) {
      stage_end_[stages_++] = end;
      if (end == last) break;
    }
    data_.reserve(grid.columns, grid.rows);
    for (int k = 0; k < grid.columns; ++k) {
      data_.progress[k].stages_done.store(0, std::memory_order_relaxed);
      data_.progress[k].published.store(0, std::memory_order_relaxed);
      data_.progress[k].found = 0;
    }
    tasks_ = stages_ * grid.columns;
    each_ = {};
    wake_workers();
  }

  void run_each(int count, column_pool::Task task) {
    resize_threads(mandel_threads() - 1);
    each_ = task;
    streamed_ = true;
    tasks_ = count;
    streamed_useful_.store(0);
    wake_workers();
    run_tasks();
    std::unique_lock<std::mutex> lock(mutex_);
    wait_idle(lock);
  }

  void compute_all(const column_pool::Grid& grid, int last, column_pool::Sink sink, int spread) {
    resize_threads(mandel_threads() - 1);
    each_ = {};
    streamed_ = true;
    grid_ = grid;
    last_ = last;
    sink_ = sink;
    // Short columns (a very wide print's band of a few rows) go several to a task, so that a
    // task's hand-out and count stay small beside its steps.
    streamed_columns_ = std::max(1, kStreamedPoints / std::max(1, grid.rows));
    runs_ = (grid.columns + streamed_columns_ - 1) / streamed_columns_;
    spread_ = std::max(1, spread);
    runs_per_turn_ = (runs_ + spread_ - 1) / spread_;
    tasks_ = spread_ * runs_per_turn_;
    streamed_useful_.store(0);
    wake_workers();
    run_tasks();
    // Every column is in the sink once each worker has run out of tasks.
    std::unique_lock<std::mutex> lock(mutex_);
    wait_idle(lock);
  }

  // The painter takes tasks itself while its column is not ready: with the workers it makes
  // the thread count asked for, and the drawing never competes with its own painter.
  column_pool::Escapes wait_column(int k, int through, column_pool::KeepAlive keep_alive) {
    if (keep_alive) keep_alive();
    int stage = 0;
    while (stage + 1 < stages_ && stage_end_[stage] < through) ++stage;
    const int need = stage + 1;
    auto ready = [&] { return data_.progress[k].stages_done.load() >= need; };
    if (!ready()) data_.populate_untouched();
    while (!ready() && run_next_task(keep_alive)) {
    }
    await(ready, keep_alive);
    return {data_.escapes.get() + static_cast<size_t>(data_.stride) * k,
            data_.progress[k].published.load(std::memory_order_acquire)};
  }

  void finish() {
    cancel_.store(true);
    std::unique_lock<std::mutex> lock(mutex_);
    progress_.notify_all();
    wait_idle(lock);
  }

  uint64_t useful_iterations() const {
    if (streamed_) return streamed_useful_.load();
    uint64_t sum = 0;
    for (int k = 0; k < grid_.columns; ++k) {
      const MandelEscape* e = data_.escapes.get() + static_cast<size_t>(data_.stride) * k;
      const int n = data_.progress[k].published.load();
      for (int i = 0; i < n; ++i) sum += static_cast<uint64_t>(std::min(e[i].steps, last_));
      sum += static_cast<uint64_t>(grid_.rows - n) * static_cast<uint64_t>(last_);
    }
    return sum;
  }

 private:
  void wait_idle(std::unique_lock<std::mutex>& lock) {
    idle_.wait(lock, [&] { return busy_ == 0; });
  }

  void wake_workers() {
    kernel_ = mandel_kernel_in_use().run;
    next_task_.store(0);
    cancel_.store(false);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = static_cast<int>(threads_.size());
      ++job_;
    }
    work_.notify_all();
  }

  void resize_threads(int n) {
    if (static_cast<int>(threads_.size()) == n) return;  // workers besides the painter
    stop_threads();
    quit_ = false;
    // A new worker waits for the next job, never the last one.
    for (int i = 0; i < n; ++i) threads_.emplace_back([this, seen = job_] { worker(seen); });
  }

  void stop_threads() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  void worker(uint64_t seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return quit_ || job_ != seen; });
      if (quit_) return;
      seen = job_;
      lock.unlock();
      run_tasks();
      lock.lock();
      if (--busy_ == 0) idle_.notify_all();
    }
  }

  void run_tasks() {
    if (!streamed_) data_.populate_untouched();
    while (run_next_task()) {
    }
    if (streamed_) streamed_useful_.fetch_add(std::exchange(t_streamed_useful, 0), std::memory_order_relaxed);
  }

  // Tasks go out in order, stage by stage and column by column, so a column's stage depends
  // only on tasks handed out before it: the earliest unfinished task can always go on.
  // False when none is left or the job was cancelled.
  bool run_next_task(column_pool::KeepAlive keep_alive = nullptr) {
    if (cancel_.load(std::memory_order_relaxed)) return false;
    const int task = next_task_.fetch_add(1, std::memory_order_relaxed);
    if (task >= tasks_) return false;
    if (each_.run) {
      each_.run(each_.context, task);
      return true;
    }
    if (streamed_) return run_streamed(task);
    const int stage = task / grid_.columns, k = task % grid_.columns;
    await([&] { return data_.progress[k].stages_done.load() >= stage || cancel_.load(); }, keep_alive);
    if (cancel_.load() || !run_stage(stage, k, keep_alive)) return false;
    data_.progress[k].published.store(data_.progress[k].found, std::memory_order_release);
    // Before the column counts as done, so that whoever waits for it finds the sink's work done.
    if (sink_.put && stage + 1 == stages_)
      sink_.put(sink_.context, k, data_.escapes.get() + static_cast<size_t>(data_.stride) * k,
                data_.progress[k].found);
    data_.progress[k].stages_done.store(stage + 1);
    if (waiters_.load() > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      progress_.notify_all();
    }
    return true;
  }

  bool run_stage(int stage, int k, column_pool::KeepAlive keep_alive) {
    MandelColumn& col = data_.cols[k];
    MandelEscape* out = data_.escapes.get() + static_cast<size_t>(data_.stride) * k;
    const int from = stage == 0 ? 0 : stage_end_[stage - 1];
    const int published = data_.progress[k].found;
    int found;
    if (source_.compute) {
      found = published + source_.compute(source_.context, k, from, stage_end_[stage], out + published);
    } else {
      if (stage == 0) start_column(col, k);
      found = iterate(col, from, stage_end_[stage], out, published, keep_alive);
    }
    if (found < 0) return false;
    order_escapes(out + published, out + found, order_);
    data_.progress[k].found = found;
    return true;
  }

  // The columns of a task of a job whose columns go to the sink alone, each whole in this
  // thread's scratch.
  bool run_streamed(int task) {
    thread_local ScratchColumn scratch;
    const int run = task % spread_ * runs_per_turn_ + task / spread_;
    if (run >= runs_) return true;  // a turn's place past the last run
    const int first = run * streamed_columns_, end = std::min(grid_.columns, first + streamed_columns_);
    MandelColumn& col = scratch.column(grid_.rows);
    uint64_t useful = 0;
    for (int k = first; k < end; ++k) {
      start_column(col, k);
      const int found = iterate(col, 0, last_, scratch.escapes(), 0, nullptr);
      if (found < 0) return false;
      sink_.put(sink_.context, k, scratch.escapes(), found);
      useful += static_cast<uint64_t>(grid_.rows - found) * static_cast<uint64_t>(last_);
      for (int i = 0; i < found; ++i) useful += static_cast<uint64_t>(std::min(scratch.escapes()[i].steps, last_));
    }
    t_streamed_useful += useful;
    return true;
  }

  void start_column(MandelColumn& col, int k) const {
    const double cx = (grid_.left + k) * grid_.step_x + grid_.x1;
    mandel_column_start(col, grid_.rows, grid_.top, cx, grid_.y2, grid_.step_y);
  }

  // Steps from .. to of the points left in `col`, their escapes written at out + found; the
  // escapes written then, or -1 when the job was cancelled.
  int iterate(MandelColumn& col, int from, int to, MandelEscape* out, int found, column_pool::KeepAlive keep_alive) {
    for (int n = from; n < to && col.count > 0;) {
      if (cancel_.load(std::memory_order_relaxed)) return -1;
      const int chunk = std::clamp(n, kChunkMin, kChunkMax);
      const int end = to - n <= chunk ? to : n + chunk;
      found += kernel_(col, n, end, out + found, true);
      n = end;
      if (keep_alive) keep_alive();
    }
    return found;
  }

  // Spins a little, then sleeps until `ready` holds, waking for keep_alive when there is one
  // (it runs outside the lock, since it may throw).
  template <class Ready>
  void await(Ready ready, column_pool::KeepAlive keep_alive = nullptr) {
    for (int i = 0; i < kSpins; ++i) {
      if (ready()) return;
      cpu_relax();
    }
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiters_;
        const bool done = keep_alive ? progress_.wait_for(lock, kKeepAliveInterval, ready)
                                     : (progress_.wait(lock, ready), true);
        --waiters_;
        if (done) return;
      }
      keep_alive();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_;      // a new job, or quit
  std::condition_variable progress_;  // a column finished a stage, or the job was cancelled
  std::condition_variable idle_;      // the last busy worker went idle
  alignas(64) std::atomic<int> waiters_{0};
  alignas(64) uint64_t job_ = 0;
  bool quit_ = false;
  int busy_ = 0;

  // Read by every worker all the time; written only between jobs.
  alignas(64) column_pool::Grid grid_{};
  int last_ = 0;
  int order_ = 0;
  column_pool::Sink sink_{};
  int stage_end_[kMaxStages] = {};
  int stages_ = 0;
  MandelKernel kernel_ = mandel_kernel_scalar;
  bool streamed_ = false;  // the columns go to the sink alone, computed in scratch
  column_pool::Task each_{};  // a job of tasks of its own
  column_pool::Source source_{};  // a kept job's columns computed elsewhere
  int streamed_columns_ = 1;  // per task then
  int runs_ = 0;              // of streamed_columns_ columns, the last maybe fewer
  int spread_ = 1, runs_per_turn_ = 0;  // task t takes run (t % spread_) * runs_per_turn_ + t / spread_
  int tasks_ = 0;
  Columns data_;
  alignas(64) std::atomic<int> next_task_{0};
  alignas(64) std::atomic<bool> cancel_{false};
  alignas(64) std::atomic<uint64_t> streamed_useful_{0};  // of a streamed job, added up at its end
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

void mandel_set_threads(int n) { g_threads_wanted.store(n > 0 ? n : 0); }

int mandel_threads() {
  const int n = g_threads_wanted.load();
  return n > 0 ? n : usable_processors();
}

namespace column_pool {

void start(const Grid& grid, int first, int last, int order, Sink sink) {
  pool().start(grid, first, last, order, sink);
}
void start_from(Source source, int columns, int rows, int first, int last, int order) {
  pool().start({columns, rows, 0, 0, 0, 0}, first, last, order, {}, source);
}
Escapes wait_column(int k, int through, KeepAlive keep_alive) {
  return pool().wait_column(k, through, keep_alive);
}
void finish() { pool().finish(); }
void compute_all(const Grid& grid, int last, Sink sink, int spread) {
  pool().compute_all(grid, last, sink, spread);
}
uint64_t useful_iterations() { return pool().useful_iterations(); }
void run_each(int count, Task task) { pool().run_each(count, task); }

}  // namespace column_pool
