#pragma once
// The threads that run the forms. The HTTP front's threads only move bytes:
// a request read whole is handed here as a job, and its connection waits
// (suspended, polled by no one) until a worker has run the form and hands it
// back. The pool is bounded twice: a fixed number of workers, and a fixed
// number of jobs waiting for one; a job past that is turned away at once, so
// that the front can answer "busy" instead of holding the request.
//
// A form runs whole on one worker, so what a worker keeps from one form to
// the next (the codec's key schedules and zlib streams) is that thread's own.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WebServiceWorkers
{
  public:
    // Called once on a worker with true to run the form, or, should the pool
    // stop before a worker takes it, with false on the stopping thread.
    using Job = std::function<void(bool run)>;

    WebServiceWorkers() = default;
    ~WebServiceWorkers();
    WebServiceWorkers(const WebServiceWorkers&) = delete;
    WebServiceWorkers& operator=(const WebServiceWorkers&) = delete;

    void Start(unsigned workers, size_t waiting);
    // Queues a job; false, with nothing called, when as many jobs wait as the
    // pool takes or it has stopped. accepted is called before any worker can
    // take the job (the front suspends the connection there, so that a fast
    // worker never hands back a connection not yet handed over).
    bool Submit(Job job, const std::function<void()>& accepted);
    // Lets the running jobs finish, turns the waiting ones away, and ends the
    // workers; Submit refuses from then on.
    void Stop();

  private:
    void Work();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<std::thread> m_threads;
    size_t m_waiting_limit = 0;
    bool m_running = false;
};
