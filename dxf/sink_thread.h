#pragma once
// The threads of the file sink (dxf/file_sink.h).

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace vrk {

// A thread of the sink's own that does the jobs given to it one at a time,
// in the order given, while the caller goes on.
template <typename Job>
class SinkThread {
 public:
  SinkThread() = default;
  SinkThread(const SinkThread&) = delete;
  SinkThread& operator=(const SinkThread&) = delete;

  // A job after those given before it.
  void give(const Job& job) {
    std::lock_guard<std::mutex> hold(lock_);
    given_.push_back(job);
    wakes_.notify_all();
  }
  // Every job given so far done.
  void idle() {
    std::unique_lock<std::mutex> hold(lock_);
    wakes_.wait(hold, [&] { return given_.empty() && !working_; });
  }
  // The job under way done, the ones not begun dropped.  The owner stops
  // the thread before anything the jobs use goes.
  void stop() {
    if (!started_) return;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
      wakes_.notify_all();
    }
    pthread_join(thread_, nullptr);
    started_ = false;
  }

 protected:
  ~SinkThread() = default;
  bool start_thread() {
    started_ = pthread_create(&thread_, nullptr, run, this) == 0;
    return started_;
  }
  // The job itself, without the lock.
  virtual void work(const Job& job) = 0;
  // After each job, under the lock.
  virtual void done(const Job&) {}

  std::mutex lock_;
  std::condition_variable wakes_;

 private:
  static void* run(void* self) {
    static_cast<SinkThread*>(self)->loop();
    return nullptr;
  }
  void loop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wakes_.wait(hold, [&] { return stopping_ || !given_.empty(); });
      if (stopping_) return;
      const Job job = given_.front();
      given_.pop_front();
      working_ = true;
      hold.unlock();
      work(job);
      hold.lock();
      working_ = false;
      done(job);
      wakes_.notify_all();
    }
  }

  std::deque<Job> given_;
  bool working_ = false, stopping_ = false, started_ = false;
  pthread_t thread_{};
};

}  // namespace vrk
